// The renderer drawing straight onto targets of any size: plates from textures against the same
// plates as triangles, texts from glyph atlases against whole rendered lines, the letterbox on
// wide and tall targets, and the text caches staying within their bounds over a long run.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/render/Render.h"
#include "platform/sdl/Renderer.h"
#include "platform/services/Services.h"
#include "platform/ui/Widgets.h"
#include "e2e/Xvfb.h"
#include "support/AssetRoot.h"

namespace sf {
namespace {

using test::AssetRoot;

// A software renderer on a surface of the given size, with our renderer on it.
class Target {
 public:
  Target(int w, int h) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface_) sdl_ = SDL_CreateSoftwareRenderer(surface_);
    std::string error;
    if (sdl_) ok_ = renderer_.Open(sdl_, error, false);
  }
  ~Target() {
    renderer_.Close();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (surface_) SDL_FreeSurface(surface_);
  }
  bool ok() const { return ok_; }
  Renderer& renderer() { return renderer_; }
  int w() const { return surface_->w; }
  int h() const { return surface_->h; }

  /// Draws the live scene and keeps a copy of the pixels.
  std::vector<uint32_t> Draw() {
    renderer_.Draw(0);
    SDL_RenderFlush(sdl_);
    std::vector<uint32_t> px(static_cast<size_t>(w()) * static_cast<size_t>(h()));
    for (int y = 0; y < h(); ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch);
      std::copy(row, row + w(), px.begin() + static_cast<std::ptrdiff_t>(y) * w());
    }
    return px;
  }

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  Renderer renderer_;
  bool ok_ = false;
};

// The same in a hidden window on a virtual X server of the test's own. Accelerated (OpenGL):
// drawn on a texture, where batches blend by their own mode, as in the real window. Software:
// drawn on the window itself, as the window build does with SDL_RENDER_DRIVER=software (there
// the still UI comes from a layer drawn once).
class WindowTarget {
 public:
  WindowTarget(int w, int h, bool software) : w_(w), h_(h) {
    if (!display_.ok()) {
      why_ = display_.error();
      return;
    }
    if (const char* was = std::getenv("DISPLAY")) oldDisplay_ = was;
    ::setenv("DISPLAY", display_.display().c_str(), 1);
    displaySet_ = true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      why_ = SDL_GetError();
      return;
    }
    video_ = true;
    if (software) {
      // The window's picture shown through X itself, not through OpenGL (which SDL would take
      // here): the layer is the renderer's, the way it reaches the screen is not under test.
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      window_ = SDL_CreateWindow("still layer", 0, 0, w, h, SDL_WINDOW_HIDDEN);
      if (window_) sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
      SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
      int ow = 0, oh = 0;
      if (sdl_) SDL_GetRendererOutputSize(sdl_, &ow, &oh);
      if (!sdl_ || ow != w || oh != h) {
        why_ = std::string("no software renderer on a window of the size asked: ") + SDL_GetError();
        return;
      }
    } else {
      window_ = SDL_CreateWindow("batches", 0, 0, 64, 64, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
      if (window_) sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
      if (sdl_) target_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
      if (!target_) {
        why_ = std::string("no accelerated renderer with a target texture: ") + SDL_GetError();
        return;
      }
      SDL_SetRenderTarget(sdl_, target_);
    }
    std::string error;
    ok_ = renderer_.Open(sdl_, error, false);
    if (!ok_) why_ = error;
  }
  ~WindowTarget() {
    renderer_.Close();
    if (target_) SDL_DestroyTexture(target_);
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (window_) SDL_DestroyWindow(window_);
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (displaySet_ && oldDisplay_.empty()) ::unsetenv("DISPLAY");
    else if (displaySet_) ::setenv("DISPLAY", oldDisplay_.c_str(), 1);
  }
  bool ok() const { return ok_; }
  const std::string& why() const { return why_; }
  Renderer& renderer() { return renderer_; }
  std::vector<uint32_t> Draw() {
    renderer_.Draw(0);
    SDL_RenderFlush(sdl_);
    std::vector<uint32_t> px(static_cast<size_t>(w_) * static_cast<size_t>(h_));
    SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w_ * 4);
    return px;
  }

 private:
  int w_, h_;
  test::VirtualDisplay display_{"1024x1024x24"};
  std::string oldDisplay_;
  bool displaySet_ = false;
  bool video_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  SDL_Texture* target_ = nullptr;
  Renderer renderer_;
  bool ok_ = false;
  std::string why_;
};

class GlTarget : public WindowTarget {
 public:
  GlTarget(int w, int h) : WindowTarget(w, h, false) {}
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

int ChannelDiff(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift <= 16; shift += 8)
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return worst;
}

// The software renderer scales and turns a batch's pictures its own way (from a place on a
// page, or as triangles), not as the copies one by one: edges may move by a pixel. A pixel
// differs when nothing within a pixel of it in the other picture matches it; a few may. `bg`:
// the colour of nothing drawn.
void ExpectDrawnAlike(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int w, int h, uint32_t bg) {
  auto at = [&](const std::vector<uint32_t>& px, int x, int y) {
    return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
  };
  int drawn = 0, differ = 0;
  for (int y = 1; y + 1 < h; ++y) {
    for (int x = 1; x + 1 < w; ++x) {
      if (ChannelDiff(at(a, x, y), bg) > 24) ++drawn;
      int best = 255;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) best = std::min(best, ChannelDiff(at(a, x + dx, y + dy), at(b, x, y)));
      if (best > 64) ++differ;
    }
  }
  ASSERT_GT(drawn, w * h / 20) << "the scene drew almost nothing";
  EXPECT_LE(differ, drawn / 200) << differ << " of " << drawn << " drawn pixels differ";
}

