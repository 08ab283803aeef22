// The door marker after a continue: the character restarts one step back, and exactly one stair
// ahead shows the door, the one on which the level ends, whatever ended the run.
#include "RunFixture.h"

namespace sf::test {
namespace {

class ContinueDoorTest : public RunFixture {
 protected:
  std::vector<Transform*>& list() { return stairs()->childTransformList; }
  std::vector<int> DoorIndices() {
    std::vector<int> out;
    for (size_t i = 0; i < list().size(); ++i)
      if (list()[i]->GetChild(0)->gameObject()->activeSelf()) out.push_back(static_cast<int>(i));
    return out;
  }
};

TEST_F(ContinueDoorTest, OneDoorAheadOnTheStairWhereTheLevelEnds) {
  struct Case {
    const char* how;
    bool timeOut;
    int stepsBefore;
  };
  const Case cases[] = {
      {"wrong step", false, 3},
      {"time-out", true, 3},
      // Close to the door: the stair that carried the marker is the one put back.
      {"time-out two before the door", true, 7},
      {"wrong step two before the door", false, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    StartPlaying(Record(0, 20), Mode::Normal, 1);
    StepDown(c.stepsBefore);
    if (c.timeOut) ASSERT_TRUE(StepUntil([&] { return Shown("GameOverPanel"); }, 1200, "the time-out's game over"));
    else Die();
    Step(30);
    ASSERT_TRUE(Press("btn_gameover_continue_gem"));
    Step(30);

    const int target = mgc().level_data_stairs;
    const int score = mgc().currentScore;
    ASSERT_LT(target - score, static_cast<int>(list().size()));
    EXPECT_EQ(DoorIndices(), std::vector<int>{target - score}) << "score " << score << " of " << target;

    // Down to the stair before the door: still level 1; onto the door: level 2, and no other
    // stair shows a door (the one just reached keeps it under the character).
    StepDown(target - score - 1);
    EXPECT_EQ(gm().gameMode_normal_selectedLevel, 1) << "the level ended before the door";
    EXPECT_EQ(DoorIndices(), std::vector<int>{1});
    StepDown(1);
    EXPECT_EQ(gm().gameMode_normal_selectedLevel, 2) << "the door stair ends the level";
    EXPECT_EQ(DoorIndices(), std::vector<int>{0}) << "no door left ahead";
  }
}

}  // namespace
}  // namespace sf::test
