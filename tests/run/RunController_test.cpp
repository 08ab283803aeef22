// The run controller during play: the start of a run, scoring, the level-ups of a normal run
// and the best score of a time-limit run.
#include "core/GameSetting.h"
#include "RunFixture.h"

namespace sf::test {
namespace {

using RunControllerTest = RunFixture;

// A first tutorial: a normal run at level 1 as a returning player starts it, nine stairs down
// and the level is cleared.
TEST_F(RunControllerTest, NinthStairClearsLevelOneWithoutRefillingTheTime) {
  StartPlaying(Record(0, 0), Mode::Normal, 1);
  EXPECT_EQ(Text("currentScoreText"), "0");
  EXPECT_EQ(Text("lab_scoresProgres"), "0/9");
  EXPECT_EQ(Text("lab_currentLv"), "1");
  EXPECT_TRUE(Shown("panel_scoresProgres"));
  EXPECT_FALSE(Shown("BestScoreText"));
  EXPECT_TRUE(Shown("btn_buyBoost")) << "the shop is open before the first step of a normal run";
  EXPECT_FLOAT_EQ(player()->timeRemaining, GameSetting::get_time_withLevel(1));

  StepDown(1);
  EXPECT_FALSE(Shown("btn_buyBoost")) << "the first step closes the shop for the run";
  StepDown(7);
  EXPECT_EQ(Text("lab_scoresProgres"), "8/9");
  EXPECT_FLOAT_EQ(Get<Slider>("slider_progress")->value(), 8.0f / 9.0f);
  Effects();
  Log::TakeLines();

  float before = player()->timeRemaining;
  ASSERT_TRUE(Press(RightButton()));
  EXPECT_TRUE(Contains(Effects(), "se_lvUp@1"));
  EXPECT_EQ(LogWith("=========="), Strings{"==========Level Up 2=========="});
  EXPECT_EQ(gm().gameMode_normal_selectedLevel, 2);
  EXPECT_EQ(data().progress_lv, 2);
  EXPECT_EQ(SavedFile().progress_lv, 2);
  EXPECT_EQ(Text("lab_scoresProgres"), "0/18");
  EXPECT_EQ(Text("lab_currentLv"), "2");
  EXPECT_EQ(Text("currentScoreText"), "0");
  EXPECT_EQ(mgc().level_data_stairs, 18);
  EXPECT_FLOAT_EQ(mgc().level_data_time, GameSetting::get_time_withLevel(2));
  EXPECT_NEAR(player()->timeRemaining, before - 1 / 60.f, 1e-4f) << "a level-up leaves the timer running on";
}

// Replaying an old level: the level-up raises the run's level but neither lowers nor saves
// the unlocked one, whether it lies below the unlocked level or reaches exactly that one.
TEST_F(RunControllerTest, LevelUpBelowTheUnlockedLevelSavesNothing) {
  for (int unlocked : {5, 2}) {
    SCOPED_TRACE("level 2 reached with level " + std::to_string(unlocked) + " unlocked");
    PlayerData record = Record(0, 0);
    record.progress_lv = unlocked;
    StartPlaying(record, Mode::Normal, 1);
    data().coin = 99;  // unsaved: shows whether anything saves
    StepDown(9);
    EXPECT_EQ(gm().gameMode_normal_selectedLevel, 2);
    EXPECT_EQ(data().progress_lv, unlocked);
    EXPECT_EQ(SavedFile().coin, 0) << "nothing saved by the level-up";
  }
}

TEST_F(RunControllerTest, TimeLimitNeverLevelsUpAndSavesEachNewBest) {
  PlayerData record = Record(0, 0);
  record.best_score = 2;
  StartPlaying(record, Mode::TimeLimit, 1);
  EXPECT_FALSE(Shown("panel_scoresProgres"));
  EXPECT_FALSE(Shown("btn_buyBoost"));
  EXPECT_TRUE(Shown("BestText"));
  EXPECT_EQ(Text("BestScoreText"), "2");
  EXPECT_EQ(Get<Image>("img_coinsOrGems")->sprite, "icon_gem");

  for (int score = 1; score <= 12; ++score) {
    data().coin = score;  // unsaved marker: a save on this stair writes it
    StepDown(1);
    int best = std::max(2, score);
    EXPECT_EQ(Text("BestScoreText"), std::to_string(best)) << "stair " << score;
    EXPECT_EQ(SavedFile().best_score, best) << "stair " << score;
    EXPECT_EQ(SavedFile().coin, score > 2 ? score : 0) << "saved on stair " << score << " only if it beat the best";
  }
  EXPECT_EQ(mgc().currentScore, 12) << "past the level's 9 stairs without a level-up";
  EXPECT_EQ(gm().gameMode_normal_selectedLevel, 1);
  EXPECT_TRUE(LogWith("Level Up").empty());
  EXPECT_FALSE(Contains(Effects(), "se_lvUp@1"));
}

// No level chosen since the start: the time-limit run is at level 0, whose target is 0.
TEST_F(RunControllerTest, TimeLimitAtLevelZeroStartsWithTenSecondsAndAnEmptyBar) {
  StartPlaying(Record(0, 0), Mode::TimeLimit, 0);
  EXPECT_FLOAT_EQ(player()->timeRemaining, 10.0f);
  EXPECT_EQ(mgc().level_data_stairs, 0);
  EXPECT_EQ(Get<Slider>("slider_progress")->value(), 0.0f);
  StepDown(2);
  EXPECT_EQ(Get<Slider>("slider_progress")->value(), 0.0f);
  EXPECT_EQ(Text("lab_scoresProgres"), "2/0");
}

TEST_F(RunControllerTest, RunStartLogsTheDifficultyAndShowsTheHowToOnlyOnce) {
  // A new record: the how-to opens by itself, with its sound, and the flag is saved.
  ASSERT_TRUE(SavePlayerDataFile(SaveAndLoad::SavePath(), PlayerData{}).ok);
  engine_->LoadSceneNow(engine_->SceneIndexOf(names::kMainScene));
  gm().gameMode_normal_selectedLevel = 1;
  Step();
  EXPECT_EQ(LogWith("Difficulity: "), Strings{"Difficulity: 0.8955224"});
  EXPECT_TRUE(Shown("instructionPanel"));
  EXPECT_EQ(Effects(), Strings{"se_yes@0.5"});
  EXPECT_TRUE(SavedFile().first_shown_howToPlay);
  ASSERT_TRUE(StepUntil([&] { return Shown("panel_buttons"); }, 60));
  EXPECT_FALSE(Press("btn_move")) << "the how-to covers the in-run buttons";
  ASSERT_TRUE(Press("btn_closeHowTo"));
  EXPECT_EQ(Effects(), Strings{"se_no@0.5"});

  // The next run does not open it by itself.
  ASSERT_TRUE(Press(WrongButton()));
  ASSERT_TRUE(StepUntil([&] { return Shown("GameOverPanel"); }, 300));
  ASSERT_TRUE(Press("btn_restart"));
  Step();
  EXPECT_FALSE(Shown("instructionPanel"));
}

TEST_F(RunControllerTest, DifficultyLogLineIsAPlainNumberAtEveryLevel) {
  // Seven significant digits: 0.89552236f, 1.7821782f, 2.6600986f.
  const std::pair<int, const char*> cases[] = {{1, "Difficulity: 0.8955224"},
                                               {2, "Difficulity: 1.782178"},
                                               {3, "Difficulity: 2.660099"},
                                               {100, "Difficulity: 60"}};
  for (const auto& [level, line] : cases) {
    SCOPED_TRACE("level " + std::to_string(level));
    RunOptions options;
    options.level = level;
    options.record = Record(0, 0);
    Log::TakeLines();
    StartRun(options);
    EXPECT_EQ(LogWith("Difficulity: "), Strings{line});
  }
}

TEST_F(RunControllerTest, KeysPressTheButtonsAPlayerCouldPress) {
  StartPlaying(Record(0, 0));
  // Each in-run key steps once, the right way or not.
  const std::string right = RightButton();
  Key(right == "btn_move" ? "space" : "f");
  Step(2);
  EXPECT_EQ(mgc().currentScore, 1);
  Key("escape");
  EXPECT_TRUE(Shown("panel_pause"));
  EXPECT_TRUE(gm().isGamePause);
  Key("space");
  EXPECT_EQ(mgc().currentScore, 1) << "the pause panel keeps the in-run keys off";
  Key("escape");
  EXPECT_FALSE(Shown("panel_pause"));
  EXPECT_FALSE(gm().isGamePause);
}

}  // namespace
}  // namespace sf::test
