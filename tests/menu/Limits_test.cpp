// The menu with a save file at the edge of the ranges: a progress near INT32_MAX or below one,
// and a time-limit stamp near INT64_MAX. The pages show the last playable level, never negative
// numbers, and the cool-down clock runs without overflowing (the sanitizer build aborts on it).
#include <climits>

#include "core/GameSetting.h"
#include "menu/GameLevelController.h"
#include "MenuFixture.h"

namespace sf::test {
namespace {

class MenuLimitsTest : public MenuFixture {};

TEST_F(MenuLimitsTest, ProgressAtEitherEndShowsAPlayableLevel) {
  // An edited save's progress past the last level shows the last one; one of none or below
  // (0, negative) is read as a first launch's level 1.
  struct Case {
    int progress;
    int shown;     // the level the menu offers, the last one that plays
    int keptAs;    // the record's value once loaded
    bool lastPage; // the level pages open on the last page, else the first
  };
  const Case cases[] = {
      {GameSetting::maxLevel + 1, GameSetting::maxLevel, GameSetting::maxLevel + 1, true},
      {400'000'000, GameSetting::maxLevel, 400'000'000, true},
      {INT32_MAX, GameSetting::maxLevel, INT32_MAX, true},
      {0, 1, 1, false},
      {-7, 1, 1, false},
      {INT32_MIN, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("progress_lv " + std::to_string(c.progress));
    PlayerData record;
    record.first_shown_howToPlay = true;
    record.progress_lv = c.progress;
    // Read from the file as a launch reads it (the manager loads once a process).
    ASSERT_TRUE(SavePlayerDataFile(SaveAndLoad::SavePath(), record).ok);
    if (GameManager::instance) GameManager::instance->load_playerData();
    StartMenu(record);
    EXPECT_EQ(Text("lab_btnClasic_currentLevel"), "Lv " + std::to_string(c.shown));
    ASSERT_TRUE(Press("btn_gameMode"));
    ASSERT_TRUE(Press("btn_normalMode"));
    auto* levels = Get<GameLevelController>("panel_gameLevel");
    ASSERT_NE(levels, nullptr);
    const int n = static_cast<int>(levels->array_btn_levels.size());
    EXPECT_EQ(levels->max_page, c.shown / n) << "the last page the progress reaches";
    for (int i = 1; i <= n; ++i) {
      GameObject* button = Any("btn_level_" + std::to_string(i));
      ASSERT_NE(button, nullptr);
      const std::string text = button->transform().GetChild(0)->gameObject()->GetComponent<Label>()->text;
      const long long level = std::stoll(text);
      EXPECT_GT(level, 0) << "btn_level_" << i;
      EXPECT_EQ(WhyNot("btn_level_" + std::to_string(i)) == "", level <= c.shown) << text;
    }
    EXPECT_EQ(levels->current_page, c.lastPage ? levels->max_page : 0) << "the page that the progress gives";
    EXPECT_EQ(data().progress_lv, c.keptAs);
  }
}

TEST_F(MenuLimitsTest, AStampAtTheEndOfTimeKeepsTheTimeLimitLockedWithoutOverflow) {
  const int64_t stamps[] = {INT64_MAX, INT64_MAX - 299, INT64_MIN};
  for (int64_t stamp : stamps) {
    SCOPED_TRACE("stamp " + std::to_string(stamp));
    PlayerData record;
    record.first_shown_howToPlay = true;
    record.lastTimestamp_timming = stamp;
    if (GameManager::instance) *GameManager::instance->playerData = record;
    StartMenu(record);
    Step(3);  // a few menu frames, each comparing the clock with stamp + 300
    ASSERT_TRUE(Press("btn_gameMode"));
    EXPECT_EQ(Get<Button>("btn_gameMode_timming")->interactable, stamp < 0) << "a stamp in the past unlocks it";
  }
}

}  // namespace
}  // namespace sf::test
