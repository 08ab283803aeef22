#pragma once
// The game's colours (0..1 floats) as SDL's bytes, and mixing them.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/engine/Math.h"

namespace sf {

inline uint8_t ColorByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

inline SDL_Color ToSdl(Color c) { return {ColorByte(c.r), ColorByte(c.g), ColorByte(c.b), ColorByte(c.a)}; }

inline Color Lerp(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace sf
