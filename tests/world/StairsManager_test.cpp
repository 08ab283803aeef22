// The staircase: its layout, the recycling after each step, the door marker and the item stair,
// and the stair's pulse.
#include <algorithm>
#include <cmath>
#include <set>

#include "support/GameFixture.h"

namespace sf::test {
namespace {

constexpr float kHidden = -99999;

class Staircase : public GameFixture {
 protected:
  std::vector<Transform*>& list() { return stairs()->childTransformList; }

  static bool Placed(const Transform* t) { return t->position().x != kHidden; }
  int PlacedCount() {
    return static_cast<int>(std::count_if(list().begin(), list().end(), [](Transform* t) { return Placed(t); }));
  }
  static bool DoorShown(const Transform* stair) { return stair->GetChild(0)->gameObject()->activeSelf(); }
  std::vector<int> DoorIndices() {
    std::vector<int> out;
    for (size_t i = 0; i < list().size(); ++i)
      if (DoorShown(list()[i])) out.push_back(static_cast<int>(i));
    return out;
  }

  /// Every stair once, each one step (1.5 to a side, 2.5 lower) from the one before it, and the
  /// staircase's children are exactly the pool.
  ::testing::AssertionResult Invariants() {
    auto& l = list();
    Transform* root = stairs()->transform();
    if (static_cast<int>(l.size()) != 15 || root->childCount() != 15)
      return ::testing::AssertionFailure() << l.size() << " stairs listed, " << root->childCount() << " children";
    std::set<Transform*> unique(l.begin(), l.end());
    if (unique.size() != l.size()) return ::testing::AssertionFailure() << "a stair is listed twice";
    for (Transform* c : root->children())
      if (!unique.count(c)) return ::testing::AssertionFailure() << "child " << c->gameObject()->name << " is not listed";
    for (size_t i = 1; i < l.size(); ++i) {
      Vector3 d = l[i]->position() - l[i - 1]->position();
      if (std::fabs(std::fabs(d.x) - 1.5f) > 1e-3f || std::fabs(d.y + 2.5f) > 1e-3f || d.z != 0)
        return ::testing::AssertionFailure() << "stair " << i << " lies (" << d.x << ", " << d.y << ", " << d.z
                                             << ") from the one before it";
    }
    return ::testing::AssertionSuccess();
  }
};

// --- layout --------------------------------------------------------------------------------

class StaircaseLayout : public Staircase, public ::testing::WithParamInterface<uint64_t> {};

TEST_P(StaircaseLayout, StairZeroUnderTheCharacterOneStairPerWaitThenReadyFacingStairOne) {
  StartRun({.level = 1, .seed = GetParam()});
  const double start = Time::realtimeSinceStartup();

  // First frame: stair 0 meets the character's feet, stair 1 is in place, the rest out of sight.
  const float scaleY = player()->transform()->localScale.y;
  Vector3 s0 = list()[0]->position();
  EXPECT_FLOAT_EQ(s0.x, 0);
  EXPECT_FLOAT_EQ(s0.y, -0.5f * scaleY - 0.25f);
  EXPECT_FLOAT_EQ(s0.y + 0.25f, player()->transform()->position().y - 0.5f * scaleY) << "top face at the feet";
  EXPECT_EQ(PlacedCount(), 2);
  EXPECT_EQ(player()->direction, 0);

  // One more stair per 0.03 s of real time; ready one wait after the last one.
  std::vector<double> placedAt;
  int placed = 2;
  while (!player()->stairsReady() && placedAt.size() < 40) {
    Step();
    int now = PlacedCount();
    ASSERT_LE(now - placed, 1) << "stairs placed in one frame";
    if (now > placed) placedAt.push_back(Time::realtimeSinceStartup());
    placed = now;
  }
  const double ready = Time::realtimeSinceStartup();
  ASSERT_TRUE(player()->stairsReady());
  ASSERT_EQ(placedAt.size(), 13u) << "stairs 2 to 14";
  double previous = start;
  for (double t : placedAt) {
    EXPECT_GE(t - previous, 0.03 - 1e-6) << "a wait of 0.03 s before each stair";
    previous = t;
  }
  EXPECT_GE(ready - previous, 0.03 - 1e-6);
  EXPECT_GE(ready - start, 14 * 0.03 - 1e-6) << "14 waits";
  EXPECT_LT(ready - start, 14 * (0.03 + kDt) + 1e-6);

  ASSERT_TRUE(Invariants());
  for (Transform* t : list()) EXPECT_EQ(t->localScale, (Vector3{3, 0.5f, 0}));

  // Facing stair 1, the sprite mirrored when that is to the left.
  const int side = list()[1]->position().x > list()[0]->position().x ? 1 : -1;
  EXPECT_EQ(player()->direction, side);
  EXPECT_EQ(player()->GetComponent<SpriteRenderer>()->flipX, side == -1);

  // The first item: 2 to 5 stairs ahead, 1.0 above that stair's top face.
  ASSERT_EQ(items()->transform()->childCount(), 1);
  Vector3 item = items()->transform()->GetChild(0)->position();
  int index = -1;
  for (int i = 0; i < 15; ++i)
    if (list()[static_cast<size_t>(i)]->position().x == item.x &&
        std::fabs(item.y - (list()[static_cast<size_t>(i)]->position().y + 0.25f) - 1.0f) < 1e-4f)
      index = i;
  EXPECT_GE(index, 2) << "item at (" << item.x << ", " << item.y << ")";
  EXPECT_LE(index, 5);
  EXPECT_EQ(item.z, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, StaircaseLayout, ::testing::Values(1, 2, 3, 4, 5, 6, 7, 8));

// --- recycling -----------------------------------------------------------------------------

TEST_F(Staircase, RecyclingKeepsThePoolAZigZagOverHundredsOfSteps) {
  StartRun({.level = 3, .seed = 21});
  ASSERT_TRUE(WaitPlayable());
  player()->SetTimeRemaining(1000);  // a long walk: keep the timer out of it

  // Which way each stair goes from the one before it: the laid-out pool, then each recycled one.
  int rights = 0, lefts = 0;
  for (size_t i = 1; i < list().size(); ++i) (list()[i]->position().x > list()[i - 1]->position().x ? rights : lefts)++;

  for (int step = 1; step <= 400; ++step) {
    Transform* left = list()[0];
    Transform* farthest = list()[14];
    ASSERT_TRUE(StepRight()) << "step " << step;
    ASSERT_FALSE(player()->isDead) << "step " << step;
    ASSERT_TRUE(Invariants()) << "after step " << step;
    // The stair just left went to the far end, one step beyond the old farthest stair; the
    // character stands on the new stair 0.
    EXPECT_EQ(list()[14], left) << "step " << step;
    Vector3 d = left->position() - farthest->position();
    EXPECT_NEAR(std::fabs(d.x), 1.5f, 1e-3f);
    EXPECT_NEAR(d.y, -2.5f, 1e-3f);
    (d.x > 0 ? rights : lefts)++;
    EXPECT_FLOAT_EQ(player()->transform()->position().x, list()[0]->position().x);
    EXPECT_EQ(player()->triggerCount, 1);
    EXPECT_EQ(items()->transform()->childCount(), 1) << "one item at a time, step " << step;
  }
  // Both sides, drawn alike: for 414 fair draws, 207 each give or take 4 standard deviations.
  EXPECT_EQ(rights + lefts, 414);
  EXPECT_GE(rights, 166) << rights << " right, " << lefts << " left";
  EXPECT_GE(lefts, 166) << rights << " right, " << lefts << " left";

  // Once the last pulse is over, every stair is back at exactly its size.
  Step(10);
  for (Transform* t : list()) EXPECT_EQ(t->localScale, (Vector3{3, 0.5f, 0}));
}

// --- door marker ---------------------------------------------------------------------------

TEST_F(Staircase, DoorMarkerOnStairNineAtLevelOne) {
  StartRun({.level = 1, .seed = 4});
  ASSERT_TRUE(WaitPlayable());
  EXPECT_EQ(DoorIndices(), std::vector<int>{9});
}

TEST_F(Staircase, DoorMarkerOnTheRecycledStairWhenScorePlusFourteenIsTheTarget) {
  // Level 2 asks for 18 stairs: none of the first layout carries the door.
  StartRun({.level = 2, .seed = 5});
  ASSERT_TRUE(WaitPlayable());
  EXPECT_TRUE(DoorIndices().empty());
  for (int step = 1; step <= 3; ++step) {
    ASSERT_TRUE(StepRight());
    EXPECT_TRUE(DoorIndices().empty()) << "score " << step;
  }
  // Score 4: 4 + 14 = 18, the stair moved to the far end by this step shows it.
  ASSERT_TRUE(StepRight());
  EXPECT_EQ(DoorIndices(), std::vector<int>{14});
  Transform* door = list()[14];
  // Fourteen steps later the character stands on it, with the level cleared by that step.
  for (int step = 5; step <= 18; ++step) ASSERT_TRUE(StepRight()) << "score " << step;
  EXPECT_EQ(list()[0], door);
  EXPECT_TRUE(DoorShown(door));
  EXPECT_EQ(gm().gameMode_normal_selectedLevel, 3);
  EXPECT_EQ(controller()->currentScore, 0);
}

TEST_F(Staircase, AWrongStepAsTheDoorIsLaidLeavesOneDoorThroughTheFall) {
  // The step before the wrong one laid the door on the far stair; the wrong step scores nothing,
  // and the stair it recycles must not take a second door.
  struct Case {
    int level;
    int stepsBefore;  // target - 14: the last of them lays the door
  };
  for (const Case c : {Case{2, 4}, Case{3, 13}}) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    StartRun({.level = c.level, .seed = 7});
    ASSERT_TRUE(WaitPlayable());
    for (int step = 1; step <= c.stepsBefore; ++step) ASSERT_TRUE(StepRight()) << "score " << step;
    ASSERT_EQ(DoorIndices(), std::vector<int>{14});
    ASSERT_TRUE(Press(WrongButton()));
    for (int frame = 0; frame < 240; ++frame) {
      ASSERT_EQ(DoorIndices(), std::vector<int>{13}) << "frame " << frame << " after the wrong step";
      Step();
    }
    EXPECT_NE(Obj("GameOverPanel"), nullptr) << "the game-over screen is up";
  }
}

TEST_F(Staircase, TimeLimitRunNeverTouchesTheDoorMarkers) {
  StartRun({.mode = GameManager::Game_mode::TimeLimit, .level = 1, .seed = 6});
  ASSERT_TRUE(WaitPlayable());
  EXPECT_EQ(controller()->level_data_stairs, 9);
  for (int step = 0; step < 30; ++step) {
    EXPECT_TRUE(DoorIndices().empty()) << "after " << step << " steps";
    ASSERT_TRUE(StepRight());
  }
}

// --- item stair ----------------------------------------------------------------------------

struct ItemStairCase {
  int score;
  int farthest;  // the farthest stair index an item may lie on
};
void PrintTo(const ItemStairCase& c, std::ostream* os) { *os << "score " << c.score; }

class ItemStair : public Staircase, public ::testing::WithParamInterface<ItemStairCase> {};

TEST_P(ItemStair, TheItemStairLiesTwoToAFewStepsAheadDependingOnTheScore) {
  StartRun({.level = 1, .seed = 8});
  ASSERT_TRUE(WaitPlayable());
  controller()->currentScore = GetParam().score;
  std::set<int> seen;
  for (int draw = 0; draw < 600; ++draw) {
    Vector3 p = stairs()->GetNextStairsForItem();
    auto it = std::find_if(list().begin(), list().end(), [&](Transform* t) { return t->position() == p; });
    ASSERT_NE(it, list().end());
    seen.insert(static_cast<int>(it - list().begin()));
  }
  EXPECT_EQ(*seen.begin(), 2);
  EXPECT_EQ(*seen.rbegin(), GetParam().farthest) << "score " << GetParam().score;
  EXPECT_EQ(static_cast<int>(seen.size()), GetParam().farthest - 1) << "every stair between";
}

INSTANTIATE_TEST_SUITE_P(Scores, ItemStair,
                         ::testing::Values(ItemStairCase{0, 5}, ItemStairCase{14, 5}, ItemStairCase{15, 6},
                                           ItemStairCase{44, 7}, ItemStairCase{134, 13}, ItemStairCase{135, 14},
                                           ItemStairCase{5000, 14}));

// --- pulse ---------------------------------------------------------------------------------

struct PulseCase {
  const char* name;
  std::vector<int> startFrames;  // frames (from 0) in which a pulse starts on the same stair
};
void PrintTo(const PulseCase& c, std::ostream* os) { *os << c.name; }

class StairPulse : public Staircase, public ::testing::WithParamInterface<PulseCase> {};

TEST_P(StairPulse, PulsesGrowByAQuarterFromTheRestScaleAndEndExactlyOnIt) {
  StartRun({.level = 1, .seed = 9});
  ASSERT_TRUE(WaitPlayable());
  Transform* stair = list()[6];  // one the character does not touch
  auto* pulse = stair->gameObject()->GetComponent<Stairs>();
  const Vector3 rest{3, 0.5f, 0};
  ASSERT_EQ(stair->localScale, rest);

  float largest = 0;
  int lastStart = GetParam().startFrames.back();
  for (int frame = 0; frame <= lastStart + 10; ++frame) {
    for (int f : GetParam().startFrames)
      if (f == frame) player()->StartSequence(pulse->StairsEffect());  // as a stair contact does
    largest = std::max(largest, stair->localScale.x);
    EXPECT_NEAR(stair->localScale.y / stair->localScale.x, rest.y / rest.x, 1e-5f) << "frame " << frame;
    Step();
    largest = std::max(largest, stair->localScale.x);
  }
  // A new pulse starts again from the rest size instead of growing the enlarged stair further,
  // and no pulse leaves the stair a little smaller than it was.
  EXPECT_LE(largest, 3.75f + 1e-5f);
  EXPECT_GT(largest, 3.0f);
  EXPECT_EQ(stair->localScale, rest);
}

INSTANTIATE_TEST_SUITE_P(Pulses, StairPulse,
                         ::testing::Values(PulseCase{"One", {0}}, PulseCase{"TwoInOneFrame", {0, 0}},
                                           PulseCase{"TwoInARow", {0, 1}}, PulseCase{"SecondMidway", {0, 3}},
                                           PulseCase{"ThreeInARow", {0, 1, 2}}, PulseCase{"AfterTheEnd", {0, 8}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Staircase, APulseTakesFiveFramesFromAQuarterLarger) {
  StartRun({.level = 1, .seed = 9});
  ASSERT_TRUE(WaitPlayable());
  Transform* stair = list()[6];
  player()->StartSequence(stair->gameObject()->GetComponent<Stairs>()->StairsEffect());
  // It grew to 3.75 x 0.625 and took its first 1/20 off at once.
  EXPECT_NEAR(stair->localScale.x, 3.6f, 1e-5f);
  EXPECT_NEAR(stair->localScale.y, 0.6f, 1e-5f);
  std::vector<float> widths;
  for (int i = 0; i < 6; ++i) {
    Step();
    widths.push_back(stair->localScale.x);
  }
  EXPECT_NEAR(widths[0], 3.45f, 1e-5f);
  EXPECT_NEAR(widths[2], 3.15f, 1e-5f);
  EXPECT_EQ(widths[4], 3.0f) << "back at the rest width after 5 frames";
  EXPECT_EQ(widths[5], 3.0f);
}

}  // namespace
}  // namespace sf::test
