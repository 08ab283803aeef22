// Stairfall in a web page: the same start-up steps as the desktop's main, with the browser's
// places (assets preloaded at /assets, the data folder /data kept in IndexedDB) and the browser
// owning the loop.
//
// The page may pass a few of the desktop's flags in its address (web/index.html turns
// "?seed=3&autoplay&ads=none" into "--seed 3 --autoplay --ads none"): --seed, --autoplay,
// --ads, --clock and --scene. The automation interface is the exported function
// stairfall_command(line), which returns the JSON answer of one command line. It steps the game
// itself: `frames N` and `wait S` run their frames inside the call, at fixed 1/60 s steps, and
// the browser's animation frames go on from there afterwards.
#include <emscripten.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "automation/Automation.h"
#include "automation/CommandLine.h"
#include "automation/Startup.h"
#include "core/SaveAndLoad.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/services/Services.h"
#include "platform/storage/File.h"
#include "platform/web/WebBackend.h"
#include "platform/web/WebStorage.h"
#include "scenes/Scenes.h"
#include "world/AutoPlayer.h"

namespace {

constexpr const char* kDataDir = "/data";
constexpr const char* kAssetRoot = "/assets";

sf::CommandLineOptions g_options;
std::unique_ptr<sf::Engine> g_engine;
std::unique_ptr<sf::WebBackend> g_backend;
std::unique_ptr<sf::Automation> g_automation;
std::string g_answer;

// clang-format off
EM_JS(void, JsShowError, (const char* text), {
  var message = UTF8ToString(text);
  if (Module["onGameError"]) Module["onGameError"](message); else console.error(message);
});
// clang-format on

void Fail(const std::string& message) {
  sf::Log::Write(message);
  JsShowError(message.c_str());
}

void AnimationFrame() {
  if (g_automation && g_automation->finished()) {
    emscripten_cancel_main_loop();
    return;
  }
  g_backend->Frame();
}

void Start(int storage) {
  // --- the data directory: without IndexedDB the game still runs, its progress is not kept --
  sf::Application::SetPersistentDataPath(kDataDir);
  if (storage == 0) sf::Log::Write("This browser keeps no data for the page; progress will not be saved.");
  // Another tab holds the data: this one plays on what was saved and writes nothing.
  const bool otherTab = storage == 2;
  if (otherTab) {
    sf::Log::Write("The game is open in another tab; this tab saves nothing.");
    sf::SaveAndLoad::SetReadOnly("the game is open in another tab");
  }

  // --- assets ----------------------------------------------------------------------------------
  sf::Resources::SetAssetRoot(kAssetRoot);
  if (!sf::FileExists(std::string(kAssetRoot) + "/" + sf::kFontFile))
    return Fail("The game's files did not load. Reload the page.");
  bool soundMissing = false;
  std::string soundProblem;
  if (std::string bad = sf::FirstBadSound(kAssetRoot, soundMissing, soundProblem); !bad.empty())
    return Fail("The game's file " + bad + (soundMissing ? " did not load" : " is damaged (" + soundProblem + ")") +
                ". Reload the page.");

  // --- clocks, randomness and services -------------------------------------------------------
  sf::Random::SeedForLaunch(g_options.hasSeed, g_options.seed);
  sf::Advertising::SetReady(g_options.adsReady);

  // --- the engine, its scenes and the devices --------------------------------------------------
  g_engine = std::make_unique<sf::Engine>();
  sf::RegisterScenes(*g_engine);
  int startScene = 0;
  if (!g_options.scene.empty()) {
    startScene = g_engine->SceneIndexOf(g_options.scene);
    if (startScene < 0) {
      sf::Log::Write("No scene named '" + g_options.scene + "'; starting at the beginning.");
      startScene = 0;
    }
  }
  g_backend = sf::MakeWebBackend();
  std::string error;
  if (!g_backend->Open(error)) return Fail(error.empty() ? "The game could not start." : error);
  if (otherTab && sf::Application::platform())
    sf::Application::platform()->Toast("The game is open in another tab: this one does not save");
  // The backend's device clock is the browser's UTC clock; ?clock= shifts it.
  if (g_options.hasClock) sf::DeviceClock::Set(g_options.clock);

  g_engine->LoadSceneNow(startScene);
  sf::web::WatchFile(sf::SaveAndLoad::SavePath());
  // The first scene may have written a new record: into IndexedDB with it.
  sf::web::AfterFrame();
  if (g_options.autoplay) sf::AutoPlayer::Install(/*humanPace=*/true);

  g_automation = std::make_unique<sf::Automation>(*g_backend);
  emscripten_set_main_loop(AnimationFrame, 0, 0);
}

}  // namespace

extern "C" {

/// Called by WebStorage once the data folder is read from IndexedDB: the game starts. `state`:
/// 1 kept, 0 not kept, 2 another tab holds the data.
EMSCRIPTEN_KEEPALIVE void stairfall_storage_ready(int state) {
  if (g_engine) return;
  Start(state);
}

/// Called by WebStorage when writes to IndexedDB keep failing (1: the database was cleared and
/// cannot be written again, the browser is out of space...) and when they work again (0).
EMSCRIPTEN_KEEPALIVE void stairfall_storage_failing(int failing) {
  static const char* kNotKept = "This browser is not keeping Stairfall's progress";
  if (failing) {
    sf::Log::Write(std::string(kNotKept) + " (IndexedDB refuses the writes); the game goes on, and tries again at every save.");
    if (g_engine && sf::Application::platform()) sf::Application::platform()->Toast(kNotKept);
  } else {
    sf::Log::Write("IndexedDB takes the page's writes again; the progress is kept.");
  }
}

/// One automation command line in, its JSON answer out (valid until the next call).
EMSCRIPTEN_KEEPALIVE const char* stairfall_command(const char* line) {
  if (!g_automation) {
    g_answer = sf::ErrorAnswer("the game has not started yet");
    return g_answer.c_str();
  }
  g_backend->BeginStepping();
  g_answer = g_automation->Handle(line ? line : "");
  g_backend->EndStepping();
  if (g_answer.empty()) g_answer = sf::ErrorAnswer("no answer");
  return g_answer.c_str();
}

}  // extern "C"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  sf::CommandLineResult parsed = sf::ParseCommandLine(args);
  if (parsed.ok) {
    g_options = parsed.options;
  } else {
    sf::Log::Write("Ignoring the page's options: " + parsed.error);
  }
  // The data folder, then the game (stairfall_storage_ready). main returns at once; emscripten
  // keeps the runtime alive for the callbacks and the loop.
  sf::web::MountPersistentStorage(kDataDir);
  return 0;
}
