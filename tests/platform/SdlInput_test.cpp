// SDL's touches as taps: a touch on a letterbox bar arrives clamped to the canvas's edge and must
// not tap the widget that happens to sit there.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/services/Services.h"
#include "platform/window/SdlInput.h"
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

// The last press says which controls the player uses: a finger makes it a touch screen, a mouse
// click or a key a desktop (the how-to names those controls).
TEST(SdlInput, TheLastPressSaysWhetherThePlayerTouches) {
  struct Case {
    Uint32 type;
    bool touch;
  };
  const Case cases[] = {{SDL_FINGERDOWN, true}, {SDL_MOUSEBUTTONDOWN, false}, {SDL_FINGERDOWN, true},
                        {SDL_KEYDOWN, false},   {SDL_FINGERDOWN, true},      {SDL_FINGERUP, true}};
  Engine engine;
  SdlInput input;
  Controls::SetTouch(false);
  for (const Case& c : cases) {
    SDL_Event e{};
    e.type = c.type;
    e.tfinger.x = e.tfinger.y = 0.5f;
    if (c.type == SDL_MOUSEBUTTONDOWN) {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.which = 0;
      e.button.x = 500;
      e.button.y = 900;
    }
    if (c.type == SDL_KEYDOWN) e.key.keysym.sym = SDLK_SPACE;
    input.Translate(e);
    EXPECT_EQ(Controls::touch(), c.touch) << "after event " << c.type;
  }
  Controls::SetTouch(false);
}

}  // namespace
}  // namespace sf
