#pragma once
// Sums and products that stop at the ends of their type instead of wrapping round. A valid save
// file may hold coins, gems or a time stamp next to the limit (peers may have written it), and
// the game adds to them: INT32_MAX coins plus a run's takings stay INT32_MAX, they do not turn
// into two billion debt that is then saved.
#include <cstdint>
#include <limits>

namespace sf {

/// a + b, clamped to the 32-bit range.
inline int32_t SaturatingAdd(int32_t a, int64_t b) {
  int64_t sum = 0;
  if (__builtin_add_overflow(static_cast<int64_t>(a), b, &sum))
    return b > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

/// a + b, clamped to the 64-bit range (time stamps).
inline int64_t SaturatingAdd64(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum))
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return sum;
}

/// a − b, clamped to the 64-bit range.
inline int64_t SaturatingSub64(int64_t a, int64_t b) {
  int64_t difference = 0;
  if (__builtin_sub_overflow(a, b, &difference))
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return difference;
}

/// a × b, clamped to the 32-bit range.
inline int32_t SaturatingMul(int32_t a, int32_t b) {
  return SaturatingAdd(0, static_cast<int64_t>(a) * static_cast<int64_t>(b));
}

}  // namespace sf
