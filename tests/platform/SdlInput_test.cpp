// SDL's touches as taps: a touch on a letterbox bar arrives clamped to the canvas's edge and must
// not tap the widget that happens to sit there.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/sdl/SdlInput.h"
#include "platform/ui/UISystem.h"

namespace sf {
namespace {

TEST(SdlInput, TouchesOnTheLetterboxBarsAreNoTaps) {
  struct Case {
    float x, y;
    int taps;
  };
  const Case cases[] = {
      {0.5f, 0.5f, 1},  // the middle of the canvas
      {0.0f, 0.5f, 0},  // left bar, clamped onto the edge
      {1.0f, 0.5f, 0},  // right bar
      {0.5f, 0.0f, 0},  // top bar
      {0.5f, 1.0f, 0},  // bottom bar
  };
  for (const Case& c : cases) {
    Engine engine;
    SdlInput input;
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.x = c.x;
    e.tfinger.y = c.y;
    input.Translate(e);
    engine.ui().ProcessInput();
    EXPECT_EQ(engine.ui().taps(), c.taps) << c.x << ", " << c.y;
  }
}

}  // namespace
}  // namespace sf
