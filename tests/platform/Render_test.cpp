// The renderer, seen through the headless backend's screenshot: a tiny scene is drawn offscreen,
// written as PNG, read back and probed at a few points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/Backend.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/render/Render.h"
#include "platform/services/Services.h"
#include "platform/storage/File.h"
#include "platform/ui/Widgets.h"
#include "support/AssetRoot.h"
#include "support/Picture.h"

namespace sf {
namespace {

using test::AssetRoot;
using test::Picture;
using test::Rgb;

bool Near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Describe(Rgb c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// Reference canvas 1080 x 1920; camera half-height 5 world units, so 192 pixels a unit and the
// world origin at the canvas centre (540, 960).
constexpr float kPpu = 1920.0f / 10.0f;
int ToCanvasX(float x) { return static_cast<int>(540 + x * kPpu); }
int ToCanvasY(float y) { return static_cast<int>(960 - y * kPpu); }

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Resources::SetAssetRoot(AssetRoot());
    engine_ = std::make_unique<Engine>();
    backend_ = MakeHeadlessBackend({});
    std::string error;
    ASSERT_TRUE(backend_->Open(error)) << error;
    file_ = ::testing::TempDir() + "render_test_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png";
  }
  void TearDown() override {
    backend_.reset();
    engine_.reset();
    std::remove(file_.c_str());
  }

  Camera* MakeCamera(Color background) {
    GameObject* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    auto* c = cam->AddComponent<Camera>();
    c->orthographicSize = 5;
    c->backgroundColor = background;
    return c;
  }

  GameObject* MakeWidget(const char* name, Transform* parent, Rect r) {
    GameObject* o = GameObject::Create(name, parent);
    o->AddComponent<UIRect>()->rect = r;
    return o;
  }

  Picture Shoot() {
    std::string error;
    EXPECT_TRUE(backend_->Screenshot(file_, error)) << error;
    return Picture(file_);
  }

