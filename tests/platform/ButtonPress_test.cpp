// Presses and releases in any order over a menu button, a step button and a slider: a menu
// button clicks on the release inside it, held down meanwhile; a press dragged off, a release
// without a press, a second finger or a panel closing under the press click nothing and leave no
// button stuck down. The step button clicks on the press. Enter and the bound keys follow the
// same rules on their way down and up.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/ui/UISystem.h"
#include "scenes/UiKit.h"

namespace sf {
namespace {

constexpr float kDt = 1.0f / 60.0f;

class ButtonPress : public ::testing::Test {
 protected:
  void SetUp() override {
    GameObject* canvas = ui::MakeCanvas("Canvas", 0);
    panel = ui::MakeNode(canvas, "panel", {0, 0, kCanvasWidth, kCanvasHeight});
    menu = ui::MakeButton(panel, "btn_menu", {100, 300, 400, 200}, "Menu", ui::palette::kBlue, [this] { ++menuClicks; });
    step = ui::MakeButton(canvas, "btn_step", {600, 300, 400, 200}, "Step", ui::palette::kGreen, [this] { ++stepClicks; });
    step->actsOnPress = true;
    slider = ui::MakeSlider(canvas, "slider", {100, 800, 800, 100}, 0.5f);
    engine.ui().BindKey("escape", "btn_menu");
    engine.ui().BindKey("space", "btn_step");
    engine.Frame(kDt, kDt);
  }

  // Runs one sequence of words, each handled in a frame of its own: "press:menu", "drag:off",
  // "release:step", "tap:menu" (canvas points of the widgets, "off" is empty canvas,
  // "slider80" is 80 % along the slider), "down:return", "up:escape", "key:tab", "hide", "show".
  void Run(const std::string& sequence) {
    std::istringstream words(sequence);
    std::string word;
    UISystem& ui = engine.ui();
    while (words >> word) {
      const std::string verb = word.substr(0, word.find(':'));
      const std::string what = word.find(':') == std::string::npos ? "" : word.substr(word.find(':') + 1);
      float x = 0, y = 0;
      if (what == "menu") x = 300, y = 400;
      else if (what == "menu_edge") x = 110, y = 310;
      else if (what == "step") x = 800, y = 400;
      else if (what == "off") x = 540, y = 1500;
      else if (what == "slider80") x = 100 + 800 * 0.8f, y = 850;
      if (verb == "press") ui.QueuePress(x, y);
      else if (verb == "drag") ui.QueueDrag(x, y);
      else if (verb == "release") ui.QueueRelease(x, y);
      else if (verb == "tap") ui.QueueTap(x, y);
      else if (verb == "down") ui.QueueKeyDown(what);
      else if (verb == "up") ui.QueueKeyUp(what);
      else if (verb == "key") ui.QueueKey(what);
      else if (verb == "hide") panel->SetActive(false);
      else if (verb == "show") panel->SetActive(true);
      else FAIL() << "no such word: " << word;
      engine.Frame(kDt, kDt);
    }
  }

  Engine engine;
  GameObject* panel = nullptr;
  Button* menu = nullptr;
  Button* step = nullptr;
  Slider* slider = nullptr;
  int menuClicks = 0, stepClicks = 0;
};

TEST_F(ButtonPress, SequencesOfPressesMovesAndReleases) {
  struct Case {
    const char* sequence;
    int menu, step;   // clicks at the end
    bool held;        // the menu button still pressed at the end
    float slider;     // its value at the end
  };
  const Case cases[] = {
      // The pointer.
      {"tap:menu", 1, 0, false, 0.5f},
      {"press:menu", 0, 0, true, 0.5f},                              // held, not yet clicked
      {"press:menu release:menu", 1, 0, false, 0.5f},
      {"press:menu drag:menu_edge release:menu_edge", 1, 0, false, 0.5f},  // moved but still on it
      {"press:menu drag:off release:off", 0, 0, false, 0.5f},        // dragged off
      {"press:menu drag:off drag:menu release:menu", 0, 0, false, 0.5f},  // off and back: called off
      {"press:menu release:off", 0, 0, false, 0.5f},                 // let go elsewhere
      {"release:menu", 0, 0, false, 0.5f},                           // a release with no press
      {"press:off release:menu", 0, 0, false, 0.5f},                 // pressed elsewhere
      {"press:menu release:step", 0, 0, false, 0.5f},                // pressed on one, let go on another
      {"press:step", 0, 1, false, 0.5f},                             // the step button: on the press
      {"press:step release:step", 0, 1, false, 0.5f},
      {"press:step drag:off release:off", 0, 1, false, 0.5f},
      {"press:menu press:step release:menu release:step", 0, 1, false, 0.5f},  // two fingers
      {"press:menu hide release:menu", 0, 0, false, 0.5f},           // its panel closed under the press
      {"press:menu hide show release:menu", 0, 0, false, 0.5f},
      {"press:slider80 drag:menu release:menu", 0, 0, false, 0.25f},  // a slider's drag clicks nothing
      {"press:menu drag:slider80 release:slider80", 0, 0, false, 0.5f},  // a button's press moves no slider
      // Enter on the focused button (the first key shows the focus on the first widget).
      {"key:tab down:return", 0, 0, true, 0.5f},
      {"key:tab down:return up:return", 1, 0, false, 0.5f},
      {"key:tab down:return key:tab up:return", 0, 0, false, 0.5f},  // the focus moved away meanwhile
      {"key:tab down:return hide up:return", 0, 0, false, 0.5f},
      {"up:return", 0, 0, false, 0.5f},
      // Keys bound to buttons.
      {"down:escape", 0, 0, true, 0.5f},
      {"down:escape up:escape", 1, 0, false, 0.5f},
      {"down:escape up:space", 0, 0, true, 0.5f},                    // another key's release
      {"up:escape", 0, 0, false, 0.5f},
      {"down:space", 0, 1, false, 0.5f},                             // a step key: on the press
      {"key:escape key:space", 1, 1, false, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sequence);
    menuClicks = stepClicks = 0;
    slider->SetValueWithoutNotify(0.5f);
    Run(c.sequence);
    EXPECT_EQ(menuClicks, c.menu) << "menu clicks";
    EXPECT_EQ(stepClicks, c.step) << "step clicks";
    EXPECT_EQ(menu->held(), c.held) << "menu button held";
    EXPECT_NEAR(slider->value(), c.slider, 0.01f);
    // Whatever happened, everything is let go and back up as built before the next case.
    Run("show release:off up:return up:escape");
    for (int i = 0; i < 30; ++i) engine.Frame(kDt, kDt);
    EXPECT_FALSE(menu->held());
    EXPECT_FLOAT_EQ(menu->GetComponent<UIRect>()->scale, 1.0f) << "the pressed look ended";
    EXPECT_FLOAT_EQ(step->GetComponent<UIRect>()->scale, 1.0f);
    engine.ui().focus().Clear();
  }
}

TEST_F(ButtonPress, AHeldButtonShowsItsPressedLookUntilLetGo) {
  Run("press:menu");
  for (int i = 0; i < 30; ++i) engine.Frame(kDt, kDt);
  const float down = menu->GetComponent<UIRect>()->scale;
  EXPECT_LT(down, 0.95f) << "held down for as long as the finger stays";
  Run("release:menu");
  for (int i = 0; i < 30; ++i) engine.Frame(kDt, kDt);
  EXPECT_FLOAT_EQ(menu->GetComponent<UIRect>()->scale, 1.0f);
  EXPECT_EQ(menuClicks, 1);
}

}  // namespace
}  // namespace sf
