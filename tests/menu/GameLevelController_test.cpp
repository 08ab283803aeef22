// The level pages: which page opens for a player's progress, which levels can be picked, the
// page buttons at the ends, and the level a button starts.
#include "menu/GameLevelController.h"

#include <algorithm>

#include "MenuFixture.h"

namespace sf::test {
namespace {

class LevelPagesTest : public MenuFixture {
 protected:
  GameLevelController* levels() { return Get<GameLevelController>("panel_gameLevel"); }
  /// Levels on a page, the scene's value.
  int N() { return static_cast<int>(levels()->array_btn_levels.size()); }

  /// From the main panel to the level panel. The checks that follow see the frame in which the
  /// panel first shows: it must already draw the page the progress gives, not page 0.
  void OpenLevels() {
    ASSERT_TRUE(Press("btn_gameMode"));
    ASSERT_TRUE(Press("btn_normalMode"));
    Sounds();
  }

  /// Checks the page on screen against `page` for a player whose progress is `progress`.
  void ExpectPage(int page, int progress, const std::string& context) {
    const int n = N();
    const int lastPage = progress / n;
    EXPECT_EQ(levels()->current_page, page) << context;
    EXPECT_EQ(Get<Button>("btn_leftPage")->interactable, page != 0) << context;
    EXPECT_EQ(Get<Button>("btn_rightPage")->interactable, page != lastPage) << context;
    for (int i = 1; i <= n; ++i) {
      const std::string name = "btn_level_" + std::to_string(i);
      const int level = page * n + i;
      GameObject* button = Any(name);
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->transform().GetChild(0)->gameObject()->GetComponent<Label>()->text, std::to_string(level))
          << context << ", " << name;
      EXPECT_EQ(WhyNot(name), level <= progress ? "" : "not interactable") << context << ", level " << level;
      Transform* lock = button->transform().Find("img_lock");
      ASSERT_NE(lock, nullptr) << name;
      EXPECT_EQ(lock->gameObject()->activeSelf(), level > progress) << context << ", lock on level " << level;
    }
  }
};

struct PageCase {
  int perPage, plus;  // progress = perPage × N + plus
  int openPage;
};

class PagesFollowTheProgress : public LevelPagesTest, public ::testing::WithParamInterface<PageCase> {};

// P = 1, N, N + 1 and 2N + 1: the opening page, then every page back to the first and forward
// to the last again, with a sound per turn and the ends refusing to turn further.
TEST_P(PagesFollowTheProgress, OpeningPageAndEveryReachablePage) {
  const PageCase c = GetParam();
  PlayerData record;
  record.progress_lv = 20 * c.perPage + c.plus;
  StartMenu(record);
  ASSERT_EQ(N(), 20) << "the cases are written for pages of 20";
  const int progress = record.progress_lv;

  OpenLevels();
  ExpectPage(c.openPage, progress, "opening page");
  EXPECT_EQ(levels()->max_page, c.openPage);
  for (int page = c.openPage - 1; page >= 0; --page) {
    ASSERT_TRUE(Press("btn_leftPage"));
    EXPECT_EQ(Sounds(), std::vector<std::string>{"se_yes@0.5"});
    ExpectPage(page, progress, "page " + std::to_string(page));
  }
  EXPECT_EQ(WhyNot("btn_leftPage"), "not interactable");
  for (int page = 1; page <= c.openPage; ++page) {
    ASSERT_TRUE(Press("btn_rightPage"));
    EXPECT_EQ(Sounds(), std::vector<std::string>{"se_yes@0.5"});
    ExpectPage(page, progress, "page " + std::to_string(page));
  }
  EXPECT_EQ(WhyNot("btn_rightPage"), "not interactable");
}

INSTANTIATE_TEST_SUITE_P(Progress, PagesFollowTheProgress,
                         ::testing::Values(PageCase{0, 1, 0}, PageCase{1, 0, 1}, PageCase{1, 1, 1}, PageCase{2, 1, 2}),
                         [](const ::testing::TestParamInfo<PageCase>& info) {
                           return "P_" + std::to_string(info.param.perPage) + "N_plus_" +
                                  std::to_string(info.param.plus);
                         });

TEST_F(LevelPagesTest, ThirdButtonOnTheSecondPageStartsLevelNPlus3) {
  PlayerData record;
  record.progress_lv = 25;
  StartMenu(record);
  OpenLevels();
  ASSERT_EQ(levels()->current_page, 1);
  Log::TakeLines();
  ASSERT_TRUE(Press("btn_level_3"));
  std::vector<std::string> log = Log::TakeLines();
  EXPECT_NE(std::find(log.begin(), log.end(), "levelSelected: 3"), log.end()) << "the position, not the level";
  EXPECT_EQ(gm().current_gameMode, GameManager::Game_mode::Normal);
  EXPECT_EQ(gm().gameMode_normal_selectedLevel, N() + 3);
  EXPECT_EQ(Sounds(), std::vector<std::string>{"se_yes@0.5"}) << "one sound, the menu's";
  Step();
  EXPECT_EQ(engine_->activeSceneName(), names::kMainScene);
}

TEST_F(LevelPagesTest, ClosingAndReopeningKeepsThePage) {
  PlayerData record;
  record.progress_lv = 45;
  StartMenu(record);
  OpenLevels();
  ASSERT_TRUE(Press("btn_leftPage"));
  ASSERT_TRUE(Press("btn_leftPage"));
  ASSERT_EQ(levels()->current_page, 0);
  ASSERT_TRUE(Press("btn_closeLevel"));
  // Progress gained meanwhile shows up in the rebuild the reopening does.
  data().progress_lv = 2;
  ASSERT_TRUE(Press("btn_normalMode"));
  ExpectPage(0, 2, "reopened");
  EXPECT_EQ(WhyNot("btn_level_3"), "not interactable");
}

}  // namespace
}  // namespace sf::test