// Distance from (x, y) to the edge of a rounded rectangle, negative inside.
float EdgeDistance(float x, float y, const Rect& r, float radius) {
  const float hw = r.w * 0.5f, hh = r.h * 0.5f;
  radius = std::clamp(radius, 0.0f, std::min(hw, hh));
  const float qx = std::fabs(x - r.cx()) - (hw - radius), qy = std::fabs(y - r.cy()) - (hh - radius);
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

class RendererTargetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Resources::SetAssetRoot(AssetRoot());
    engine_ = std::make_unique<Engine>();
    GameObject* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    camera_ = cam->AddComponent<Camera>();
    camera_->orthographicSize = 5;
    camera_->backgroundColor = {0.35f, 0.75f, 0.5f, 1};
    canvas_ = GameObject::Create("Canvas");
    canvas_->AddComponent<Canvas>();
  }
  void TearDown() override { engine_.reset(); }

  GameObject* Widget(const std::string& name, Rect r) {
    GameObject* o = GameObject::Create(name, &canvas_->transform());
    o->AddComponent<UIRect>()->rect = r;
    return o;
  }
  Label* Text(const std::string& name, Rect r, const std::string& text, float size, float outline,
              TextAlign align = TextAlign::Center) {
    auto* l = Widget(name, r)->AddComponent<Label>();
    l->text = text;
    l->fontSize = size;
    l->outline = outline;
    l->align = align;
    l->color = {1, 0.85f, 0.2f, 1};
    return l;
  }

  void BuildManyKinds();

  std::unique_ptr<Engine> engine_;
  Camera* camera_ = nullptr;
  GameObject* canvas_ = nullptr;
};

// --- plates ------------------------------------------------------------------------------------

struct PlateCase {
  const char* what;
  Rect rect;
  float radius;
  float outline;  // 0: a filled plate; else an outlined one
};

const PlateCase kPlates[] = {
    {"round plate on whole pixels", {40, 40, 300, 160}, 36, 0},
    {"plate on half pixels", {400.5f, 40.5f, 250, 121}, 24, 0},
    {"pill (radius half the height)", {700, 40, 320, 90}, 45, 0},
    {"circle", {40, 260, 180, 180}, 90, 0},
    {"radius larger than the plate allows", {260, 260, 120, 60}, 200, 0},
    {"small plate", {420, 260, 9, 7}, 3, 0},
    {"outlined plate", {500, 260, 260, 180}, 30, 6},
    {"outline wider than the corner", {800, 260, 200, 140}, 4, 14},
    {"ring (slider handle)", {40, 500, 96, 96}, 48, 8},
    {"long thin bar", {180, 520, 860, 22}, 11, 0},
};

TEST_F(RendererTargetsTest, PlatesFromTexturesMatchTheTriangleDrawing) {
  // Every plate case in one picture, drawn both ways at the canvas's size and at half of it
  // (the window's usual scale). Away from the edges (where the texture snaps to whole pixels
  // and the triangles do not) the two must agree: a seam, a missing slice or a wrong corner
  // shows as pixels that differ inside or outside a plate.
  for (const PlateCase& c : kPlates) {
    auto* img = Widget(c.what, c.rect)->AddComponent<Image>();
    img->color = {0.2f, 0.3f, 0.9f, 0.85f};
    img->cornerRadius = c.radius;
    if (c.outline > 0) {
      img->outlineWidth = c.outline;
      img->outlineColor = {0.95f, 0.95f, 0.1f, 1};
    }
  }
  Engine::Get().Frame(1.0f / 60, 1.0f / 60);

  for (float scale : {1.0f, 0.5f}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    Target t(static_cast<int>(1080 * scale), static_cast<int>(1920 * scale));
    ASSERT_TRUE(t.ok());
    t.renderer().SetPlateTextures(false);
    const std::vector<uint32_t> triangles = t.Draw();
    t.renderer().SetPlateTextures(true);
    const std::vector<uint32_t> textures = t.Draw();

    for (int y = 0; y < t.h(); ++y) {
      for (int x = 0; x < t.w(); ++x) {
        const size_t i = static_cast<size_t>(y) * static_cast<size_t>(t.w()) + static_cast<size_t>(x);
        const int diff = ChannelDiff(triangles[i], textures[i]);
        if (diff <= 24) continue;
        // Canvas position of the pixel's centre; near which edge of which plate is it?
        const float cx = (static_cast<float>(x) + 0.5f) / scale, cy = (static_cast<float>(y) + 0.5f) / scale;
        const float slack = 2.0f / scale;  // a pixel of snapping plus the antialiased edge
        bool nearEdge = false;
        for (const PlateCase& c : kPlates) {
          const float d = EdgeDistance(cx, cy, c.rect, c.radius);
          if (std::fabs(d) <= slack) nearEdge = true;
          if (c.outline > 0 && std::fabs(d + c.outline) <= slack) nearEdge = true;
        }
        ASSERT_TRUE(nearEdge) << "pixel (" << x << ", " << y << ") differs by " << diff
                              << " away from every plate's edge";
      }
    }
  }
}

// --- batches -----------------------------------------------------------------------------------

