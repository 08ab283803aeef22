#include "platform/engine/Math.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/SameMath.h"

namespace sf {

// The usual closed-form approximation of a critically damped spring (exp(-x) by a cubic).
namespace {
// The spring's rate for a smoothing time, and its decay over one step of dt: exp(-omega dt)
// by the cubic that keeps it cheap.
struct Damping {
  float omega, exp;
  Damping(float smoothTime, float dt) {
    omega = 2.0f / std::max(0.0001f, smoothTime);
    float x = omega * dt;
    exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  }
};
}  // namespace

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  const Damping d(smoothTime, dt);
  const float omega = d.omega, exp = d.exp;
  float change = current - target;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * exp;
  float output = target + (change + temp) * exp;
  // Never overshoot: if the step crossed the target, stop on it.
  if ((target - current > 0.0f) == (output > target)) {
    output = target;
    velocity = dt > 0 ? (output - target) / dt : 0.0f;
  }
  return output;
}

Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float dt) {
  const Damping d(smoothTime, dt);
  const float omega = d.omega, exp = d.exp;
  Vector3 change = current - target;
  Vector3 temp = (velocity + change * omega) * dt;
  velocity = (velocity - temp * omega) * exp;
  Vector3 output = target + (change + temp) * exp;
  // Overshoot test along the direction of travel, as for the scalar form.
  Vector3 toTarget = target - current;
  Vector3 past = output - target;
  if (toTarget.x * past.x + toTarget.y * past.y + toTarget.z * past.z > 0) {
    output = target;
    velocity = dt > 0 ? (output - target) * (1.0f / dt) : Vector3{};
  }
  return output;
}

Color HSVToRGB(float h, float s, float v) {
  h = h - std::floor(h);
  float c = v * s;
  float hp = h * 6.0f;
  float x = c * (1.0f - std::fabs(same::Fmod(hp, 2.0f) - 1.0f));
  float r = 0, g = 0, b = 0;
  switch (static_cast<int>(hp) % 6) {
    case 0: r = c; g = x; break;
    case 1: r = x; g = c; break;
    case 2: g = c; b = x; break;
    case 3: g = x; b = c; break;
    case 4: r = x; b = c; break;
    default: r = c; b = x; break;
  }
  float m = v - c;
  return {r + m, g + m, b + m, 1.0f};
}

}  // namespace sf
