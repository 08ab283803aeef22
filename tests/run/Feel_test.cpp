// How the game scene reads and answers to a player: the arrow keys step the way they point,
// Escape closes the popup on top, the pick-up texts and the staircase stay in view, the
// countdown warns, the banners mark a level and a best, and a continue shows the staircase.
#include <cmath>

#include "RunFixture.h"
#include "platform/ui/Motion.h"
#include "run/Feedback.h"

namespace sf::test {
namespace {

bool Intersects(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
std::string Str(const Rect& r) {
  return "[" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
         std::to_string(r.h) + "]";
}

class FeelTest : public RunFixture {
 protected:
  /// The stair plate `k` stairs below the character's, on the canvas.
  Rect StairBox(size_t k) {
    Transform* t = stairs()->childTransformList[k];
    const float ppu = camera()->PixelsPerUnit();
    Vector2 c = camera()->WorldToCanvas(t->position());
    const float w = stairs()->stairsWidth * ppu, h = stairs()->stairsHeight * ppu;
    return {c.x - w / 2, c.y - h / 2, w, h};
  }
  /// Steps until the camera has come to rest after the zoom and the last step.
  void Settle() {
    ASSERT_TRUE(StepUntil(
        [&] {
          auto* cm = cameraManager();
          return camera()->orthographicSize < 13.11f && std::fabs(cm->velocity.y) < 0.01f &&
                 std::fabs(cm->velocity.x) < 0.01f;
        },
        600, "the camera at rest"));
  }
  /// Boxes of every shown button on the screen.
  std::vector<std::pair<std::string, Rect>> ShownButtons() {
    std::vector<std::pair<std::string, Rect>> out;
    std::vector<GameObject*> list;
    engine_->ui().CollectDrawList(list);
    for (GameObject* o : list)
      if (o->activeInHierarchy() && o->GetComponent<Button>())
        out.emplace_back(o->Path(), o->GetComponent<UIRect>()->ScreenRect());
    return out;
  }
};

// --- keys ----------------------------------------------------------------------------------

TEST_F(FeelTest, LeftAndRightStepDownThatWayWhateverTheFacing) {
  // The arrows, and A and D beside them.
  for (auto [leftKey, rightKey] : {std::pair{"left", "right"}, std::pair{"a", "d"}}) {
    SCOPED_TRACE(std::string(leftKey) + " and " + rightKey);
    StartPlaying(Record(0, 0));
    int faced[2] = {0, 0};  // steps taken facing left, facing right
    for (int i = 0; i < 24; ++i) {
      SCOPED_TRACE("step " + std::to_string(i + 1));
      const float x = player()->transform()->position().x;
      const float next = stairs()->childTransformList[1]->position().x;
      ++faced[player()->direction > 0 ? 1 : 0];
      const std::string key = next < x ? leftKey : rightKey;
      Key(key);
      ASSERT_NEAR(player()->transform()->position().x, next, 1e-3f) << key << " went the other way";
      Step(3);
      ASSERT_FALSE(player()->isDead);
    }
    EXPECT_GT(faced[0], 0) << "some steps were taken facing left";
    EXPECT_GT(faced[1], 0) << "and some facing right";
    // A key that points off the staircase steps off it, as the button for that side would.
    const float x = player()->transform()->position().x;
    const float next = stairs()->childTransformList[1]->position().x;
    Key(next < x ? rightKey : leftKey);
    EXPECT_NEAR(player()->transform()->position().x, 2 * x - next, 1e-3f);
    ASSERT_TRUE(StepUntil([&] { return player()->isDead; }, 10, "the fall"));
  }
}

TEST_F(FeelTest, TheTwoButtonKeysStillTurnAndStep) {
  struct Case {
    const char* key;
    bool turns;
  };
  for (const Case& c : {Case{"f", true}, Case{"pad_x", true}, Case{"j", false}, Case{"space", false},
                        Case{"pad_a", false}}) {
    SCOPED_TRACE(c.key);
    StartPlaying(Record(0, 0));
    const int facing = player()->direction;
    const float x = player()->transform()->position().x;
    Key(c.key);
    EXPECT_EQ(player()->direction, c.turns ? -facing : facing);
    EXPECT_NEAR(player()->transform()->position().x, x + 1.5f * static_cast<float>(player()->direction), 1e-3f);
  }
}

TEST_F(FeelTest, EscapeClosesThePopupOnTop) {
  // The how-to panel opens by itself on a first run; the others from their buttons.
  PlayerData fresh = Record(500, 0);
  fresh.first_shown_howToPlay = false;
  StartRun({.record = fresh});
  ASSERT_TRUE(StepUntil([&] { return Shown("instructionPanel"); }, 120, "the how-to panel"));
  Key("escape");
  EXPECT_FALSE(Shown("instructionPanel"));

  struct Case {
    const char* opener;
    const char* panel;
    const char* key;
  };
  for (const Case& c : {Case{"btn_buyBoost", "panel_buyBoost", "escape"}, Case{"btn_pause", "panel_pause", "escape"},
                        Case{"btn_pause", "panel_pause", "pad_b"}}) {
    SCOPED_TRACE(c.panel);
    StartPlaying(Record(500, 0));
    if (std::string(c.opener) == "btn_pause") {
      ASSERT_TRUE(StepRight());
    }
    ASSERT_TRUE(Press(c.opener));
    ASSERT_TRUE(Shown(c.panel));
    Key(c.key);
    EXPECT_FALSE(Shown(c.panel));
    EXPECT_FALSE(gm().isGamePause);
  }

  // The how-to panel over the pause: Escape closes the how-to first, then the pause.
  StartPlaying(Record(0, 0));
  ASSERT_TRUE(StepRight());
  ASSERT_TRUE(Press("btn_pause"));
  ASSERT_TRUE(Press("btn_howTo"));
  Key("escape");
  EXPECT_FALSE(Shown("instructionPanel"));
  EXPECT_TRUE(Shown("panel_pause"));
  Key("escape");
  EXPECT_FALSE(Shown("panel_pause"));
}

TEST_F(FeelTest, AClosingPanelIsDrawnButHitByNothing) {
  StartPlaying(Record(0, 0));
  ASSERT_TRUE(StepRight());
  ASSERT_TRUE(Press("btn_pause"));
  Step(30);
  Rect resume = Get<UIRect>("btn_resume")->ScreenRect();
  ASSERT_TRUE(Press("btn_resume"));
  auto* motion = Get<PanelMotion>("panel_pause");
  ASSERT_TRUE(motion);
  EXPECT_TRUE(motion->Closing()) << "still fading out";
  // A second tap where RESUME was reaches the game under it, not the fading pause panel.
  EXPECT_EQ(engine_->ui().HitTest(resume.cx(), resume.cy()), nullptr);
  Step(30);
  EXPECT_FALSE(motion->Closing());
}

// --- what stays in view --------------------------------------------------------------------

TEST_F(FeelTest, SixStairsBelowTheCharacterAreInViewAndUncovered) {
  for (uint64_t seed : {1u, 3u, 7u, 11u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RunOptions options;
    options.record = Record(5000, 0);  // rich: the boost button shows before the first step
    options.seed = seed;
    StartRun(options);
    ASSERT_TRUE(WaitPlayable());
    // The countdown held (the pause flag stops only it), so that waiting for the camera at
    // every stair does not run the time out.
    gm().isGamePause = true;
    for (int s = 0; s < 10; ++s) {
      Settle();
      const auto buttons = ShownButtons();
      ASSERT_FALSE(buttons.empty());
      for (size_t k = 1; k <= 6; ++k) {
        Rect box = StairBox(k);
        EXPECT_TRUE(box.cy() > 0 && box.cy() < kCanvasHeight) << "stair " << k << " at " << Str(box);
        // A stair the zig-zag took beside the screen is out of view anyway.
        if (box.x < 0 || box.x + box.w > kCanvasWidth) continue;
        for (auto& [name, r] : buttons)
          EXPECT_FALSE(Intersects(box, r)) << "after " << s << " steps, stair " << k << " " << Str(box)
                                           << " lies under " << name << " " << Str(r);
      }
      ASSERT_TRUE(StepRight());
    }
  }
}

TEST_F(FeelTest, PickUpTextsNeverCrossTheScoreOrTheLevelBar) {
  // Quick steps, as a good player makes them: the camera runs down under the rising texts.
  int seen = 0;
  for (uint64_t seed : {2u, 5u}) {
    RunOptions options;
    options.record = Record(0, 0);
    options.seed = seed;
    StartRun(options);
    ASSERT_TRUE(WaitPlayable());
    for (int s = 0; s < 40 && !player()->isDead; ++s) {
      ASSERT_TRUE(Press(RightButton()));
      for (int f = 0; f < 8; ++f) {
        Step();
        const Rect score = controller()->currentScoreText->GetComponent<UIRect>()->ScreenRect();
        const Rect bar = controller()->panel_scoresProgres->GetComponent<UIRect>()->ScreenRect();
        engine_->ForEachObject([&](GameObject* o) {
          if (o->name != "fxItemText" || !o->activeInHierarchy()) return;
          Transform* t = o->transform().Find("timeText");
          auto* label = t ? t->gameObject()->GetComponent<Label>() : nullptr;
          if (!label || label->text.empty()) return;
          ++seen;
          // The line's box: a little taller than the font size, as wide as the screen (the
          // check then holds whatever the text's width).
          const float h = label->fontSize * camera()->PixelsPerUnit() * 1.2f;
          const Vector2 c = camera()->WorldToCanvas(t->position());
          const Rect box{0, c.y - h / 2, kCanvasWidth, h};
          EXPECT_FALSE(Intersects(box, score)) << label->text << " " << Str(box) << " over the score " << Str(score);
          EXPECT_FALSE(Intersects(box, bar)) << label->text << " " << Str(box) << " over the level bar " << Str(bar);
        });
      }
    }
  }
  EXPECT_GT(seen, 0) << "no pick-up text showed: the runs took no item";
}

TEST_F(FeelTest, AContinueShowsTheStaircaseAtOnce) {
  StartPlaying(Record(0, 20));
  StepDown(3);
  Die();
  ASSERT_TRUE(Press("btn_gameover_continue_gem"));
  Step();
  // The character and the stair under it are on the screen in the first frame after the
  // respawn, not after the camera has flown back up from the fall.
  const Vector2 me = camera()->WorldToCanvas(player()->transform()->position());
  EXPECT_TRUE(me.y > 0 && me.y < kCanvasHeight && me.x > 0 && me.x < kCanvasWidth) << me.x << "," << me.y;
  const Rect under = StairBox(0);
  EXPECT_TRUE(under.cy() > 0 && under.cy() < kCanvasHeight) << Str(under);
}

// --- the countdown and the banners ---------------------------------------------------------

TEST_F(FeelTest, TheCountdownTurnsUrgentUnderThreeSecondsAndEndsOnZero) {
  StartPlaying(Record(0, 0));
  Label* label = player()->timeText;
  const float size = label->fontSize;
  ASSERT_TRUE(StepRight());
  EXPECT_EQ(label->fontSize, size);
  EXPECT_EQ(label->color.g, 1.0f) << "white while there is time";
  ASSERT_TRUE(StepUntil([&] { return player()->timeRemaining < 2.9f; }, 900, "under three seconds"));
  EXPECT_GT(label->fontSize, size * 1.3f) << "bigger";
  EXPECT_GT(label->color.r, 0.9f);
  EXPECT_LT(label->color.b, 0.8f) << "red";
  // It pulses with each warning: its size changes within a second.
  float smallest = label->fontSize, largest = label->fontSize;
  for (int f = 0; f < 60 && !player()->isDead; ++f) {
    Step();
    smallest = std::min(smallest, label->fontSize);
    largest = std::max(largest, label->fontSize);
  }
  EXPECT_GT(largest, smallest);

  ASSERT_TRUE(StepUntil([&] { return player()->timeRemaining <= 0; }, 300, "the time-out"));
  Step();
  EXPECT_EQ(label->Shown(), "0.0") << "never a minus zero on screen (the text is " << label->text << ")";
  EXPECT_LT(label->color.b, 0.8f) << "still red at the time-out";
}

TEST_F(FeelTest, ALevelClearShowsItsBannerAndANewBestShowsOnce) {
  StartPlaying(Record(0, 0));
  auto* banner = Get<RunBanner>("Canvas_HUD");
  ASSERT_TRUE(banner);
  EXPECT_FALSE(Shown("img_banner")) << "no banner at the start";
  StepDown(9);  // level 1 asks for nine stairs
  EXPECT_TRUE(Shown("img_banner"));
  EXPECT_EQ(Text("lab_banner"), "Level 2");
  Step(120);
  EXPECT_FALSE(Shown("img_banner")) << "gone after a moment";

  PlayerData record = Record(0, 0);
  record.best_score = 3;
  StartPlaying(record, Mode::TimeLimit);
  StepDown(3);
  EXPECT_FALSE(Shown("img_banner")) << "equal to the best is no new best";
  StepDown(1);
  EXPECT_TRUE(Shown("img_banner"));
  EXPECT_EQ(Text("lab_banner"), "New best!");
  Step(120);
  StepDown(2);
  EXPECT_FALSE(Shown("img_banner")) << "once a run";
}

}  // namespace
}  // namespace sf::test
