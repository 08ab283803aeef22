#pragma once
// Motion of widgets: panels that ease or fade in and out, buttons that give under a press,
// widgets that float. All of it is looks only: a widget takes taps from the frame it is shown to
// the frame it is hidden, whatever its motion, and no motion changes a rule's timing. Real time,
// so a paused game still animates (FadeOutAt alone keeps game time: it ends with a scene's wait).
#include <algorithm>
#include <vector>

#include "platform/ui/Widgets.h"

namespace sf {

/// Whether the player asked for less motion (the system's setting, through the platform): panels
/// then only fade, and in less time, and pressed buttons and floating widgets keep still. Read
/// when a motion starts. It changes looks only, never a rule's timing.
bool MotionReduced();

/// Eases a panel in when it is shown (a fade of the whole panel and a grow of its `body` from
/// `fromScale`) and out when it is hidden. A hidden panel still easing out is drawn by the UI
/// pass but hit by nothing (see UISystem::CollectDrawList).
class PanelMotion : public Component {
 public:
  const char* TypeName() const override { return "PanelMotion"; }
  /// Length of each way, real seconds; with less motion asked for, the shorter fade's.
  float seconds = 0.2f;
  float reducedSeconds = 0.1f;
  /// The part that grows (a card on a full-screen shade); null: the panel itself.
  UIRect* body = nullptr;
  float fromScale = 0.88f;
  /// Whether hiding eases out (off: the panel goes at once, as a cut).
  bool easeOut = true;
  /// Whether Enter (the pad's A) on its buttons waits until it is fully in: a screen that comes
  /// up by itself, which a key pressed for what came before must not act on.
  bool keysWaitForIn = false;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  /// True while the panel is hidden but still easing out; applies the look of this moment.
  bool Closing();
  /// 0 at the start of the way in, 1 when the panel is fully in (1 when no motion runs).
  float progress() const { return progress_; }
  /// The length of this way and whether it is the plain fade of reduced motion.
  void Inspect(FieldWriter& out) const override;

 private:
  void Apply(float k);
  float Length() const { return reduced_ ? std::min(seconds, reducedSeconds) : seconds; }
  bool reduced_ = false;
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

/// A press lights a button's plate up for a moment and lets it fade back: the tap, click or key
/// is seen where the finger is. The plate's own colour comes back exactly; its alpha is left to
/// whoever fades the button.
class PressFlash : public Component {
 public:
  const char* TypeName() const override { return "PressFlash"; }
  void Pressed();
  void Update() override;
  void OnDisable() override;

 private:
  static constexpr float kSeconds = 0.18f;
  void Apply(Image* img);
  void Restore(Image* img) const;
  Color base_;
  float age_ = 0;
  bool lit_ = false;
};

/// Slow motions (a float, a pulse) move in steps: between two steps a screen whose only motion
/// is one of them shows the same picture, and the window neither draws nor presents it again.
namespace steps {
/// A canvas length (an offset) rounded to whole window pixels (Screen::pixelScale), a step
/// being the fewest whole pixels that make at least `least` canvas pixels (one at the least):
/// a float of 14 canvas pixels takes 14 steps up and down whatever the window's size.
float WholePixels(float length, float least = 2);
/// `seconds` of a motion repeating every `period` seconds, held at the start of the step of
/// the period (of `perPeriod`) it falls in.
float Held(float seconds, float period, int perPeriod);
}  // namespace steps

/// Floats a widget up and down around the place it was built at, in whole window pixels.
class Bob : public Component {
 public:
  const char* TypeName() const override { return "Bob"; }
  float amplitude = 14, period = 1.6f;
  void Start() override;
  void Update() override;

 private:
  float baseY_ = 0, age_ = 0;
};

/// A full-screen panel that fades out while it shows (its image's alpha from 1 to 0).
class PanelFade : public Component {
 public:
  const char* TypeName() const override { return "PanelFade"; }
  float seconds = 0.5f;
  void OnEnable() override;
  void Update() override;

 private:
  void Apply();
  float age_ = 0;
};

/// Fades every image and label under it in each time it is shown: nothing for `delay`, then in
/// until `seconds` (counted from the start, the delay included). Its widgets can be pressed all
/// along.
class FadeInChildren : public Component {
 public:
  const char* TypeName() const override { return "FadeInChildren"; }
  float delay = 0.4f, seconds = 0.7f;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void Capture();
  void Apply();
  std::vector<Image*> images_;
  std::vector<Label*> labels_;
  std::vector<float> alphas_;
  float age_ = 0;
  bool captured_ = false;
};

/// Fades a canvas out over the last `seconds` before `at` (game time since the scene began).
class FadeOutAt : public Component {
 public:
  const char* TypeName() const override { return "FadeOutAt"; }
  float at = 2, seconds = 0.35f;
  void Start() override;
  void Update() override;

 private:
  double start_ = 0;
};

/// A full-screen colour that fades away when the scene starts, then hides. Catches no taps.
class FadeAway : public Component {
 public:
  const char* TypeName() const override { return "FadeAway"; }
  float seconds = 0.45f;
  void Update() override;

 private:
  float age_ = 0;
};

/// Easing curves on 0..1.
namespace ease {
float OutCubic(float t);
/// Overshoots a little before it settles (a "pop").
float OutBack(float t);
}  // namespace ease

}  // namespace sf
