// Sliders follow a pressed pointer: a mouse button held or a finger down on the knob or the track,
// then moved, moves the value with it and runs the slider's listeners as the value changes;
// letting go ends it. Fed as SDL events, the way the window and the page receive them.
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/Engine.h"
#include "platform/window/SdlInput.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/Widgets.h"
#include "scenes/UiKit.h"

namespace sf {
namespace {

// The track spans canvas x 140 to 940 at y 900 to 1000; the value runs 0 to 1 along it.
constexpr float kLeft = 140, kWidth = 800, kY = 950;

class SliderDrag : public ::testing::Test {
 protected:
  void SetUp() override {
    GameObject* canvas = ui::MakeCanvas("Canvas", 0);
    slider = ui::MakeSlider(canvas, "slider_test", {kLeft, 900, kWidth, 100}, 0.5f);
    slider->onValueChanged.push_back([this](float v) { heard.push_back(v); });
    engine.Frame(1.0f / 60, 1.0f / 60);
  }
  static float X(float value) { return kLeft + kWidth * value; }

  // One SDL event of the pointer `how` at canvas (x, y): the mouse in canvas pixels, a finger
  // normalised.
  void Send(const char* how, Uint32 type, float x, float y = kY) {
    SDL_Event e{};
    e.type = type;
    if (std::string(how) == "mouse") {
      if (type == SDL_MOUSEMOTION) {
        e.motion.x = static_cast<int>(x);
        e.motion.y = static_cast<int>(y);
        e.motion.state = SDL_BUTTON_LMASK;
      } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(x);
        e.button.y = static_cast<int>(y);
      }
    } else {
      e.tfinger.x = x / kCanvasWidth;
      e.tfinger.y = y / kCanvasHeight;
    }
    input.Translate(e);
  }
  void Frame() { engine.Frame(1.0f / 60, 1.0f / 60); }

  Engine engine;
  SdlInput input;
  Slider* slider = nullptr;
  std::vector<float> heard;
};

TEST_F(SliderDrag, PressOnTheKnobThenMoveFollowsThePointerUntilLetGo) {
  struct Pointer {
    const char* how;
    Uint32 down, move, up;
  };
  const Pointer pointers[] = {{"mouse", SDL_MOUSEBUTTONDOWN, SDL_MOUSEMOTION, SDL_MOUSEBUTTONUP},
                              {"touch", SDL_FINGERDOWN, SDL_FINGERMOTION, SDL_FINGERUP}};
  for (const Pointer& p : pointers) {
    SCOPED_TRACE(p.how);
    slider->SetValueWithoutNotify(0.5f);
    heard.clear();
    Send(p.how, p.down, X(0.5f));  // on the knob: the value stays
    Frame();
    EXPECT_NEAR(slider->value(), 0.5f, 0.01f);
    Send(p.how, p.move, X(0.6f));
    Frame();
    EXPECT_NEAR(slider->value(), 0.6f, 0.01f);
    // Several moves in one frame, off the track's height and past its end: held at the end.
    Send(p.how, p.move, X(0.8f), kY + 300);
    Send(p.how, p.move, X(1.4f), kY + 300);
    Frame();
    EXPECT_FLOAT_EQ(slider->value(), 1.0f);
    ASSERT_GE(heard.size(), 3u) << "the listeners ran as the value changed";
    EXPECT_FLOAT_EQ(heard.back(), 1.0f);
    // Let go: moving again does nothing.
    Send(p.how, p.up, X(1.0f));
    Send(p.how, p.move, X(0.2f));
    Frame();
    EXPECT_FLOAT_EQ(slider->value(), 1.0f);
  }
}

TEST_F(SliderDrag, OnlyAPressOnTheSliderTakesItAndAHiddenSliderLetsGo) {
  // A press elsewhere, then a drag across the slider: it stays.
  Send("mouse", SDL_MOUSEBUTTONDOWN, X(0.5f), 400);
  Send("mouse", SDL_MOUSEMOTION, X(0.9f));
  Frame();
  EXPECT_FLOAT_EQ(slider->value(), 0.5f);
  EXPECT_TRUE(heard.empty());

  // A drag that goes on after the slider was hidden (its panel closed) moves nothing.
  Send("mouse", SDL_MOUSEBUTTONUP, 0, 0);
  Send("mouse", SDL_MOUSEBUTTONDOWN, X(0.5f));
  Frame();
  slider->gameObject()->SetActive(false);
  Send("mouse", SDL_MOUSEMOTION, X(0.9f));
  Frame();
  slider->gameObject()->SetActive(true);
  Send("mouse", SDL_MOUSEMOTION, X(0.1f));
  Frame();
  EXPECT_NEAR(slider->value(), 0.5f, 0.01f);

  // A value set from code runs no listener.
  heard.clear();
  slider->SetValueWithoutNotify(0.3f);
  EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace sf
