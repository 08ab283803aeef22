// The menu with a save file at the edge of the ranges: a progress near INT32_MAX and a
// time-limit stamp near INT64_MAX. The pages show the last playable level, never negative
// numbers, and the cool-down clock runs without overflowing (the sanitizer build aborts on it).
#include <climits>

#include "core/GameSetting.h"
#include "menu/GameLevelController.h"
#include "MenuFixture.h"

namespace sf::test {
namespace {

class MenuLimitsTest : public MenuFixture {};

TEST_F(MenuLimitsTest, HugeProgressShowsTheLastPlayableLevel) {
  const int progresses[] = {GameSetting::maxLevel + 1, 400'000'000, INT32_MAX};
  for (int progress : progresses) {
    SCOPED_TRACE("progress_lv " + std::to_string(progress));
    PlayerData record;
    record.first_shown_howToPlay = true;
    record.progress_lv = progress;
    if (GameManager::instance) *GameManager::instance->playerData = record;  // loaded once a process
    StartMenu(record);
    EXPECT_EQ(Text("lab_btnClasic_currentLevel"), "Lv " + std::to_string(GameSetting::maxLevel));
    ASSERT_TRUE(Press("btn_gameMode"));
    ASSERT_TRUE(Press("btn_normalMode"));
    auto* levels = Get<GameLevelController>("panel_gameLevel");
    ASSERT_NE(levels, nullptr);
    const int n = static_cast<int>(levels->array_btn_levels.size());
    EXPECT_EQ(levels->max_page, GameSetting::maxLevel / n);
    for (int i = 1; i <= n; ++i) {
      GameObject* button = Any("btn_level_" + std::to_string(i));
      ASSERT_NE(button, nullptr);
      const std::string text = button->transform().GetChild(0)->gameObject()->GetComponent<Label>()->text;
      const long long level = std::stoll(text);
      EXPECT_GT(level, 0) << "btn_level_" << i;
      EXPECT_EQ(WhyNot("btn_level_" + std::to_string(i)) == "", level <= GameSetting::maxLevel) << text;
    }
    EXPECT_EQ(levels->current_page, levels->max_page) << "the page that the progress gives";
    EXPECT_EQ(data().progress_lv, progress) << "the loaded value is kept";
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
