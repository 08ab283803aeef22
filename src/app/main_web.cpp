// Stairfall in a web page: the same start-up steps as the desktop's main, with the browser's
// places (assets preloaded at /assets, the data folder /data kept in IndexedDB) and the browser
// owning the loop.
//
// The page may pass a few of the desktop's flags in its address (web/index.html hands
// "?seed=3&autoplay" over as "seed=3" and "autoplay=", percent-encoded): those the flag table
// marks for the page (app/CommandLine.h), through the desktop's own checks; a bad one is named
// on screen and the page plays on without it. The automation interface is the exported function
// stairfall_command(line), which returns the JSON answer of one command line. It steps the game
// itself: `frames N` and `wait S` run their frames inside the call, at fixed 1/60 s steps, and
// the browser's animation frames go on from there afterwards.
//
// The page makes its sprites and its music itself (src/platform/web/PageAssets.h): the first
// screen's sprites right after the first frame, the rest between the frames that follow.
// stairfall_made_digests() lists what it made, for the browser test to set against the
// desktop build's assets.
#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Launch.h"
#include "app/Startup.h"
#include "automation/Automation.h"
#include "core/GameManager.h"
#include "core/SaveAndLoad.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/services/Services.h"
#include "platform/storage/File.h"
#include "platform/web/PageAssets.h"
#include "platform/web/WebBackend.h"
#include "platform/web/WebStorage.h"
#include "platform/net/Http.h"
#include "run/BoardLink.h"
#include "run/RunSession.h"

