#include "platform/window/SdlInput.h"

#include <algorithm>
#include <cctype>

#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"
#include "platform/services/Services.h"
#include "platform/ui/UISystem.h"

namespace sf {

SdlInput::Outcome SdlInput::Translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      return Outcome::Quit;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST: return Outcome::FocusLost;
        case SDL_WINDOWEVENT_FOCUS_GAINED: return Outcome::FocusGained;
        case SDL_WINDOWEVENT_MINIMIZED: return Outcome::Minimised;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: return Outcome::Restored;
        case SDL_WINDOWEVENT_SIZE_CHANGED: return Outcome::Resized;
        default: return Outcome::Other;
      }
    case SDL_MOUSEBUTTONDOWN:
      // With a logical size set, SDL already reports mouse positions on the canvas. Touches
      // also arrive as mouse events; those are taken from the finger events below.
      if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID) return Outcome::Other;
      Controls::SetTouch(false);
      Press(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      return Outcome::Input;
    case SDL_FINGERDOWN:
      // Normalised to the canvas's part of the window (the letterbox is taken out). SDL clamps a
      // touch on a bar onto the canvas's edge (0 or 1): that is no tap.
      if (!(e.tfinger.x > 0 && e.tfinger.x < 1 && e.tfinger.y > 0 && e.tfinger.y < 1)) return Outcome::Other;
      Controls::SetTouch(true);
      Press(e.tfinger.x * kCanvasWidth, e.tfinger.y * kCanvasHeight);
      return Outcome::Input;
    case SDL_MOUSEMOTION:
      // A drag: the left button held while the mouse moves (a slider follows it).
      if (e.motion.which == SDL_TOUCH_MOUSEID || !(e.motion.state & SDL_BUTTON_LMASK)) return Outcome::Other;
      Drag(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      return Outcome::Input;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID) return Outcome::Other;
      Release(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      return Outcome::Input;
    case SDL_FINGERMOTION:
      Drag(e.tfinger.x * kCanvasWidth, e.tfinger.y * kCanvasHeight);
      return Outcome::Input;
    case SDL_FINGERUP:
      Release(e.tfinger.x * kCanvasWidth, e.tfinger.y * kCanvasHeight);
      return Outcome::Input;
    case SDL_KEYDOWN:
      if (e.key.repeat) return Outcome::Other;
      Key(SDL_GetKeyName(e.key.keysym.sym), true);
      return Outcome::Input;
    case SDL_KEYUP:
      Key(SDL_GetKeyName(e.key.keysym.sym), false);
      return Outcome::Input;
    default:
      return Outcome::Other;
  }
}

void SdlInput::Press(float x, float y) {
  if (x < 0 || y < 0 || x >= kCanvasWidth || y >= kCanvasHeight) return;  // on a letterbox bar
  Engine::Get().ui().QueuePress(x, y);
}

void SdlInput::Release(float x, float y) {
  // Let go on a bar or out of the window: off every button, but the press still ends.
  Engine::Get().ui().QueueRelease(x, y);
}

void SdlInput::Drag(float x, float y) {
  // A drag past the canvas's edge (onto a bar, out of the window) holds the slider at its end.
  Engine::Get().ui().QueueDrag(std::clamp(x, 0.0f, static_cast<float>(kCanvasWidth)),
                               std::clamp(y, 0.0f, static_cast<float>(kCanvasHeight)));
}

void SdlInput::Key(const char* name, bool down) {
  if (!name || !*name) return;
  key_.assign(name);
  for (char& c : key_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (down) Controls::SetTouch(false);
  if (down) Engine::Get().ui().QueueKeyDown(key_);
  else Engine::Get().ui().QueueKeyUp(key_);
}

}  // namespace sf
