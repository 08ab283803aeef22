// The bot: it plays through the buttons only, never steps wrong, and finds its way from the menu
// into a run and from a game over back into one.
#include <algorithm>

#include "support/GameFixture.h"
#include "world/AutoPlayer.h"

namespace sf::test {
namespace {

class Bot : public GameFixture {
 protected:
  AutoPlayer* Install(bool humanPace) {
    AutoPlayer::Install(humanPace);
    return Find<AutoPlayer>("AutoPlayer");
  }
  bool LogHas(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

TEST_F(Bot, FromTheMenuItStartsANormalRunAndLevelsUpWithoutAWrongStep) {
  PlayerData first;  // a first launch: the how-to panel opens in the first run
  LoadScene(names::kMenuScene, first, 5);
  AutoPlayer* bot = Install(false);
  ASSERT_NE(bot, nullptr);
  Handheld::TakeVibrationCount();
  const int tapsBefore = engine_->ui().taps();

  ASSERT_TRUE(StepUntil([&] { return engine_->activeSceneName() == names::kMainScene; }, 300, "the game scene"));
  Step(1200);
  auto lines = LogLines();
  auto sounds = Sounds();
  EXPECT_TRUE(LogHas(lines, "==========Level Up 3==========")) << "20 s of play";
  EXPECT_EQ(gm().current_gameMode, GameManager::Game_mode::Normal);
  EXPECT_TRUE(data().first_shown_howToPlay);
  EXPECT_FALSE(controller()->instructionPanel->activeSelf()) << "the bot closed the how-to panel";
  EXPECT_FALSE(player()->isDead);
  EXPECT_EQ(Handheld::TakeVibrationCount(), 0) << "no wrong step";
  EXPECT_EQ(Count(sounds, "se_gameover"), 0);
  // Everything it did was a tap that the input system handled.
  EXPECT_EQ(engine_->ui().taps() - tapsBefore, bot->presses());
  EXPECT_GT(bot->steps(), 27);
}

struct GameOverCase {
  const char* name;
  GameManager::Game_mode mode;
  const char* button;     // what the bot presses at the game over
  const char* nextScene;  // where that leads
};
void PrintTo(const GameOverCase& c, std::ostream* os) { *os << c.name; }

class BotGameOver : public Bot, public ::testing::WithParamInterface<GameOverCase> {};

TEST_P(BotGameOver, AtAGameOverItRestartsANormalRunAndGoesHomeFromATimeLimitRun) {
  StartRun({.mode = GetParam().mode, .level = 2, .seed = 8});
  AutoPlayer* bot = Install(false);
  ASSERT_TRUE(WaitPlayable());
  ASSERT_TRUE(StepUntil([&] { return controller()->currentScore >= 5; }, 120, "five stairs"));
  const uint64_t run = controller()->gameObject()->id();
  player()->timeRemaining = 0.05f;  // the time runs out on the stair the bot stands on
  ASSERT_TRUE(StepUntil([&] { return player()->isDead; }, 10, "the time-out"));
  // Nothing to press until the game-over screen shows its buttons, 1.64 s later.
  const int presses = bot->presses();
  Step(90);
  EXPECT_EQ(bot->presses(), presses);
  ASSERT_TRUE(StepUntil([&] { return bot->presses() > presses; }, 60, "a press at the game over"));
  EXPECT_EQ(bot->lastPress(), GetParam().button);
  Step(2);
  EXPECT_EQ(engine_->activeSceneName(), GetParam().nextScene);
  // And on into a new normal run, played again.
  ASSERT_TRUE(StepUntil(
      [&] {
        return engine_->activeSceneName() == names::kMainScene && controller() &&
               controller()->gameObject()->id() != run && controller()->currentScore >= 3;
      },
      600, "a new run under way"));
  EXPECT_EQ(gm().current_gameMode, GameManager::Game_mode::Normal);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, BotGameOver,
    ::testing::Values(GameOverCase{"Normal", GameManager::Game_mode::Normal, "btn_restart", names::kMainScene},
                      GameOverCase{"TimeLimit", GameManager::Game_mode::TimeLimit, "btn_home", names::kMenuScene}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Bot, HeadlessItStepsOnlyOnceThePhysicsHasSeenTheLastStep) {
  StartRun({.level = 3, .seed = 9});
  AutoPlayer* bot = Install(false);
  ASSERT_TRUE(WaitPlayable());
  Handheld::TakeVibrationCount();
  std::vector<int> stepFrames;
  for (int frame = 0; frame < 600; ++frame) {
    const int before = bot->steps();
    Step();
    if (bot->steps() > before) stepFrames.push_back(frame);
    ASSERT_LE(bot->steps() - before, 1) << "one press a frame";
  }
  ASSERT_GT(stepFrames.size(), 200u) << "as fast as allowed";
  for (size_t i = 1; i < stepFrames.size(); ++i)
    EXPECT_GE(stepFrames[i] - stepFrames[i - 1], 2) << "the tap's frame, then a physics step";
  EXPECT_FALSE(player()->isDead);
  EXPECT_EQ(Handheld::TakeVibrationCount(), 0);
}

TEST_F(Bot, AtAHumanPaceItPressesAboutFourTimesASecond) {
  StartRun({.level = 3, .seed = 9});
  AutoPlayer* bot = Install(true);
  ASSERT_TRUE(WaitPlayable());
  std::vector<int> pressFrames;
  for (int frame = 0; frame < 600; ++frame) {
    const int before = bot->presses();
    Step();
    if (bot->presses() > before) pressFrames.push_back(frame);
  }
  EXPECT_GE(pressFrames.size(), 36u);
  EXPECT_LE(pressFrames.size(), 41u);
  for (size_t i = 1; i < pressFrames.size(); ++i) EXPECT_GE(pressFrames[i] - pressFrames[i - 1], 15);
  EXPECT_FALSE(player()->isDead);
}

}  // namespace
}  // namespace sf::test
