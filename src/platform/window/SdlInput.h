#pragma once
// SDL's events as the engine's input, the same in the window and on the page: a left button or a
// touch going down becomes a press on the canvas (one on a letterbox bar is dropped), moving it
// while pressed a drag and letting go a release; a key going down or up becomes its lower-case
// SDL name; quitting and the window's focus and size come back to the backend.
#include <SDL.h>

#include <string>

namespace sf {

class SdlInput {
 public:
  /// What one event was, for the backend.
  enum class Outcome {
    Other,        ///< nothing this translates
    Input,        ///< a tap or a key, handed to the UI (or dropped, as on a bar)
    Quit,         ///< the window was closed
    FocusLost,    ///< the window's focus and minimised state
    FocusGained,
    Minimised,
    Restored,     ///< restored or maximised
    Resized,      ///< the window's size changed (a resize, fullscreen and back)
  };

  /// Hands a tap or key in `e` to the live engine's UI, and says what `e` was. Needs a live
  /// engine for input events.
  Outcome Translate(const SDL_Event& e);
  /// A press at canvas coordinates; one outside the canvas (on a bar) is dropped.
  void Press(float x, float y);
  /// The pointer let go at canvas coordinates (anywhere: a press always ends).
  void Release(float x, float y);
  /// The pressed pointer moved to canvas (x, y), clamped onto the canvas.
  void Drag(float x, float y);
  /// A key going down or up by name, lower-cased ("space", "escape", "pad_a"); an empty name
  /// is dropped.
  void Key(const char* name, bool down);

 private:
  std::string key_;  // kept, so a key press allocates nothing
};

}  // namespace sf
