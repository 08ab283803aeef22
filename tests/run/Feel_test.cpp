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
  /// A run on the seeded staircase from `record`, played up to the first step it allows.
  void StartSeeded(uint64_t seed, const PlayerData& record, Mode mode = Mode::Normal) {
    RunOptions options;
    options.mode = mode;
    options.record = record;
    options.seed = seed;
    StartRun(options);
    ASSERT_TRUE(WaitPlayable());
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

// The game-over screen by keys: Enter pressed in the fall or while the screen eases in acts on
// nothing (nor does its release later); the first arrow puts the focus on the restart (home,
// where a time-limit run hides the restart), never on an offer; the arrows move it and Enter
// then presses it.
TEST_F(FeelTest, GameOverKeysStartOnTheRestartAndWaitForTheScreen) {
  struct Case {
    Mode mode;
    const char* first;  // the focus's first choice
    const char* key;    // an arrow from there
    const char* then;   // where that arrow takes it
    const char* sound;  // what Enter on it then plays: restart "se_yes", home "se_no"
  };
  const Case cases[] = {{Mode::Normal, "btn_restart", "left", "btn_home", "se_no@"},
                        {Mode::Normal, "btn_restart", "right", "btn_share", ""},
                        {Mode::TimeLimit, "btn_home", "right", "btn_share", ""},
                        {Mode::Normal, "btn_restart", "up", "btn_gameover_continue_gem", ""}};
  auto focused = [&] {
    GameObject* o = engine_->ui().focus().Current(engine_->ui());
    return o ? o->name : std::string();
  };
  auto played = [&](const std::string& prefix) {
    for (const std::string& e : Effects())
      if (e.rfind(prefix, 0) == 0) return true;
    return false;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode == Mode::Normal ? "level, " : "time limit, ") + c.key);
    StartPlaying(Record(0, 20), c.mode);  // gems: the continue is offered, and the ad's x2
    ASSERT_TRUE(StepRight());
    ASSERT_TRUE(Press(WrongButton()));
    engine_->ui().QueueKeyDown("return");  // held through the fall
    Step();
    ASSERT_TRUE(StepUntil([&] { return Shown("GameOverPanel"); }, 300, "the game-over screen"));
    auto* motion = Get<PanelMotion>("GameOverPanel");
    ASSERT_LT(motion->progress(), 1.0f) << "the screen came up without easing in";
    Effects();
    Key("return");  // as the screen comes up
    ASSERT_TRUE(StepUntil([&] { return motion->progress() >= 1; }, 120, "the screen fully in"));
    engine_->ui().QueueKeyUp("return");
    Step();
    EXPECT_TRUE(Shown("GameOverPanel"));
    EXPECT_FALSE(played("se_yes@") || played("se_no@")) << "Enter acted before the screen was in";
    EXPECT_EQ(focused(), "") << "Enter showed the focus";

    Key("down");
    EXPECT_EQ(focused(), c.first);
    Key(c.key);
    EXPECT_EQ(focused(), c.then);
    if (!*c.sound) continue;
    Key("return");
    EXPECT_TRUE(played(c.sound)) << "Enter did not press " << c.then;
    Step(3);  // the scene it loads
  }
  // Enter with no focus shown: the restart (home in a time-limit run), once the screen is in.
  for (Mode mode : {Mode::Normal, Mode::TimeLimit}) {
    StartPlaying(Record(0, 0), mode);
    ASSERT_TRUE(StepRight());
    Die();
    if (HasFatalFailure()) return;
    auto* motion = Get<PanelMotion>("GameOverPanel");
    ASSERT_TRUE(StepUntil([&] { return motion->progress() >= 1; }, 120, "the screen fully in"));
    Effects();
    Key("return");
    EXPECT_TRUE(played(mode == Mode::Normal ? "se_yes@" : "se_no@"));
    Step(3);
  }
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
    StartSeeded(seed, Record(5000, 0));  // rich: the boost button shows before the first step
    if (HasFatalFailure()) return;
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

