#pragma once
#include <cstdint>

namespace sf {

/// The one shared random generator. Its own integer mapping (not the standard library's
/// distributions) so that a seed gives the same draws on every toolchain.
class Random {
 public:
  /// A whole number from `min` up to `maxExclusive` - 1; `min` when the range is empty.
  static int Range(int min, int maxExclusive);
  /// A float in [min, max) for looks only (particles); game rules use the integer form.
  static float RangeFloat(float min, float max);
  static void Seed(uint64_t seed);
};

}  // namespace sf
