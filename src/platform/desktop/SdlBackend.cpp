// The window backend: an SDL window in portrait, letterboxed on any window shape, fed by the
// mouse, touch, keyboard and gamepads, with sound through SDL_mixer.
//
// The device clock reads the system's UTC clock from Open on; --clock (set by the app after
// Open) and the automation's `clock` shift it.
#include <SDL.h>
#include <SDL_image.h>
#include <time.h>

#include <algorithm>
#include <memory>

#include "platform/Backend.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/desktop/FramePacer.h"
#include "platform/desktop/FrameTimes.h"
#include "platform/window/SdlBase.h"
#include "platform/desktop/SdlPlatform.h"
#include "platform/desktop/WindowManager.h"
#include "platform/ui/UISystem.h"

namespace sf {
namespace {

const char* PadKey(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return "pad_a";
    case SDL_CONTROLLER_BUTTON_B: return "pad_b";
    case SDL_CONTROLLER_BUTTON_X: return "pad_x";
    case SDL_CONTROLLER_BUTTON_Y: return "pad_y";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "left";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "right";
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return "up";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "down";
    case SDL_CONTROLLER_BUTTON_START: return "escape";
    case SDL_CONTROLLER_BUTTON_BACK: return "pad_back";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "pad_lb";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "pad_rb";
    default: return nullptr;
  }
}

class SdlBackend : public Backend {
 public:
  explicit SdlBackend(const BackendOptions& options)
      : options_(options),
        sdl_([this] { return Now(); }),
        platform_(sdl_.canvas(), [this] { return Now(); }),
        pacer_({[this] { return Now(); }, [this](double s) { return WaitForInput(s); }}) {}

  ~SdlBackend() override {
    platform_.CloseGamepads();
    sdl_.Close();
  }

  bool Open(std::string& error) override {
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (!sdl_.InitVideo("No display found", error)) {
      error += " Run with --headless to play without a window.";
      return false;
    }
    // With no window system SDL falls back to its offscreen driver, which opens "windows" that
    // nobody sees. Only take it when asked for by name (SDL_VIDEODRIVER).
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (!asked || !*asked) && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
      error = std::string("No display found (SDL: no window system, only the ") + driver +
              " video driver). Run with --headless to play without a window.";
      return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
      Log::Write(std::string("Gamepads are not available (") + SDL_GetError() + ").");

    // Portrait, about 80 % of the screen's height, never wider than the screen.
    int h = 960, w = 540;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0) {
      h = std::max(480, usable.h * 8 / 10);
      w = h * 9 / 16;
      if (w > usable.w * 9 / 10) {
        w = std::max(270, usable.w * 9 / 10);
        h = w * 16 / 9;
      }
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window = SDL_CreateWindow("Stairfall", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window) {
      error = std::string("No display found (SDL: ") + SDL_GetError() + "). Run with --headless to play without a window.";
      return false;
    }
    SDL_SetWindowMinimumSize(window, 180, 320);
    SdlCanvas::Setup setup;
    setup.rendererFlags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC;
    setup.softwareFallback = true;
    setup.skipStillFrames = true;
    setup.noRenderer = setup.cannotDraw = "The window cannot be drawn on";
    if (!sdl_.canvas().Open(window, setup, error)) return false;
    // STAIRFALL_CLAIM_VSYNC=1 takes the renderer at its word that it waits for the refresh
    // when it does not (with SDL_RENDER_VSYNC=0): what some drivers do, to check the pacing.
    const char* claim = SDL_getenv("STAIRFALL_CLAIM_VSYNC");
    vsync_ = sdl_.canvas().vsync() || (claim && SDL_strcmp(claim, "1") == 0);
    sdl_.Install(&platform_, "No audio device");

    freq_ = static_cast<double>(SDL_GetPerformanceFrequency());
    start_ = SDL_GetPerformanceCounter();
    SDL_DisplayMode mode;
    const int hz = SDL_GetWindowDisplayMode(window, &mode) == 0 ? mode.refresh_rate : 0;
    pacer_.Start(hz, vsync_);
    pacer_.SetShownOnPresent(vsync_ && PresentShowsAtOnce());
    return true;
  }

