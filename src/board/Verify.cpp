/*
 * Judges a received run by replaying it in a separate process. VerifyInChild starts the program
 * with --verify, feeds it the recording on stdin and reads one JSON line back, killing the child
 * if the time runs out first. In the child, VerifyChildMain decodes the bytes, applies
 * CheckBeforeReplay and only then lets ReplayHere drive the game's engine. The verdict crosses
 * between the processes by name, so KindName and KindOf must stay in step.
 */
#include "board/Verify.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "core/SaveAndLoad.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/audio/SilentAudio.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/services/Services.h"
#include "run/RunSession.h"
#include "scenes/Scenes.h"

extern char** environ;

namespace sf::board {
namespace {

constexpr double kFrame = 1.0 / 60.0;

/// The verifier's platform: it opens nothing, shows nothing and draws no pictures.
class QuietPlatform : public Platform {
 public:
  void Open(const std::string&) override {}
  void Vibrate() override {}
  bool ScreenshotPng(Rect, std::vector<uint8_t>&, std::string& error) override {
    error = "the board draws nothing";
    return false;
  }
};

Verdict Refuse(Verdict::Kind kind, std::string line) {
  Verdict v;
  v.kind = kind;
  v.line = std::move(line);
  return v;
}

// Failed and Unavailable share the name "failed", so Unavailable cannot cross from the child; only
// the parent produces it.
const char* KindName(Verdict::Kind k) {
  switch (k) {
    case Verdict::Kind::Matched: return "matched";
    case Verdict::Kind::Diverged: return "diverged";
    case Verdict::Kind::Unreadable: return "unreadable";
    case Verdict::Kind::OtherVersion: return "version";
    case Verdict::Kind::OverBound: return "bound";
    case Verdict::Kind::Failed:
    case Verdict::Kind::Unavailable: break;
  }
  return "failed";
}

// Compares against KindName's own output, so the names are written once. An unknown name, like
// "failed" itself, becomes Failed.
Verdict::Kind KindOf(const std::string& name) {
  for (Verdict::Kind k : {Verdict::Kind::Matched, Verdict::Kind::Diverged, Verdict::Kind::Unreadable,
                          Verdict::Kind::OtherVersion, Verdict::Kind::OverBound})
    if (name == KindName(k)) return k;
  return Verdict::Kind::Failed;
}

// Measured on the steady clock, so setting the system time neither shortens nor extends a replay's
// limit.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

uint64_t PhysicsSteps(const RunRecording& run) {
  double gameTime = run.start.physicsCarry;
  for (const RunFrame& f : run.frames) gameTime += f.dt;
  return static_cast<uint64_t>(std::floor(gameTime / PhysicsWorld::kStep));
}

// Writes `refused` only when it returns false. Both bounds are inclusive: with the default of
// 108000 frames, a run of exactly 108000 passes and one of 108001 is refused.
bool CheckBeforeReplay(const RunRecording& run, const WorkBound& bound, Verdict& refused) {
  if (run.gameVersion != Application::version()) {
    refused = Refuse(Verdict::Kind::OtherVersion, "Recorded by Stairfall " + run.gameVersion +
                                                       "; this board verifies runs of Stairfall " +
                                                       Application::version());
    return false;
  }
  if (run.frames.size() > bound.maxFrames) {
    refused = Refuse(Verdict::Kind::OverBound, "The run is " + std::to_string(run.frames.size()) +
                                                   " frames long; this board verifies runs of at most " +
                                                   std::to_string(bound.maxFrames));
    return false;
  }
  double gameTime = 0;
  for (const RunFrame& f : run.frames) gameTime += f.dt;
  if (gameTime > bound.maxGameSeconds) {
    char line[160];
    std::snprintf(line, sizeof line, "The run's game time is %.0f s; this board verifies runs of at most %.0f s",
                  gameTime, bound.maxGameSeconds);
    refused = Refuse(Verdict::Kind::OverBound, line);
    return false;
  }
  return true;
}

Verdict ReplayHere(const RunRecording& run, const std::string& assets) {
  Resources::SetAssetRoot(assets);
  // Nothing of a replay is saved; the data path points nowhere so that nothing could be.
  Application::SetPersistentDataPath("/nonexistent/stairfall-board");
  SaveAndLoad::SetReadOnly("the board only verifies runs");
  uint64_t frames = 0;
  // The audio clock counts replayed frames instead of real time: after 60 frames it reads 1 s,
  // however fast the machine runs them.
  SilentAudio audio([&frames] { return static_cast<double>(frames) * kFrame; });
  QuietPlatform platform;
  Resources::SetAudioDevice(&audio);
  Application::SetPlatform(&platform);
  Verdict v;
  {
    // The engine lives in this inner block so that it is destroyed while the audio device and the
    // platform, both locals of this function, are still installed.
    Engine engine;
    RegisterScenes(engine);
    RunSession& session = RunSession::Get();
    session.StartReplay(run, /*leaveOnInput=*/false);
    // The tape gives each frame its recorded deltas; the bound is the recording's own length.
    while (session.replaying() && frames < run.frames.size() + 10) {
      // Counted before the frame runs, so the audio clock already reads 1/60 s during the first
      // one.
      ++frames;
      engine.Frame(static_cast<float>(kFrame), static_cast<float>(kFrame));
    }
    // Still replaying after ten frames more than were recorded means the run will not finish.
    // Giving up ends the replay, and anything but Matched is reported below as Diverged.
    if (session.replaying()) session.GiveUpReplay("the recorded run did not start");
    if (session.replay() == RunSession::Replay::Matched) {
      v.kind = Verdict::Kind::Matched;
      v.outcome = session.replayOutcome();
    } else {
      v.kind = Verdict::Kind::Diverged;
      v.line = session.ReplaySummary();
    }
    session.ClearReplay();
  }
  // Both pointers refer to locals of this function and must not outlive it.
  Application::SetPlatform(nullptr);
  Resources::SetAudioDevice(nullptr);
  return v;
}

int VerifyChildMain(const std::string& assets, const WorkBound& bound) {
  std::vector<uint8_t> bytes;
  uint8_t buf[16384];
  for (;;) {
    ssize_t n = ::read(0, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.insert(bytes.end(), buf, buf + n);
    // Stops reading once the limit is passed, so at most one 16384-byte buffer beyond kMaxBytes is
    // ever held.
    if (bytes.size() > runfile::kMaxBytes) break;
  }
  Verdict v;
  RunRecording run;
  // An empty string from Decode means success. Each check fills `v` when it refuses, so the replay
  // runs only if both pass.
  if (std::string why = runfile::Decode(bytes, run); !why.empty()) v = Refuse(Verdict::Kind::Unreadable, why);
  else if (CheckBeforeReplay(run, bound, v)) v = ReplayHere(run, assets);
  nlohmann::json out = {{"verdict", KindName(v.kind)}, {"line", v.line},       {"level", v.outcome.level},
                        {"score", v.outcome.score},    {"coins", v.outcome.coins}, {"gems", v.outcome.gems}};
  const std::string text = out.dump() + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  // The status is 0 for a refusal too: the verdict travels in the JSON line, and the parent looks
  // at the status only when no verdict arrived.
  return 0;
}

Verdict VerifyInChild(const std::string& program, const std::string& assets, const std::vector<uint8_t>& bytes,
                      const WorkBound& bound) {
  int in[2], out[2];
  const char* cannot = "The board cannot start a replay now; try again later";
  // Close-on-exec keeps these ends out of other children started at the same moment. One that
  // inherited a write end would hold back the end of file its reader waits for. The copies made by
  // adddup2 stay open in the child.
  if (::pipe2(in, O_CLOEXEC) != 0) return Refuse(Verdict::Kind::Unavailable, cannot);
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return Refuse(Verdict::Kind::Unavailable, cannot);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string frames = std::to_string(bound.maxFrames);
  // Written as "1800.000000" for the default, a form the child's option parser accepts.
  const std::string gameSeconds = std::to_string(bound.maxGameSeconds);
  std::vector<std::string> args = {"stairfall-board", "--verify",     "--assets",        assets,
                                   "--max-frames",    frames,         "--max-game-time", gameSeconds};
  std::vector<char*> argv;
  // These pointers lead into `args`, which must stay alive and unchanged until the spawn returns.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  // The parent's copies of the child's ends are closed by now; while it held out[1], its own read
  // could never reach the end of file.
  if (spawned != 0) {
    ::close(in[1]);
    ::close(out[0]);
    return Refuse(Verdict::Kind::Unavailable, cannot);
  }
  // Feed the recording and read the verdict together, within the bound.
  const auto started = std::chrono::steady_clock::now();
  size_t written = 0;
  int writeFd = in[1];
  std::string answer;
  bool overTime = false;
  for (;;) {
    const double left = bound.maxSeconds - Seconds(started);
    if (left <= 0) {
      overTime = true;
      break;
    }
    pollfd fds[2] = {{out[0], POLLIN, 0}, {writeFd, POLLOUT, 0}};
    // Rounded up, so a remainder of 0.0004 s waits 1 ms instead of spinning with a zero timeout.
    // The write end is polled only while it is open.
    int n = ::poll(fds, writeFd >= 0 ? 2 : 1, static_cast<int>(std::ceil(left * 1000)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    if (writeFd >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t w = written < bytes.size() ? ::write(writeFd, bytes.data() + written, bytes.size() - written) : 0;
      if (w > 0) written += static_cast<size_t>(w);
      // Closing the write end is what tells the child the recording is complete. An empty
      // recording takes this path on the first pass, with nothing written.
      if (w < 0 || written >= bytes.size()) {
        ::close(writeFd);
        writeFd = -1;
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[4096];
      ssize_t r = ::read(out[0], buf, sizeof buf);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      // Output past the cap is still read but dropped, so a talkative child neither fills memory
      // nor blocks on a full pipe.
      if (answer.size() < 65536) answer.append(buf, static_cast<size_t>(r));
    }
  }
  if (writeFd >= 0) ::close(writeFd);
  ::close(out[0]);
  // Killed before the wait below, which would otherwise last as long as the replay does.
  if (overTime) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (overTime) {
    char line[160];
    std::snprintf(line, sizeof line, "The replay took longer than this board allows one run (%.0f s)", bound.maxSeconds);
    return Refuse(Verdict::Kind::OverBound, line);
  }
  // Without exceptions, bad or empty text parses to a discarded value that is not an object, so a
  // child that died before answering is caught by the next test.
  nlohmann::json j = nlohmann::json::parse(answer, nullptr, /*allow_exceptions=*/false);
  if (!j.is_object() || !j.contains("verdict") || !j["verdict"].is_string())
    return Refuse(Verdict::Kind::Failed, WIFSIGNALED(status) ? "The replay of this run failed (signal " +
                                                                   std::to_string(WTERMSIG(status)) + ")"
                                                             : "The replay of this run failed");
  Verdict v;
  v.kind = KindOf(j["verdict"].get<std::string>());
  v.line = j.value("line", "");
  v.outcome.level = j.value("level", 0);
  v.outcome.score = j.value("score", 0);
  v.outcome.coins = j.value("coins", 0);
  v.outcome.gems = j.value("gems", 0);
  if (v.kind == Verdict::Kind::Failed && v.line.empty()) v.line = "The replay of this run failed";
  return v;
}

}  // namespace sf::board
