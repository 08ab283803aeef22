// Stairfall's command line: flags, then the start-up steps in order, then the loop.
// Start-up failures end here, through Fail(), with a message and an exit status:
// 2 for a bad command line, 1 for a game that cannot start (no display, a missing file).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Launch.h"
#include "app/Startup.h"
#include "automation/Automation.h"
#include "automation/LineReader.h"
#include "core/SaveAndLoad.h"
#include "platform/Backend.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/LogFile.h"
#include "platform/services/Services.h"
#include "platform/storage/File.h"
#include "platform/net/Http.h"
#include "run/BoardLink.h"
#include "run/RunSession.h"


namespace {

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "stairfall: %s\n", message.c_str());
  sf::LogFile::Append("stairfall: " + message);
  return status;
}

bool HasEnv(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// One answer line on stdout, flushed at once: a script reads it before sending the next command.
void Emit(const std::string& answer) {
  if (answer.empty()) return;
  std::fwrite(answer.data(), 1, answer.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Headless: each command runs its frames at once, and the next line is read when it is done.
void RunAutomationHeadless(sf::Automation& automation) {
  sf::LineReader input(0);
  std::string line;
  while (!automation.finished()) {
    sf::LineReader::Result r = input.Next(line, /*block=*/true);
    if (r == sf::LineReader::Result::End) {
      automation.EndOfInput();
      break;
    }
    if (r == sf::LineReader::Result::TooLong) Emit(sf::Automation::RefuseLongLine(input.maxLine()));
    else Emit(automation.Handle(line));
  }
}

// The window: the game runs at its own pace; lines that have arrived are taken between frames.
void RunAutomationWindow(sf::Automation& automation) {
  sf::LineReader input(0);
  std::string line;
  bool inputEnded = false;
  while (!automation.finished()) {
    while (!inputEnded && !automation.busy() && !automation.finished()) {
      sf::LineReader::Result r = input.Next(line, /*block=*/false);
      if (r == sf::LineReader::Result::None) break;
      if (r == sf::LineReader::Result::End) inputEnded = true;
      else if (r == sf::LineReader::Result::TooLong) Emit(sf::Automation::RefuseLongLine(input.maxLine()));
      else Emit(automation.Submit(line));
    }
    // End of input ends the game like quit, once the last command has its answer.
    if (inputEnded && !automation.busy()) automation.EndOfInput();
    if (automation.finished()) break;
    automation.RunFrame();
    Emit(automation.AfterFrame());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit stops a write like a full disk does, with the same handling (the log
  // stops, a save keeps the last file), instead of ending the game and its run.
  sf::TreatFileSizeLimitAsFullDisk();

  // --- 1. flags ------------------------------------------------------------------------------
  std::vector<std::string> args(argv + 1, argv + argc);
  std::vector<sf::StartupProblem> problems;
  sf::CommandLineResult parsed = sf::ParseOptions(args, /*page=*/false, problems);
  if (!problems.empty()) return Fail(problems[0].status, problems[0].message);
  const sf::CommandLineOptions& o = parsed.options;
  if (o.help) {
    std::fputs(sf::CommandLineUsage().c_str(), stdout);
    return 0;
  }
  if (o.version) {
    std::printf("stairfall %s\n", sf::Application::version().c_str());
    return 0;
  }

  // A recorded run to replay is read whole first: a file that cannot be replayed ends the start-up.
  sf::RunRecording replayRun;
  const bool replaying = !o.replay.empty();
  if (replaying)
    if (sf::StartupProblem p = sf::LoadReplay(o.replay, replayRun)) return Fail(p.status, p.message);
  const uint64_t replayFrames = replayRun.frames.size();

  // --- 2. the data directory: a problem costs the saves, not the game ------------------------
  std::string dataDir = o.dataDir.empty() ? sf::DefaultDataDir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"))
                                          : o.dataDir;
  dataDir = sf::WithoutTrailingSlash(dataDir);
  // One game per data directory, for the process's life: a second game would write its stale
  // record over the first one's progress. A game that does not hold the directory's lock, for
  // whatever reason, plays on from the saved record and writes nothing there.
  std::string notSaving;  // shown on screen once the window is open
  const std::string unwritable = sf::PrepareDataDir(dataDir);
  if (!unwritable.empty())
    sf::Log::Write("Cannot write to the data directory " + dataDir + " (" + unwritable + "); progress will not be saved.");
  sf::FileLock lock = sf::LockForProcessLife(dataDir + "/" + sf::kLockFile);
  const bool holder = lock.status == sf::FileLock::Status::Held;
  if (lock.status == sf::FileLock::Status::Taken) {
    notSaving = "Another game is open: this one does not save";
    sf::Log::Write("Another game is already running on the data directory " + dataDir +
                   "; this one plays without saving, so that the other one's progress is kept.");
    sf::SaveAndLoad::SetReadOnly("another game is running on " + dataDir);
  } else if (holder) {
    // Only the game that holds the directory may tidy it: temporary files of saves and
    // screenshots that a killed game left (never the only copy of anything), and the logs of
    // games that ran beside it.
    sf::RemoveLeftovers(dataDir, {"save.dat.tmp", "screenshot.png.tmp-", ".write-test-"});
    sf::RemoveLeftovers(dataDir + "/runs", {"last.run.tmp-", "best-classic.run.tmp-", "best-timelimit.run.tmp-"});
    sf::RemoveLeftovers(dataDir, sf::LogFile::IsLeftover);
  } else {
    notSaving = "The data folder cannot be locked: this game does not save";
    if (unwritable.empty())
      sf::Log::Write("Cannot lock the data directory " + dataDir + " (" + lock.error +
                     "); this one plays without saving, so that the progress of another game on it is kept.");
    sf::SaveAndLoad::SetReadOnly("the data directory cannot be locked: " + lock.error);
  }
  sf::Application::SetPersistentDataPath(dataDir);
  // The log file for a report; without one the game goes on and the terminal has the log.
  if (std::string why = sf::LogFile::Open(dataDir, sf::LogFile::kMaxBytes, holder); !why.empty())
    sf::Log::Write("No log file this run (" + why + "); the log goes to the terminal only.");

  // --- 3. assets -----------------------------------------------------------------------------
  std::string assets = sf::FindAssetRoot(std::getenv("STAIRFALL_ASSETS"), sf::ExecutableDir(argv[0]));
  if (sf::StartupProblem p = sf::CheckGameFiles(assets, "Reinstall or rebuild the game (make build)."))
    return Fail(p.status, p.message);
  sf::Resources::SetAssetRoot(assets);

  // --- 4. randomness, services, the engine and its scenes -----------------------------------
  sf::Engine engine;
  int startScene = 0;
  if (sf::StartupProblem p = sf::ConfigureGame(o, engine, startScene)) return Fail(p.status, p.message);

  // --- 5. the devices, then the device clock and the first scene ---------------------------
#ifdef __linux__
  // Without a display SDL falls back to an invisible offscreen window, and the player would see
  // nothing at all. A video driver chosen on purpose (SDL_VIDEODRIVER) is left alone.
  if (!o.headless && !HasEnv("DISPLAY") && !HasEnv("WAYLAND_DISPLAY") && !HasEnv("SDL_VIDEODRIVER"))
    return Fail(1, "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set). Run with --headless to play "
                   "without a window.");
#endif
  sf::BackendOptions backendOptions;
  backendOptions.headless = o.headless;
  backendOptions.fullscreen = o.fullscreen;
  std::unique_ptr<sf::Backend> backend =
      o.headless ? sf::MakeHeadlessBackend(backendOptions) : sf::MakeSdlBackend(backendOptions);
  std::string error;
  if (!backend || !backend->Open(error)) return Fail(1, error.empty() ? "the game could not start" : error);
  if (!notSaving.empty() && sf::Application::platform()) sf::Application::platform()->Toast(notSaving);
  // A board the player set: the game-over screen can send runs to it.
  if (!o.board.empty()) {
    std::string why;
    if (auto client = sf::http::MakeClient(why)) sf::BoardLink::Get().Open(o.board, std::move(client));
    else sf::Log::Write("No board: " + why + "; the game plays on without one.");
  }
  sf::BeginGame(o, engine, startScene, o.headless, replaying ? &replayRun : nullptr);
  sf::RunSession& session = sf::RunSession::Get();

  // A headless replay plays as fast as it can and says whether the run ended as recorded. It
  // leaves at once: the game hears of no background, so nothing of the run is banked.
  if (replaying && o.headless && !o.automation) {
    while (session.replaying() && engine.frame() < replayFrames + 10) backend->Frame();
    if (session.replaying()) session.GiveUpReplay("the recorded run did not start");
    std::printf("%s\n", session.ReplaySummary().c_str());
    std::fflush(stdout);
    return session.replay() == sf::RunSession::Replay::Matched ? 0 : 1;
  }

  // --- 6. the loop ---------------------------------------------------------------------------
  if (o.automation) {
    sf::Automation automation(*backend, o.frames);
    if (o.headless) RunAutomationHeadless(automation);
    else RunAutomationWindow(automation);
  } else {
    while (o.frames < 0 || engine.frame() < static_cast<uint64_t>(o.frames))
      if (!backend->Frame()) break;
  }

  bool shotWritten = true;
  if (!o.screenshot.empty()) shotWritten = backend->Screenshot(o.screenshot, error);

  // --- 7. leaving (the window closed, SIGTERM, quit, the end of input or of the frames): the
  // game hears that it goes to the background, as a phone tells an app before ending it, so
  // that it keeps what it must (a run's takings on the game-over screen).
  engine.SetApplicationPaused(true);
  if (!shotWritten) return Fail(1, "cannot write " + o.screenshot + ": " + error);
  return 0;
}
