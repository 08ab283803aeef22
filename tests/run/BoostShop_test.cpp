// The boost shop before the first step of a normal run: prices, what each purchase takes and
// gives, which buttons stay on, and the wallet counting the spend down.
#include "core/GameSetting.h"
#include "RunFixture.h"

namespace sf::test {
namespace {

class BoostShopTest : public RunFixture {
 protected:
  void OpenShop() {
    ASSERT_TRUE(Press("btn_buyBoost"));
    EXPECT_TRUE(Shown("panel_buyBoost"));
    EXPECT_TRUE(Shown("wallet"));
    Step(15);  // the wallet wakes and counts up to the balances
  }
};

TEST_F(BoostShopTest, PurchasesTakeTheirPriceAndSwitchTheButtons) {
  struct Case {
    int coins;
    const char* buys;  // c: coin boost, t: time boost, in this order
    int coinsAfter;
    bool coinOn, timeOn;
  };
  const Case cases[] = {
      {10, "", 10, true, true},    {10, "c", 7, false, true}, {10, "ct", 1, false, false},
      {8, "c", 5, false, false},   {3, "c", 0, false, false}, {6, "t", 0, false, false},
      {5, "", 5, true, false},     {2, "", 2, false, false},
      // Coins enough for a second purchase: only the used flag stops it.
      {20, "c", 17, false, true},  {20, "t", 14, true, false}, {20, "tc", 11, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.coins) + " coins, buying '" + c.buys + "'");
    StartPlaying(Record(c.coins, 0), Mode::Normal, 1);
    OpenShop();
    EXPECT_EQ(Text("lab_price_coin"), "3");
    EXPECT_EQ(Text("lab_price_time"), "6");
    Effects();
    for (const char* b = c.buys; *b; ++b) ASSERT_TRUE(Press(*b == 'c' ? "btn_boost_coin" : "btn_boost_time"));
    EXPECT_EQ(Effects(), Strings(std::string(c.buys).size(), "se_paid@1")) << "at full volume";
    EXPECT_EQ(data().coin, c.coinsAfter);
    EXPECT_EQ(SavedFile().coin, c.coinsAfter);
    EXPECT_EQ(Interactable("btn_boost_coin"), c.coinOn);
    EXPECT_EQ(Interactable("btn_boost_time"), c.timeOn);
    Step(15);
    EXPECT_EQ(Text("lab_coin"), std::to_string(c.coinsAfter)) << "the wallet ends on the balance";
  }
}

TEST_F(BoostShopTest, PricesFollowTheLevel) {
  struct Case {
    int level;
    const char* coin;
    const char* time;
    const char* seconds;
    const char* stairs;
  };
  const Case cases[] = {{1, "3", "6", ": 10.1s", ": 9"},
                        {2, "6", "12", ": 10.1s", ": 18"},
                        {3, "9", "18", ": 10.2s", ": 27"},
                        {10, "28", "56", ": 10.5s", ": 90"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    StartPlaying(Record(0, 0), Mode::Normal, c.level);
    OpenShop();
    EXPECT_EQ(Text("lab_price_coin"), c.coin);
    EXPECT_EQ(Text("lab_price_time"), c.time);
    EXPECT_EQ(Text("lab_boost_time"), c.seconds);
    EXPECT_EQ(Text("lab_boost_stairs"), c.stairs);
    EXPECT_EQ(Text("lab_boost_coin"), ": 100%");
  }
}

// The timer and the shop write the same seconds the same way, halves included (10.15 at
// level 3, 10.25 at level 5 used to show one tenth apart).
TEST_F(BoostShopTest, TimerAndShopShowTheLevelsSecondsAlike) {
  struct Case {
    int level;
    const char* seconds;
  };
  const Case cases[] = {{1, "10.1"}, {3, "10.2"}, {5, "10.3"}, {10, "10.5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    StartPlaying(Record(0, 0), Mode::Normal, c.level);
    EXPECT_EQ(player()->timeText->text, c.seconds);
    OpenShop();
    EXPECT_EQ(Text("lab_boost_time"), std::string(": ") + c.seconds + "s");
  }
}

TEST_F(BoostShopTest, SpendingThreeOfTenCountsTheWalletDownFrameByFrame) {
  StartPlaying(Record(10, 0), Mode::Normal, 1);
  OpenShop();
  ASSERT_EQ(Text("lab_coin"), "10");
  ASSERT_TRUE(Press("btn_boost_coin"));  // the first step shows in the frame of the tap
  Strings shown{Text("lab_coin")};
  for (int i = 0; i < 3; ++i) {
    Step();
    shown.push_back(Text("lab_coin"));
  }
  EXPECT_EQ(shown, (Strings{"9", "8", "7", "7"}));
  EXPECT_EQ(Get<IntTextChanging>("lab_coin")->realValue(), 7);
}

TEST_F(BoostShopTest, CoinBoostDoublesEachCoinItem) {
  StartPlaying(Record(10, 0), Mode::Normal, 1);
  OpenShop();
  ASSERT_TRUE(Press("btn_boost_coin"));
  EXPECT_EQ(Text("lab_boost_coin"), ": 200%");
  EXPECT_EQ(shop().boost_coin, 2);
  ASSERT_TRUE(Press("btn_boost_go"));
  EXPECT_FALSE(Shown("panel_buyBoost"));
  EXPECT_FALSE(Shown("wallet"));
  mgc().addCoin(7);
  EXPECT_EQ(mgc().current_collectedCoin, 14);
  mgc().addCoin(1);
  EXPECT_EQ(mgc().current_collectedCoin, 16);
}

TEST_F(BoostShopTest, TimeBoostSetsTheTimerAtOnceAndLastsTheRun) {
  StartPlaying(Record(10, 10), Mode::Normal, 1);
  OpenShop();
  ASSERT_TRUE(Press("btn_boost_time"));
  const float boosted = GameSetting::get_time_withLevel(1) * 1.5f;
  EXPECT_FLOAT_EQ(player()->timeRemaining, boosted);
  EXPECT_EQ(Text("lab_boost_time"), ": 15.1s");
  ASSERT_TRUE(Press("btn_boost_go"));

  StepDown(2);
  Die();
  ASSERT_TRUE(Press("btn_gameover_continue_gem"));
  EXPECT_FLOAT_EQ(player()->timeRemaining, boosted) << "the respawn keeps the boost";

  // The next run starts without boosts.
  Die();
  ASSERT_TRUE(Press("btn_restart"));
  ASSERT_TRUE(StepUntil([&] { return Shown("panel_buttons"); }, 120));
  EXPECT_EQ(shop().boost_time, 1.0f);
  EXPECT_FLOAT_EQ(player()->timeRemaining, GameSetting::get_time_withLevel(1));
  OpenShop();
  EXPECT_EQ(Text("lab_boost_time"), ": 10.1s");
  // 4 coins left, plus any coin items of the first run.
  EXPECT_EQ(Interactable("btn_boost_coin"), data().coin >= 3);
  EXPECT_EQ(Interactable("btn_boost_time"), data().coin >= 6);
}

TEST_F(BoostShopTest, AnUnaffordableBuyChangesNothing) {
  StartPlaying(Record(5, 0), Mode::Normal, 1);
  OpenShop();
  shop().buy_boost_time_clicked();  // the button is off; the handler checks the balance too
  EXPECT_EQ(data().coin, 5);
  EXPECT_EQ(shop().boost_time, 1.0f);
  EXPECT_TRUE(Effects().empty());
}

// The shop needs the balance in view: a pause that came over the open shop (the application
// went to the background) leaves the wallet shown when the player resumes; closing the shop
// then hides it.
TEST_F(BoostShopTest, ResumingOverTheOpenShopKeepsTheWalletShown) {
  StartPlaying(Record(10, 0), Mode::Normal, 1);
  OpenShop();
  engine_->SetApplicationPaused(true);
  Step();
  engine_->SetApplicationPaused(false);
  ASSERT_TRUE(Shown("panel_pause"));
  ASSERT_TRUE(Press("btn_resume"));
  EXPECT_FALSE(gm().isGamePause);
  EXPECT_TRUE(Shown("panel_buyBoost"));
  EXPECT_TRUE(Shown("wallet")) << "resumed over the open shop";
  EXPECT_EQ(Text("lab_coin"), "10");
  ASSERT_TRUE(Press("btn_boost_coin")) << "the shop still takes taps";
  Step(15);
  EXPECT_EQ(Text("lab_coin"), "7") << "the wallet counted the spend";
  ASSERT_TRUE(Press("btn_boost_go"));
  EXPECT_FALSE(Shown("wallet")) << "closing the shop hides it";
}

TEST_F(BoostShopTest, TheShopIsOnlyBeforeTheFirstStepOfANormalRun) {
  StartPlaying(Record(10, 0), Mode::TimeLimit, 1);
  EXPECT_FALSE(Shown("btn_buyBoost"));
  StartPlaying(Record(10, 0), Mode::Normal, 1);
  EXPECT_TRUE(Shown("btn_buyBoost"));
  StepDown(1);
  EXPECT_FALSE(Shown("btn_buyBoost"));
}

}  // namespace
}  // namespace sf::test
