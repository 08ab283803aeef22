// Balances and levels that a valid save file can hold at the edge of their range, played through
// the real screens: the sums stop at the limit instead of wrapping round into debt, and the level
// formulas and prices stay where they fit (the sanitizer build aborts on any overflow here).
#include <climits>

#include "core/GameSetting.h"
#include "RunFixture.h"

namespace sf::test {
namespace {

class LimitsTest : public RunFixture {};

TEST_F(LimitsTest, TakingsAddedToABalanceAtTheLimitStayAtTheLimit) {
  struct Case {
    const char* what;
    Mode mode;
    int coins, gems;
    const char* leaveBy;
    int coinsAfter, gemsAfter;
  };
  const Case cases[] = {
      {"coins at the limit, home", Mode::Normal, INT32_MAX, 0, "btn_home", INT32_MAX, 0},
      {"coins one short of the limit, restart", Mode::Normal, INT32_MAX - 1, 5, "btn_restart", INT32_MAX, 5},
      {"gems at the limit, home", Mode::TimeLimit, 0, INT32_MAX, "btn_home", 0, INT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartPlaying(Record(c.coins, c.gems), c.mode, 1);
    StepDown(2);
    if (c.mode == Mode::Normal) mgc().addCoin(4);
    else mgc().addGem(4);
    Die();
    ASSERT_TRUE(Press(c.leaveBy));
    EXPECT_EQ(data().coin, c.coinsAfter);
    EXPECT_EQ(data().gem, c.gemsAfter);
    EXPECT_EQ(SavedFile().coin, c.coinsAfter) << "what is saved";
    EXPECT_EQ(SavedFile().gem, c.gemsAfter);
    Step();
  }
}

TEST_F(LimitsTest, RunSumsStopAtTheLimit) {
  StartPlaying(Record(0, 0), Mode::Normal, 1);
  mgc().current_collectedCoin = INT32_MAX - 3;
  mgc().addCoin(10);
  EXPECT_EQ(mgc().current_collectedCoin, INT32_MAX) << "a coin item";
  mgc().current_collectedGem = INT32_MAX;
  mgc().addGem(1);
  EXPECT_EQ(mgc().current_collectedGem, INT32_MAX) << "a gem item";
  mgc().currentScore = INT32_MAX;
  mgc().AddScore(1);
  EXPECT_EQ(mgc().currentScore, INT32_MAX) << "a point";

  // The doubled takings of a finished ad.
  Die();
  mgc().current_collectedCoin = INT32_MAX / 2 + 10;
  ASSERT_TRUE(Press("btn_gameover_doubleCoins"));
  Advertising::Finish("completed");
  EXPECT_EQ(mgc().current_collectedCoin, INT32_MAX);
}

TEST_F(LimitsTest, HugeLevelsKeepPricesAndTargetsPositive) {
  // Whatever the level the shop is opened at, a price is a cost (never a gift) and the time
  // boost costs twice the coin boost.
  const int levels[] = {GameSetting::maxLevel, 400'000'000, INT32_MAX};
  const int lastPrice = GameSetting::get_price_coinBoost(GameSetting::maxLevel, 25, 1, 10, 100);
  ASSERT_GT(lastPrice, 0);
  for (int level : levels) {
    SCOPED_TRACE("level " + std::to_string(level));
    StartPlaying(Record(INT32_MAX, 0), Mode::Normal, level);
    EXPECT_EQ(Text("lab_price_coin"), std::to_string(lastPrice));
    EXPECT_EQ(Text("lab_price_time"), std::to_string(2 * lastPrice));
    EXPECT_GT(mgc().level_data_stairs, 0);
    EXPECT_GT(mgc().level_data_time, 0.0f);
    ASSERT_TRUE(Press("btn_buyBoost"));
    ASSERT_TRUE(Press("btn_boost_time"));
    EXPECT_EQ(data().coin, INT32_MAX - 2 * lastPrice) << "buying took the price";
  }
}

TEST_F(LimitsTest, ClearingTheLastLevelPlaysItAgain) {
  PlayerData record = Record(0, 0);
  record.progress_lv = INT32_MAX;  // written by a peer: kept as it is
  StartPlaying(record, Mode::Normal, GameSetting::maxLevel);
  mgc().currentScore = mgc().level_data_stairs - 1;
  StepDown(1);
  EXPECT_EQ(gm().gameMode_normal_selectedLevel, GameSetting::maxLevel);
  EXPECT_EQ(mgc().currentScore, 0) << "the level was cleared";
  EXPECT_EQ(data().progress_lv, INT32_MAX) << "the saved progress is left alone";
}

}  // namespace
}  // namespace sf::test