namespace {

constexpr const char* kDataDir = "/data";
constexpr const char* kAssetRoot = "/assets";
// How long each animation frame may spend making the page's assets, after its own work.
constexpr double kMakeSecondsAFrame = 0.006;

sf::CommandLineOptions g_options;
std::vector<sf::StartupProblem> g_problems;  // bad parameters, shown once the game is up
std::unique_ptr<sf::Engine> g_engine;
std::unique_ptr<sf::WebBackend> g_backend;
std::unique_ptr<sf::Automation> g_automation;
std::unique_ptr<sf::PageAssets> g_assets;
std::string g_answer;
std::string g_digests;

// clang-format off
EM_JS(void, JsShowError, (const char* text), {
  var message = UTF8ToString(text);
  if (Module["onGameError"]) Module["onGameError"](message); else console.error(message);
});
// The board the host set in the page's stairfall-board entry ("" none), in memory the caller frees.
EM_JS(char*, JsBoardEntry, (), {
  return stringToNewUTF8(String(Module["stairfallBoard"] || ""));
});
// clang-format on

void Fail(const std::string& message) {
  sf::Log::Write(message);
  JsShowError(message.c_str());
}

constexpr const char* kOtherTabReadOnly = "the game is open in another tab";

// Once the player has progress worth keeping, the browser is asked (once) to keep the page's data.
void AskToKeepProgress() {
  static bool asked = false;
  const sf::GameManager* gm = sf::GameManager::instance;
  if (asked || !gm || !gm->playerData || !sf::SaveAndLoad::readOnlyReason().empty()) return;
  const sf::PlayerData& r = *gm->playerData;
  if (r.coin <= 0 && r.gem <= 0 && r.best_score <= 0 && r.progress_lv <= 1) return;
  asked = true;
  sf::web::AskToKeep();
}

void AnimationFrame() {
  if (g_automation && g_automation->finished()) {
    emscripten_cancel_main_loop();
    return;
  }
  g_backend->Frame();
  AskToKeepProgress();
  // The first frame is drawn: from now on every sprite is made as soon as it is asked for.
  if (g_assets) g_assets->DeferImages(false);
  if (g_assets && !g_assets->finished())
    g_assets->Work(kMakeSecondsAFrame, [] { return emscripten_get_now() / 1000.0; });
}

void Start(int storage) {
  // The page makes its sprites and its music: a picture or the music that cannot be made shows
  // the page's error box, never a game without its sprites or silent. Nothing is drawn for the
  // first frame that it would wait for; the page's loading cover fades out over the sprites that
  // come right after.
  g_assets = std::make_unique<sf::PageAssets>();
  g_assets->onFailure = [](const char* why) { JsShowError(why); };
  sf::SetAssetMaker(g_assets.get());
  g_assets->DeferImages(true);

  // --- the start-up steps both entries share (app/Launch.h), with the browser's places ------
  g_engine = std::make_unique<sf::Engine>();
  sf::LaunchSteps steps;
  steps.dataDir = kDataDir;
  // Without IndexedDB the game still runs, its progress is not kept; when another tab holds the
  // data, this one plays on what was saved and writes nothing.
  steps.holdDataDir = [storage](const std::string&) {
    sf::DataDirHold hold;
    hold.holder = storage == 1;
    if (storage == 0) hold.logLine = "This browser keeps no data for the page; progress will not be saved.";
    if (storage == 2) {
      hold.notice = "The game is open in another tab: this one does not save";
      hold.logLine = "The game is open in another tab; this tab saves nothing.";
      hold.readOnly = kOtherTabReadOnly;
    }
    return hold;
  };
  steps.logFile = false;
  steps.assetRoot = kAssetRoot;
  steps.assetRemedy = "Reload the page.";
  steps.openDevices = [](std::string& error) {
    g_backend = sf::MakeWebBackend();
    return g_backend->Open(error);
  };
  steps.playOnBadOption = true;
  // The board the host set (docs/WEB-HOSTING.md): the game-over screen can send runs to it.
  char* entry = JsBoardEntry();
  const std::string board = entry ? entry : "";
  std::free(entry);
  if (board.rfind("https://", 0) == 0 || board.rfind("http://", 0) == 0) {
    std::string why;
    sf::BoardLink::Get().Open(board, sf::http::MakeClient(why));
  } else if (!board.empty()) {
    sf::Log::Write("Ignoring the page's board entry: it is not an http:// or https:// address");
  }
  if (sf::StartupProblem p = sf::StartGame(g_options, steps, *g_engine, g_problems)) return Fail(p.message);

  sf::web::WatchFile(sf::SaveAndLoad::SavePath());
  // The run recordings live in IndexedDB beside the save.
  for (const char* run : sf::runfile::kFiles) sf::web::WatchFile(sf::RunSession::RunsDir() + "/" + run);
  // The first scene may have written a new record: into IndexedDB with it.
  sf::web::AfterFrame();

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

/// Called by WebStorage when the tab that held the data has gone and this one, which waited,
/// has the lock: the data was read again (ok 1), and this tab saves from now on, from the record
/// the other tab saved last.
EMSCRIPTEN_KEEPALIVE void stairfall_storage_took_over(int ok) {
  if (!ok) {
    sf::Log::Write("The game's other tab has closed, but the saved data could not be read again; this tab still saves nothing.");
    return;
  }
  if (sf::SaveAndLoad::readOnlyReason() == kOtherTabReadOnly) sf::SaveAndLoad::SetReadOnly("");
  if (sf::GameManager* gm = sf::GameManager::instance) gm->load_playerData();
  sf::Log::Write("The game's other tab has closed; this tab read the saved data again and saves from now on.");
  if (g_engine && sf::Application::platform())
    sf::Application::platform()->Toast("The other tab has closed: this one saves your progress now");
}

/// The browser's answer to the page asking it to keep its data.
EMSCRIPTEN_KEEPALIVE void stairfall_storage_kept(int granted) {
  sf::Log::Write(granted ? "The browser keeps the page's data (persistent storage)."
                         : "The browser may clear the page's data when it runs short of space (no persistent storage).");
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

/// One line per sprite and sound the page made (src/gen/Digest.h), everything made first.
EMSCRIPTEN_KEEPALIVE const char* stairfall_made_digests() {
  g_digests = g_assets ? g_assets->Digests() : "";
  return g_digests.c_str();
}

}  // extern "C"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  g_options = sf::ParseOptions(args, /*page=*/true, g_problems).options;
  // The data folder, then the game (stairfall_storage_ready). main returns at once; emscripten
  // keeps the runtime alive for the callbacks and the loop.
  sf::web::MountPersistentStorage(kDataDir);
  return 0;
}