TEST_F(RendererTargetsTest, BatchedDrawingMatchesCallByCall) {
  // Scenes drawn call by call and gathered into batches from texture pages. A batch drawn out
  // of order, from the wrong place on a page, with a lost tint, flip or blend, or lost at the
  // clip, differs in many pixels.
  struct Scene {
    const char* what;
    std::function<void()> build;
    bool manyDraws;  // enough for the batches to make fewer calls
  };
  const Scene scenes[] = {
      {"sprites, plates, a slider and texts", [&] { BuildManyKinds(); }, true},
      // See-through boxes drawn straight after an opaque one (after a picture): a batch that
      // took them in with the opaque box's unblended fill would paint them solid.
      {"a picture, an opaque box, then see-through boxes over it",
       [&] {
         Widget("icon", {40, 40, 160, 160})->AddComponent<Image>()->sprite = "ui_pause";
         Widget("opaque", {100, 300, 880, 1200})->AddComponent<Image>()->color = {0.9f, 0.3f, 0.2f, 1};
         Widget("half", {0, 600, 1080, 400})->AddComponent<Image>()->color = {0.05f, 0.05f, 0.1f, 0.5f};
         auto* shade = Widget("shade", {0, 0, kCanvasWidth, kCanvasHeight})->AddComponent<Image>();
         shade->color = {0.05f, 0.05f, 0.1f, 0.3f};
         shade->fillsWindow = true;
       },
       false},
  };
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.what);
    TearDown();
    SetUp();
    // A wide target: the canvas is clipped, with bars beside it.
    const int w = 900, h = 960;
    Target empty(w, h);
    ASSERT_TRUE(empty.ok());
    Engine::Get().Frame(1.0f / 60, 1.0f / 60);
    const uint32_t bg = empty.Draw()[static_cast<size_t>(h / 2) * w + 2];  // a bar with nothing on it
    scene.build();
    Engine::Get().Frame(1.0f / 60, 1.0f / 60);
    Target single(w, h), batched(w, h);
    ASSERT_TRUE(single.ok() && batched.ok());
    single.renderer().SetBatching(false);
    batched.renderer().SetBatching(true);
    const std::vector<uint32_t> a = single.Draw(), b = batched.Draw();
    // The software renderer blends see-through triangles whatever the blend mode asked for:
    // a batch that lost its blend shows only on an accelerated renderer. (Not in the sanitizer
    // build: the GL driver it loads and unloads leaves allocations no suppression can name.)
    if (kSanitized) {
      std::cout << "[ skipped case ] " << scene.what << " on OpenGL: the sanitizer build\n";
    } else {
      GlTarget gl(w, h);
      if (!gl.ok()) {
        std::cout << "[ skipped case ] " << scene.what << " on OpenGL: " << gl.why() << "\n";
      } else {
        gl.renderer().SetBatching(false);
        const std::vector<uint32_t> glSingle = gl.Draw();
        gl.renderer().SetBatching(true);
        const std::vector<uint32_t> glBatched = gl.Draw();
        size_t glDiffer = 0;
        for (size_t i = 0; i < glSingle.size(); ++i)
          if (ChannelDiff(glSingle[i], glBatched[i]) > 64) ++glDiffer;
        EXPECT_LE(glDiffer, glSingle.size() / 400) << glDiffer << " pixels differ on OpenGL";
      }
    }
    ExpectDrawnAlike(a, b, w, h, bg);
    if (scene.manyDraws) {
      EXPECT_LT(batched.renderer().drawCalls(), single.renderer().drawCalls())
          << "the batches made as many calls as the draws one by one";
      // The background, then everything on the canvas from one page set in one batch, the
      // fills and shapes drawn from its white pixels: a screen is a couple of calls.
      EXPECT_LE(batched.renderer().drawCalls(), 3u) << "sprites, plates, texts and fills are not batched together";
    }
  }
}

TEST_F(RendererTargetsTest, SharedPagesThatStartOverKeepThePicture) {
  // Pages small enough that a stream of new texts fills them again and again: each time they
  // start over, every sprite, plate, line and glyph on them is made again. A place kept from
  // before (a line of the same text block, a glyph of the same number) would draw whatever now
  // lies there.
  auto* plate = Widget("plate", {60, 1200, 500, 200})->AddComponent<Image>();
  plate->color = {0.1f, 0.15f, 0.2f, 1};
  plate->cornerRadius = 40;
  Widget("icon", {700, 1200, 200, 200})->AddComponent<Image>()->sprite = "ui_pause";
  Label* score = Text("score", {0, 100, 1080, 200}, "0", 160, 6);
  Label* words = Text("words", {0, 500, 1080, 400}, "", 90, 4);
  GameObject* stair = GameObject::Create("stair");
  auto* sr = stair->AddComponent<SpriteRenderer>();
  sr->sprite = "stair";
  sr->size = {3, 0.6f};
  const int w = 540, h = 960;
  Target single(w, h), batched(w, h);
  ASSERT_TRUE(single.ok() && batched.ok());
  if (!batched.renderer().fontLoaded()) GTEST_SKIP() << "no font in " << AssetRoot();
  single.renderer().SetBatching(false);
  batched.renderer().SetBatching(true);
  batched.renderer().SetSharedPages(256, 2);
  for (int frame = 0; frame < 120; ++frame) {
    score->text = std::to_string(frame * 37);
    words->text = "Word " + std::to_string(frame) + "\nand line " + std::string(1, static_cast<char>('a' + frame % 26));
    words->text[0] = static_cast<char>('A' + frame % 26);
    batched.Draw();
  }
  const std::vector<uint32_t> a = single.Draw();
  ExpectDrawnAlike(a, batched.Draw(), w, h, a[static_cast<size_t>(h / 2) * w + 2]);
}

