// The menu without a mouse: Escape and the pad's B close the panel on top, the arrows, Tab and
// the d-pad move a focus over the screen's buttons, Enter and the pad's A press it, and a
// focused slider moves by left and right.
#include <functional>
#include <set>
#include <tuple>

#include "MenuFixture.h"

namespace sf::test {
namespace {

class MenuKeysTest : public MenuFixture {
 protected:
  void Key(const std::string& key, int frames = 1) {
    engine_->ui().QueueKey(key);
    Step(frames);
  }
  std::string ShownPanels() {
    std::string out;
    for (const char* p : {"panel_menu", "panel_gameMode", "panel_gameLevel", "panel_setting"})
      if (Shown(p)) out += std::string(out.empty() ? "" : " ") + p;
    return out;
  }
  /// The focused widget's name, "" when none.
  std::string Focused() {
    GameObject* o = engine_->ui().focus().Current(engine_->ui());
    return o ? o->name : "";
  }
  /// Moves the focus with `key` until `name` has it (at most `tries` presses).
  ::testing::AssertionResult FocusOn(const std::string& name, const std::string& key = "tab", int tries = 30) {
    for (int i = 0; i < tries; ++i) {
      if (Focused() == name) return ::testing::AssertionSuccess();
      Key(key);
    }
    return ::testing::AssertionFailure() << name << " never took the focus by " << key << " (last: " << Focused() << ")";
  }
};

TEST_F(MenuKeysTest, EscapeAndPadBCloseThePanelOnTop) {
  struct Case {
    const char* key;
    std::vector<const char*> open;  // buttons pressed to get there
    const char* shownBefore;
    const char* shownAfter;
  };
  const Case cases[] = {
      {"escape", {"btn_setting"}, "panel_setting", "panel_menu"},
      {"escape", {"btn_gameMode"}, "panel_gameMode", "panel_menu"},
      {"escape", {"btn_gameMode", "btn_normalMode"}, "panel_gameLevel", "panel_gameMode"},
      {"pad_b", {"btn_setting"}, "panel_setting", "panel_menu"},
      {"pad_b", {"btn_gameMode", "btn_normalMode"}, "panel_gameLevel", "panel_gameMode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " on " + c.shownBefore);
    StartMenu();
    for (const char* b : c.open) ASSERT_TRUE(Press(b));
    ASSERT_EQ(ShownPanels(), c.shownBefore);
    // At once, in the frame the panel opened: its motion does not hold the key back.
    Key(c.key);
    EXPECT_EQ(ShownPanels(), c.shownAfter);
  }
  // On the main panel there is nothing to close: the key does nothing.
  StartMenu();
  Key("escape", 3);
  EXPECT_EQ(ShownPanels(), "panel_menu");
}

TEST_F(MenuKeysTest, FocusMovesAndEnterPressesInEachMenu) {
  struct Case {
    std::vector<const char*> open;
    const char* target;  // reached by Tab, then pressed with Enter
    const char* shownAfter;
  };
  const Case cases[] = {
      {{}, "btn_gameMode", "panel_gameMode"},
      {{}, "btn_setting", "panel_setting"},
      {{"btn_gameMode"}, "btn_normalMode", "panel_gameLevel"},
      {{"btn_gameMode"}, "btn_closeGameMode", "panel_menu"},
      {{"btn_setting"}, "btn_closeSetting", "panel_menu"},
      {{"btn_gameMode", "btn_normalMode"}, "btn_closeLevel", "panel_gameMode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    StartMenu();
    for (const char* b : c.open) ASSERT_TRUE(Press(b));
    ASSERT_TRUE(FocusOn(c.target));
    Key("return");
    EXPECT_EQ(ShownPanels(), c.shownAfter);
  }
}

TEST_F(MenuKeysTest, ArrowsMoveTheFocusOnlyOverTheTopPanel) {
  StartMenu();
  EXPECT_EQ(Focused(), "") << "no focus before a key";
  // The first arrow shows the focus; presses walk it over the main panel's buttons only.
  Key("down");
  ASSERT_NE(Focused(), "");
  std::set<std::string> seen;
  for (const char* key : {"down", "down", "down", "up", "up", "up", "right", "left", "down"}) {
    Key(key);
    seen.insert(Focused());
  }
  for (const std::string& name : seen)
    EXPECT_TRUE(name == "btn_setting" || name == "btn_gameMode" || name == "btn_classic") << name;
  EXPECT_TRUE(seen.count("btn_gameMode") && seen.count("btn_classic")) << "up and down reach both big buttons";

  // Down from PLAY is the quick start, up from it is PLAY again.
  ASSERT_TRUE(FocusOn("btn_gameMode", "up"));
  Key("down");
  EXPECT_EQ(Focused(), "btn_classic");
  Key("up");
  EXPECT_EQ(Focused(), "btn_gameMode");

  // A panel over the main one: the focus left behind is gone, and only its buttons take it.
  ASSERT_TRUE(Press("btn_gameMode"));
  EXPECT_EQ(Focused(), "") << "a tap puts the focus away";
  for (int i = 0; i < 6; ++i) {
    Key("tab");
    const std::string f = Focused();
    EXPECT_TRUE(f == "btn_normalMode" || f == "btn_gameMode_timming" || f == "btn_closeGameMode") << f;
  }
}

TEST_F(MenuKeysTest, TheRingLeavesACoveredOrDisabledWidgetAndATapPutsItAway) {
  // Each case focuses `focus` by keys on the screen `open` leads to, then `act` leaves it
  // covered, turned off or still there after a tap: the focus and its ring must leave it, gone
  // or (a popup opened by the keys over it) on the popup's first choice.
  struct Case {
    const char* what;
    int progress;                   // levels unlocked: 25 opens the level panel on its second page
    std::vector<const char*> open;  // buttons pressed before the focus
    const char* focus;
    std::function<void()> act;
    const char* panelsAfter;
    const char* focusAfter;  // "": no focus, no ring
  };
  const Case cases[] = {
      {"Enter opens a panel over the focused button", 1, {}, "btn_gameMode", [&] { Key("return", 3); },
       "panel_gameMode", "btn_normalMode"},
      {"Enter turns the focused button off (the first page has no left)", 25,
       {"btn_gameMode", "btn_normalMode"}, "btn_leftPage", [&] { Key("return", 3); },
       "panel_gameLevel", ""},
      {"a tap on no widget", 1, {}, "btn_setting",
       [&] {
         engine_->ui().QueueTap(540, 1500);
         Step();
       },
       "panel_menu", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartMenu();
    GameManager::instance->playerData->progress_lv = c.progress;  // the record outlives the reload
    for (const char* b : c.open) {
      ASSERT_TRUE(Press(b));
      Step(60);  // the panel has eased in
    }
    ASSERT_TRUE(FocusOn(c.focus));
    Step();
    auto* ring = Get<Image>("img_focus");
    ASSERT_TRUE(ring->enabled()) << "the ring shows the focus";
    c.act();
    EXPECT_EQ(Focused(), c.focusAfter);
    EXPECT_EQ(ring->enabled(), *c.focusAfter != 0) << "the ring is put away, or on the new popup's first choice";
    EXPECT_EQ(ShownPanels(), c.panelsAfter);
  }
}

TEST_F(MenuKeysTest, AFocusedSliderMovesByLeftAndRight) {
  PlayerData record;
  record.volume_sfx = 0.5f;
  StartMenu(record);
  ASSERT_TRUE(Press("btn_setting"));
  ASSERT_TRUE(FocusOn("slider_sfx"));
  auto* sfx = Get<Slider>("slider_sfx");
  Key("right");
  EXPECT_NEAR(sfx->value(), 0.6f, 1e-5);
  EXPECT_NEAR(data().volume_sfx, 0.6f, 1e-5) << "moved as a drag would: the handler ran";
  Key("left");
  Key("left");
  EXPECT_NEAR(sfx->value(), 0.4f, 1e-5);
  EXPECT_EQ(Focused(), "slider_sfx") << "left and right move the slider, not the focus";
  for (int i = 0; i < 8; ++i) Key("left");
  EXPECT_EQ(sfx->value(), 0.0f) << "held at the end";
  // Escape still closes the panel and keeps the volume the keys gave.
  Key("escape");
  EXPECT_EQ(ShownPanels(), "panel_menu");
  EXPECT_EQ(SavedFile().volume_sfx, 0.0f);
}

TEST_F(MenuKeysTest, KeysWithNothingToFocusOrDuringMotionBreakNothing) {
  StartMenu();
  // Keys that mean nothing here, and Enter with no focus: nothing happens.
  for (const char* key : {"return", "pad_a", "x", "f1", "space", "pad_y"}) Key(key);
  EXPECT_EQ(ShownPanels(), "panel_menu");
  EXPECT_TRUE(Sounds().empty());

  // A burst of keys while panels are easing in and out lands as the same keys would at rest.
  ASSERT_TRUE(Press("btn_gameMode"));
  Key("escape", 0);
  Key("tab", 0);
  Key("return", 0);
  Step();
  // Escape closed the mode panel; Tab then focused the main panel's first button (settings) and
  // Enter pressed it.
  EXPECT_EQ(ShownPanels(), "panel_setting");
}

// Each popup's focus order: opened by Enter, the popup's first choice has the focus at once;
// Tab walks its widgets in reading order with the close button last; the arrows go where the
// eye expects and not round a corner to the close button.
TEST_F(MenuKeysTest, EachPopupOrdersItsFocusFirstChoiceFirstAndCloseLast) {
  struct Case {
    const char* opener;  // reached by Tab on the main panel and pressed with Enter ("" none)
    std::vector<const char*> order;
  };
  const Case cases[] = {
      {"", {"btn_setting", "btn_gameMode", "btn_classic"}},
      {"btn_gameMode", {"btn_normalMode", "btn_gameMode_timming", "btn_closeGameMode"}},
      {"btn_setting", {"slider_bgm", "slider_sfx", "btn_fb", "btn_ig", "btn_closeSetting"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.opener ? c.opener : "the main panel");
    StartMenu();
    if (*c.opener) {
      ASSERT_TRUE(FocusOn(c.opener));
      Key("return");
    } else {
      Key("tab");
    }
    std::vector<std::string> seen;
    for (size_t i = 0; i < c.order.size() + 1; ++i) {
      seen.push_back(Focused());
      Key("tab");
    }
    std::vector<std::string> want(c.order.begin(), c.order.end());
    want.push_back(c.order.front());  // round again
    EXPECT_EQ(seen, want);
  }

  // The level grid: the first level first, the close button last.
  StartMenu();
  ASSERT_TRUE(Press("btn_gameMode"));
  ASSERT_TRUE(FocusOn("btn_normalMode"));
  Key("return");
  EXPECT_EQ(Focused(), "btn_level_1") << "the first choice, at once";

  struct Move {
    std::vector<const char*> open;  // tapped to get there
    const char* from;
    const char* key;
    const char* to;
    // The record lives on in GM; 30 opens the second page's first ten (the panel shows the
    // page of the highest level open).
    int progress = 30;
  };
  const std::vector<const char*> levels{"btn_gameMode", "btn_normalMode"};
  const Move moves[] = {
      {{"btn_setting"}, "slider_sfx", "down", "btn_fb"},  // the row's first, not the nearest
      {{"btn_setting"}, "btn_fb", "right", "btn_ig"},
      {{"btn_setting"}, "btn_ig", "up", "slider_sfx"},
      {{"btn_setting"}, "btn_ig", "right", "btn_ig"},      // nothing that way
      {levels, "btn_level_4", "right", "btn_level_4"},  // not the close
      {levels, "btn_level_4", "up", "btn_closeLevel"},  // the top row's end
      {levels, "btn_level_3", "up", "btn_level_3"},
      {levels, "btn_level_1", "down", "btn_level_5"},
      {levels, "btn_level_8", "left", "btn_level_7"},
      {levels, "btn_level_5", "up", "btn_level_1"},
      {levels, "btn_level_9", "down", "btn_leftPage"},  // out of the grid, past a locked cell
      // Locked levels: along a row the arrows pass over them, down a column they end the grid.
      {levels, "btn_level_3", "right", "btn_level_3", 3},
      {levels, "btn_level_3", "up", "btn_closeLevel", 3},
      {levels, "btn_level_2", "up", "btn_level_2", 3},
      {levels, "btn_level_2", "down", "btn_level_2", 3},  // nothing open below
      {levels, "btn_level_6", "right", "btn_level_6", 6},
      {levels, "btn_level_2", "down", "btn_level_6", 6},
      {levels, "btn_level_3", "down", "btn_level_3", 6},
      {{}, "btn_gameMode", "down", "btn_classic"},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(std::string(m.from) + " " + m.key + " at progress " + std::to_string(m.progress));
    StartMenu();
    data().progress_lv = m.progress;
    for (const char* b : m.open) ASSERT_TRUE(Press(b));
    ASSERT_TRUE(FocusOn(m.from));
    Key(m.key);
    EXPECT_EQ(Focused(), m.to);
  }

  // A cell that takes no focus inside a row is passed over along the row, not up its column.
  StartMenu();
  data().progress_lv = 30;
  for (const char* b : levels) ASSERT_TRUE(Press(b));
  Step(2);  // the page laid out
  Any("btn_level_2")->GetComponent<Button>()->interactable = false;
  for (const auto& [from, key, to] : {std::tuple{"btn_level_1", "right", "btn_level_3"},
                                      std::tuple{"btn_level_3", "left", "btn_level_1"},
                                      std::tuple{"btn_level_6", "up", "btn_level_6"}}) {
    SCOPED_TRACE(std::string(from) + " " + key + " past a cell off");
    ASSERT_TRUE(FocusOn(from));
    Key(key);
    EXPECT_EQ(Focused(), to);
  }
}

// The ring shows only while it means something: a tap puts it away, and so does a covered or
// greyed widget; a slider's ring is its pill of track and knob, clear of its label.
TEST_F(MenuKeysTest, TheRingIsRoundedAndHiddenWhenStale) {
  StartMenu();
  ASSERT_TRUE(Press("btn_setting"));
  ASSERT_TRUE(FocusOn("slider_bgm"));
  Step();
  GameObject* ring = Any("img_focus");
  ASSERT_NE(ring, nullptr);
  EXPECT_TRUE(ring->GetComponent<Image>()->enabled());
  const Rect box = ring->GetComponent<UIRect>()->ScreenRect();
  const Rect label = Any("lab_music")->GetComponent<UIRect>()->ScreenRect();
  EXPECT_GE(box.y, label.y + label.h) << "the ring cuts through the slider's label";
  EXPECT_GE(ring->GetComponent<Image>()->cornerRadius * 2, box.h - 1) << "a pill, as the slider is drawn";

  ASSERT_TRUE(Press("btn_fb"));  // a tap
  Step();
  EXPECT_FALSE(ring->GetComponent<Image>()->enabled()) << "a tap puts the ring away";
  EXPECT_EQ(Focused(), "");
}

}  // namespace
}  // namespace sf::test
