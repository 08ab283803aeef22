#pragma once
// Motion of widgets: panels that ease in and out, buttons that give under a press. All of it is
// looks only: a widget takes taps from the frame it is shown to the frame it is hidden, whatever
// its motion, and no motion changes a rule's timing. Real time, so a paused game still animates.
#include "platform/ui/Widgets.h"

namespace sf {

/// Eases a panel in when it is shown (a fade of the whole panel and a grow of its `body` from
/// `fromScale`) and out when it is hidden. A hidden panel still easing out is drawn by the UI
/// pass but hit by nothing (see UISystem::CollectDrawList).
class PanelMotion : public Component {
 public:
  const char* TypeName() const override { return "PanelMotion"; }
  /// Length of each way, real seconds.
  float seconds = 0.2f;
  /// The part that grows (a card on a full-screen shade); null: the panel itself.
  UIRect* body = nullptr;
  float fromScale = 0.88f;
  /// Whether hiding eases out (off: the panel goes at once, as a cut).
  bool easeOut = true;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  /// True while the panel is hidden but still easing out; applies the look of this moment.
  bool Closing();
  /// 0 at the start of the way in, 1 when the panel is fully in (1 when no motion runs).
  float progress() const { return progress_; }

 private:
  void Apply(float k);
  double since_ = 0;
  float progress_ = 1;
  bool shown_ = false;    // drawn at least one frame since it was shown
  bool closing_ = false;
};

/// A button that shrinks a little under a press and springs back (scale of its UIRect): it
/// stays down while the button is held (a finger on it, Enter down) and springs back on the
/// release; a click with no hold (a button that acts on press) dips and comes back at once.
class PressShrink : public Component {
 public:
  const char* TypeName() const override { return "PressShrink"; }
  float depth = 0.08f;     // share of the size lost at the deepest point
  float seconds = 0.16f;   // the whole dip, real seconds
  void Pressed();
  void Update() override;
  void OnDisable() override;

 private:
  float age_ = 0;
  bool running_ = false;
  bool held_ = false;
};

/// Easing curves on 0..1.
namespace ease {
float OutCubic(float t);
/// Overshoots a little before it settles (a "pop").
float OutBack(float t);
}  // namespace ease

}  // namespace sf
