// Widgets in motion: a scaled panel draws and takes taps where it is drawn, a panel easing in
// takes taps from its first frame, and a key sees what the key before it opened. Also the web
// page behind each app-only link.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/services/Services.h"
#include "platform/ui/Motion.h"
#include "platform/ui/UISystem.h"

namespace sf {
namespace {

constexpr float kDt = 1.0f / 60.0f;

class UiMotionTest : public ::testing::Test {
 protected:
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) engine.Frame(kDt, kDt);
  }
  GameObject* Widget(GameObject* parent, const char* name, Rect r) {
    GameObject* o = GameObject::Create(name, parent ? &parent->transform() : nullptr);
    o->AddComponent<UIRect>()->rect = r;
    return o;
  }
  GameObject* NewCanvas() {
    GameObject* c = Widget(nullptr, "Canvas", {0, 0, 1080, 1920});
    c->AddComponent<Canvas>();
    return c;
  }
  Engine engine;
};

TEST_F(UiMotionTest, ScaleAppliesAboutEachCentreDownTheChain) {
  GameObject* canvas = NewCanvas();
  GameObject* card = Widget(canvas, "card", {100, 200, 400, 600});     // centre (300, 500)
  GameObject* button = Widget(card, "button", {0, 0, 100, 100});        // card's top left corner
  auto* cr = card->GetComponent<UIRect>();
  auto* br = button->GetComponent<UIRect>();
  struct Case {
    float cardScale, buttonScale;
    Rect expected;
  };
  const Case cases[] = {
      {1, 1, {100, 200, 100, 100}},
      {0.5f, 1, {200, 350, 50, 50}},    // the corner moves halfway to the card's centre
      {1, 0.5f, {125, 225, 50, 50}},    // the button shrinks about its own centre
      {0.5f, 0.5f, {212.5f, 362.5f, 25, 25}},
  };
  for (const Case& c : cases) {
    cr->scale = c.cardScale;
    br->scale = c.buttonScale;
    Rect r = br->ScreenRect();
    SCOPED_TRACE(std::to_string(c.cardScale) + " x " + std::to_string(c.buttonScale));
    EXPECT_FLOAT_EQ(r.x, c.expected.x);
    EXPECT_FLOAT_EQ(r.y, c.expected.y);
    EXPECT_FLOAT_EQ(r.w, c.expected.w);
    EXPECT_FLOAT_EQ(r.h, c.expected.h);
    EXPECT_FLOAT_EQ(br->ScreenScale(), c.cardScale * c.buttonScale);
  }
}

TEST_F(UiMotionTest, APanelEasingInTakesTapsFromItsFirstFrame) {
  GameObject* canvas = NewCanvas();
  GameObject* panel = Widget(canvas, "panel", {0, 0, 1080, 1920});
  GameObject* card = Widget(panel, "card", {140, 600, 800, 600});
  GameObject* btnObj = Widget(card, "btn", {600, 0, 200, 200});  // at the card's edge
  btnObj->AddComponent<Image>();
  auto* button = btnObj->AddComponent<Button>();
  int clicks = 0;
  button->AddListener([&] { ++clicks; });
  auto* motion = panel->AddComponent<PanelMotion>();
  motion->body = card->GetComponent<UIRect>();
  panel->SetActive(false);
  Step();

  panel->SetActive(true);
  EXPECT_EQ(engine.ui().WhyNotClickable(button), "") << "shown: clickable at once";
  EXPECT_LT(card->GetComponent<UIRect>()->scale, 1.0f) << "while it grows in";
  Rect r = btnObj->GetComponent<UIRect>()->ScreenRect();
  engine.ui().QueueTap(r.cx(), r.cy());
  Step();
  EXPECT_EQ(clicks, 1);
  Step(30);
  EXPECT_FLOAT_EQ(card->GetComponent<UIRect>()->scale, 1.0f) << "laid out as built once in";
  EXPECT_FLOAT_EQ(panel->GetComponent<UIRect>()->alpha, 1.0f);

  // Hidden, it eases out for the eye only: drawn, never hit, then gone.
  panel->SetActive(false);
  std::vector<GameObject*> drawn;
  engine.ui().CollectDrawList(drawn);
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), btnObj), drawn.end()) << "drawn while it fades";
  EXPECT_EQ(engine.ui().WhyNotClickable(button), "hidden");
  r = btnObj->GetComponent<UIRect>()->ScreenRect();
  EXPECT_EQ(engine.ui().HitTest(r.cx(), r.cy()), nullptr);
  Step(30);
  engine.ui().CollectDrawList(drawn);
  EXPECT_EQ(std::find(drawn.begin(), drawn.end(), btnObj), drawn.end()) << "gone once faded";
}

TEST_F(UiMotionTest, EachKeySeesWhatTheKeyBeforeItOpened) {
  // Two buttons on the same spot, one on each of two panels: the first key's press swaps the
  // panels, so the second key must press the other button.
  GameObject* canvas = NewCanvas();
  GameObject* a = Widget(canvas, "a", {0, 0, 1080, 1920});
  GameObject* b = Widget(canvas, "b", {0, 0, 1080, 1920});
  std::string pressed;
  for (GameObject* panel : {a, b}) {
    GameObject* o = Widget(panel, panel == a ? "btn_a" : "btn_b", {400, 800, 200, 200});
    o->AddComponent<Image>();
    o->AddComponent<Button>()->AddListener([&, panel] {
      pressed += panel->name;
      a->SetActive(panel != a);
      b->SetActive(panel == a);
    });
  }
  b->SetActive(false);
  engine.ui().BindKey("space", "btn_a");
  engine.ui().BindKey("space", "btn_b");
  engine.ui().QueueKey("space");
  engine.ui().QueueKey("space");
  Step();
  EXPECT_EQ(pressed, "ab");
}

TEST(WebAddress, AppOnlyLinksOpenTheirPageAndEverythingElseStaysAsItIs) {
  struct Case {
    const char* link;
    const char* opened;
  };
  const Case cases[] = {
      {"fb://profile/1234567890", "https://www.facebook.com/1234567890"},
      {"instagram://user?username=stair.fall_game", "https://www.instagram.com/stair.fall_game"},
      {"https://example.invalid/page", "https://example.invalid/page"},
      {"/data/screenshot.png", "/data/screenshot.png"},
      // Nothing that could change where the address points is carried over.
      {"fb://profile/", "fb://profile/"},
      {"fb://profile/12/../evil", "fb://profile/12/../evil"},
      {"instagram://user?username=a&b=c", "instagram://user?username=a&b=c"},
      {"instagram://user?username=a b", "instagram://user?username=a b"},
  };
  for (const Case& c : cases) EXPECT_EQ(Application::WebAddressFor(c.link), c.opened) << c.link;
}

}  // namespace
}  // namespace sf
