// The game camera: the opening zoom, the follow point, the game-over zoom.
#include <cmath>

#include "support/GameFixture.h"

namespace sf::test {
namespace {

class GameCamera : public GameFixture {
 protected:
  Vector3 FollowPoint() {
    return player()->transform()->TransformPoint({0, static_cast<float>(cameraManager()->yOffset), -10});
  }
  static float Distance(Vector3 a, Vector3 b) {
    Vector3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  }
};

TEST_F(GameCamera, OpeningZoomWaitsHalfASecondAtTwentyFiveThenEndsBetween13And13_1) {
  StartRun({.level = 1, .seed = 2});
  EXPECT_EQ(camera()->orthographicSize, 25);
  EXPECT_EQ(Count(LogLines(), "InitOrthographicSize called "), 1);
  const double start = Time::realtimeSinceStartup();

  // 25 for 0.5 s of real time.
  ASSERT_TRUE(StepUntil([&] { return camera()->orthographicSize < 25; }, 60, "the zoom in"));
  EXPECT_GE(Time::realtimeSinceStartup() - start, 0.5 - 1e-6);
  EXPECT_LE(Time::realtimeSinceStartup() - start, 0.5 + 2 * kDt);

  // Smoothly in, never below the target, and left where the last step put it.
  float last = camera()->orthographicSize;
  for (int i = 0; i < 300; ++i) {
    Step();
    float size = camera()->orthographicSize;
    EXPECT_LE(size, last) << "frame " << i;
    EXPECT_GE(size, 13.0f);
    last = size;
  }
  EXPECT_GT(last, 13.0f) << "not snapped to 13";
  EXPECT_LE(last, 13.1f);
}

TEST_F(GameCamera, FollowsAPointThreeUnitsBelowTheCharacterAlongItsUpAxis) {
  StartRun({.level = 1, .seed = 2});
  ASSERT_TRUE(WaitPlayable());
  Step(120);
  // The point is in the character's own space: its scale stretches the 3 units.
  const float scale = player()->transform()->localScale.y;
  Vector3 p = player()->transform()->position();
  Vector3 expected{p.x, p.y - 3 * scale, -10};
  EXPECT_LT(Distance(FollowPoint(), expected), 1e-5f);
  EXPECT_LT(Distance(camera()->transform()->position(), expected), 1e-3f);

  // After steps the view trails the character and settles on the new point.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(StepRight());
  const Vector3 target = FollowPoint();
  const float before = Distance(camera()->transform()->position(), target);
  EXPECT_GT(before, 1.0f) << "still on its way";
  Step(5);
  EXPECT_LT(Distance(camera()->transform()->position(), target), before);
  Step(120);
  EXPECT_LT(Distance(camera()->transform()->position(), target), 1e-2f);
}

TEST_F(GameCamera, ADeadCharacterIsCentredWhileItSpins) {
  StartRun({.level = 1, .seed = 2});
  ASSERT_TRUE(WaitPlayable());
  Step(90);
  ASSERT_TRUE(StepWrong());
  ASSERT_TRUE(player()->isDead);
  EXPECT_EQ(cameraManager()->yOffset, 0);
  Step(20);
  ASSERT_NE(player()->transform()->rotation(), 0) << "the character spins";
  // With the offset along z only, the follow point stays on the character whatever its turn.
  Vector3 p = player()->transform()->position();
  EXPECT_LT(Distance(FollowPoint(), {p.x, p.y, -10}), 1e-4f);
}

TEST_F(GameCamera, AfterAContinueTheCameraStartsStillOnTheCharacter) {
  RunOptions options;
  options.record.gem = 10;
  StartRun(options);
  ASSERT_TRUE(WaitPlayable());
  Step(90);
  ASSERT_TRUE(StepWrong());
  ASSERT_TRUE(StepUntil([&] { return Obj("GameOverPanel") != nullptr; }, 300, "the game-over screen"));
  ASSERT_LT(cameraManager()->velocity.y, -1.0f) << "the camera has been following the fall";
  ASSERT_TRUE(Press("btn_gameover_continue_gem"));
  // The character stands still on its stair: so does the camera, from the first frame on.
  for (int frame = 0; frame < 30; ++frame) {
    EXPECT_LT(Distance(camera()->transform()->position(), FollowPoint()), 1e-3f) << "frame " << frame;
    Step();
  }
}

TEST_F(GameCamera, GameOverZoomHeadsForTenAndDoesNothingAtTenOrLess) {
  StartRun({.level = 1, .seed = 2});
  ASSERT_TRUE(WaitPlayable());
  Step(240);
  ASSERT_LT(camera()->orthographicSize, 13.2f);
  cameraManager()->StartSequence(cameraManager()->ZoomInToPlayerWhenGameOver());
  Step(120);
  EXPECT_NEAR(camera()->orthographicSize, 10.0f, 1e-3f);
  EXPECT_GE(camera()->orthographicSize, 10.0f) << "never past the target";

  camera()->orthographicSize = 9.5f;
  cameraManager()->StartSequence(cameraManager()->ZoomInToPlayerWhenGameOver());
  Step(10);
  EXPECT_EQ(camera()->orthographicSize, 9.5f);
}

}  // namespace
}  // namespace sf::test
