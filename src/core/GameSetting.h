#pragma once
#include <cstdint>

namespace sf {

/// The game's tuning constants and the formulas that turn a level number into the numbers of
/// that level. Everything is static and fixed at compile time; nothing can tune it at run time.
/// The formulas compute in single precision, one rounded operation at a time, in the order
/// given, so that every platform gets the same stair targets, times and prices.
struct GameSetting {
  /// Gems that one continue after a game over costs.
  static constexpr int32_t setting_gemForContinue = 10;
  /// Percent chance of a coin item instead of a time item in a normal run; also a price input.
  static constexpr int32_t percentage_bonusItem_coin = 25;
  /// Percent chance of a gem item instead of a time item in a time-limit run.
  static constexpr int32_t percentage_bonusItem_gem = 20;
  /// Seconds after the last time-limit game over before that mode can be played again.
  static constexpr int32_t cooldown_timming_second = 300;
  /// Fewest coins one coin item carries.
  static constexpr int32_t coinRange_base_min = 1;
  /// Most coins one coin item carries (included).
  static constexpr int32_t coinRange_base_max = 10;
  /// Stair factor of the stair target: level × this − level.
  static constexpr int32_t default_base_stairs = 10;
  /// Time allowance at level 0, in seconds.
  static constexpr float default_base_time = 10.0f;
  /// Seconds of time allowance added per level.
  static constexpr float difficulity_turnRate = 0.05f;

  /// The highest level the game plays. Every formula's result fits in 32 bits up to it, and so
  /// does twice the coin-boost price (level 100,000,000: 900,000,000 stairs, a time boost of
  /// 550,000,000 coins); a saved progress_lv above it is played as this level.
  static constexpr int32_t maxLevel = 100'000'000;
  /// `lv` held within 0 .. maxLevel, the levels that the formulas, the pages and runs use.
  static int32_t ClampLevel(int64_t lv);

  /// Stairs to climb to clear level `lv`: 9 × lv (level 1: 9, level 0: 0).
  static int32_t get_stairs_withLevel(int32_t lv);
  /// Seconds the level starts with: 10 + 0.05 × lv (level 1: 10.05).
  static float get_time_withLevel(int32_t lv);
  /// Stairs per second level `lv` asks for: stair target / time allowance. Only logged.
  static float get_difficulity(int32_t lv);
  /// Coin price of the coin boost, rounded up. The shop passes (level, 25, 1, 10, 100), which
  /// gives ceil(2.75 × level); the time boost costs twice that.
  static int32_t get_price_coinBoost(int32_t lv, int32_t coinRate_percentage_static,
                                     int32_t coinRange_min, int32_t coinRange_max,
                                     int32_t boostRate_percentage);
};

}  // namespace sf
