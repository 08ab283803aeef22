#pragma once
// Layout that follows what is shown: a row that spreads the buttons it shows evenly, and a plate
// that shows while the widget it backs does. Looks only: nothing here changes what a widget does.
#include "platform/ui/Widgets.h"

namespace sf {

/// Spreads the shown children of its object evenly across its width, each kept at its own
/// size and height (a hidden button leaves no hole). Every frame, so a child shown or hidden by
/// the game moves the others at once.
class EvenRow : public Component {
 public:
  const char* TypeName() const override { return "EvenRow"; }
  void OnEnable() override { Apply(); }
  void Update() override { Apply(); }
  /// Lays the row out now.
  void Apply();
};

/// Shows `plate` exactly while `target` is shown (a plate behind a label that the game shows
/// and hides). Put it on an object that stays active, such as the canvas.
class ShowWith : public Component {
 public:
  const char* TypeName() const override { return "ShowWith"; }
  GameObject* plate = nullptr;
  GameObject* target = nullptr;
  void Update() override;
};

}  // namespace sf
