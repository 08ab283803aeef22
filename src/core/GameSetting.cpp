#include "core/GameSetting.h"

#include <cmath>

// The formulas below must round every operation to single precision on its own. Each result
// goes through a volatile float, which keeps the compiler from fusing a multiply and an add
// (FMA rounds once for both), from keeping a wider intermediate, and from reordering.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

namespace sf {

namespace {

float Rounded(float value) {
  volatile float stored = value;
  return stored;
}

float F(int32_t value) { return Rounded(static_cast<float>(value)); }

// A float that is already whole to int32. Out of range or NaN gives INT32_MIN, the value the
// processor's own conversion gives, instead of undefined behaviour.
int32_t ToInt32(float whole) {
  if (!(whole >= -2147483648.0f && whole < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(whole);
}

}  // namespace

int32_t GameSetting::ClampLevel(int64_t lv) {
  if (lv < 0) return 0;
  return lv > maxLevel ? maxLevel : static_cast<int32_t>(lv);
}

// Each formula takes its level through ClampLevel: past maxLevel the stair target and the
// prices would leave the 32-bit range, and a negative level would give a negative price.
int32_t GameSetting::get_stairs_withLevel(int32_t lv) {
  const float level = F(ClampLevel(lv));
  float t = Rounded(level * F(default_base_stairs));
  t = Rounded(t - level);
  // Nearest, halves to even (the default rounding mode); whole already for whole levels.
  return ToInt32(std::nearbyint(t));
}

float GameSetting::get_time_withLevel(int32_t lv) {
  const float perLevel = Rounded(difficulity_turnRate * F(ClampLevel(lv)));
  return Rounded(default_base_time + perLevel);
}

float GameSetting::get_difficulity(int32_t lv) {
  const float stairs = F(get_stairs_withLevel(lv));
  const float time = get_time_withLevel(lv);
  return Rounded(stairs / time);
}

int32_t GameSetting::get_price_coinBoost(int32_t lv, int32_t coinRate_percentage_static,
                                         int32_t coinRange_min, int32_t coinRange_max,
                                         int32_t boostRate_percentage) {
  float a = Rounded(F(ClampLevel(lv)) * 10.0f);
  const float r = Rounded(F(coinRate_percentage_static) / 100.0f);
  const float c = Rounded(F(coinRange_min) + F(coinRange_max));
  a = Rounded(a * r);
  a = Rounded(a * c);
  a = Rounded(a * 0.5f);
  a = Rounded(a * 0.2f);  // the float nearest 0.2, slightly above it
  const float b = Rounded(F(boostRate_percentage) / 100.0f);
  return ToInt32(std::ceil(Rounded(b * a)));
}

}  // namespace sf