  bool Frame() override {
    // Input is read as late as the next refresh allows: the pacer sleeps first.
    pacer_.WaitForFrame();
    frameTimes_.Begin();
    platform_.ReapChildren();
    PumpEvents();
    if (quit_) return false;

    // The drawing is handed to the driver before the frame's cost is taken: what it costs there
    // is the frame's too.
    const bool shown = sdl_.RunFrame(sdl_.Delta(Now()), [this] {
      SDL_RenderFlush(sdl_.canvas().sdl());
      pacer_.Presenting();
      frameTimes_.Presenting();
    });
    pacer_.Presented(shown);
    if (shown) frameTimes_.Presented(sdl_.canvas().renderer().drawCalls());
    if (pacer_.vsyncFoundFalse() && !toldPacing_) {
      toldPacing_ = true;
      Log::Write("Pacing: the renderer says it waits for the display's refresh but presents faster; paced by a "
                 "timer at " + std::to_string(static_cast<int>(1.0 / pacer_.period() + 0.5)) + " Hz.");
    }
    // What the first picture does not need waits until it is shown.
    if (sdl_.frames() == 1) LoadIcon();
    return true;
  }

  bool Screenshot(const std::string& file, std::string& error) override {
    if (!sdl_.canvas().rendered()) sdl_.canvas().Render(Now());
    return WriteScreenshotFile(platform_, file, error);
  }

  bool headless() const override { return false; }

  double Now() const override {
    if (freq_ <= 0) return 0;
    return static_cast<double>(SDL_GetPerformanceCounter() - start_) / freq_;
  }