TEST_F(FeelTest, PickUpTextsNeverCrossTheHud) {
  // Quick steps, as a good player makes them: the camera runs down under the rising texts. The
  // HUD differs by mode: the level bar in a level, the best score on its plate in a time-limit
  // run.
  struct Case { Mode mode; uint64_t seed; };
  for (const Case& c : {Case{Mode::Normal, 2}, Case{Mode::Normal, 5}, Case{Mode::TimeLimit, 3}}) {
    SCOPED_TRACE((c.mode == Mode::Normal ? "level, seed " : "time limit, seed ") + std::to_string(c.seed));
    StartSeeded(c.seed, Record(0, 0), c.mode);
    if (HasFatalFailure()) return;
    int seen = 0;
    for (int s = 0; s < 40 && !player()->isDead; ++s) {
      ASSERT_TRUE(Press(RightButton()));
      for (int f = 0; f < 8; ++f) {
        Step();
        std::vector<std::pair<std::string, Rect>> hud;
        for (const char* name : {"currentScoreText", "panel_scoresProgres", "img_bestPlate", "BestText", "BestScoreText"})
          if (GameObject* o = Obj(name)) hud.emplace_back(name, o->GetComponent<UIRect>()->ScreenRect());
        engine_->ForEachObject([&](GameObject* o) {
          if (o->name != "fxItemText" || !o->activeInHierarchy()) return;
          Transform* t = o->transform().Find("timeText");
          auto* label = t ? t->gameObject()->GetComponent<Label>() : nullptr;
          if (!label || label->text.empty()) return;
          ++seen;
          // The line's box: a little taller than the font size, as wide as the screen (the
          // check then holds whatever the text's width).
          const float h = label->fontSize * camera()->PixelsPerUnit() * 1.2f;
          const Vector2 at = camera()->WorldToCanvas(t->position());
          const Rect box{0, at.y - h / 2, kCanvasWidth, h};
          for (const auto& [name, rect] : hud)
            EXPECT_FALSE(Intersects(box, rect)) << label->text << " " << Str(box) << " over " << name << " " << Str(rect);
        });
      }
    }
    EXPECT_GT(seen, 0) << "no pick-up text showed: the run took no item";
    if (c.mode == Mode::TimeLimit) {
      EXPECT_TRUE(Shown("img_bestPlate")) << "the best score's plate was not up";
    }
  }
}

