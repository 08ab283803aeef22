#pragma once
// Keyboard and gamepad focus over the buttons and sliders of the screen: arrows, Tab and the
// d-pad move it, Enter (or the pad's A) presses the focused button, left and right move a
// focused slider. Only widgets a tap would reach take focus (shown, interactable, uncovered), so
// a popup's buttons are the only ones while it is up. The order is the reading order of the
// screen, a popup's close button last; the arrows go to the nearest widget that way, within a
// quarter turn, the first in reading order among those of one row or column. A screen may name
// its first choice (Button::focusFirst) and lay a grid out for the arrows (FocusGrid).
#include <string>
#include <vector>

#include "platform/ui/Widgets.h"

namespace sf {

class UISystem;

class KeyFocus {
 public:
  /// Handles a key that no binding took. Returns true when it used the key. A press of the
  /// focused button is a tap queued at its centre, through the same path as a finger.
  bool Key(const std::string& key, UISystem& ui);
  /// The focused widget while it can still take focus, or null.
  GameObject* Current(UISystem& ui);
  /// Forgets the focus (a tap, a game key, a new scene), and the keyboard's hold on the screen.
  void Clear() {
    focused_ = nullptr;
    keys_ = false;
  }
  /// Whether the key presses the focused widget.
  static bool IsPress(const std::string& key);

 private:
  /// Whether the widget can take focus now: shown, and a tap would reach it.
  static bool Takes(UISystem& ui, GameObject* o);
  /// Whether the widget is hidden or covered (not merely turned off).
  static bool Covered(UISystem& ui, GameObject* o);
  void Candidates(UISystem& ui);
  /// The screen's first choice among the candidates.
  GameObject* First() const;
  GameObject* Step(GameObject* from, float dx, float dy, const std::vector<GameObject*>& among) const;
  /// The arrows on a FocusGrid's cell: along its row (over cells that take no focus) and
  /// column, out of the grid downwards, to the popup's close button from the top row's end.
  GameObject* GridStep(GameObject* from, int columns, float dx, float dy) const;
  GameObject* focused_ = nullptr;  // compared with live widgets only, never read through
  // The player is on the keys: when the focused widget goes (a popup opened over it or closed
  // under it), the focus moves to the new screen's first choice instead of going away.
  bool keys_ = false;
  std::vector<GameObject*> list_, drawList_;
};

/// On the node that holds a grid of buttons as its children, row by row: the arrows keep to its
/// rows and columns (see KeyFocus::GridStep).
class FocusGrid : public Component {
 public:
  const char* TypeName() const override { return "FocusGrid"; }
  int columns = 1;
};

/// Draws a ring around the focused widget (put it on a canvas above the screens), in its
/// rounded shape: a button's corners, a slider's pill of track and knob. Hidden while nothing
/// has focus.
class FocusRing : public Component {
 public:
  const char* TypeName() const override { return "FocusRing"; }
  float margin = 14;
  void Update() override;
};

}  // namespace sf
