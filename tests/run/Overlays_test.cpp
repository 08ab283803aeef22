// Full-screen layers on windows of other shapes than the canvas: the dimmers, veils and fades
// cover the bars beside the canvas too (a tall phone, a wide desktop window), not only the
// canvas, so no bright band is left above, below or beside a popup.
#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "RunFixture.h"
#include "platform/sdl/Renderer.h"

namespace sf::test {
namespace {

// A software renderer on a surface of the window's size, with our renderer on it.
class Window {
 public:
  Window(int w, int h) : w_(w), h_(h) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface_) sdl_ = SDL_CreateSoftwareRenderer(surface_);
    std::string error;
    if (sdl_) ok_ = renderer_.Open(sdl_, error, false);
  }
  ~Window() {
    renderer_.Close();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (surface_) SDL_FreeSurface(surface_);
  }
  bool ok() const { return ok_; }
  void Draw() {
    renderer_.Draw(0);
    SDL_RenderFlush(sdl_);
  }
  uint32_t At(int x, int y) const {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch);
    return row[x];
  }
  int w() const { return w_; }
  int h() const { return h_; }

 private:
  int w_, h_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  Renderer renderer_;
  bool ok_ = false;
};

int Diff(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift <= 16; shift += 8)
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return worst;
}

std::string Hex(uint32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%06X", c & 0xFFFFFF);
  return buf;
}

class OverlaysTest : public RunFixture {};

TEST_F(OverlaysTest, EveryFullScreenLayerCoversTheBarsOfTallAndWideWindows) {
  StartPlaying(Record(100, 20));
  struct Layer {
    const char* name;
    int frames;  // to let it ease in (or, for the run's opening fade, none: it fades out)
  };
  const Layer layers[] = {{"instructionPanel", 30}, {"panel_buyBoost", 30}, {"panel_pause", 30},
                          {"GameOverPanel", 30},    {"panel_loading", 2},   {"panel_adBreak", 90},
                          {"fadeInPanel", 0}};
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{390, 844}, {1280, 720}};
  for (const Size& size : sizes) {
    Window window(size.w, size.h);
    ASSERT_TRUE(window.ok());
    // The canvas's place on the window, and two points in the bars at each end with a point
    // just inside the canvas across from each.
    const float s = std::min(size.w / kCanvasWidth, size.h / kCanvasHeight);
    const int cw = static_cast<int>(kCanvasWidth * s), ch = static_cast<int>(kCanvasHeight * s);
    const int ox = (size.w - cw) / 2, oy = (size.h - ch) / 2;
    struct Probe {
      int x, y, inX, inY;
    };
    std::vector<Probe> probes;
    for (int cx : {1, size.w - 2})
      for (int cy : {1, size.h - 2}) {
        const bool tall = oy > 0;
        probes.push_back({cx, cy, tall ? cx : (cx < ox ? ox + 3 : ox + cw - 4), tall ? (cy < oy ? oy + 3 : oy + ch - 4) : cy});
      }
    for (const Layer& layer : layers) {
      SCOPED_TRACE(std::string(layer.name) + " on " + std::to_string(size.w) + " x " + std::to_string(size.h));
      GameObject* panel = Any(layer.name);
      ASSERT_NE(panel, nullptr);
      window.Draw();
      std::vector<uint32_t> before;
      for (const Probe& p : probes) before.push_back(window.At(p.x, p.y));
      panel->SetActive(true);
      Step(layer.frames);
      window.Draw();
      for (size_t i = 0; i < probes.size(); ++i) {
        const Probe& p = probes[i];
        const uint32_t corner = window.At(p.x, p.y), inside = window.At(p.inX, p.inY);
        const std::string where = "corner (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
        EXPECT_GT(Diff(corner, before[i]), 24) << where << " stays " << Hex(corner) << ": the layer leaves the bar bright";
        EXPECT_LE(Diff(corner, inside), 10) << where << " is " << Hex(corner) << ", the canvas beside it "
                                             << Hex(inside) << ": the layer stops at the canvas's edge";
      }
      panel->SetActive(false);
      Step(30);
    }
  }
}

// The intro hands over to the menu under a veil of its own colour, which then fades: at the
// menu's first frame that colour fills the bars as well, or a band of the menu's background
// would flash beside it.
TEST_F(OverlaysTest, TheIntrosVeilCoversTheBarsAsTheMenuComesIn) {
  struct Size {
    int w, h;
  };
  for (const Size size : {Size{390, 844}, Size{1280, 720}}) {
    SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
    Window window(size.w, size.h);
    ASSERT_TRUE(window.ok());
    engine_->LoadSceneNow(engine_->SceneIndexOf(names::kIntroScene));
    ASSERT_TRUE(StepUntil([&] { return Obj("img_introVeil") != nullptr; }, 1200, "the menu under the intro's veil"));
    window.Draw();
    const float s = std::min(size.w / kCanvasWidth, size.h / kCanvasHeight);
    const int cw = static_cast<int>(kCanvasWidth * s), ch = static_cast<int>(kCanvasHeight * s);
    const int ox = (size.w - cw) / 2, oy = (size.h - ch) / 2;
    const uint32_t inside = window.At(ox + cw / 2, oy + 3);
    for (int cx : {1, size.w - 2})
      for (int cy : {1, size.h - 2}) {
        const uint32_t corner = window.At(cx, cy);
        EXPECT_LE(Diff(corner, inside), 10) << "corner (" << cx << ", " << cy << ") is " << Hex(corner)
                                            << ", the veiled canvas " << Hex(inside);
      }
  }
}

}  // namespace
}  // namespace sf::test