// A burst of pick-ups while the player steps quickly: the texts of one kind merge into one, the
// kinds stack, and no text is drawn over another or over the countdown.
TEST_F(FeelTest, PickUpTextsNeverOverlapEachOtherOrTheTimer) {
  StartPlaying(Record(0, 0));
  gm().isGamePause = true;  // the countdown held: the burst is about the texts
  // A copy of the character's pick-up text, made as the character makes one.
  auto spawn = [&](const std::string& text) {
    const Vector3 p = player()->transform()->position();
    GameObject* copy = Instantiate(player()->fxItemText, {p.x, p.y + 0.8f, p.z});
    copy->transform().Find("timeText")->gameObject()->GetComponent<Label>()->text = text;
    Destroy(copy, 1.0f);
  };
  struct Beat {
    int frame;
    const char* text;  // empty: a step only
  };
  const Beat beats[] = {{0, "+1 Second"}, {2, "+3 Seconds"}, {4, "+2 Coins"}, {6, ""},  {9, "+1 Coin"},
                        {12, ""},         {13, "+4 Seconds"}, {18, ""},      {20, "+2 Seconds"}, {24, ""},
                        {26, "+5 Coins"}, {30, ""},          {36, ""},      {42, ""}};
  int checked = 0;
  std::string merged;
  size_t next = 0;
  for (int f = 0; f < 100; ++f) {
    for (; next < std::size(beats) && beats[next].frame == f; ++next) {
      if (*beats[next].text) spawn(beats[next].text);
      else ASSERT_TRUE(Press(RightButton())) << "frame " << f;
    }
    Step();
    // A line's box: seven tenths of the font's size per character (the bold font's widest
    // digits and letters), and a little taller than the size.
    auto lineBox = [&](const Label* l) {
      const float px = l->fontSize * camera()->PixelsPerUnit();
      const Vector2 c = camera()->WorldToCanvas(l->transform()->position());
      const float w = static_cast<float>(l->Shown().size()) * px * 0.7f;
      return Rect{c.x - w / 2, c.y - px * 0.7f, w, px * 1.4f};
    };
    std::vector<std::pair<std::string, Rect>> drawn;
    engine_->ForEachObject([&](GameObject* o) {
      if (o->name != "timeText" || !o->activeInHierarchy() || !o->parent() || o->parent()->name != "fxItemText") return;
      auto* l = o->GetComponent<Label>();
      if (!l || !l->enabled() || l->color.a <= 0.05f) return;
      drawn.emplace_back(l->Shown(), lineBox(l));
      if (l->Shown() != l->text) merged = l->Shown();
    });
    const Rect timerBox = lineBox(player()->timeText);
    for (size_t i = 0; i < drawn.size(); ++i) {
      ++checked;
      EXPECT_FALSE(Intersects(drawn[i].second, timerBox))
          << "frame " << f << ": " << drawn[i].first << " " << Str(drawn[i].second) << " over the timer " << Str(timerBox);
      EXPECT_TRUE(drawn[i].second.x >= 0 && drawn[i].second.x + drawn[i].second.w <= kCanvasWidth)
          << drawn[i].first << " " << Str(drawn[i].second) << " off the screen";
      for (size_t j = i + 1; j < drawn.size(); ++j)
        EXPECT_FALSE(Intersects(drawn[i].second, drawn[j].second))
            << "frame " << f << ": " << drawn[i].first << " " << Str(drawn[i].second) << " over " << drawn[j].first
            << " " << Str(drawn[j].second);
    }
  }
  EXPECT_GT(checked, 20);
  EXPECT_FALSE(merged.empty()) << "no two texts of a kind were merged";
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

// A new player's first tap: before it, the first stair to take is marked in the colour of the
// button that goes there, the facing is shown large beside the character, and the how-to
// picture faces the same way; the first step puts the marks away.
TEST_F(FeelTest, TheFirstStairAndTheFacingAreShownUntilTheFirstStep) {
  int faced[2] = {0, 0};
  for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    StartSeeded(seed, Record(0, 0));
    if (HasFatalFailure()) return;
    Step();
    auto* cue = Find<FirstStepCue>("FirstStepCue");
    ASSERT_NE(cue, nullptr);
    EXPECT_TRUE(cue->showing());
    ++faced[player()->direction > 0];
    const auto& list = stairs()->childTransformList;
    const Vector3 ring = cue->ring->transform()->position(), next = list[1]->position();
    EXPECT_NEAR(ring.x, next.x, 0.01f);
    EXPECT_NEAR(ring.y, next.y, 0.01f);
    EXPECT_TRUE(cue->ring->enabled());
    const bool step = RightButton() == "btn_move";
    EXPECT_EQ(cue->ring->color.g > cue->ring->color.b, step) << "green for the step button, blue for the turn";
    const Vector3 arrow = cue->arrow->transform()->position(), me = player()->transform()->position();
    EXPECT_EQ(arrow.x > me.x, player()->direction > 0) << "the arrow on the side the character faces";
    EXPECT_EQ(cue->arrow->flipX, player()->direction < 0);
    ASSERT_TRUE(Press("btn_pause"));
    ASSERT_TRUE(Press("btn_howTo"));
    EXPECT_EQ(Get<Image>("img_howto")->sprite, player()->direction < 0 ? "howto_left" : "howto");
    ASSERT_TRUE(Press("btn_closeHowTo"));
    ASSERT_TRUE(Press("btn_resume"));
    ASSERT_TRUE(StepRight());
    Step();
    EXPECT_FALSE(cue->showing()) << "gone with the first step";
    EXPECT_FALSE(cue->ring->enabled());
    EXPECT_FALSE(cue->arrow->enabled());
  }
  EXPECT_GT(faced[0], 0) << "no run started facing left";
  EXPECT_GT(faced[1], 0) << "no run started facing right";
}

// A first run opens on the how-to while the staircase is still being laid out: its picture
// shows the way the character will face from its first frame, not one way and then the other.
TEST_F(FeelTest, TheFirstHowToShowsTheRunsFacingFromItsFirstFrame) {
  int faced[2] = {0, 0};
  for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RunOptions options;
    options.seed = seed;
    options.record = PlayerData{};  // a first launch: the how-to not seen yet
    if (GameManager::instance) *GameManager::instance->playerData = options.record;
    StartRun(options);
    std::vector<std::string> shown;
    ASSERT_TRUE(StepUntil(
        [&] {
          if (auto* img = Get<Image>("img_howto"); img && Shown("instructionPanel")) shown.push_back(img->sprite);
          return player()->stairsReady();
        },
        600, "the staircase"));
    ASSERT_FALSE(shown.empty()) << "the how-to did not open before the staircase was ready";
    ++faced[player()->direction > 0];
    const std::string want = player()->direction < 0 ? "howto_left" : "howto";
    for (const std::string& sprite : shown) EXPECT_EQ(sprite, want);
  }
  EXPECT_GT(faced[0], 0) << "no run started facing left";
  EXPECT_GT(faced[1], 0) << "no run started facing right";
}

