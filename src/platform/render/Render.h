#pragma once
// What the world pass draws: sprites through the main orthographic camera.
#include <string>

#include "platform/engine/Object.h"

namespace sf {

/// Draws a sprite (assets/sprites/<name>.png, or a plain rounded box when empty) as a quad of
/// `size` local units, scaled and rotated with the object.
class SpriteRenderer : public Component {
 public:
  const char* TypeName() const override { return "SpriteRenderer"; }
  std::string sprite;
  Color color = Color::White();
  bool flipX = false;
  Vector2 size{1, 1};
  /// Higher draws later (on top).
  int sortingOrder = 0;
  void Inspect(FieldWriter& out) const override;
};

/// The orthographic camera. `orthographicSize` is the half-height of the view in world units.
class Camera : public Component {
 public:
  const char* TypeName() const override { return "Camera"; }
  float orthographicSize = 5;
  Color backgroundColor{0.2f, 0.3f, 0.5f, 1};
  /// The camera tagged "MainCamera" that is active, or the first active camera.
  static Camera* main();
  /// Reference-canvas pixels per world unit: the canvas's height shows twice the size.
  float PixelsPerUnit() const;
  /// Where a world point is drawn on the 1080 x 1920 reference canvas (y down), as the world
  /// pass draws it.
  Vector2 WorldToCanvas(Vector3 p) const;
  /// The world height (y) that is drawn at canvas row `canvasY`.
  float CanvasYToWorld(float canvasY) const;
  void Inspect(FieldWriter& out) const override;
};

}  // namespace sf