TEST_F(RendererTargetsTest, SharedPagesGrowToWhatAScreenHolds) {
  // The shared page starts small (its memory is the driver's from the moment it is made) and
  // grows only while a screen's pictures do not fit on it: a screen of a few pictures keeps it
  // small; one with more makes it grow, once, not start over frame after frame; texts that
  // change now and then fill it with lines no longer drawn, and it starts over at its size
  // instead of growing. Every picture stays right meanwhile.
  struct Case {
    const char* what;
    std::function<void()> build;
    bool grows;
    int frames;
  };
  const Case cases[] = {
      {"two icons", [this] {
         Widget("pause", {100, 1500, 160, 160})->AddComponent<Image>()->sprite = "ui_pause";
         Widget("play", {400, 1500, 160, 160})->AddComponent<Image>()->sprite = "ui_play";
       },
       false, 60},
      {"three large pictures", [this] {
         Widget("logo", {90, 100, 900, 300})->AddComponent<Image>()->sprite = "logo";
         Widget("left", {140, 500, 800, 500})->AddComponent<Image>()->sprite = "howto_left";
         Widget("right", {140, 1100, 800, 500})->AddComponent<Image>()->sprite = "howto";
       },
       true, 60},
      {"a text that changes every second and a half", [this] {
         Text("words", {0, 500, 1080, 400}, "", 240, 8);
         Widget("pause", {100, 1500, 160, 160})->AddComponent<Image>()->sprite = "ui_pause";
       },
       false, 720},
  };
  const int w = 270, h = 480;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.build();
    Label* words = nullptr;
    Engine::Get().ForEachObject([&](GameObject* o) {
      if (auto* l = o->GetComponent<Label>()) words = l;
    });
    Target single(w, h), batched(w, h);
    ASSERT_TRUE(single.ok() && batched.ok());
    if (words && !batched.renderer().fontLoaded()) GTEST_SKIP() << "no font in " << AssetRoot();
    single.renderer().SetBatching(false);
    batched.renderer().SetBatching(true);
    batched.renderer().SetSharedPages(1024, 1);  // first 512 x 256
    const size_t first = 512 * 256;
    size_t settled = 0;
    for (int frame = 0; frame < c.frames; ++frame) {
      if (words && frame % 90 == 0) words->text = "Word " + std::string(2, static_cast<char>('a' + frame / 90));
      batched.Draw();
      if (frame == 20) settled = batched.renderer().sharedPagePixels();
    }
    const size_t last = batched.renderer().sharedPagePixels();
    if (c.grows) EXPECT_GT(settled, first) << "the page did not grow for what the screen holds";
    else EXPECT_EQ(settled, first) << "the page grew for a screen that fits on it";
    EXPECT_EQ(last, settled) << "the page changed size on a screen that stayed the same";
    const std::vector<uint32_t> a = single.Draw();
    ExpectDrawnAlike(a, batched.Draw(), w, h, a[static_cast<size_t>(h / 2) * w + 2]);
  }
}

// The batch test's first scene: sprites (turned, flipped, tinted, see-through, several kinds in
// sorting order), plates with outlines, a button's shadow, a slider and texts.
void RendererTargetsTest::BuildManyKinds() {
  struct SpriteCase {
    const char* sprite;
    Vector3 at;
    float angle;
    bool flipX;
    Color color;
    int order;
  };
  const SpriteCase sprites[] = {
      {"stair", {-1.5f, 2, 0}, 0, false, Color::White(), 0},
      {"stair_shadow", {-1.4f, 1.8f, 0}, 0, false, {1, 1, 1, 0.5f}, -1},
      {"player", {0.5f, 0.5f, 0}, 25, false, Color::White(), 2},
      {"player", {1.5f, -1.5f, 0}, 0, true, {1, 0.4f, 0.4f, 1}, 1},
      {"item_coin", {-1, -2.5f, 0}, -40, false, {1, 1, 1, 0.7f}, 3},
      {"stair", {0.8f, 0.6f, 0}, 0, false, Color::White(), 1},  // under the first player
  };
  for (const SpriteCase& c : sprites) {
    GameObject* o = GameObject::Create(c.sprite);
    o->transform().SetPosition(c.at);
    o->transform().SetRotation(c.angle);
    auto* r = o->AddComponent<SpriteRenderer>();
    r->sprite = c.sprite;
    r->flipX = c.flipX;
    r->color = c.color;
    r->sortingOrder = c.order;
    r->size = {1.6f, 1.6f};
  }
  auto* plate = Widget("plate", {60, 1200, 500, 200})->AddComponent<Image>();
  plate->color = {0.1f, 0.15f, 0.2f, 0.8f};
  plate->cornerRadius = 40;
  plate->outlineWidth = 6;
  plate->outlineColor = {1, 0.9f, 0.2f, 1};
  GameObject* button = Widget("button", {600, 1200, 400, 160});
  button->AddComponent<Button>();
  auto* face = button->AddComponent<Image>();
  face->color = {0.95f, 0.6f, 0.1f, 1};
  face->cornerRadius = 30;
  auto* slider = Widget("slider", {100, 1500, 880, 80})->AddComponent<Slider>();
  slider->SetValueWithoutNotify(0.4f);
  Widget("icon", {700, 1600, 160, 160})->AddComponent<Image>()->sprite = "ui_pause";
  Text("score", {0, 100, 1080, 200}, "1234", 160, 6);
  Text("title", {0, 1700, 1080, 120}, "Stairs ahead", 64, 4);
}