  std::unique_ptr<Engine> engine_;
  std::unique_ptr<Backend> backend_;
  std::string file_;
};

TEST_F(RenderTest, SceneShowsBackgroundSpritesAndWidgets) {
  MakeCamera({0.2f, 0.4f, 0.6f, 1});
  const Rgb background{51, 102, 153};

  // A sprite with no picture: the plain box, tinted. One with a picture name: the picture or,
  // when the assets lack it, the same box. Either way it is not the background.
  GameObject* box = GameObject::Create("box");
  box->transform().localPosition = {2, 3, 0};
  auto* boxSprite = box->AddComponent<SpriteRenderer>();
  boxSprite->color = {1, 0.5f, 0, 1};
  GameObject* named = GameObject::Create("named");
  named->transform().localPosition = {-2, 3, 0};
  named->transform().localScale = {2, 2, 1};
  named->AddComponent<SpriteRenderer>()->sprite = "stair";

  GameObject* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<Canvas>();
  MakeWidget("panel", &canvas->transform(), {100, 1400, 300, 200})->AddComponent<Image>()->color = {0, 1, 0, 1};
  GameObject* title = MakeWidget("title", &canvas->transform(), {0, 200, 1080, 160});
  auto* label = title->AddComponent<Label>();
  label->text = "HELLO";
  label->fontSize = 120;
  label->color = Color::White();
  label->outline = 4;

  // Two buttons of the same colour; the one that cannot be pressed must look different.
  GameObject* live = MakeWidget("btn_live", &canvas->transform(), {600, 1400, 300, 200});
  live->AddComponent<Image>()->color = Color::Red();
  live->AddComponent<Button>();
  GameObject* off = MakeWidget("btn_off", &canvas->transform(), {600, 1650, 300, 200});
  off->AddComponent<Image>()->color = Color::Red();
  off->AddComponent<Button>()->interactable = false;

  backend_->Frame();
  Picture pic = Shoot();
  ASSERT_TRUE(pic.ok()) << "screenshot not readable: " << file_;
  ASSERT_EQ(pic.w(), 1080);
  ASSERT_EQ(pic.h(), 1920);

  Rgb empty = pic.At(60, 960);
  EXPECT_TRUE(Near(empty, background, 4)) << "background at mid height " << Describe(empty);
  Rgb top = pic.At(60, 4), bottom = pic.At(60, 1915);
  EXPECT_GT(top.r + top.g + top.b, bottom.r + bottom.g + bottom.b) << "the background is lighter at the top";

  Rgb boxPx = pic.At(ToCanvasX(2), ToCanvasY(3));
  EXPECT_TRUE(Near(boxPx, {255, 128, 0}, 6)) << "tinted box at its world position " << Describe(boxPx);
  Rgb beside = pic.At(ToCanvasX(2) + 150, ToCanvasY(3));
  EXPECT_TRUE(Near(beside, background, 12)) << "a unit box is 192 px wide, not wider " << Describe(beside);
  Rgb namedPx = pic.At(ToCanvasX(-2), ToCanvasY(3));
  EXPECT_FALSE(Near(namedPx, background, 10)) << "named sprite drawn " << Describe(namedPx);

  Rgb panel = pic.At(250, 1500);
  EXPECT_TRUE(Near(panel, {0, 255, 0}, 2)) << "image colour at its centre " << Describe(panel);

  int lit = 0, dark = 0;
  for (int y = 200; y < 360; ++y)
    for (int x = 200; x < 880; ++x) {
      Rgb c = pic.At(x, y);
      if (c.r > 230 && c.g > 230 && c.b > 230) ++lit;
      if (c.r < 60 && c.g < 60 && c.b < 60) ++dark;
    }
  EXPECT_GT(lit, 2000) << "white glyphs in the label's rectangle";
  EXPECT_GT(dark, 500) << "the label's dark outline";

  Rgb livePx = pic.At(750, 1500), offPx = pic.At(750, 1750);
  EXPECT_TRUE(Near(livePx, {255, 0, 0}, 2)) << "pressable button " << Describe(livePx);
  EXPECT_FALSE(Near(offPx, {255, 0, 0}, 40)) << "a button that cannot be pressed looks dimmed " << Describe(offPx);
}

TEST_F(RenderTest, RotationFlipAndSortingOrder) {
  MakeCamera({0, 0, 0, 1});
  // A 2 x 0.5 bar turned a quarter turn stands upright: it covers a point above its centre and
  // not one beside it.
  GameObject* bar = GameObject::Create("bar");
  bar->transform().localPosition = {0, 0, 0};
  bar->transform().localRotation = 90;
  auto* barSprite = bar->AddComponent<SpriteRenderer>();
  barSprite->size = {2, 0.5f};
  barSprite->color = {0, 0, 1, 1};
  // Two overlapping boxes: the higher sorting order is on top even though it was made first.
  GameObject* upper = GameObject::Create("upper");
  upper->transform().localPosition = {0, -3, 0};
  auto* upperSprite = upper->AddComponent<SpriteRenderer>();
  upperSprite->color = {0, 1, 0, 1};
  upperSprite->sortingOrder = 5;
  GameObject* lower = GameObject::Create("lower");
  lower->transform().localPosition = {0, -3, 0};
  lower->AddComponent<SpriteRenderer>()->color = {1, 0, 0, 1};
  // Half transparent: blends with the black background.
  GameObject* ghost = GameObject::Create("ghost");
  ghost->transform().localPosition = {2, 2, 0};
  ghost->AddComponent<SpriteRenderer>()->color = {1, 1, 1, 0.5f};

  backend_->Frame();
  Picture pic = Shoot();
  ASSERT_TRUE(pic.ok());
  Rgb above = pic.At(ToCanvasX(0), ToCanvasY(0.8f)), side = pic.At(ToCanvasX(0.8f), ToCanvasY(0));
  EXPECT_TRUE(Near(above, {0, 0, 255}, 4)) << "rotated bar above its centre " << Describe(above);
  EXPECT_TRUE(Near(side, {0, 0, 0}, 4)) << "rotated bar beside its centre " << Describe(side);
  Rgb stacked = pic.At(ToCanvasX(0), ToCanvasY(-3));
  EXPECT_TRUE(Near(stacked, {0, 255, 0}, 4)) << "higher sorting order on top " << Describe(stacked);
  Rgb half = pic.At(ToCanvasX(2), ToCanvasY(2));
  EXPECT_TRUE(Near(half, {128, 128, 128}, 6)) << "alpha 0.5 over black " << Describe(half);
}

TEST_F(RenderTest, HiddenAndDisabledThingsAreNotDrawn) {
  MakeCamera({0, 0, 0, 1});
  GameObject* hidden = GameObject::Create("hidden");
  hidden->AddComponent<SpriteRenderer>()->color = Color::White();
  hidden->SetActive(false);
  GameObject* off = GameObject::Create("off");
  off->transform().localPosition = {2, 0, 0};
  off->AddComponent<SpriteRenderer>()->SetEnabled(false);
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<Canvas>();
  GameObject* panel = MakeWidget("panel", &canvas->transform(), {0, 1500, 1080, 300});
  panel->AddComponent<Image>()->color = Color::White();
  panel->SetActive(false);

  backend_->Frame();
  Picture pic = Shoot();
  ASSERT_TRUE(pic.ok());
  for (auto [x, y] : {std::pair{ToCanvasX(0), ToCanvasY(0)}, {ToCanvasX(2), ToCanvasY(0)}, {540, 1650}})
    EXPECT_TRUE(Near(pic.At(x, y), {0, 0, 0}, 2)) << "nothing at " << x << "," << y << " " << Describe(pic.At(x, y));
}

// A see-through outline is one even band: every pixel of a straight edge is blended once (the
// software rasteriser once drew the seam of each edge's two triangles twice, a dark line).
TEST_F(RenderTest, SeeThroughOutlineHasNoSeams) {
  MakeCamera({0, 0, 0, 1});
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<Canvas>();
  const Rect shapes[] = {{165.3f, 1170.7f, 750, 230}, {90, 370, 900, 1170}, {301.3f, 700.7f, 190, 190}};
  for (const Rect& r : shapes) {
    auto* img = MakeWidget("button", &canvas->transform(), r)->AddComponent<Image>();
    img->color = {1, 0.72f, 0.16f, 1};
    img->cornerRadius = std::min(48.0f, r.h * 0.5f);
    img->outlineColor = {0, 0, 0, 0.25f};
    img->outlineWidth = 6;
  }
  backend_->Frame();
  Picture pic = Shoot();
  ASSERT_TRUE(pic.ok());
  for (const Rect& r : shapes) {
    // Down the left and right edges, clear of the corners: each column of the band has one
    // colour from top to bottom.
    const int top = static_cast<int>(r.y + 60), bottom = static_cast<int>(r.y + r.h - 60);
    for (int x : {static_cast<int>(r.x) + 2, static_cast<int>(r.x) + 3, static_cast<int>(r.x + r.w) - 3,
                  static_cast<int>(r.x + r.w) - 4}) {
      const Rgb first = pic.At(x, top);
      for (int y = top; y < bottom; ++y)
        ASSERT_TRUE(Near(pic.At(x, y), first, 3)) << "seam at " << x << "," << y << ": " << Describe(pic.At(x, y))
                                                  << " against " << Describe(first);
    }
  }
}

TEST_F(RenderTest, ScreenshotOfARectangleThroughThePlatform) {
  MakeCamera({1, 1, 0, 1});
  backend_->Frame();
  // The share button's path: the platform encodes a part of the canvas, the sharing service
  // writes it into the data directory.
  ASSERT_NE(Application::platform(), nullptr);
  std::vector<uint8_t> png;
  std::string error;
  ASSERT_TRUE(Application::platform()->ScreenshotPng({100, 200, 300, 400}, png, error)) << error;
  ASSERT_TRUE(WriteWholeFile(file_, png).ok);
  Picture pic(file_);
  ASSERT_TRUE(pic.ok());
  EXPECT_EQ(pic.w(), 300);
  EXPECT_EQ(pic.h(), 400);
  EXPECT_FALSE(Application::platform()->ScreenshotPng({2000, 3000, 10, 10}, png, error))
      << "a rectangle off the canvas is refused";
  const std::string dataDir = Application::persistentDataPath();
  Application::SetPersistentDataPath("/nonexistent-dir");
  EXPECT_EQ(Sharing::SaveScreenshot({0, 0, 10, 10}, "x"), "") << "a folder that is not there";
  Application::SetPersistentDataPath(dataDir);
}

}  // namespace
}  // namespace sf