 private:
  /// True when a press (a key, a button, a touch) was among the events.
  bool PumpEvents() {
    bool pressed = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      // Anything that came in (input, the window shown again or resized) is answered with a
      // picture, even if the scene looks the same.
      sdl_.canvas().Invalidate();
      if (e.type == SDL_KEYDOWN && !e.key.repeat) frameTimes_.KeyRead();
      pressed = pressed || e.type == SDL_KEYDOWN || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_FINGERDOWN ||
                e.type == SDL_CONTROLLERBUTTONDOWN;
      switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
          if (e.key.keysym.sym == SDLK_F11) {
            if (e.type == SDL_KEYDOWN && !e.key.repeat) ToggleFullscreen();
          } else {
            sdl_.input().Translate(e);
          }
          break;
        case SDL_JOYDEVICEADDED:
          platform_.NoteJoystick(e.jdevice.which);
          break;
        case SDL_CONTROLLERDEVICEADDED:
          platform_.AddGamepad(e.cdevice.which);
          break;
        case SDL_CONTROLLERDEVICEREMOVED:
          // The player's pad went (unplugged, out of battery): the game hears it as a key, and
          // a run in play pauses, as a phone game does when its controller goes.
          if (platform_.RemoveGamepad(e.cdevice.which)) {
            sdl_.input().Key(kPadGoneKey, true);
            sdl_.input().Key(kPadGoneKey, false);
          }
          break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
          if (const char* k = PadKey(e.cbutton.button)) sdl_.input().Key(k, e.type == SDL_CONTROLLERBUTTONDOWN);
          break;
        case SDL_MOUSEBUTTONDOWN:
          // With a logical size set, SDL gives mouse positions on the canvas.
          if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID &&
              platform_.ClickOnToast(static_cast<float>(e.button.x), static_cast<float>(e.button.y)))
            break;
          WindowEvent(sdl_.input().Translate(e));
          break;
        case SDL_FINGERDOWN:
          if (platform_.ClickOnToast(e.tfinger.x * kCanvasWidth, e.tfinger.y * kCanvasHeight)) break;
          WindowEvent(sdl_.input().Translate(e));
          break;
        default:
          WindowEvent(sdl_.input().Translate(e));
          break;
      }
    }
    return pressed;
  }

  /// The pacer's wait: blocked on the window's events for up to `seconds`, taking in whatever
  /// comes; true as soon as a press came.
  bool WaitForInput(double seconds) {
    const double until = Now() + seconds;
    for (double left = seconds; left > 0; left = until - Now()) {
      if (left < 0.001) {
        const timespec rest{0, static_cast<long>(left * 1e9)};
        nanosleep(&rest, nullptr);
        break;
      }
      if (SDL_WaitEventTimeout(nullptr, static_cast<int>(left * 1000.0)) && PumpEvents()) return true;
    }
    return false;
  }

  /// True when SDL keeps the renderer's vsync itself, by sleeping after a present that has put
  /// its picture out: the software renderer (a window surface has no vsync of its own), or GL
  /// whose driver took no swap interval (a virtual X server's). The picture is seen when the
  /// present begins, not when it returns.
  bool PresentShowsAtOnce() {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(sdl_.canvas().sdl(), &info) != 0 || !info.name) return false;
    if (SDL_strcmp(info.name, "software") == 0) return true;
    return SDL_strncmp(info.name, "opengl", 6) == 0 && SDL_GL_GetSwapInterval() == 0;
  }

  void LoadIcon() {
    std::string iconFile = Resources::assetRoot() + "/sprites/icon.png";
    if (SDL_Surface* icon = IMG_Load(iconFile.c_str())) {
      SDL_SetWindowIcon(sdl_.canvas().window(), icon);
      SDL_FreeSurface(icon);
    }
  }

  void ToggleFullscreen() {
    SDL_Window* window = sdl_.canvas().window();
    if (coversScreen_) {
      // Back from the screen-sized window to the one it was.
      coversScreen_ = false;
      SDL_SetWindowSize(window, windowed_.w, windowed_.h);
      SDL_SetWindowPosition(window, windowed_.x, windowed_.y);
      Log::Write("Window: windowed");
      sdl_.canvas().Resized();
      return;
    }
    bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_Rect screen;
    if (!full && !WindowManagerRuns(window) && SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &screen) == 0) {
      // No window manager to honour fullscreen: the window itself is made as large as the
      // screen, which X does at once, and drawn for the size it then has.
      SDL_GetWindowPosition(window, &windowed_.x, &windowed_.y);
      SDL_GetWindowSize(window, &windowed_.w, &windowed_.h);
      SDL_SetWindowPosition(window, screen.x, screen.y);
      SDL_SetWindowSize(window, screen.w, screen.h);
      coversScreen_ = true;
      Log::Write("Window: fullscreen");
      sdl_.canvas().Resized();
      return;
    }
    if (SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
      Log::Write(full ? "Window: windowed" : "Window: fullscreen");
      // Laid out for the size the window has now; the size event that may follow does it again.
      sdl_.canvas().Resized();
    } else {
      Log::Write(std::string("Window: no fullscreen (") + SDL_GetError() + ")");
    }
  }

  void WindowEvent(SdlInput::Outcome what) {
    switch (what) {
      case SdlInput::Outcome::Quit: quit_ = true; return;
      case SdlInput::Outcome::FocusLost: focused_ = false; break;
      case SdlInput::Outcome::FocusGained: focused_ = true; break;
      case SdlInput::Outcome::Minimised: minimised_ = true; pacer_.SetMinimised(true); break;
      case SdlInput::Outcome::Restored: minimised_ = false; pacer_.SetMinimised(false); break;
      case SdlInput::Outcome::Resized: sdl_.canvas().Resized(); return;
      default: return;
    }
    UpdatePause();
  }

  void UpdatePause() {
    bool paused = minimised_ || !focused_;
    if (paused == paused_) return;
    paused_ = paused;
    Engine::Get().SetApplicationPaused(paused);
  }

  BackendOptions options_;
  SdlBase sdl_;  // before platform_, which reads its canvas for screenshots and shows toasts on it
  SdlPlatform platform_;
  bool vsync_ = false;
  bool quit_ = false;
  // F11 without a window manager: the window made as large as the screen, and where it was.
  bool coversScreen_ = false;
  SDL_Rect windowed_{0, 0, 0, 0};
  bool focused_ = true, minimised_ = false, paused_ = false;
  double freq_ = 0;
  Uint64 start_ = 0;
  FramePacer pacer_;
  bool toldPacing_ = false;
  FrameTimes frameTimes_;  // STAIRFALL_FRAMETIMES
};

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend(const BackendOptions& options) {
  return std::make_unique<SdlBackend>(options);
}

}  // namespace sf
