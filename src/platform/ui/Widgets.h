#pragma once
// Screen-space widgets on the 1080 x 1920 reference canvas (origin top left, y down), and
// labels that also work placed in the world.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

namespace sf {

/// The root of a UI tree. Canvases draw in `sortingOrder`, then creation order; higher on top.
class Canvas : public Component {
 public:
  const char* TypeName() const override { return "Canvas"; }
  int sortingOrder = 0;
};

/// Where a widget sits: a rectangle relative to the nearest parent UIRect (or the canvas).
class UIRect : public Component {
 public:
  const char* TypeName() const override { return "UIRect"; }
  Rect rect;
  /// Drawn at this share of its size about its centre, its children with it (1: as laid out).
  /// Taps hit what is drawn. Set by motion (a panel easing in, a pressed button), never layout.
  float scale = 1;
  /// Opacity of the widget and everything under it, on top of their colours (motion only): the
  /// renderer multiplies it into every fill, outline, picture and text drawn for them.
  float alpha = 1;
  /// The rectangle on the reference canvas, every scale above and on it applied.
  Rect ScreenRect() const;
  /// The product of the scales from the canvas down to this widget.
  float ScreenScale() const;
  /// The product of the alphas from the canvas down to this widget.
  float ScreenAlpha() const;
  void Inspect(FieldWriter& out) const override;
};

/// A filled, optionally rounded rectangle or a sprite. Catches taps unless raycastTarget is off.
class Image : public Component {
 public:
  const char* TypeName() const override { return "Image"; }
  Color color = Color::White();
  /// Sprite name (assets/sprites/<name>.png); empty: a plain rounded rectangle.
  std::string sprite;
  float cornerRadius = 0;
  Color outlineColor{0, 0, 0, 0};
  float outlineWidth = 0;
  /// A full-screen layer (a veil, a dim, a fade): its fill covers the whole window or page,
  /// the bars beside the canvas included, whatever its rectangle. Taps still hit only its
  /// rectangle (a touch on a bar is no tap). Plain fills only, not sprites.
  bool fillsWindow = false;
  /// Sprite kept at its aspect ratio inside the rectangle.
  bool preserveAspect = true;
  bool raycastTarget = true;
  void Inspect(FieldWriter& out) const override;
};

/// Plain text. On an object with a UIRect it is drawn in that rectangle (size in canvas pixels);
/// otherwise in the world at the object's position (size in world units).
class Label : public Component {
 public:
  const char* TypeName() const override { return "Label"; }
  std::string text;
  float fontSize = 48;
  Color color = Color::White();
  TextAlign align = TextAlign::Center;
  /// A dark outline around the glyphs, in pixels of the canvas (0: none); keeps text readable on
  /// every background colour.
  float outline = 0;
  Color outlineColor{0.1f, 0.1f, 0.15f, 1};
  /// Drawn instead of `text` when not empty: a display that differs from the value kept in
  /// `text` (which is what the game and the automation read).
  std::string shownText;
  const std::string& Shown() const { return shownText.empty() ? text : shownText; }
  void Inspect(FieldWriter& out) const override;
};

/// A button: fires its listeners once per click while shown and interactable. A click is a
/// press and a release both on the button (a press dragged off clicks nothing), or, with
/// `actsOnPress`, the press alone.
class Button : public Component {
 public:
  const char* TypeName() const override { return "Button"; }
  bool interactable = true;
  /// Clicks when pressed, not when released (the in-run step buttons: the shortest path from
  /// the finger to the step). Keys bound to it act on their press too.
  bool actsOnPress = false;
  /// Closes a popup: the keyboard focus comes to it after the popup's own choices.
  bool closesPopup = false;
  /// The screen's first choice for the keyboard focus (the higher, the sooner; 0: none), before
  /// the reading order. Tab still goes in reading order.
  int focusFirst = 0;
  /// True from a press on the button (pointer, Enter, a bound key) until its release or
  /// cancel: the pressed look. Set by the input system only.
  bool held() const { return held_; }
  void SetHeld(bool held) { held_ = held; }
  void OnDisable() override { held_ = false; }
  void AddListener(std::function<void()> fn) { onClick.push_back(std::move(fn)); }
  /// Runs the listeners (the input system calls this; tests press through the input system).
  void Fire();
  std::vector<std::function<void()>> onClick;
  void Inspect(FieldWriter& out) const override;

 private:
  bool held_ = false;
};

/// A horizontal slider from minValue to maxValue.
class Slider : public Component {
 public:
  const char* TypeName() const override { return "Slider"; }
  float minValue = 0, maxValue = 1;
  bool interactable = true;
  Color fillColor{1, 0.8f, 0.2f, 1};
  Color trackColor{0, 0, 0, 0.35f};
  bool showHandle = true;
  float value() const { return value_; }
  /// Sets the value as a drag would: listeners run when it changes.
  void Set(float v);
  /// Sets the value from code: listeners do not run.
  void SetValueWithoutNotify(float v);
  std::vector<std::function<void(float)>> onValueChanged;
  void Inspect(FieldWriter& out) const override;

 private:
  float value_ = 0;
};

}  // namespace sf