// --- still screens -----------------------------------------------------------------------------

TEST_F(RendererTargetsTest, AStillScreenKeepsItsDigestAndEveryChangeShowsInIt) {
  // The window draws a frame only when its digest differs from the picture shown. A scene left
  // alone must keep its digest; each change below (motion, a fade, a pressed or greyed button,
  // a new text, the icon a sound setting swaps, a slider moved, a toast) must change it, or the
  // window would keep showing the old picture.
  struct Case {
    const char* what;
    std::function<void(GameObject* sprite, Label* label, Image* icon, Slider* slider, Button* button)> change;
  };
  const Case cases[] = {
      {"a sprite moves a little", [](GameObject* s, Label*, Image*, Slider*, Button*) {
         s->transform().SetPosition({0.51f, 0.5f, 0});
       }},
      {"a sprite turns", [](GameObject* s, Label*, Image*, Slider*, Button*) { s->transform().SetRotation(3); }},
      {"a widget fades", [](GameObject*, Label* l, Image*, Slider*, Button*) {
         l->GetComponent<UIRect>()->alpha = 0.9f;
       }},
      {"a text changes to one as long", [](GameObject*, Label* l, Image*, Slider*, Button*) { l->text = "Best 13"; }},
      {"a text changes colour", [](GameObject*, Label* l, Image*, Slider*, Button*) { l->color = {1, 1, 1, 1}; }},
      {"the sound icon is swapped", [](GameObject*, Label*, Image* i, Slider*, Button*) { i->sprite = "ui_music"; }},
      {"a slider moves", [](GameObject*, Label*, Image*, Slider* sl, Button*) { sl->SetValueWithoutNotify(0.55f); }},
      {"a button is greyed", [](GameObject*, Label*, Image*, Slider*, Button* b) { b->interactable = false; }},
      {"the background colour changes", [this](GameObject*, Label*, Image*, Slider*, Button*) {
         camera_->backgroundColor = {0.36f, 0.75f, 0.5f, 1};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    GameObject* sprite = GameObject::Create("player");
    sprite->transform().SetPosition({0.5f, 0.5f, 0});
    sprite->AddComponent<SpriteRenderer>()->sprite = "player";
    Label* label = Text("best", {0, 100, 1080, 200}, "Best 12", 90, 4);
    Image* icon = Widget("sound", {100, 1500, 160, 160})->AddComponent<Image>();
    icon->sprite = "ui_sound";
    Slider* slider = Widget("volume", {100, 1300, 880, 80})->AddComponent<Slider>();
    slider->SetValueWithoutNotify(0.5f);
    GameObject* b = Widget("play", {600, 1600, 400, 160});
    Button* button = b->AddComponent<Button>();
    b->AddComponent<Image>()->color = {0.2f, 0.6f, 0.9f, 1};
    Engine::Get().Frame(1.0f / 60, 1.0f / 60);

    Target t(540, 960);
    ASSERT_TRUE(t.ok());
    // A few frames first: pictures drawn at one size get their scaled copies on the second.
    uint64_t first = 0;
    for (int frame = 0; frame < 4; ++frame) {
      Engine::Get().Frame(1.0f / 60, 1.0f / 60);
      first = t.renderer().Signature(1);
      t.renderer().Draw(1);
    }
    Engine::Get().Frame(1.0f / 60, 1.0f / 60);
    const uint64_t still = t.renderer().Signature(1);
    t.renderer().Draw(1);
    EXPECT_EQ(still, first) << "nothing changed, yet the digest did";
    c.change(sprite, label, icon, slider, button);
    Engine::Get().Frame(1.0f / 60, 1.0f / 60);
    EXPECT_NE(t.renderer().Signature(1), still) << "the change did not show in the digest";
  }
  // A toast appearing over a still screen.
  Target t(540, 960);
  ASSERT_TRUE(t.ok());
  const uint64_t before = t.renderer().Signature(1);
  t.renderer().Draw(1);
  t.renderer().ShowToast("Saved", 1);
  EXPECT_NE(t.renderer().Signature(1.5), before);
}

// --- texts -------------------------------------------------------------------------------------

// Whether the text in `box` (canvas pixels at `scale`) looks the same drawn from the atlases as
// drawn as whole lines. Whole lines place glyphs on fractional advances, the atlas on whole
// pixels: a glyph may sit a pixel to either side. A pixel differs when neither neighbour
// matches it either.
::testing::AssertionResult DrawnAlike(const std::vector<uint32_t>& lines, const std::vector<uint32_t>& atlas, int w, int h,
                                      const Rect& box, float scale) {
  const int x0 = static_cast<int>(box.x * scale), x1 = static_cast<int>((box.x + box.w) * scale);
  const int y0 = static_cast<int>(box.y * scale), y1 = std::min(h, static_cast<int>((box.y + box.h) * scale));
  int ink = 0, differ = 0;
  auto idx = [&](int x, int y) { return static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x); };
  for (int y = y0; y < y1; ++y) {
    const uint32_t bg = lines[idx(0, y)];  // the row's left end: background
    for (int x = std::max(1, x0); x < std::min(w - 1, x1); ++x) {
      if (ChannelDiff(lines[idx(x, y)], bg) > 24 || ChannelDiff(atlas[idx(x, y)], bg) > 24) ++ink;
      int best = 255;
      for (int dx = -1; dx <= 1; ++dx) best = std::min(best, ChannelDiff(lines[idx(x + dx, y)], atlas[idx(x, y)]));
      if (best > 48) ++differ;
    }
  }
  if (ink == 0) return ::testing::AssertionFailure() << "nothing drawn";
  if (differ > ink / 50)
    return ::testing::AssertionFailure() << differ << " of " << ink << " drawn pixels differ between the atlas and the whole line";
  return ::testing::AssertionSuccess();
}

TEST_F(RendererTargetsTest, NumbersFromTheGlyphAtlasMatchWholeLines) {
  // Texts with digits come from the atlases; drawn as whole lines instead they must look the
  // same: glyphs in the wrong place, a missing outline or a wrong size differ in many pixels.
  struct Case {
    std::string text;
    float size, outline;
    TextAlign align;
    Rect box;
  };
  std::vector<Case> cases = {
      {"0123456789", 48, 0, TextAlign::Center, {0, 40, 1080, 80}},
      {"+15 Coins", 60, 4, TextAlign::Center, {0, 160, 1080, 100}},
      {"Lv 12", 120, 6, TextAlign::Left, {40, 300, 1000, 160}},
      {"9.9", 36, 3, TextAlign::Right, {0, 500, 1040, 60}},
      {"1/9\n24", 40, 0, TextAlign::Center, {0, 600, 1080, 140}},
      {"12345678901234567890", 90, 4, TextAlign::Center, {200, 800, 400, 120}},  // fitted to the box
  };
  // More sizes in one frame than the atlases kept (a fill and an outline atlas each): none
  // that this frame draws may go, not even for the outline of the same text.
  for (int k = 0; k < 18; ++k)
    cases.push_back({std::to_string(1000 + k), 24.0f + 4.0f * static_cast<float>(k), 3, TextAlign::Center,
                     {540.0f * static_cast<float>(k % 2), 960.0f + 100.0f * static_cast<float>(k / 2), 540, 100}});
  int n = 0;
  for (const Case& c : cases) Text("text" + std::to_string(n++), c.box, c.text, c.size, c.outline, c.align);
  Engine::Get().Frame(1.0f / 60, 1.0f / 60);

  for (float scale : {1.0f, 0.5f}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    Target t(static_cast<int>(1080 * scale), static_cast<int>(1920 * scale));
    ASSERT_TRUE(t.ok());
    if (!t.renderer().fontLoaded()) GTEST_SKIP() << "no font in " << AssetRoot();
    t.renderer().SetGlyphAtlas(false);
    const std::vector<uint32_t> lines = t.Draw();
    t.renderer().SetGlyphAtlas(true);
    const std::vector<uint32_t> atlas = t.Draw();
    EXPECT_GT(t.renderer().atlasCount(), 0u) << "the numbers did not use an atlas";
    for (const Case& c : cases)
      EXPECT_TRUE(DrawnAlike(lines, atlas, t.w(), t.h(), c.box, scale)) << "'" << c.text << "' at " << c.size;
  }
}

TEST_F(RendererTargetsTest, AnAtlasWhoseFontWasClosedIsMadeAfresh) {
  // A number at one size, then more other sizes (of texts without digits: no atlas) than the
  // fonts kept, so that its font is closed; then new digits at the first size. Its glyphs must
  // come from a font that is open.
  Label* number = Text("number", {0, 100, 1080, 200}, "1", 80, 0);
  Label* word = Text("word", {0, 600, 1080, 200}, "", 40, 0);
  Target t(540, 960);
  ASSERT_TRUE(t.ok());
  if (!t.renderer().fontLoaded()) GTEST_SKIP() << "no font in " << AssetRoot();
  t.Draw();
  number->text = "";
  for (int k = 0; k < 30; ++k) {
    word->text = "Word";
    word->fontSize = 22.0f + 4.0f * static_cast<float>(k);  // never the number's size
    t.Draw();
  }
  word->text = "";
  number->text = "234567890";
  t.renderer().SetGlyphAtlas(false);
  const std::vector<uint32_t> lines = t.Draw();
  t.renderer().SetGlyphAtlas(true);
  const std::vector<uint32_t> atlas = t.Draw();
  EXPECT_TRUE(DrawnAlike(lines, atlas, t.w(), t.h(), {0, 100, 1080, 200}, 0.5f));
}

TEST_F(RendererTargetsTest, TextCachesStayWithinTheirBoundsOverALongRun) {
  // A long run's worth of changing texts: a score and "+N Coins" that change every frame, a
  // label whose size changes (a panel scaling in), and a stream of fixed texts never seen
  // again. The caches must stay within their bounds all along, and numbers must not fill the
  // line cache at all.
  Label* score = Text("score", {0, 100, 1080, 200}, "0", 160, 6);
  Label* coins = Text("coins", {0, 400, 1080, 100}, "+1 Coins", 60, 4);
  Label* growing = Text("growing", {0, 600, 1080, 200}, "Level 1", 40, 4);
  Label* fixed = Text("fixed", {0, 900, 1080, 100}, "", 48, 0);
  Target t(270, 480);  // a small window keeps the run quick; the caches work the same
  ASSERT_TRUE(t.ok());
  if (!t.renderer().fontLoaded()) GTEST_SKIP() << "no font in " << AssetRoot();

  size_t mostLines = 0, mostPixels = 0, mostAtlases = 0, mostAtlasBytes = 0;
  for (int frame = 0; frame < 3000; ++frame) {
    score->text = std::to_string(frame * 7);
    coins->text = "+" + std::to_string(frame % 500) + " Coins";
    growing->fontSize = 40.0f + static_cast<float>(frame % 400);
    fixed->text = frame % 3 == 0 ? std::string("Word ") + static_cast<char>('a' + frame % 26) +
                                       static_cast<char>('a' + (frame / 26) % 26) + static_cast<char>('a' + frame / 676)
                                 : std::string();
    t.renderer().Draw(0);
    mostLines = std::max(mostLines, t.renderer().textCacheSize());
    mostPixels = std::max(mostPixels, t.renderer().textCachePixels());
    mostAtlases = std::max(mostAtlases, t.renderer().atlasCount());
    mostAtlasBytes = std::max(mostAtlasBytes, t.renderer().atlasBytes());
  }
  EXPECT_LE(mostLines, 256u) << "cached lines";
  EXPECT_LE(mostPixels, size_t{4} << 20) << "pixels of cached lines";
  EXPECT_LE(mostAtlases, 48u) << "glyph atlases";
  EXPECT_LE(mostAtlasBytes, size_t{24} << 20) << "bytes of glyph atlases";

  // Numbers alone: after a fresh renderer draws thousands of different scores, the line cache
  // holds nothing new.
  Target numbers(270, 480);
  ASSERT_TRUE(numbers.ok());
  coins->text = growing->text = fixed->text = "";
  for (int frame = 0; frame < 1000; ++frame) {
    score->text = std::to_string(frame * 13);
    numbers.renderer().Draw(0);
  }
  EXPECT_EQ(numbers.renderer().textCacheSize(), 0u) << "scores went into the line cache";
}

// --- motion: scale and alpha ------------------------------------------------------------------

TEST_F(RendererTargetsTest, APanelsScaleAndAlphaTakeItsContentsAlong) {
  // A white panel in the middle of the canvas with a red child in its upper left quarter. The
  // panel is scaled and faded as a panel popping in would be; the child must follow.
  struct Case {
    const char* what;
    float scale, alpha;
    bool childAtFullSize, childAtHalfSize;  // solid red where the unscaled / half-scaled child sits
  };
  const Case cases[] = {
      {"as laid out", 1, 1, true, true},
      {"scaled to half about the panel's centre", 0.5f, 1, false, true},
      {"faded to nothing", 1, 0, false, false},
      {"half faded", 0.5f, 0.5f, false, false},
  };
  GameObject* panel = Widget("panel", {340, 760, 400, 400});
  panel->AddComponent<Image>()->color = Color::White();
  GameObject* child = GameObject::Create("child", &panel->transform());
  child->AddComponent<UIRect>()->rect = {0, 0, 200, 200};
  child->AddComponent<Image>()->color = Color::Red();
  Engine::Get().Frame(1.0f / 60, 1.0f / 60);
  Target t(1080, 1920);
  ASSERT_TRUE(t.ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    panel->GetComponent<UIRect>()->scale = c.scale;
    panel->GetComponent<UIRect>()->alpha = c.alpha;
    const std::vector<uint32_t> px = t.Draw();
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * 1080 + static_cast<size_t>(x)]; };
    auto isRed = [](uint32_t v) { return ((v >> 16) & 0xFF) > 200 && ((v >> 8) & 0xFF) < 60; };
    // Unscaled child: (340..540, 760..960); at half scale about (540, 960): (440..540, 860..960).
    EXPECT_EQ(isRed(at(360, 780)), c.childAtFullSize) << "the child's unscaled corner";
    EXPECT_EQ(isRed(at(520, 940)), c.childAtHalfSize) << "the child near the panel's centre";
    if (c.alpha == 0) {
      EXPECT_EQ(at(540, 960), at(100, 960)) << "a panel faded to nothing still shows";
    }
    if (c.alpha == 0.5f) {
      // Red at half over white at half over the background: the green is about a quarter of
      // the background's plus a quarter of white's.
      const int g = static_cast<int>((at(520, 940) >> 8) & 0xFF), bgG = static_cast<int>((at(100, 940) >> 8) & 0xFF);
      EXPECT_NEAR(g, bgG / 4 + 64, 16) << "the child does not fade with its panel";
    }
  }
}

