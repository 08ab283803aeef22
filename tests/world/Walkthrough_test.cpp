// A first run, step by step: read this one to see how the world tests drive the game.
#include "support/GameFixture.h"

namespace sf::test {
namespace {

class Walkthrough : public GameFixture {};

TEST_F(Walkthrough, BootARunAndStepDownUntilTheFirstItemIsTaken) {
  // Level 1 of the normal mode, from a save file whose how-to panel has already been shown.
  // StartRun builds "MainScene" and runs its first frame: the run controller has set the level
  // up, the staircase has made its pool and placed stairs 0 and 1.
  StartRun({.level = 1, .seed = 7});
  EXPECT_EQ(controller()->level_data_stairs, 9);
  EXPECT_FALSE(player()->stairsReady());

  // The rest of the staircase comes one stair per 0.03 s; the buttons show after the fade-in.
  ASSERT_TRUE(WaitPlayable());
  const float fullTime = player()->timeRemaining;
  EXPECT_FLOAT_EQ(fullTime, 10.05f);

  // One item lies on the staircase, 2 to 5 stairs ahead of the character.
  auto itemId = [&] { return items()->transform()->GetChild(0)->gameObject()->id(); };
  ASSERT_EQ(items()->transform()->childCount(), 1);
  const uint64_t first = itemId();

  // Right steps until the item is taken. Each press is a tap on the button's centre; StepRight
  // also waits for the physics step that tells the character which stair it now touches.
  int steps = 0;
  while (itemId() == first && steps < 5) {
    ASSERT_TRUE(StepRight()) << "step " << steps + 1;
    ++steps;
    EXPECT_EQ(controller()->currentScore, steps) << "score after step " << steps;
    EXPECT_EQ(player()->triggerCount, 1) << "stairs touched after step " << steps;
    EXPECT_FALSE(player()->isDead);
    // The character always stands on stair 0 of the recycled list.
    EXPECT_FLOAT_EQ(player()->transform()->position().x, stairs()->childTransformList[0]->position().x);
  }
  EXPECT_GE(steps, 2);
  EXPECT_NE(itemId(), first) << "the first item was never taken";

  // A taken item is replaced at once, so there is always exactly one; the value taken floats up
  // from the character.
  EXPECT_EQ(items()->transform()->childCount(), 1);
  EXPECT_EQ(CountObjects("fxItemText"), 1);
}

}  // namespace
}  // namespace sf::test
