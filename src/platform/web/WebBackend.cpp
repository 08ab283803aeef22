#include "platform/web/WebBackend.h"

#include <SDL.h>
#include <emscripten.h>

#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/services/Services.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/window/SdlBase.h"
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
// A phone held sideways in a browser tab (wider than tall on a touch screen; an installed app
// keeps portrait where the browser allows it) would get a narrow strip of game: the page says to
// turn it upright, over the game, which pauses until it is upright again. A desktop's wide
// window keeps its letterbox.
EM_JS(void, JsWatchSideways, (), {
  var notice = document.createElement("div");
  notice.id = "sideways";
  notice.setAttribute("role", "alert");
  notice.textContent = "Turn your phone upright to play";
  notice.style.cssText = "position:fixed;inset:0;display:none;align-items:center;justify-content:center;" +
    "padding:24px;text-align:center;font-size:28px;font-weight:bold;line-height:1.3;color:#fff;" +
    "background:rgba(12,12,20,0.86);z-index:10;touch-action:none";
  document.body.appendChild(notice);
  var was = -1;
  var check = function () {
    var coarse = window.matchMedia && window.matchMedia("(pointer: coarse)").matches;
    var sideways = coarse && window.innerWidth > window.innerHeight ? 1 : 0;
    notice.style.display = sideways ? "flex" : "none";
    if (sideways === was) return;
    was = sideways;
    Module["_stairfall_page_sideways"](sideways);
  };
  window.addEventListener("resize", check);
  window.addEventListener("orientationchange", check);
  check();
});
// A phone or a tablet: its main pointer is a finger.
EM_JS(int, JsCoarsePointer, (), {
  return window.matchMedia && window.matchMedia("(pointer: coarse)").matches ? 1 : 0;
});
// clang-format on

class WebBackendImpl;
WebBackendImpl* g_live = nullptr;

class WebBackendImpl : public WebBackend {
 public:
  WebBackendImpl() : sdl_([this] { return Now(); }), platform_(sdl_.canvas(), [this] { return Now(); }) {}

  ~WebBackendImpl() override {
    if (g_live == this) g_live = nullptr;
    sdl_.Close();
  }

  bool Open(std::string& error) override {
    if (!sdl_.InitVideo("The game cannot draw on this page", error)) return false;
    // The page sizes the canvas (the whole viewport); SDL follows it because it is resizable,
    // and draws at the device's pixel density. An OpenGL window from the start: the renderer
    // would otherwise make the window again, and size the canvas twice more. No depth buffer
    // (the renderer draws without one): the canvas's buffers are made in half the time. The
    // page made the context already, with the same attributes (web/index.html).
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_Window* window = SDL_CreateWindow("Stairfall", 0, 0, 540, 960,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_OPENGL);
    if (!window) {
      error = std::string("The game cannot draw on this page (SDL: ") + SDL_GetError() + ").";
      return false;
    }
    SdlCanvas::Setup setup;
    setup.rendererFlags = SDL_RENDERER_ACCELERATED;
    setup.noRenderer = "This browser has no usable WebGL";
    setup.cannotDraw = "The game cannot draw on this page";
    if (!sdl_.canvas().Open(window, setup, error)) return false;
    platform_.beforeRead = [this] {
      if (!sdl_.canvas().rendered()) sdl_.canvas().Render(Now());
    };
    // The device clock is the browser's own UTC clock: a hidden tab or a phone that put the
    // page away loses no time from the rest.
    sdl_.Install(&platform_, "No sound in this browser");

    start_ = emscripten_get_now() / 1000.0;
    g_live = this;
    JsWatchVisibility();
    JsWatchSideways();
    // Until the first press says otherwise, the controls the how-to names are the device's.
    Controls::SetTouch(JsCoarsePointer() != 0);
    return true;
  }

  bool Frame() override {
    PumpEvents();
    const float delta = sdl_.Delta(emscripten_get_now() / 1000.0, stepping_ || restartClock_);
    restartClock_ = false;
    if (stepping_) steppedNow_ += kStep;
    sdl_.RunFrame(delta);  // the browser paces the frames (one per animation frame)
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


  void PageHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    PausedNow();
    // What the pause saved goes to IndexedDB now: a hidden page may not come back.
    web::AfterFrame();
    if (hidden) web::RequestFlush();
    else restartClock_ = true;
  }

  /// Held sideways, the game is put away as a hidden page is; upright again, it comes back
  /// (a run stays on its pause panel).
  void PageSideways(bool sideways) {
    if (sideways == sideways_) return;
    sideways_ = sideways;
    PausedNow();
    web::AfterFrame();
  }

 private:
  void PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      const SdlInput::Outcome what = sdl_.input().Translate(e);
      if (what == SdlInput::Outcome::Input) FirstInput();
      if (what == SdlInput::Outcome::Resized) sdl_.canvas().Resized();
    }
  }

  void PausedNow() {
    const bool paused = hidden_ || sideways_;
    if (paused == paused_) return;
    paused_ = paused;
    if (Engine::Exists()) Engine::Get().SetApplicationPaused(paused);
  }

  void FirstInput() {
    if (audioNudged_) return;
    audioNudged_ = true;
    JsResumeAudio();
  }

  SdlBase sdl_;  // before platform_, which reads its canvas for screenshots and shows toasts on it
  WebPlatform platform_;
  bool firstShown_ = false;
  bool audioNudged_ = false;
  bool stepping_ = false;
  bool restartClock_ = false;
  bool hidden_ = false;
  bool sideways_ = false;
  bool paused_ = false;  // what the game was told: hidden or sideways
  double start_ = 0, steppedNow_ = 0;
};

}  // namespace

std::unique_ptr<WebBackend> MakeWebBackend() { return std::make_unique<WebBackendImpl>(); }

}  // namespace sf

extern "C" EMSCRIPTEN_KEEPALIVE void stairfall_page_hidden(int hidden) {
  if (sf::g_live) sf::g_live->PageHidden(hidden != 0);
}

extern "C" EMSCRIPTEN_KEEPALIVE void stairfall_page_sideways(int sideways) {
  if (sf::g_live) sf::g_live->PageSideways(sideways != 0);
}
