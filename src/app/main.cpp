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

int Run(int argc, char** argv) {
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

  // --- 2. the start-up steps both entries share (app/Launch.h), with the desktop's places -----
  std::string dataDir = o.dataDir.empty() ? sf::DefaultDataDir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"))
                                          : o.dataDir;
  sf::Engine engine;
  std::unique_ptr<sf::Backend> backend;
  sf::LaunchSteps steps;
  steps.dataDir = sf::WithoutTrailingSlash(dataDir);
  steps.holdDataDir = sf::HoldDesktopDataDir;
  const std::string exeDir = sf::ExecutableDir(argv[0]);
  steps.assetRoot = sf::FindAssetRoot(std::getenv("STAIRFALL_ASSETS"), exeDir);
  steps.assetRemedy = sf::AssetRemedy(std::getenv("STAIRFALL_ASSETS"), exeDir);
  steps.headless = o.headless;
  steps.openDevices = [&](std::string& error) {
#ifdef __linux__
    // Without a display SDL falls back to an invisible offscreen window, and the player would
    // see nothing at all. A video driver chosen on purpose (SDL_VIDEODRIVER) is left alone.
    if (!o.headless && !HasEnv("DISPLAY") && !HasEnv("WAYLAND_DISPLAY") && !HasEnv("SDL_VIDEODRIVER")) {
      error = "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set). Run with --headless to play "
              "without a window.";
      return false;
    }
#endif
    sf::BackendOptions backendOptions;
    backendOptions.headless = o.headless;
    backendOptions.fullscreen = o.fullscreen;
    backend = o.headless ? sf::MakeHeadlessBackend(backendOptions) : sf::MakeSdlBackend(backendOptions);
    return backend && backend->Open(error);
  };
  // A board the player set: the game-over screen can send runs to it.
  if (!o.board.empty()) {
    std::string why;
    if (auto client = sf::http::MakeClient(why)) sf::BoardLink::Get().Open(o.board, std::move(client));
    else sf::Log::Write("No board: " + why + "; the game plays on without one.");
  }
  if (sf::StartupProblem p = sf::StartGame(o, steps, engine, problems, replaying ? &replayRun : nullptr))
    return Fail(p.status, p.message);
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

  // --- 3. the loop ---------------------------------------------------------------------------
  if (o.automation) {
    sf::Automation automation(*backend, o.frames);
    if (o.headless) RunAutomationHeadless(automation);
    else RunAutomationWindow(automation);
  } else {
    while (o.frames < 0 || engine.frame() < static_cast<uint64_t>(o.frames))
      if (!backend->Frame()) break;
  }

  std::string error;
  bool shotWritten = true;
  if (!o.screenshot.empty()) shotWritten = backend->Screenshot(o.screenshot, error);

  // --- 4. leaving (the window closed, SIGTERM, quit, the end of input or of the frames): the
  // game hears that it goes to the background, as a phone tells an app before ending it, so
  // that it keeps what it must (a run's takings on the game-over screen).
  engine.SetApplicationPaused(true);
  if (!shotWritten) return Fail(1, "cannot write " + o.screenshot + ": " + error);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  const int status = Run(argc, argv);
  // A guest's log goes with it, unless the game failed: then its last line says where it is.
  if (std::string kept = sf::LogFile::Finish(status != 0); !kept.empty()) std::fprintf(stderr, "%s\n", kept.c_str());
  return status;
}
