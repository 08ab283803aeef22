// Stairfall's command line: flags, then the start-up steps in order, then the loop.
// Start-up failures end here, through Fail(), with a message and an exit status:
// 2 for a bad command line, 1 for a game that cannot start (no display, a missing file).
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "automation/Automation.h"
#include "automation/CommandLine.h"
#include "automation/LineReader.h"
#include "automation/Startup.h"
#include "core/SceneNames.h"
#include "platform/Backend.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/LogFile.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/services/Services.h"
#include "scenes/Scenes.h"
#include "world/AutoPlayer.h"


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
    if (input.Next(line, /*block=*/true) == sf::LineReader::Result::End) {
      automation.EndOfInput();
      break;
    }
    Emit(automation.Handle(line));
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
  // --- 1. flags ------------------------------------------------------------------------------
  std::vector<std::string> args(argv + 1, argv + argc);
  sf::CommandLineResult parsed = sf::ParseCommandLine(args);
  if (!parsed.ok) return Fail(2, parsed.error);
  const sf::CommandLineOptions& o = parsed.options;
  if (o.help) {
    std::fputs(sf::CommandLineUsage().c_str(), stdout);
    return 0;
  }
  if (o.version) {
    std::printf("stairfall %s\n", sf::Application::version().c_str());
    return 0;
  }

  // --- 2. the data directory: a problem costs the saves, not the game ------------------------
  std::string dataDir = o.dataDir.empty() ? sf::DefaultDataDir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"))
                                          : o.dataDir;
  while (dataDir.size() > 1 && dataDir.back() == '/') dataDir.pop_back();
  if (std::string why = sf::PrepareDataDir(dataDir); !why.empty())
    sf::Log::Write("Cannot write to the data directory " + dataDir + " (" + why + "); progress will not be saved.");
  sf::Application::SetPersistentDataPath(dataDir);
  // The log file for a report; without one the game goes on and the terminal has the log.
  if (std::string why = sf::LogFile::Open(dataDir); !why.empty())
    sf::Log::Write("No log file this run (" + why + "); the log goes to the terminal only.");

  // --- 3. assets -----------------------------------------------------------------------------
  std::string assets = sf::FindAssetRoot(std::getenv("STAIRFALL_ASSETS"), sf::ExecutableDir(argv[0]));
  if (std::string missing = sf::FirstMissingAsset(assets); !missing.empty())
    return Fail(1, "Missing game file: " + missing + ". Reinstall or rebuild the game (make build).");
  sf::Resources::SetAssetRoot(assets);

  // --- 4. clocks, randomness and services ----------------------------------------------------
  if (o.hasSeed) sf::Random::Seed(o.seed);
  sf::Advertising::SetReady(o.adsReady);

  // --- 5. the engine (then the device clock), its scenes and the devices ---------------------
  sf::Engine engine;
  sf::DeviceClock::Set(o.hasClock ? o.clock : static_cast<double>(std::time(nullptr)));
  sf::RegisterScenes(engine);
  int startScene = 0;
  if (!o.scene.empty()) {
    startScene = engine.SceneIndexOf(o.scene);
    if (startScene < 0)
      return Fail(2, "no scene named '" + o.scene + "' (scenes: " + sf::names::kIntroScene + ", " +
                         sf::names::kMenuScene + ", " + sf::names::kMainScene + ")");
  }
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

  engine.LoadSceneNow(startScene);
  // The window plays at a pace a person can follow; headless as fast as the rules allow.
  if (o.autoplay) sf::AutoPlayer::Install(/*humanPace=*/!o.headless);

  // --- 6. the loop ---------------------------------------------------------------------------
  if (o.automation) {
    sf::Automation automation(*backend, o.frames);
    if (o.headless) RunAutomationHeadless(automation);
    else RunAutomationWindow(automation);
  } else {
    while (o.frames < 0 || engine.frame() < static_cast<uint64_t>(o.frames))
      if (!backend->Frame()) break;
  }

  if (!o.screenshot.empty()) {
    if (!backend->Screenshot(o.screenshot, error)) return Fail(1, "cannot write " + o.screenshot + ": " + error);
  }
  return 0;
}
