// The character: the timer and its warnings, wrong steps and scoring, the death sequence and the
// respawn after a continue.
#include <cmath>

#include "support/GameFixture.h"

namespace sf::test {
namespace {

class PlayerTest : public GameFixture {
 protected:
  SpriteRenderer* sprite() { return player()->GetComponent<SpriteRenderer>(); }
  std::string TimeLabel() { return player()->timeText->text; }
  bool GameOverShown() { return controller()->GameOverPanel && controller()->GameOverPanel->activeSelf(); }
  Vector3 Feet(const Transform* stair) {
    // Where the character stands on a stair: its centre above the stair's top face.
    float half = 0.5f * player()->transform()->localScale.y;
    return {stair->position().x, stair->position().y + 0.25f + half, 0};
  }
};

// --- timer ---------------------------------------------------------------------------------

TEST_F(PlayerTest, TimeStandsStillBeforeTheFirstInputAndWhilePaused) {
  StartRun({.level = 1, .seed = 3});
  ASSERT_TRUE(WaitPlayable());
  EXPECT_EQ(TimeLabel(), "10.1");
  Step(600);
  EXPECT_FLOAT_EQ(player()->timeRemaining, 10.05f) << "ten seconds of waiting";
  EXPECT_EQ(TimeLabel(), "10.1");

  ASSERT_TRUE(StepRight());  // the first input starts the time
  Step(60);
  const float running = player()->timeRemaining;
  EXPECT_LT(running, 10.05f - 0.9f);
  EXPECT_EQ(TimeLabel(), [&] {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", running);
    return std::string(buf);
  }());

  gm().isGamePause = true;
  Step(300);
  EXPECT_EQ(player()->timeRemaining, running) << "paused";
  gm().isGamePause = false;
  Step(30);
  EXPECT_NEAR(player()->timeRemaining, running - 30 * kDt, 1e-3f);
}

TEST_F(PlayerTest, PausedTheContactCheckStillEndsARunAfterAWrongStep) {
  StartRun({.level = 1, .seed = 3});
  ASSERT_TRUE(WaitPlayable());
  ASSERT_TRUE(StepRight());
  gm().isGamePause = true;
  ASSERT_TRUE(StepWrong());
  EXPECT_TRUE(player()->isDead);
}

TEST_F(PlayerTest, WarningOncePerRealSecondUnderThreeSecondsThenTimesUpWithoutVibration) {
  StartRun({.level = 1, .seed = 3});
  ASSERT_TRUE(WaitPlayable());
  ASSERT_TRUE(StepRight());
  Handheld::TakeVibrationCount();
  TakeSoundRecords();
  ASSERT_TRUE(StepUntil([&] { return player()->isDead; }, 20 * 60, "the time running out"));
  // The frame in which the time ran out.
  EXPECT_LE(player()->timeRemaining, 0);
  EXPECT_GT(player()->timeRemaining, -kDt);

  std::vector<uint64_t> warnings;
  int timesUp = 0;
  for (auto& r : TakeSoundRecords()) {
    if (r.name == "se_timeClosed") {
      warnings.push_back(r.frame);
      EXPECT_EQ(r.volume, 1.0f);
    }
    if (r.name == "se_timesUp") {
      ++timesUp;
      EXPECT_EQ(r.volume, 1.0f);
    }
  }
  EXPECT_EQ(timesUp, 1);
  // Under 3 s: at once, then each 1 s of real time (plus up to a frame): 3 warnings before 0.
  ASSERT_EQ(warnings.size(), 3u);
  for (size_t i = 1; i < warnings.size(); ++i) {
    EXPECT_GE(warnings[i] - warnings[i - 1], 60u);
    EXPECT_LE(warnings[i] - warnings[i - 1], 61u);
  }
  EXPECT_EQ(Handheld::TakeVibrationCount(), 0) << "a time-out does not vibrate";
}

// The frame whose time step takes the countdown to 0 or below ends the run; a countdown still
// above 0 goes on. The frames are exactly kDt long, so kDt left lands on 0 exactly.
TEST_F(PlayerTest, TheRunEndsInTheFrameTheCountdownReachesZero) {
  struct Case {
    const char* what;
    float left;  // before the frame
    bool ends;
  };
  const Case cases[] = {
      {"lands exactly on 0", kDt, true},
      {"goes below 0", 0.5f * kDt, true},
      {"stays one frame above 0", 2 * kDt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartRun({.level = 1, .seed = 3});
    ASSERT_TRUE(WaitPlayable());
    ASSERT_TRUE(StepRight());  // the first input starts the time
    Sounds();
    player()->timeRemaining = c.left;
    Step();
    EXPECT_EQ(player()->timeRemaining <= 0, c.ends) << "left after the frame: " << player()->timeRemaining;
    if (c.left == kDt) {
      EXPECT_EQ(player()->timeRemaining, 0.0f) << "the case lands on 0 exactly";
    }
    EXPECT_EQ(player()->isDead, c.ends);
    EXPECT_EQ(Count(Sounds(), "se_timesUp"), c.ends ? 1 : 0);
  }
}

// --- wrong steps and scoring ---------------------------------------------------------------

TEST_F(PlayerTest, AWrongStepScoresNothingVibratesOnceAndStartsTheDeath) {
  StartRun({.level = 1, .seed = 3});
  ASSERT_TRUE(WaitPlayable());
  Handheld::TakeVibrationCount();
  const std::string wrong = WrongButton();
  ASSERT_TRUE(Press(wrong));
  // Until the next physics step the character still counts the stair it left: alive.
  EXPECT_EQ(player()->triggerCount, 1);
  EXPECT_FALSE(player()->isDead);
  ASSERT_TRUE(StepUntil([&] { return player()->isDead; }, 3, "the death after " + wrong));
  EXPECT_EQ(player()->triggerCount, 0);
  EXPECT_EQ(controller()->currentScore, 0);
  EXPECT_EQ(controller()->currentScoreText->text, "0");
  EXPECT_EQ(Handheld::TakeVibrationCount(), 1);
  EXPECT_EQ(Count(Sounds(), "se_timesUp"), 0);
  Step(120);
  EXPECT_EQ(Handheld::TakeVibrationCount(), 0) << "one death, one vibration";
}

struct DoorStepCase {
  const char* name;
  bool right;  // the ninth step: right or wrong
};
void PrintTo(const DoorStepCase& c, std::ostream* os) { *os << c.name; }

class StepBeforeTheDoor : public PlayerTest, public ::testing::WithParamInterface<DoorStepCase> {};

TEST_P(StepBeforeTheDoor, OnlyARightStepOntoTheDoorClearsTheLevel) {
  StartRun({.level = 1, .seed = 12});
  ASSERT_TRUE(WaitPlayable());
  for (int i = 1; i <= 8; ++i) ASSERT_TRUE(StepRight()) << "step " << i;
  ASSERT_EQ(controller()->currentScore, 8);
  Sounds();
  ASSERT_TRUE(GetParam().right ? StepRight() : StepWrong());
  Step(3);
  auto sounds = Sounds();
  if (GetParam().right) {
    EXPECT_EQ(Count(sounds, "se_lvUp"), 1);
    EXPECT_EQ(gm().gameMode_normal_selectedLevel, 2);
    EXPECT_EQ(SavedFile().progress_lv, 2);
    EXPECT_FALSE(player()->isDead);
  } else {
    // The character falls past the door: no point, no level, nothing saved.
    EXPECT_TRUE(player()->isDead);
    EXPECT_EQ(controller()->currentScore, 8);
    EXPECT_EQ(Count(sounds, "se_lvUp"), 0);
    EXPECT_EQ(gm().gameMode_normal_selectedLevel, 1);
    EXPECT_EQ(data().progress_lv, 1);
    EXPECT_EQ(SavedFile().progress_lv, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(NinthStep, StepBeforeTheDoor,
                         ::testing::Values(DoorStepCase{"Right", true}, DoorStepCase{"Wrong", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, TheChangeButtonOnTheFirstStairTurnsAwayFromStairOne) {
  StartRun({.level = 1, .seed = 3});
  ASSERT_TRUE(WaitPlayable());
  const int facing = player()->direction;
  ASSERT_TRUE(PressAndSettle("btn_change"));
  EXPECT_EQ(player()->direction, -facing);
  EXPECT_EQ(sprite()->flipX, player()->direction == -1);
  EXPECT_TRUE(player()->isDead);
  EXPECT_EQ(player()->transform()->position().z, 0);
}

TEST_F(PlayerTest, TimeOutAndWrongStepInOneFrameStartOneDeath) {
  StartRun({.level = 1, .seed = 3});
  ASSERT_TRUE(WaitPlayable());
  ASSERT_TRUE(StepRight());
  Handheld::TakeVibrationCount();
  Sounds();
  ASSERT_TRUE(Press(WrongButton()));
  ASSERT_EQ(player()->triggerCount, 1) << "the physics has not seen the step yet";
  ASSERT_FALSE(player()->isDead);
  // The next frame ends the contact (a frame of one physics step, 0.02 s) and runs the time out.
  player()->timeRemaining = 0.005f;
  engine_->Frame(0.02f, 0.02f);
  ASSERT_TRUE(player()->isDead);
  EXPECT_EQ(player()->triggerCount, 0);
  EXPECT_LE(player()->timeRemaining, 0);

  Step(150);
  auto sounds = Sounds();
  EXPECT_EQ(Count(sounds, "se_timesUp"), 1);
  EXPECT_EQ(Count(sounds, "dead"), 1) << "one death sequence";
  EXPECT_EQ(Count(sounds, "se_gameover"), 1);
  EXPECT_EQ(Handheld::TakeVibrationCount(), 0) << "the time-out came first";
}

// --- death ---------------------------------------------------------------------------------

TEST_F(PlayerTest, DeathFlashesFourTimesThenVanishesAndTheGameOverBeginsAbout1_64sLater) {
  StartRun({.level = 1, .seed = 3});
  ASSERT_TRUE(WaitPlayable());
  ASSERT_TRUE(StepRight());
  Sounds();
  ASSERT_TRUE(StepWrong());
  ASSERT_TRUE(player()->isDead);
  const double died = Time::realtimeSinceStartup();
  const int facing = player()->direction;

  // At once: the in-run buttons go, the body falls and spins, the camera centres on it.
  EXPECT_FALSE(controller()->panel_buttons->activeSelf());
  EXPECT_FALSE(controller()->btn_pause->activeSelf());
  EXPECT_EQ(player()->GetComponent<Rigidbody2D>()->gravityScale, 5);
  EXPECT_EQ(cameraManager()->yOffset, 0);

  // Red, black, four times each, one run of frames per 0.08 s tint.
  struct Run {
    Color color;
    int frames;
  };
  std::vector<Run> runs;
  double vanished = -1, gameOver = -1;
  const float startY = player()->transform()->position().y;
  for (int frame = 0; frame < 200 && gameOver < 0; ++frame) {
    if (sprite()->enabled()) {
      if (runs.empty() || !(runs.back().color == sprite()->color)) runs.push_back({sprite()->color, 0});
      ++runs.back().frames;
    } else if (vanished < 0) {
      vanished = Time::realtimeSinceStartup();
      EXPECT_EQ(CountObjects("fx_Dead"), 1) << "the death effect where the character was";
      EXPECT_FALSE(player()->timeText->gameObject()->activeSelf());
      EXPECT_EQ(player()->timeText->text, "");
      EXPECT_EQ(Count(Sounds(), "dead"), 1);
    }
    Step();
    if (GameOverShown()) gameOver = Time::realtimeSinceStartup();
  }
  ASSERT_EQ(runs.size(), 8u);
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].color, i % 2 == 0 ? Color::Red() : Color::Black()) << "tint " << i;
    EXPECT_GE(runs[i].frames, 4) << "tint " << i;
    EXPECT_LE(runs[i].frames, 6) << "tint " << i;
  }
  ASSERT_GT(vanished, 0);
  EXPECT_NEAR(vanished - died, 0.64, 8 * kDt);
  ASSERT_GT(gameOver, 0) << "no game over";
  EXPECT_GE(gameOver - died, 1.64 - 1e-6);
  EXPECT_LE(gameOver - died, 1.64 + 10 * kDt);
  EXPECT_EQ(CountObjects("fx_Dead"), 0) << "removed 1 s after it was made";
  // Still falling, and spinning clockwise when it faced right.
  EXPECT_LT(player()->transform()->position().y, startY - 5);
  float spin = player()->GetComponent<Rigidbody2D>()->angularVelocity();
  EXPECT_TRUE(facing > 0 ? spin < 0 : spin > 0) << "angular velocity " << spin;
}

// --- respawn -------------------------------------------------------------------------------

struct RespawnCase {
  const char* name;
  bool timeOut;  // the death: the time running out on a stair, or a wrong step
};
void PrintTo(const RespawnCase& c, std::ostream* os) { *os << c.name; }

class Respawn : public PlayerTest, public ::testing::WithParamInterface<RespawnCase> {};

TEST_P(Respawn, OneStepBackFacingTheNextStairWithTheFullTimeAndTheOpeningZoom) {
  RunOptions options{.level = 1, .seed = 14};
  options.record.gem = 12;
  StartRun(options);
  ASSERT_TRUE(WaitPlayable());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(StepRight());
  if (GetParam().timeOut) {
    player()->timeRemaining = 0.1f;
    ASSERT_TRUE(StepUntil([&] { return player()->isDead; }, 20, "the time-out"));
  } else {
    ASSERT_TRUE(StepWrong());
    ASSERT_TRUE(player()->isDead);
  }
  // The stair the last step left (a wrong step recycles one too), where the character comes
  // back: after a time-out that is the stair before the one it stood on.
  Transform* left = stairs()->childTransformList.back();
  const Vector3 back = stairs()->lastStarePos;
  const int score = controller()->currentScore;
  ASSERT_TRUE(StepUntil([&] { return GameOverShown(); }, 200, "the game-over screen"));
  Step(30);
  LogLines();
  ASSERT_TRUE(Press("btn_gameover_continue_gem"));

  // Back on the stair it stepped from, which is stair 0 again, facing stair 1.
  EXPECT_FALSE(player()->isDead);
  EXPECT_EQ(stairs()->childTransformList[0], left);
  EXPECT_EQ(left->position(), back);
  const Vector3 at = player()->transform()->position();
  EXPECT_EQ(at.x, Feet(left).x);
  EXPECT_NEAR(at.y, Feet(left).y, 1e-4f);
  EXPECT_EQ(at.z, 0);
  EXPECT_EQ(player()->respawnPos, at.xy());
  const int side = stairs()->childTransformList[1]->position().x > left->position().x ? 1 : -1;
  EXPECT_EQ(player()->direction, side);
  EXPECT_EQ(sprite()->flipX, side == -1);
  // Upright, white, shown, with the level's full time, which waits for the next input.
  EXPECT_EQ(player()->transform()->rotation(), 0);
  EXPECT_TRUE(sprite()->enabled());
  EXPECT_EQ(sprite()->color, Color::White());
  EXPECT_EQ(player()->GetComponent<Rigidbody2D>()->gravityScale, 0);
  EXPECT_FLOAT_EQ(player()->timeRemaining, 10.05f);
  EXPECT_TRUE(player()->timeText->gameObject()->activeSelf());
  EXPECT_EQ(TimeLabel(), "10.1");
  EXPECT_EQ(controller()->currentScore, score);

  // The camera: back at 25 at once with the follow point below the character again, and the
  // zoom in after 0.5 s of real time.
  EXPECT_EQ(camera()->orthographicSize, 25);
  EXPECT_EQ(cameraManager()->yOffset, -3);
  auto lines = LogLines();
  EXPECT_EQ(Count(lines, "InitOrthographicSize called "), 1);
  const double respawned = Time::realtimeSinceStartup();
  ASSERT_TRUE(StepUntil([&] { return camera()->orthographicSize < 25; }, 60, "the zoom in"));
  EXPECT_GE(Time::realtimeSinceStartup() - respawned, 0.5 - 1e-6);
  EXPECT_LE(Time::realtimeSinceStartup() - respawned, 0.5 + 2 * kDt);

  Step(60);
  EXPECT_FLOAT_EQ(player()->timeRemaining, 10.05f) << "no time passes until the next input";
  EXPECT_FALSE(player()->isDead) << "standing on the restored stair";
  EXPECT_EQ(player()->triggerCount, 1);
  ASSERT_TRUE(StepRight());
  EXPECT_EQ(controller()->currentScore, score + 1) << "that stair scores again";
  EXPECT_LT(player()->timeRemaining, 10.05f);
}

INSTANTIATE_TEST_SUITE_P(Deaths, Respawn,
                         ::testing::Values(RespawnCase{"WrongStep", false}, RespawnCase{"TimeOut", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sf::test
