// The main menu, driven through its buttons and sliders: the panels and their sounds, the
// time-limit cool-down clock, the two volumes, the classic-mode button and the links.
#include "menu/MenuController.h"

#include "MenuFixture.h"

namespace sf::test {
namespace {

using Strings = std::vector<std::string>;

class MenuTest : public MenuFixture {
 protected:
  /// Which of the four panels are shown, in a fixed order, for readable failures.
  std::string ShownPanels() {
    std::string out;
    for (const char* p : {"panel_menu", "panel_gameMode", "panel_gameLevel", "panel_setting"})
      if (Shown(p)) out += std::string(out.empty() ? "" : " ") + p;
    return out;
  }
  bool TimeLimitFree() { return Get<Button>("btn_gameMode_timming")->interactable; }
};

// A first tutorial: the menu as a new player sees it, and the way into a time-limit run.
TEST_F(MenuTest, NewPlayerSeesTheMainPanelAndCanPlayTimeLimitAtOnce) {
  StartMenu();
  EXPECT_EQ(ShownPanels(), "panel_menu");
  EXPECT_EQ(Text("lab_version"), "v" + Application::version());
  EXPECT_EQ(Text("lab_version"), "v1.0.0");
  EXPECT_TRUE(Shown("wallet"));

  ASSERT_TRUE(Press("btn_gameMode"));
  EXPECT_EQ(ShownPanels(), "panel_gameMode");
  // Never played: the stamp is 0, so the mode is free and the gem badge is up.
  EXPECT_TRUE(Shown("panel_getGemHere"));
  EXPECT_FALSE(Shown("panel_timeRemain"));
  EXPECT_TRUE(TimeLimitFree());
  Sounds();

  gm().gameMode_normal_selectedLevel = 4;
  ASSERT_TRUE(Press("btn_gameMode_timming"));
  EXPECT_EQ(gm().current_gameMode, GameManager::Game_mode::TimeLimit);
  EXPECT_EQ(gm().gameMode_normal_selectedLevel, 4) << "the time-limit start leaves the level alone";
  EXPECT_EQ(Sounds(), Strings{"se_yes@0.5"});
  EXPECT_EQ(engine_->activeSceneName(), names::kMenuScene) << "the load happens at the next frame";
  Step();
  EXPECT_EQ(engine_->activeSceneName(), names::kMainScene);
}

TEST_F(MenuTest, WalletCountsUpToTheBalances) {
  PlayerData record;
  record.coin = 1234;
  record.gem = 25;
  StartMenu(record);
  Step(20);
  EXPECT_EQ(Text("lab_coin"), "1,234");
  EXPECT_EQ(Text("lab_gem"), "25");
  EXPECT_TRUE(Sounds().empty());
  EXPECT_EQ(SavedFile(), record) << "showing the balances writes nothing";
}

TEST_F(MenuTest, PanelsSwapWithTheirSounds) {
  StartMenu();
  struct Move {
    const char* press;
    const char* shown;
    const char* sound;
  };
  const Move path[] = {
      {"btn_gameMode", "panel_gameMode", "se_yes@0.5"},   {"btn_closeGameMode", "panel_menu", "se_no@0.5"},
      {"btn_gameMode", "panel_gameMode", "se_yes@0.5"},   {"btn_normalMode", "panel_gameLevel", "se_yes@0.5"},
      {"btn_closeLevel", "panel_gameMode", "se_no@0.5"},  {"btn_closeGameMode", "panel_menu", "se_no@0.5"},
      {"btn_setting", "panel_setting", "se_yes@0.5"},     {"btn_closeSetting", "panel_menu", "se_no@0.5"},
  };
  for (const Move& m : path) {
    ASSERT_TRUE(Press(m.press));
    EXPECT_EQ(ShownPanels(), m.shown) << "after " << m.press;
    EXPECT_EQ(Sounds(), Strings{m.sound}) << "after " << m.press;
    EXPECT_TRUE(Shown("wallet")) << "after " << m.press;
  }
  EXPECT_EQ(engine_->activeSceneName(), names::kMenuScene);
}

// The clock is worked out every frame from the device clock and the stamp of the last
// time-limit game over; the button's interactable flag is what keeps the mode shut.
TEST_F(MenuTest, CoolDownClockAgainstTheDeviceClock) {
  const int64_t stamp = static_cast<int64_t>(kClock);
  struct Case {
    int64_t clockMinusStamp;
    const char* label;  // nullptr: the mode is free
  };
  const Case cases[] = {
      {0, "05:00"},          {239, "01:01"},  {299, "00:01"}, {300, nullptr}, {301, nullptr},
      {100000, nullptr},     {-86400, "1445:00"},  // the device clock set back a day after the game over
      {-600000, "10005:00"},
  };
  PlayerData record;
  record.lastTimestamp_timming = stamp;
  StartMenu(record);
  ASSERT_TRUE(Press("btn_gameMode"));
  for (const Case& c : cases) {
    DeviceClock::Set(static_cast<double>(stamp + c.clockMinusStamp));
    Step();
    const std::string at = "at stamp + " + std::to_string(c.clockMinusStamp) + " s";
    if (c.label) {
      EXPECT_EQ(Text("lab_timming_timeRemain"), c.label) << at;
      EXPECT_FALSE(TimeLimitFree()) << at;
      EXPECT_EQ(WhyNot("btn_gameMode_timming"), "not interactable") << at;
      EXPECT_TRUE(Shown("panel_timeRemain")) << at;
      EXPECT_FALSE(Shown("panel_getGemHere")) << at;
    } else {
      EXPECT_TRUE(TimeLimitFree()) << at;
      EXPECT_EQ(WhyNot("btn_gameMode_timming"), "") << at;
      EXPECT_FALSE(Shown("panel_timeRemain")) << at;
      EXPECT_TRUE(Shown("panel_getGemHere")) << at;
    }
  }
  EXPECT_EQ(engine_->activeSceneName(), names::kMenuScene);
}

TEST_F(MenuTest, CoolDownThatEndsWhileTheMenuIsOpenFreesTheButton) {
  PlayerData record;
  record.lastTimestamp_timming = static_cast<int64_t>(kClock) - 298;
  StartMenu(record);
  ASSERT_TRUE(Press("btn_gameMode"));
  EXPECT_EQ(Text("lab_timming_timeRemain"), "00:02");
  EXPECT_FALSE(TimeLimitFree());
  Step(60);
  EXPECT_EQ(Text("lab_timming_timeRemain"), "00:01");
  Step(60);
  EXPECT_TRUE(TimeLimitFree()) << "two seconds later";
  EXPECT_EQ(Text("lab_timming_timeRemain"), "00:01") << "the label keeps its last text";
  Sounds();
  ASSERT_TRUE(Press("btn_gameMode_timming"));
  EXPECT_EQ(Sounds(), Strings{"se_yes@0.5"});
  EXPECT_EQ(gm().current_gameMode, GameManager::Game_mode::TimeLimit);
}

// Opening the settings puts the stored volumes on the sliders without running their
// handlers: the only sound is the panel's own "se_yes".
TEST_F(MenuTest, MusicSliderBelowATenthIsSilentWhileOpenAndStoredOnClosing) {
  PlayerData record;
  record.volume_bgm = 0.8f;
  record.volume_sfx = 0.3f;
  StartMenu(record);
  EXPECT_FLOAT_EQ(gm().BGM->volume(), 0.8f);

  ASSERT_TRUE(Press("btn_setting"));
  EXPECT_EQ(Sounds(), Strings{"se_yes@0.3"});
  EXPECT_FLOAT_EQ(Get<Slider>("slider_bgm")->value(), 0.8f);
  EXPECT_FLOAT_EQ(Get<Slider>("slider_sfx")->value(), 0.3f);

  ASSERT_TRUE(Slide("slider_bgm", 0.05f));
  EXPECT_EQ(gm().BGM->volume(), 0.0f) << "the music is silent while the panel is open";
  EXPECT_EQ(data().volume_bgm, 0.0f);
  EXPECT_TRUE(Sounds().empty()) << "the music slider plays nothing";
  EXPECT_FLOAT_EQ(SavedFile().volume_bgm, 0.8f) << "nothing is saved while sliding";

  ASSERT_TRUE(Slide("slider_bgm", 0.6f));
  EXPECT_FLOAT_EQ(gm().BGM->volume(), 0.6f);
  ASSERT_TRUE(Slide("slider_bgm", 0.05f));

  ASSERT_TRUE(Press("btn_closeSetting"));
  EXPECT_EQ(Sounds(), Strings{"se_no@0.3"});
  EXPECT_FLOAT_EQ(data().volume_bgm, 0.05f);
  EXPECT_FLOAT_EQ(SavedFile().volume_bgm, 0.05f);
  EXPECT_FLOAT_EQ(SavedFile().volume_sfx, 0.3f);
  EXPECT_EQ(gm().BGM->volume(), 0.0f) << "closing does not touch the music's volume";
}

TEST_F(MenuTest, EffectsSliderPreviewsAtItsValueAndTheClosingSoundIsSilent) {
  PlayerData record;
  record.volume_sfx = 0.3f;
  StartMenu(record);
  ASSERT_TRUE(Press("btn_setting"));
  EXPECT_EQ(Sounds(), Strings{"se_yes@0.3"});

  ASSERT_TRUE(Slide("slider_sfx", 0.05f));
  EXPECT_EQ(Sounds(), Strings{"se_yes@0.05"}) << "the preview plays at the slider's value";
  EXPECT_EQ(data().volume_sfx, 0.0f);

  ASSERT_TRUE(Press("btn_closeSetting"));
  EXPECT_EQ(Sounds(), Strings{"se_no@0"}) << "the closing sound uses the volume in force";
  EXPECT_FLOAT_EQ(data().volume_sfx, 0.05f);
  EXPECT_FLOAT_EQ(SavedFile().volume_sfx, 0.05f);

  // Reopened, the panel shows the kept value and plays at it.
  ASSERT_TRUE(Press("btn_setting"));
  EXPECT_FLOAT_EQ(Get<Slider>("slider_sfx")->value(), 0.05f);
  EXPECT_EQ(Sounds(), Strings{"se_yes@0.05"});
}

TEST_F(MenuTest, LinksOpenTheSocialPagesSilently) {
  StartMenu();
  ASSERT_TRUE(Press("btn_setting"));
  Sounds();
  Application::TakeOpenedUrls();
  ASSERT_TRUE(Press("btn_fb"));
  ASSERT_TRUE(Press("btn_ig"));
  EXPECT_EQ(Application::TakeOpenedUrls(),
            (Strings{std::string("fb://profile/") + MenuController::kFacebookPageId,
                     std::string("instagram://user?username=") + MenuController::kInstagramUserName}));
  EXPECT_TRUE(Sounds().empty());
  EXPECT_EQ(Shown("panel_setting"), true);
}

class ClassicButtonTest : public MenuTest, public ::testing::WithParamInterface<int> {};

TEST_P(ClassicButtonTest, ShowsAndStartsTheHighestUnlockedLevel) {
  const int progress = GetParam();
  PlayerData record;
  record.progress_lv = progress;
  StartMenu(record);
  EXPECT_EQ(Text("lab_btnClasic_currentLevel"), "Lv " + std::to_string(progress));
  EXPECT_EQ(Text("lab_caption"), progress > 1 ? "Continue" : "Start") << "a new player has nothing to continue";
  ASSERT_TRUE(Press("btn_classic"));
  EXPECT_EQ(gm().current_gameMode, GameManager::Game_mode::Normal);
  EXPECT_EQ(gm().gameMode_normal_selectedLevel, progress);
  EXPECT_EQ(Sounds(), Strings{"se_yes@0.5"});
  Step();
  EXPECT_EQ(engine_->activeSceneName(), names::kMainScene);
}

INSTANTIATE_TEST_SUITE_P(Progress, ClassicButtonTest, ::testing::Values(1, 7, 123));

TEST_F(MenuTest, ClassicButtonReadsTheProgressAtTheClick) {
  StartMenu();
  data().progress_lv = 5;  // raised after the first frame: the caption stays, the start follows
  Step();
  EXPECT_EQ(Text("lab_btnClasic_currentLevel"), "Lv 1");
  ASSERT_TRUE(Press("btn_classic"));
  EXPECT_EQ(gm().gameMode_normal_selectedLevel, 5);
}

}  // namespace
}  // namespace sf::test
