#pragma once
#include <cmath>

namespace sf {

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  Vector2 operator*(float s) const { return {x * s, y * s}; }
  bool operator==(const Vector2&) const = default;
};

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  bool operator==(const Vector3&) const = default;
  Vector2 xy() const { return {x, y}; }
};

/// Colour with components 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Red() { return {1, 0, 0, 1}; }
};

/// The reference canvas every screen is laid out on (origin top left, y down), in its pixels.
constexpr float kCanvasWidth = 1080;
constexpr float kCanvasHeight = 1920;

/// A rectangle on the canvas.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool Contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
  float cx() const { return x + w * 0.5f; }
  float cy() const { return y + h * 0.5f; }
};

/// Where a line of text sits in its rectangle.
enum class TextAlign { Left, Center, Right };

/// Critically damped step of `current` towards `target`. `velocity` is kept by the caller between
/// calls; unlimited speed; never passes the target. `smoothTime` in seconds, `dt` the time step.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt);
Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float dt);

/// Hue, saturation and value in 0..1 to an opaque RGB colour.
Color HSVToRGB(float h, float s, float v);

}  // namespace sf