// --- the letterbox -----------------------------------------------------------------------------

TEST_F(RendererTargetsTest, LetterboxBarsShowTheBackgroundAndWidgetsStayOnTheCanvas) {
  // A red widget along the canvas's left and top edges, and one laid out off the canvas to the
  // left (it must not show in a bar).
  Widget("edge", {0, 0, 100, 1920})->AddComponent<Image>()->color = Color::Red();
  Widget("off canvas", {-300, 800, 250, 200})->AddComponent<Image>()->color = Color::Red();
  Engine::Get().Frame(1.0f / 60, 1.0f / 60);

  struct Shape {
    const char* what;
    int w, h;
    int canvasX, canvasY;  // where the canvas starts on the target
    float scale;
  };
  const Shape shapes[] = {
      {"wide: bars left and right", 1600, 960, (1600 - 540) / 2, 0, 0.5f},
      {"tall: bars top and bottom", 540, 1200, 0, (1200 - 960) / 2, 0.5f},
      {"the canvas's own shape", 540, 960, 0, 0, 0.5f},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.what);
    Target t(s.w, s.h);
    ASSERT_TRUE(t.ok());
    const std::vector<uint32_t> px = t.Draw();
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * static_cast<size_t>(s.w) + static_cast<size_t>(x)]; };
    auto isRed = [](uint32_t c) { return ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) < 40 && (c & 0xFF) < 40; };
    const int midY = s.canvasY + static_cast<int>(960 * s.scale);
    // The widget at the canvas's left edge starts there.
    EXPECT_TRUE(isRed(at(s.canvasX + 2, midY))) << "the canvas's left edge is not where it belongs";
    EXPECT_FALSE(isRed(at(s.canvasX + static_cast<int>(110 * s.scale), midY))) << "the widget is too wide";
    if (s.canvasX > 0) {
      // The bar at the widget's height, and where the off-canvas widget would be, shows the
      // background: the same colour as the far right bar's at the same height.
      const uint32_t right = at(s.w - 3, midY);
      EXPECT_FALSE(isRed(at(s.canvasX - 2, midY))) << "a widget spills into the bar";
      EXPECT_LE(ChannelDiff(at(3, midY), right), 2) << "the bars differ";
      EXPECT_GT(((right >> 8) & 0xFF), 120u) << "the bar is not the background's green";
    }
    if (s.canvasY > 0) {
      // Above and below the canvas: the gradient's ends, never black.
      EXPECT_GT(((at(s.w / 2, 2) >> 8) & 0xFF), 120u) << "the top bar is not the background";
      EXPECT_GT(((at(s.w / 2, s.h - 3) >> 8) & 0xFF), 100u) << "the bottom bar is not the background";
      EXPECT_FALSE(isRed(at(2, s.canvasY - 3))) << "the edge widget spills into the top bar";
    }
  }
}