// The how-to names the controls of the device in hand: the buttons on a touch screen, the keys
// on a desktop (the pad's buttons while one is connected are the gamepad test's).
TEST_F(FeelTest, TheHowToNamesTheControlsOfTheDeviceInUse) {
  StartPlaying(Record(0, 0));
  ASSERT_TRUE(Press("btn_pause"));
  ASSERT_TRUE(Press("btn_howTo"));
  for (bool touch : {true, false, true}) {
    SCOPED_TRACE(touch ? "touch" : "desktop");
    Controls::SetTouch(touch);
    Step();
    EXPECT_EQ(Shown("lab_touch"), touch);
    EXPECT_EQ(Shown("lab_touch2"), touch);
    EXPECT_EQ(Shown("lab_keys"), !touch);
    EXPECT_EQ(Shown("lab_keys2"), !touch);
    EXPECT_FALSE(Shown("lab_pad")) << "no gamepad here";
  }
}

// The level banner shows while the carried-over time runs: it must hide none of the stairs the
// player is about to take, nor the character and its countdown.
TEST_F(FeelTest, TheLevelBannerClearsTheNextFiveStairs) {
  int frames = 0;
  for (uint64_t seed : {1u, 4u, 9u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    StartSeeded(seed, Record(0, 0));
    if (HasFatalFailure()) return;
    StepDown(9);
    for (int f = 0; f < 120 && Shown("img_banner"); ++f, ++frames) {
      const Rect banner = Obj("img_banner")->GetComponent<UIRect>()->ScreenRect();
      for (size_t k = 0; k <= 5; ++k)
        EXPECT_FALSE(Intersects(banner, StairBox(k))) << "frame " << f << ": the banner " << Str(banner)
                                                     << " over stair " << k << " " << Str(StairBox(k));
      const Vector2 me = camera()->WorldToCanvas(player()->transform()->position());
      EXPECT_GT(me.y - 150, banner.y + banner.h) << "the banner over the character and its countdown";
      Step();
    }
  }
  EXPECT_GT(frames, 0) << "no banner showed";
}

// The game-over buttons sit evenly across the card whichever show: the time-limit mode hides
// the restart and leaves no hole between home and share. Its best score reads on a plate.
TEST_F(FeelTest, GameOverButtonsAreSpreadEvenlyAndTheBestScoreHasItsPlate) {
  for (Mode mode : {Mode::Normal, Mode::TimeLimit}) {
    SCOPED_TRACE(mode == Mode::Normal ? "normal" : "time limit");
    StartPlaying(Record(0, 0), mode, 1);
    Die();
    Step(30);
    GameObject* row = Obj("panel_gameoverButtons");
    ASSERT_NE(row, nullptr);
    const Rect card = row->parent()->GetComponent<UIRect>()->ScreenRect();  // the card
    std::vector<Rect> shown;
    for (Transform* t : row->transform().children())
      if (t->gameObject()->activeSelf()) shown.push_back(t->gameObject()->GetComponent<UIRect>()->ScreenRect());
    ASSERT_EQ(shown.size(), mode == Mode::Normal ? 3u : 2u);
    std::vector<float> gaps{shown.front().x - card.x};
    for (size_t i = 1; i < shown.size(); ++i) gaps.push_back(shown[i].x - (shown[i - 1].x + shown[i - 1].w));
    gaps.push_back(card.x + card.w - (shown.back().x + shown.back().w));
    for (float g : gaps) EXPECT_NEAR(g, gaps.front(), 1.0f) << "gaps between the buttons and the card's edges";
    EXPECT_EQ(Shown("img_bestPlate"), mode == Mode::TimeLimit);
  }
}

}  // namespace
}  // namespace sf::test
