#include "platform/web/WebBackend.h"

#include <SDL.h>
#include <emscripten.h>

#include <algorithm>

#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/headless/SilentAudio.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlCanvas.h"
#include "platform/sdl/SdlInput.h"
#include "platform/sdl/SystemClock.h"
#include "platform/web/WebPlatform.h"
#include "platform/web/WebStorage.h"

namespace sf {
namespace {

constexpr double kStep = 1.0 / 60.0;

// clang-format off
// Browsers start a page's audio context suspended until the player touches the page. SDL resumes
// it from its own listeners; this covers input that reaches us another way.
EM_JS(void, JsResumeAudio, (), {
  var sdl = Module["SDL2"];
  if (sdl && sdl.audioContext && sdl.audioContext.state !== "running") {
    try { sdl.audioContext.resume(); } catch (e) { }
  }
});

EM_JS(void, JsFirstFrame, (), {
  Module["stairfallFirstFrameAt"] = performance.now();
  if (Module["onFirstFrame"]) Module["onFirstFrame"]();
});

// The page going hidden or coming back pauses and resumes the game at once: while it is hidden
// the browser runs no animation frames, so this cannot wait for the next one.
EM_JS(void, JsWatchVisibility, (), {
  document.addEventListener("visibilitychange", function () {
    Module["_stairfall_page_hidden"](document.visibilityState === "hidden" ? 1 : 0);
  });
});
// clang-format on

class WebBackendImpl;
WebBackendImpl* g_live = nullptr;

class WebBackendImpl : public WebBackend {
 public:
  WebBackendImpl() : platform_(canvas_, [this] { return Now(); }), silent_([this] { return Now(); }) {}

  ~WebBackendImpl() override {
    if (g_live == this) g_live = nullptr;
    if (Application::platform() == &platform_) Application::SetPlatform(nullptr);
    AudioDevice* dev = Resources::audioDevice();
    if (dev == &mixer_ || dev == &silent_) Resources::SetAudioDevice(nullptr);
    if (Engine::Exists()) Engine::Get().onRender = nullptr;
    if (ownsClock_) DeviceClock::UseSystemClock(nullptr);
    mixer_.Close();
    canvas_.Close();
    if (initialised_) SDL_Quit();
  }

  bool Open(std::string& error) override {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      error = std::string("The game cannot draw on this page (SDL: ") + SDL_GetError() + ").";
      return false;
    }
    initialised_ = true;
    // The page sizes the canvas (the whole viewport); SDL follows it because it is resizable,
    // and draws at the device's pixel density.
    SDL_Window* window = SDL_CreateWindow("Stairfall", 0, 0, 540, 960, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
      error = std::string("The game cannot draw on this page (SDL: ") + SDL_GetError() + ").";
      return false;
    }
    SdlCanvas::Setup setup;
    setup.rendererFlags = SDL_RENDERER_ACCELERATED;
    setup.noRenderer = "This browser has no usable WebGL";
    setup.cannotDraw = "The game cannot draw on this page";
    if (!canvas_.Open(window, setup, error)) return false;
    platform_.beforeRead = [this] {
      if (!canvas_.rendered()) canvas_.Render(Now());
    };

    std::string reason;
    if (mixer_.Open(reason)) {
      Resources::SetAudioDevice(&mixer_);
    } else {
      Log::Write("No sound in this browser (" + reason + "); the game runs silent.");
      Resources::SetAudioDevice(&silent_);
    }
    Application::SetPlatform(&platform_);
    // The device clock is the browser's own UTC clock: a hidden tab or a phone that put the
    // page away loses no time from the rest.
    DeviceClock::UseSystemClock(&SystemUtcSeconds);
    ownsClock_ = true;

    start_ = last_ = emscripten_get_now() / 1000.0;
    g_live = this;
    JsWatchVisibility();
    return true;
  }

  bool Frame() override {
    PumpEvents();
    double now = emscripten_get_now() / 1000.0;
    double dt = stepping_ || frames_ == 0 || restartClock_ ? kStep : now - last_;
    restartClock_ = false;
    last_ = now;
    float delta = static_cast<float>(std::clamp(dt, 0.0, 0.1));
    ++frames_;
    if (stepping_) steppedNow_ += kStep;

    Engine& engine = Engine::Get();
    engine.onRender = [this] { canvas_.Render(Now()); };
    engine.Frame(delta, delta);
    canvas_.Present();
    web::AfterFrame();
    if (!firstShown_) {
      firstShown_ = true;
      JsFirstFrame();
    }
    return true;
  }

  bool Screenshot(const std::string& file, std::string& error) override {
    return WriteScreenshotFile(platform_, file, error);
  }

  bool headless() const override { return false; }

  double Now() const override {
    if (stepping_) return steppedNow_;
    return emscripten_get_now() / 1000.0 - start_;
  }

  void BeginStepping() override {
    if (stepping_) return;
    stepping_ = true;
    steppedNow_ = emscripten_get_now() / 1000.0 - start_;
  }

  void EndStepping() override {
    stepping_ = false;
    restartClock_ = true;
  }

  uint64_t framesRun() const override { return frames_; }

  void PageHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    if (Engine::Exists()) Engine::Get().SetApplicationPaused(hidden);
    // What the pause saved goes to IndexedDB now: a hidden page may not come back.
    web::AfterFrame();
    if (hidden) web::RequestFlush();
    else restartClock_ = true;
  }

 private:
  void PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (input_.Translate(e) == SdlInput::Outcome::Input) FirstInput();
    }
  }

  void FirstInput() {
    if (audioNudged_) return;
    audioNudged_ = true;
    JsResumeAudio();
  }

  SdlCanvas canvas_;  // before platform_, which reads it for screenshots and shows toasts on it
  WebPlatform platform_;
  MixerAudio mixer_;
  SilentAudio silent_;
  SdlInput input_;
  bool initialised_ = false;
  bool firstShown_ = false;
  bool audioNudged_ = false;
  bool stepping_ = false;
  bool restartClock_ = false;
  bool hidden_ = false;
  bool ownsClock_ = false;
  double start_ = 0, last_ = 0, steppedNow_ = 0;
  uint64_t frames_ = 0;
};

}  // namespace

std::unique_ptr<WebBackend> MakeWebBackend() { return std::make_unique<WebBackendImpl>(); }

}  // namespace sf

extern "C" EMSCRIPTEN_KEEPALIVE void stairfall_page_hidden(int hidden) {
  if (sf::g_live) sf::g_live->PageHidden(hidden != 0);
}
