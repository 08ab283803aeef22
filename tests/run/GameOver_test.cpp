// The end of a run, through its buttons: the game-over screen and its offers, the continue
// for gems or an ad, the double reward, restart and home with the takings banked, pause and
// the application going to the background.
#include "core/GameSetting.h"
#include "RunFixture.h"

namespace sf::test {
namespace {

class GameOverTest : public RunFixture {
 protected:
  /// Where the character stands now.
  Vector3 Spot() { return player()->transform()->position(); }
  /// Buys the time boost in the shop (the run must not have started).
  void BuyTimeBoost() {
    ASSERT_TRUE(Press("btn_buyBoost"));
    ASSERT_TRUE(Press("btn_boost_time"));
    ASSERT_TRUE(Press("btn_boost_go"));
  }
};

TEST_F(GameOverTest, GemContinueSpendsTenRespawnsOneStepBackAndIsOfferedOnce) {
  StartPlaying(Record(10, 12), Mode::Normal, 1);
  BuyTimeBoost();
  StepDown(3);
  const Vector3 lastStair = Spot();
  Die();
  EXPECT_TRUE(Shown("panel_continue"));
  EXPECT_TRUE(Interactable("btn_gameover_continue_gem"));
  EXPECT_TRUE(Shown("wallet"));
  EXPECT_FALSE(Shown("panel_collectedCoins"));
  EXPECT_FALSE(Shown("currentScoreText"));
  Step(20);  // the wallet has counted up to the balances
  Effects();

  ASSERT_TRUE(Press("btn_gameover_continue_gem"));
  EXPECT_EQ(data().gem, 2);
  EXPECT_EQ(SavedFile().gem, 2);
  EXPECT_EQ(Count(Effects(), "se_paid@0.5"), 1);
  EXPECT_FALSE(Shown("GameOverPanel"));
  EXPECT_FALSE(Shown("wallet"));
  EXPECT_TRUE(Shown("panel_buttons"));
  EXPECT_TRUE(Shown("currentScoreText"));
  EXPECT_EQ(Text("lab_gem"), "2") << "the hidden wallet finished its count";
  EXPECT_EQ(Get<IntTextChanging>("lab_gem")->realValue(), 2);
  EXPECT_FALSE(player()->isDead);
  EXPECT_FLOAT_EQ(Spot().x, lastStair.x);
  EXPECT_FLOAT_EQ(Spot().y, lastStair.y);
  EXPECT_FLOAT_EQ(player()->timeRemaining, mgc().level_data_time * 1.5f) << "the level's time with the boost";
  EXPECT_EQ(mgc().currentScore, 3) << "the score survives the continue";

  // The run goes on from that stair; the second death offers no continue.
  StepDown(2);
  EXPECT_EQ(mgc().currentScore, 5);
  Die();
  EXPECT_FALSE(Shown("panel_continue"));
  EXPECT_EQ(Text("lab_gem"), "2") << "the wallet shows the balance, not a step of the old count";
}

// Two quick taps, the first a slip: the second comes before the fall shows and must not move the
// character on, or the continue would put it back beside the staircase.
TEST_F(GameOverTest, ASecondTapAfterASlipLeavesTheContinueOnTheStaircase) {
  StartPlaying(Record(0, 50));
  StepDown(3);
  const Vector3 lastStair = Spot();
  const int score = mgc().currentScore;
  ASSERT_TRUE(Press(WrongButton()));
  ASSERT_TRUE(Press("btn_move")) << "the buttons are still shown: the fall has not shown yet";
  EXPECT_EQ(mgc().currentScore, score) << "neither tap scored";
  ASSERT_TRUE(StepUntil([&] { return Shown("GameOverPanel"); }, 300, "game over"));
  Step(120);
  ASSERT_TRUE(Press("btn_gameover_continue_gem"));
  Step(60);
  EXPECT_EQ(player()->triggerCount, 1) << "back on a stair";
  EXPECT_FLOAT_EQ(Spot().x, lastStair.x);
  EXPECT_FLOAT_EQ(Spot().y, lastStair.y);
  StepDown(2);
  EXPECT_EQ(mgc().currentScore, score + 2);
  EXPECT_FALSE(player()->isDead);
}

// The gem continue costs exactly ten: one gem short leaves it off, ten are enough and leave
// nothing, eleven leave one.
TEST_F(GameOverTest, TheGemContinueNeedsTenGems) {
  struct Case {
    int gems;
    bool offered;
    int gemsAfter;
  };
  const Case cases[] = {{9, false, 9}, {10, true, 0}, {11, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.gems) + " gems");
    Advertising::SetReady(false);
    StartPlaying(Record(0, c.gems));
    StepDown(1);
    Die();
    EXPECT_EQ(Interactable("btn_gameover_continue_gem"), c.offered);
    EXPECT_EQ(static_cast<bool>(Press("btn_gameover_continue_gem")), c.offered);
    EXPECT_EQ(data().gem, c.gemsAfter);
    EXPECT_EQ(SavedFile().gem, c.offered ? c.gemsAfter : c.gems) << "the spend is saved, nothing else";
    EXPECT_EQ(player()->isDead, !c.offered);
    EXPECT_EQ(Shown("GameOverPanel"), !c.offered);
    Advertising::SetReady(true);
  }
}

TEST_F(GameOverTest, NineGemsAndNoAdLeaveTheContinueGroupShownButOff) {
  Advertising::SetReady(false);
  StartPlaying(Record(0, 9));
  StepDown(1);
  Die();
  EXPECT_TRUE(Shown("panel_continue"));
  EXPECT_FALSE(Interactable("btn_gameover_continue_gem"));
  EXPECT_FALSE(Press("btn_gameover_continue_gem"));
  EXPECT_FALSE(Press("btn_gameover_continue_ads"));
  EXPECT_EQ(data().gem, 9);
  EXPECT_TRUE(Shown("GameOverPanel"));
}

// An ad for the double reward ends in one of three ways; only a watched one pays, and each
// takes the loading overlay away.
TEST_F(GameOverTest, DoubleRewardPaysOnlyForAWatchedAd) {
  struct Case {
    Mode mode;
    const char* ending;
    int shown;  // the run's coins (normal) or gems (time limit) after the ad
    const char* logLine;
    bool buttonStaysOn;
  };
  const Case cases[] = {
      {Mode::Normal, "completed", 74, "Rewarded ad has completed. The user should be rewarded now.", false},
      {Mode::Normal, "skipped", 37, "Rewarded ad was skipped. The user should NOT be rewarded.", true},
      {Mode::Normal, "failed", 37, "Rewarded ad failed to show. The user is not rewarded.", true},
      // A time-limit run collects gems: those are doubled, and the coins stay as they were.
      {Mode::TimeLimit, "completed", 74, "Rewarded ad has completed. The user should be rewarded now.", false},
      {Mode::TimeLimit, "skipped", 37, "Rewarded ad was skipped. The user should NOT be rewarded.", true},
  };
  for (const Case& c : cases) {
    const bool normal = c.mode == Mode::Normal;
    SCOPED_TRACE(std::string(normal ? "normal run, " : "time-limit run, ") + c.ending);
    StartPlaying(Record(100, 20), c.mode);
    if (normal) {
      mgc().addCoin(37);
    } else {
      mgc().addGem(37);
    }
    StepDown(1);
    Die();
    EXPECT_EQ(Text("lab_gameover_coinsOrGems"), "37");
    ASSERT_TRUE(Interactable("btn_gameover_doubleCoins"));
    ASSERT_TRUE(Press("btn_gameover_doubleCoins"));
    EXPECT_TRUE(Shown("panel_loading"));
    EXPECT_TRUE(Shown("panel_adBreak"));
    EXPECT_FALSE(Press("btn_restart")) << "the ad covers the game-over screen";
    Log::TakeLines();

    if (std::string(c.ending) == "completed") {
      ASSERT_TRUE(StepUntil([&] { return !Shown("panel_adBreak"); }, 400)) << "the countdown ends the ad";
    } else if (std::string(c.ending) == "skipped") {
      ASSERT_TRUE(Press("btn_ad_skip"));
    } else {
      Advertising::Finish("failed");
    }
    EXPECT_EQ(LogWith("Rewarded ad"), Strings{c.logLine});
    EXPECT_FALSE(Shown("panel_loading"));
    EXPECT_FALSE(Shown("panel_adBreak"));
    EXPECT_EQ(mgc().current_collectedCoin, normal ? c.shown : 0);
    EXPECT_EQ(mgc().current_collectedGem, normal ? 0 : c.shown);
    EXPECT_EQ(Text("lab_gameover_coinsOrGems"), std::to_string(c.shown));
    EXPECT_EQ(Interactable("btn_gameover_doubleCoins"), c.buttonStaysOn);

    // A time-limit run has no restart: home banks it.
    ASSERT_TRUE(Press(normal ? "btn_restart" : "btn_home"));
    EXPECT_EQ(data().coin, 100 + (normal ? c.shown : 0));
    EXPECT_EQ(data().gem, 20 + (normal ? 0 : c.shown));
    EXPECT_EQ(SavedFile().coin, data().coin);
    EXPECT_EQ(SavedFile().gem, data().gem);
    Step();
    if (normal) {
      EXPECT_EQ(mgc().current_collectedCoin, 0) << "the scene was loaded again";
    } else {
      EXPECT_EQ(engine_->activeSceneName(), names::kMenuScene);
    }
  }
}

TEST_F(GameOverTest, DoubleRewardIsGrantedOncePerRunAlsoAfterAContinue) {
  StartPlaying(Record(100, 20));
  mgc().addCoin(10);
  StepDown(1);
  Die();
  ASSERT_TRUE(Press("btn_gameover_doubleCoins"));
  Advertising::Finish("completed");
  ASSERT_EQ(mgc().current_collectedCoin, 20);
  ASSERT_TRUE(Press("btn_gameover_continue_gem"));
  Step(30);
  StepDown(1);
  Die();
  // The second game over offers the double reward no more: the run's 20 coins stay 20.
  EXPECT_FALSE(Interactable("btn_gameover_doubleCoins"));
  EXPECT_FALSE(Press("btn_gameover_doubleCoins"));
  Advertising::Finish("completed");
  EXPECT_EQ(mgc().current_collectedCoin, 20);
  ASSERT_TRUE(Press("btn_home"));
  EXPECT_EQ(SavedFile().coin, 120);
}

TEST_F(GameOverTest, AnAdOnScreenWhenItsSceneGoesEndsAsFailedAndTheNextAdShows) {
  StartPlaying(Record(100, 20));
  StepDown(1);
  Die();
  ASSERT_TRUE(Press("btn_gameover_doubleCoins"));
  ASSERT_TRUE(Advertising::showing());
  // The scene goes under the ad (the menu is loaded).
  engine_->LoadScene(names::kMenuScene);
  Step(2);
  ASSERT_EQ(engine_->activeSceneName(), names::kMenuScene);
  EXPECT_FALSE(Advertising::showing()) << "the service still shows an ad nobody sees";

  // The next run's ad shows as usual.
  StartPlaying(Record(100, 20));
  StepDown(1);
  Die();
  ASSERT_TRUE(Press("btn_gameover_doubleCoins"));
  EXPECT_TRUE(Advertising::showing());
  EXPECT_TRUE(Shown("panel_adBreak"));
}

TEST_F(GameOverTest, AdContinueRespawnsAndTurnsBothContinueButtonsOff) {
  StartPlaying(Record(0, 20));
  StepDown(2);
  Die();
  ASSERT_TRUE(Interactable("btn_gameover_continue_ads"));
  ASSERT_TRUE(Press("btn_gameover_continue_ads"));
  Advertising::Finish("completed");
  EXPECT_FALSE(player()->isDead);
  EXPECT_FALSE(Shown("GameOverPanel"));
  EXPECT_FALSE(Shown("panel_loading"));
  EXPECT_EQ(data().gem, 20) << "the ad continue costs no gems";
  EXPECT_FALSE(Interactable("btn_gameover_continue_ads"));
  EXPECT_FALSE(Interactable("btn_gameover_continue_gem"));
  Die();
  EXPECT_FALSE(Shown("panel_continue"));
}

TEST_F(GameOverTest, TimeLimitGameOverSavesTheStampAtOnce) {
  StartPlaying(Record(0, 30), Mode::TimeLimit, 1);
  StepDown(2);
  mgc().addGem(1);
  Die();
  EXPECT_FALSE(Shown("btn_restart"));
  EXPECT_FALSE(Shown("panel_continue"));
  EXPECT_TRUE(Shown("BestScoreText"));
  EXPECT_EQ(Get<Label>("BestScoreText")->color, Color::White());
  const int64_t stamp = data().lastTimestamp_timming;
  EXPECT_EQ(stamp, GameManager::GetTimeStamp(true));
  EXPECT_GT(stamp, static_cast<int64_t>(kClock));
  EXPECT_EQ(SavedFile().lastTimestamp_timming, stamp) << "quitting now cannot skip the rest";
  EXPECT_EQ(SavedFile().gem, 30) << "the gems wait for home (or the background)";

  Effects();
  const int runGems = mgc().current_collectedGem;  // the one above, and any gem item on the way
  ASSERT_GE(runGems, 1);
  ASSERT_TRUE(Press("btn_home"));
  EXPECT_EQ(Effects(), Strings{"se_no@0.5"});
  EXPECT_EQ(SavedFile().lastTimestamp_timming, stamp);
  EXPECT_EQ(SavedFile().gem, 30 + runGems) << "the run's gems banked";
  Step();
  EXPECT_EQ(engine_->activeSceneName(), names::kMenuScene);
}

// Only a time-limit game over starts the rest before the next time-limit run: a normal run's
// game over leaves the stamp of the last time-limit run as it was.
TEST_F(GameOverTest, ANormalGameOverLeavesTheTimeLimitStampAlone) {
  PlayerData record = Record(0, 0);
  record.lastTimestamp_timming = 1'600'000'000;
  StartPlaying(record, Mode::Normal, 1);
  StepDown(1);
  Die();
  EXPECT_EQ(data().lastTimestamp_timming, 1'600'000'000);
  ASSERT_TRUE(Press("btn_home"));
  EXPECT_EQ(SavedFile().lastTimestamp_timming, 1'600'000'000) << "going home saved the old stamp";
}

TEST_F(GameOverTest, HomeWhilePausedClearsThePauseAndBanksTheRun) {
  StartPlaying(Record(4, 1));
  StepDown(2);
  mgc().addCoin(6);
  ASSERT_TRUE(Press("btn_pause"));
  EXPECT_TRUE(gm().isGamePause);
  EXPECT_TRUE(Shown("wallet"));
  Effects();
  const int runCoins = mgc().current_collectedCoin;  // the six above, and any coin item on the way
  ASSERT_GE(runCoins, 6);
  ASSERT_TRUE(Press("btn_home"));
  EXPECT_FALSE(gm().isGamePause);
  EXPECT_EQ(Effects(), Strings{"se_no@0.5"});
  EXPECT_EQ(data().coin, 4 + runCoins);
  EXPECT_EQ(SavedFile().coin, 4 + runCoins);
  Step();
  EXPECT_EQ(engine_->activeSceneName(), names::kMenuScene);
}

// The application goes to the background at different moments of a run; only play pauses,
// and coming back leaves the pause as it is.
TEST_F(GameOverTest, BackgroundPausesOnlyDuringPlay) {
  struct Case {
    const char* when;
    bool pauses;
  };
  const Case cases[] = {{"before the first step", true}, {"playing", true},
                        {"dying", false}, {"game over", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    StartPlaying(Record(0, 0));
    const std::string when = c.when;
    if (when != "before the first step") StepDown(1);
    if (when == "dying") {
      ASSERT_TRUE(Press(WrongButton()));
      ASSERT_TRUE(StepUntil([&] { return player()->isDead; }, 10));
    }
    if (when == "game over") Die();
    Effects();
    engine_->SetApplicationPaused(true);
    EXPECT_EQ(Shown("panel_pause"), c.pauses);
    EXPECT_EQ(gm().isGamePause, c.pauses);
    EXPECT_EQ(Effects().size(), c.pauses ? 1u : 0u);
    Step();
    engine_->SetApplicationPaused(false);
    Step();
    EXPECT_EQ(Shown("panel_pause"), c.pauses) << "coming back does not resume";
    if (when == "dying") {
      ASSERT_TRUE(StepUntil([&] { return Shown("GameOverPanel"); }, 300));
      EXPECT_FALSE(Shown("panel_pause"));
    }
    gm().isGamePause = false;
  }
}

TEST_F(GameOverTest, PauseStopsTheTimerUntilResumed) {
  StartPlaying(Record(0, 0));
  StepDown(1);
  ASSERT_TRUE(Press("btn_pause"));
  const float left = player()->timeRemaining;
  Step(60);
  EXPECT_EQ(player()->timeRemaining, left);
  Effects();
  ASSERT_TRUE(Press("btn_resume"));
  EXPECT_EQ(Effects(), Strings{"se_yes@0.5"});
  EXPECT_FALSE(gm().isGamePause);
  EXPECT_FALSE(Shown("wallet"));
  Step(10);
  EXPECT_LT(player()->timeRemaining, left);
}

// Taps that arrive together (a double tap in one frame, a key with a tap) still spend or
// bank once: the scene changes only at the next frame.
TEST_F(GameOverTest, ADoubleTapSpendsAndBanksOnce) {
  struct Case {
    const char* button;
    int coins, gems;  // after the taps
  };
  const Case cases[] = {{"btn_gameover_continue_gem", 5, 15}, {"btn_restart", 8, 25}, {"btn_home", 8, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    StartPlaying(Record(5, 25));
    mgc().addCoin(3);
    StepDown(1);
    Die();
    Rect r = Obj(c.button)->GetComponent<UIRect>()->ScreenRect();
    engine_->ui().QueueTap(r.cx(), r.cy());
    engine_->ui().QueueTap(r.cx(), r.cy());
    Step();
    EXPECT_EQ(data().coin, c.coins);
    EXPECT_EQ(data().gem, c.gems);
    EXPECT_EQ(SavedFile().gem, c.gems);
    Step();
  }
}

}  // namespace
}  // namespace sf::test
