#pragma once
// Looks that follow a widget's state, not the clock: a greyed button, a see-through veil, a card
// that closes the gap of a hidden row. None of it changes what a widget does.
#include "platform/ui/Widgets.h"

namespace sf {

/// Greys a button further while it is not interactable (a page arrow with no page that way).
class FadeWhenDisabled : public Component {
 public:
  const char* TypeName() const override { return "FadeWhenDisabled"; }
  float alpha = 0.35f;
  void Update() override;
};

/// Keeps its image see-through whatever colour the game gives it (a veil over the frozen game,
/// not a wall).
class VeilAlpha : public Component {
 public:
  const char* TypeName() const override { return "VeilAlpha"; }
  float alpha = 0.62f;
  void OnEnable() override { Update(); }
  void Update() override;
};

/// On a card: while `offers` is hidden, the `row` under it moves up by `gap` and the card
/// shrinks by as much, so no hole is left where the hidden part was.
class CardReflow : public Component {
 public:
  const char* TypeName() const override { return "CardReflow"; }
  GameObject* offers = nullptr;
  UIRect* row = nullptr;
  float gap = 0;
  void Update() override { Apply(); }
  void OnEnable() override { Apply(); }

 private:
  void Apply();
  bool full_ = false;
  float cardH_ = 0, rowY_ = 0;
};

}  // namespace sf
