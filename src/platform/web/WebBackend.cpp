#include "platform/web/WebBackend.h"

#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cctype>

#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/headless/SilentAudio.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/ui/UISystem.h"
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
  WebBackendImpl() : platform_(renderer_, [this] { return Now(); }), silent_([this] { return Now(); }) {}

  ~WebBackendImpl() override {
    if (g_live == this) g_live = nullptr;
    if (Application::platform() == &platform_) Application::SetPlatform(nullptr);
    AudioDevice* dev = Resources::audioDevice();
    if (dev == &mixer_ || dev == &silent_) Resources::SetAudioDevice(nullptr);
    if (Engine::Exists()) Engine::Get().onRender = nullptr;
    mixer_.Close();
    renderer_.Close();
    if (canvas_) SDL_DestroyTexture(canvas_);
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (window_) SDL_DestroyWindow(window_);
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
    window_ = SDL_CreateWindow("Stairfall", 0, 0, 540, 960, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
      error = std::string("The game cannot draw on this page (SDL: ") + SDL_GetError() + ").";
      return false;
    }
    sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!sdl_) {
      error = std::string("This browser has no usable WebGL (SDL: ") + SDL_GetError() + ").";
      return false;
    }
    // The reference canvas, scaled to fit the page with bars on the long sides.
    SDL_RenderSetLogicalSize(sdl_, Screen::width, Screen::height);
    canvas_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, Screen::width, Screen::height);
    if (!canvas_) {
      error = std::string("The game cannot draw on this page (SDL: ") + SDL_GetError() + ").";
      return false;
    }
    if (!renderer_.Open(sdl_, error)) return false;
    platform_.Attach(sdl_, canvas_);
    platform_.beforeRead = [this] {
      if (!rendered_) RenderCanvas();
    };

    std::string reason;
    if (mixer_.Open(reason)) {
      Resources::SetAudioDevice(&mixer_);
    } else {
      Log::Write("No sound in this browser (" + reason + "); the game runs silent.");
      Resources::SetAudioDevice(&silent_);
    }
    Application::SetPlatform(&platform_);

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
    engine.onRender = [this] { RenderCanvas(); };
    engine.Frame(delta, delta);
    Present();
    web::AfterFrame();
    if (!firstShown_) {
      firstShown_ = true;
      JsFirstFrame();
    }
    return true;
  }

  bool Screenshot(const std::string& file, std::string& error) override {
    return platform_.WriteCanvas(file, {0, 0, kCanvasWidth, kCanvasHeight}, error);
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
      switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
          // With a logical size set, SDL reports mouse positions on the canvas. Touches also
          // arrive as mouse events; those are taken from the finger events below.
          if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
            Tap(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
          break;
        case SDL_FINGERDOWN:
          // Normalised to the canvas's part of the page; a touch on a bar is clamped to 0 or 1.
          if (e.tfinger.x > 0 && e.tfinger.x < 1 && e.tfinger.y > 0 && e.tfinger.y < 1)
            Tap(e.tfinger.x * kCanvasWidth, e.tfinger.y * kCanvasHeight);
          break;
        case SDL_KEYDOWN:
          if (e.key.repeat) break;
          Key(SDL_GetKeyName(e.key.keysym.sym));
          break;
        default:
          break;
      }
    }
  }

  void Tap(float x, float y) {
    FirstInput();
    if (x < 0 || y < 0 || x >= kCanvasWidth || y >= kCanvasHeight) return;  // on a letterbox bar
    Engine::Get().ui().QueueTap(x, y);
  }

  void Key(const char* name) {
    FirstInput();
    if (!name || !*name) return;
    key_.assign(name);
    for (char& c : key_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Engine::Get().ui().QueueKey(key_);
  }

  void FirstInput() {
    if (audioNudged_) return;
    audioNudged_ = true;
    JsResumeAudio();
  }

  // Frame phase 7: the scene goes onto the canvas texture, which also serves screenshots.
  void RenderCanvas() {
    SDL_SetRenderTarget(sdl_, canvas_);
    renderer_.Draw(Now());
    SDL_SetRenderTarget(sdl_, nullptr);
    rendered_ = true;
  }

  void Present() {
    SDL_SetRenderDrawColor(sdl_, 12, 12, 16, 255);
    SDL_RenderClear(sdl_);
    SDL_RenderCopy(sdl_, canvas_, nullptr, nullptr);
    SDL_RenderPresent(sdl_);
  }

  Renderer renderer_;
  WebPlatform platform_;
  MixerAudio mixer_;
  SilentAudio silent_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  SDL_Texture* canvas_ = nullptr;
  bool initialised_ = false;
  bool rendered_ = false;
  bool firstShown_ = false;
  bool audioNudged_ = false;
  bool stepping_ = false;
  bool restartClock_ = false;
  bool hidden_ = false;
  double start_ = 0, last_ = 0, steppedNow_ = 0;
  uint64_t frames_ = 0;
  std::string key_;
};

}  // namespace

std::unique_ptr<WebBackend> MakeWebBackend() { return std::make_unique<WebBackendImpl>(); }

}  // namespace sf

extern "C" EMSCRIPTEN_KEEPALIVE void stairfall_page_hidden(int hidden) {
  if (sf::g_live) sf::g_live->PageHidden(hidden != 0);
}
