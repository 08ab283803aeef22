// The menu between the other scenes: from the intro into the menu, from the menu into a run,
// and home again to a menu built afresh from the player's progress.
#include "core/GameSetting.h"
#include "menu/GameLevelController.h"
#include "MenuFixture.h"
#include "world/Player.h"
#include "world/StairsManager.h"

namespace sf::test {
namespace {

class MenuLoopTest : public MenuFixture {
 protected:
  /// In a run: waits until the staircase is laid out and the in-run buttons are up, then
  /// closes the how-to panel if it is shown.
  void WaitForRun() {
    ASSERT_EQ(engine_->activeSceneName(), names::kMainScene);
    ASSERT_TRUE(StepUntil(
        [&] {
          return player() && player()->stairsReady() && player()->triggerCount > 0 && GameObject::Find("btn_move");
        },
        300));
    if (GameObject::Find("btn_closeHowTo")) {
      ASSERT_TRUE(Press("btn_closeHowTo"));
    }
  }

  /// One step down onto the next stair, then the frames the physics needs to see the contact.
  void StepDown() {
    ASSERT_TRUE(StepUntil([&] { return player()->triggerCount > 0; }, 30));
    ASSERT_GE(stairs()->childTransformList.size(), 2u);
    ASSERT_TRUE(Press(RightButton()));
    Step(2);
  }

  void GoHome() {
    ASSERT_TRUE(Press("btn_pause"));
    ASSERT_TRUE(Press("btn_home"));
    Step();
    ASSERT_EQ(engine_->activeSceneName(), names::kMenuScene);
    Step();  // the menu's first frame
  }

  void OpenLevels() {
    ASSERT_TRUE(Press("btn_gameMode"));
    ASSERT_TRUE(Press("btn_normalMode"));
    Step();
  }
  int CurrentPage() { return Get<GameLevelController>("panel_gameLevel")->current_page; }
};

// A new player from a fresh data directory: intro, menu, level 1, the level cleared, home, and
// the menu offers the level just unlocked.
TEST_F(MenuLoopTest, IntroMenuLevelRunHomeMenu) {
  engine_->LoadSceneNow(0);
  ASSERT_TRUE(StepUntil([&] { return engine_->activeSceneName() == names::kMenuScene; }, 200));
  Step();
  EXPECT_EQ(Text("lab_btnClasic_currentLevel"), "Lv 1");

  OpenLevels();
  ASSERT_TRUE(Press("btn_level_1"));
  Step();
  WaitForRun();
  EXPECT_EQ(gm().current_gameMode, GameManager::Game_mode::Normal);
  for (int i = 0; i < GameSetting::get_stairs_withLevel(1); ++i) {
    StepDown();
    ASSERT_FALSE(player()->isDead) << "step " << i + 1;
  }
  EXPECT_EQ(data().progress_lv, 2) << "level 1 cleared";

  GoHome();
  EXPECT_EQ(CountObjects(names::kGM), 1);
  EXPECT_EQ(Text("lab_version"), "v1.0.0");
  EXPECT_EQ(Text("lab_btnClasic_currentLevel"), "Lv 2");
  EXPECT_EQ(SavedFile().progress_lv, 2);
  OpenLevels();
  EXPECT_EQ(WhyNot("btn_level_2"), "");
  EXPECT_EQ(WhyNot("btn_level_3"), "not interactable");
  ASSERT_TRUE(Press("btn_closeLevel"));
  ASSERT_TRUE(Press("btn_closeGameMode"));
  ASSERT_TRUE(Press("btn_classic"));
  EXPECT_EQ(gm().gameMode_normal_selectedLevel, 2);
  Step();
  EXPECT_EQ(engine_->activeSceneName(), names::kMainScene);
}

// The page turned to before the run is not kept: the new menu opens on floor(P / N) again.
TEST_F(MenuLoopTest, HomeFromARunOpensTheLevelsOnTheProgressPage) {
  PlayerData record;
  record.progress_lv = 25;
  StartMenu(record);
  OpenLevels();
  ASSERT_EQ(CurrentPage(), 1);
  ASSERT_TRUE(Press("btn_leftPage"));
  ASSERT_EQ(CurrentPage(), 0);
  ASSERT_TRUE(Press("btn_level_3"));
  Step();
  WaitForRun();
  EXPECT_EQ(gm().gameMode_normal_selectedLevel, 3);
  data().progress_lv = 41;  // as if the run had raised it

  GoHome();
  EXPECT_TRUE(Shown("panel_menu"));
  EXPECT_FALSE(Shown("panel_gameLevel"));
  EXPECT_EQ(Text("lab_btnClasic_currentLevel"), "Lv 41");
  OpenLevels();
  EXPECT_EQ(CurrentPage(), 2);
  EXPECT_EQ(Text("lab_page"), "Page 3 / 3");
}

}  // namespace
}  // namespace sf::test
