// Items are never lost: taps faster than the physics step (a double tap, a turn and a move
// together) still take the item of the stair they pass, and an item always lies ahead.
#include <cmath>

#include "support/GameFixture.h"

namespace sf::test {
namespace {

class ItemsAheadTest : public GameFixture {
 protected:
  /// Queues the taps of the next `n` right steps and runs one frame: every step lands in the
  /// same input phase, with no physics step between them.
  void Burst(int n) {
    auto& list = stairs()->childTransformList;
    int dir = player()->direction;
    for (int i = 0; i < n; ++i) {
      const int side = list[static_cast<size_t>(i + 1)]->position().x > list[static_cast<size_t>(i)]->position().x ? 1 : -1;
      const char* button = side == dir ? "btn_move" : "btn_change";
      dir = side;
      Rect r = Find<Button>(button)->GetComponent<UIRect>()->ScreenRect();
      engine_->ui().QueueTap(r.cx(), r.cy());
    }
    Step();
  }
  /// The items on the staircase, and whether each lies on a stair below the one stood on.
  ::testing::AssertionResult OneItemAhead() {
    std::vector<Transform*> live;
    for (Transform* t : items()->transform()->children())
      if (!t->gameObject()->destroyed()) live.push_back(t);
    if (live.size() != 1) return ::testing::AssertionFailure() << live.size() << " items on the staircase";
    const float standY = stairs()->childTransformList.front()->position().y;
    const float itemStairY = live[0]->position().y - (0.5f * stairs()->stairsHeight + 1.0f);
    if (!(itemStairY < standY - 1.0f))
      return ::testing::AssertionFailure() << "the item's stair (y " << itemStairY << ") is not below the one stood on (y "
                                           << standY << ")";
    return ::testing::AssertionSuccess();
  }
  /// Floating pick-up texts that show a value of 0: an item taken before its value was drawn.
  int ZeroPickUps() {
    int n = 0;
    engine_->ForEachObject([&](GameObject* o) {
      if (auto* l = o->GetComponent<Label>(); l && l->text.rfind("+0 ", 0) == 0) ++n;
    });
    return n;
  }
  int Taken() {
    int n = 0;
    for (const std::string& s : Sounds()) n += s == "item" || s == "se_getCoin" ? 1 : 0;
    return n;
  }
};

TEST_F(ItemsAheadTest, BurstsFasterThanThePhysicsStepThenSteadyPlayKeepAnItemAhead) {
  struct Case {
    const char* what;
    int burst;
  };
  const Case cases[] = {{"double taps", 2}, {"triple taps", 3}, {"five taps", 5}};
  for (const Case& c : cases) {
    for (uint64_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(std::string(c.what) + ", seed " + std::to_string(seed));
      RunOptions options;
      options.level = 50;  // 450 stairs to the door, time to spare
      options.seed = seed;
      StartRun(options);
      ASSERT_TRUE(WaitPlayable());
      Sounds();
      int taken = 0;
      for (int i = 0; i < 12; ++i) {
        Burst(c.burst);
        Step(2);
        ASSERT_FALSE(player()->isDead) << "burst " << i + 1;
        ASSERT_TRUE(OneItemAhead()) << "after burst " << i + 1;
        ASSERT_EQ(ZeroPickUps(), 0) << "an item taken in the frame it was made gives its value, burst " << i + 1;
        taken += Taken();
      }
      EXPECT_GT(taken, 0) << "the bursts passed items and took them";
      for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(StepRight());
        ASSERT_TRUE(OneItemAhead()) << "steady step " << i + 1;
      }
    }
  }
}

// However it came about, an item on a stair already passed is replaced as if taken, without
// its reward.
TEST_F(ItemsAheadTest, AnItemLeftBehindIsReplacedWithoutItsReward) {
  StartRun();
  ASSERT_TRUE(WaitPlayable());
  ASSERT_TRUE(StepRight());
  ASSERT_EQ(items()->transform()->childCount(), 1);
  Transform* item = items()->transform()->GetChild(0);
  const Vector3 stood = stairs()->childTransformList.front()->position();
  // Onto the stair before the one stood on: behind the character, out of its reach.
  item->SetPosition({stood.x - stairs()->distanceX, stood.y + stairs()->distanceY + 1.25f, 0});
  const float time = player()->timeRemaining;
  const int coins = controller()->current_collectedCoin;
  Sounds();
  ASSERT_TRUE(StepRight());
  EXPECT_TRUE(OneItemAhead());
  EXPECT_EQ(Taken(), 0) << "no pick-up sound";
  EXPECT_LE(player()->timeRemaining, time) << "no time added";
  EXPECT_EQ(controller()->current_collectedCoin, coins) << "no coins added";
}

TEST_F(ItemsAheadTest, OneStairBehindIsReplacedAtOnceAndAWrongStepReplacesNothing) {
  // The item is put level with the stair stood on, three steps aside (out of the character's
  // reach); then one step. A right step leaves it one stair behind: replaced. A wrong step
  // scores nothing and may be continued from that stair: the item stays as it is.
  struct Case {
    const char* what;
    bool wrongStep;
  };
  for (const Case c : {Case{"a right step", false}, Case{"a wrong step", true}}) {
    SCOPED_TRACE(c.what);
    StartRun();
    ASSERT_TRUE(WaitPlayable());
    ASSERT_EQ(items()->transform()->childCount(), 1);
    Transform* item = items()->transform()->GetChild(0);
    const Vector3 stood = stairs()->childTransformList.front()->position();
    const Vector3 spot{stood.x + 3 * stairs()->distanceX, stood.y + 0.5f * stairs()->stairsHeight + 1.0f, 0};
    item->SetPosition(spot);
    const uint64_t id = item->gameObject()->id();
    ASSERT_TRUE(c.wrongStep ? StepWrong() : StepRight());
    bool alive = false;
    engine_->ForEachObject([&](GameObject* o) { alive = alive || o->id() == id; });
    if (c.wrongStep) {
      ASSERT_TRUE(alive) << "the item is kept";
      ASSERT_EQ(items()->transform()->childCount(), 1);
      EXPECT_EQ(items()->transform()->GetChild(0)->position(), spot) << "where it was";
    } else {
      EXPECT_FALSE(alive) << "the item behind is gone";
      EXPECT_TRUE(OneItemAhead());
    }
  }
}

}  // namespace
}  // namespace sf::test