// --- the still layer ---------------------------------------------------------------------------

TEST_F(RendererTargetsTest, TheStillLayerShowsWhatItsItemsDrawAndEveryChange) {
  // In a software window the UI that draws the same frame after frame comes from a layer drawn
  // once. The frame must look as the items drawn one by one do (a surface of the same size,
  // which draws no layer): once they are still, right after each change below (the layer must
  // not show the old picture), and once the change has held (the layer drawn again with it).
  // The number changes over a still plate, so it is drawn after the layer; the plate's outline
  // and the caption lie over it.
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  Image* plate = nullptr;
  Label* score = nullptr;
  Label* caption = nullptr;
  GameObject* button = nullptr;
  GameObject* panel = nullptr;
  const Case cases[] = {
      {"nothing changes", [] {}},
      {"a still plate changes colour", [&] { plate->color = {0.6f, 0.1f, 0.3f, 0.7f}; }},
      {"the number over the plate changes", [&] { score->text = "1234"; }},
      {"a still caption changes", [&] { caption->text = "Best 99"; }},
      {"a button moves", [&] { button->GetComponent<UIRect>()->rect.y += 40; }},
      {"a panel fades", [&] { panel->GetComponent<UIRect>()->alpha = 0.5f; }},
      {"a widget goes", [&] { button->SetActive(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    BuildManyKinds();
    panel = Widget("panel", {40, 60, 1000, 360});
    plate = panel->AddComponent<Image>();
    plate->color = {0.1f, 0.12f, 0.25f, 0.75f};
    plate->cornerRadius = 60;
    plate->outlineWidth = 5;
    plate->outlineColor = {1, 1, 1, 0.6f};
    score = Text("score", {40, 60, 1000, 200}, "12", 120, 6);
    caption = Text("caption", {40, 260, 1000, 120}, "Best 12", 60, 3);
    button = Widget("go", {300, 700, 480, 180});
    button->AddComponent<Button>();
    button->AddComponent<Image>()->color = {0.2f, 0.7f, 0.4f, 1};
    Engine::Get().Frame(1.0f / 60, 1.0f / 60);

    WindowTarget window(540, 960, true);
    if (!window.ok()) GTEST_SKIP() << window.why();
    Target surface(540, 960);
    ASSERT_TRUE(surface.ok());
    auto expectSame = [&](const char* when) {
      SCOPED_TRACE(when);
      const std::vector<uint32_t> a = window.Draw(), b = surface.Draw();
      int differ = 0, worst = 0;
      for (size_t i = 0; i < a.size(); ++i) {
        const int d = ChannelDiff(a[i], b[i]);
        worst = std::max(worst, d);
        differ += d > 3;
      }
      // Un-premultiplied layer pixels round by a step or two where they are nearly clear.
      EXPECT_EQ(differ, 0) << differ << " pixels differ, by up to " << worst;
    };
    // Frames enough for every item to count as still (a layer drawn), then the change.
    for (int frame = 0; frame < 30; ++frame) window.Draw();
    ASSERT_GT(window.renderer().stillLayerDraws(), 0u) << "the still widgets were not drawn into a layer";
    expectSame("still");
    c.change();
    Engine::Get().Frame(1.0f / 60, 1.0f / 60);
    expectSame("right after the change");
    for (int frame = 0; frame < 30; ++frame) window.Draw();
    expectSame("once the change has held");
  }
}

}  // namespace
}  // namespace sf
