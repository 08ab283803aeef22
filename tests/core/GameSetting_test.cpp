// The level formulas, against the worked tables. Each float is checked exactly against its
// single-precision value: computing in double and rounding at the end gives a different float
// for some levels (level 1's difficulty), and a price can land on the wrong side of a whole number.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>

#include "core/GameSetting.h"

namespace sf {
namespace {

TEST(GameSetting, ConstantsHaveTheirTuningValues) {
  EXPECT_EQ(GameSetting::setting_gemForContinue, 10);
  EXPECT_EQ(GameSetting::percentage_bonusItem_coin, 25);
  EXPECT_EQ(GameSetting::percentage_bonusItem_gem, 20);
  EXPECT_EQ(GameSetting::cooldown_timming_second, 300);
  EXPECT_EQ(GameSetting::coinRange_base_min, 1);
  EXPECT_EQ(GameSetting::coinRange_base_max, 10);
  EXPECT_EQ(GameSetting::default_base_stairs, 10);
  EXPECT_EQ(GameSetting::default_base_time, 10.0f);
  EXPECT_EQ(GameSetting::difficulity_turnRate, 0.05f);
}

int32_t ShopCoinPrice(int32_t lv) {
  return GameSetting::get_price_coinBoost(lv, GameSetting::percentage_bonusItem_coin,
                                          GameSetting::coinRange_base_min,
                                          GameSetting::coinRange_base_max, 100);
}

TEST(GameSetting, WorkedLevels) {
  struct Row {
    int32_t lv;
    int32_t stairs;
    float time;
    double difficultyShown;  // as the table prints it, 7 significant digits
    float difficulty;        // the single-precision result, 9 digits
    int32_t coinPrice;
    int32_t timePrice;
  };
  const Row rows[] = {
      {0, 0, 10.0f, 0.0, 0.0f, 0, 0},
      {1, 9, 10.05f, 0.8955224, 0.895522356f, 3, 6},
      {2, 18, 10.1f, 1.782178, 1.78217816f, 6, 12},
      {3, 27, 10.15f, 2.660099, 2.66009855f, 9, 18},
      {4, 36, 10.2f, 3.529412, 3.52941179f, 11, 22},
      {5, 45, 10.25f, 4.390244, 4.39024401f, 14, 28},
      {10, 90, 10.5f, 8.571428, 8.57142830f, 28, 56},
      {20, 180, 11.0f, 16.36364, 16.3636360f, 55, 110},
      {100, 900, 15.0f, 60.0, 60.0f, 275, 550},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("level " + std::to_string(row.lv));
    EXPECT_EQ(GameSetting::get_stairs_withLevel(row.lv), row.stairs);
    EXPECT_EQ(GameSetting::get_time_withLevel(row.lv), row.time);
    const float difficulty = GameSetting::get_difficulity(row.lv);
    EXPECT_NEAR(difficulty, row.difficultyShown, 5e-7 * std::fmax(1.0, row.difficultyShown));
    EXPECT_EQ(difficulty, row.difficulty) << std::setprecision(9) << difficulty << " is not the single-precision "
                                          << row.difficulty;
    EXPECT_EQ(ShopCoinPrice(row.lv), row.coinPrice);
    EXPECT_EQ(2 * ShopCoinPrice(row.lv), row.timePrice);
  }
}

TEST(GameSetting, LevelEdges) {
  // Level 1 is 9 stairs in 10.05 s, not 10 stairs in 10 s.
  EXPECT_EQ(GameSetting::get_stairs_withLevel(1), 9);
  EXPECT_NE(GameSetting::get_time_withLevel(1), 10.0f);
  EXPECT_EQ(GameSetting::get_time_withLevel(1), 10.05f);
  // Level 4 lands on exactly 11.0 (0.2f is a little above 0.2, but not enough to leave 11.0),
  // so the ceiling stays 11.
  EXPECT_EQ(ShopCoinPrice(4), 11);
  // Level 0, a time-limit run before any level was chosen.
  EXPECT_EQ(GameSetting::get_stairs_withLevel(0), 0);
  EXPECT_EQ(GameSetting::get_time_withLevel(0), 10.0f);
  EXPECT_EQ(GameSetting::get_difficulity(0), 0.0f);
  EXPECT_EQ(ShopCoinPrice(0), 0);
}

TEST(GameSetting, CoinBoostPriceAtOtherInputs) {
  struct Row {
    int32_t lv, coinRate, coinMin, coinMax, boostRate;
    int32_t price;
  };
  const Row rows[] = {
      {1, 25, 1, 10, 100, 3},   // 2.75
      {1, 25, 1, 10, 50, 2},    // 1.375
      {3, 20, 1, 10, 100, 7},   // 6.5999999 in single precision
      {5, 25, 1, 10, 150, 21},  // 20.625
  };
  for (const Row& r : rows) {
    EXPECT_EQ(GameSetting::get_price_coinBoost(r.lv, r.coinRate, r.coinMin, r.coinMax, r.boostRate), r.price)
        << "inputs " << r.lv << ", " << r.coinRate << ", " << r.coinMin << ", " << r.coinMax << ", "
        << r.boostRate;
  }
}

TEST(GameSetting, ShopPriceIsTheCeilingOfTwoPointSevenFiveTimesTheLevel) {
  for (int32_t lv = 0; lv <= 1000; ++lv) {
    const int32_t exact = (11 * lv + 3) / 4;  // ceil(11 lv / 4) in whole numbers
    ASSERT_EQ(ShopCoinPrice(lv), exact) << "level " << lv;
    ASSERT_EQ(GameSetting::get_stairs_withLevel(lv), 9 * lv) << "level " << lv;
  }
}

}  // namespace
}  // namespace sf
