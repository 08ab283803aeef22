// What the game asks of the phone around a run: the screen kept on while a run is played (and
// let go on a pause, in the background and after the fall), and the panels' motion turned down
// to a plain fade when the player asked the system for less motion.
#include <vector>

#include "platform/ui/Motion.h"
#include "support/GameFixture.h"

namespace sf::test {
namespace {

class RecordingPlatform : public Platform {
 public:
  void Open(const std::string&) override {}
  void Vibrate() override {}
  bool ScreenshotPng(Rect, std::vector<uint8_t>&, std::string&) override { return false; }
  void KeepScreenOn(bool on) override { screenOn.push_back(on); }
  bool PrefersReducedMotion() const override { return reducedMotion; }
  std::vector<bool> screenOn;
  bool reducedMotion = false;
};

class PhoneSettingsTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    Application::SetPlatform(&phone_);
  }
  void TearDown() override {
    GameFixture::TearDown();
    Application::SetPlatform(nullptr);
  }
  /// Whether the screen is kept on now (the last word the game said; off before any).
  bool ScreenOn() const { return !phone_.screenOn.empty() && phone_.screenOn.back(); }
  RecordingPlatform phone_;
};

TEST_F(PhoneSettingsTest, TheScreenStaysOnWhileARunIsPlayedAndNotWhilePausedHiddenOrOver) {
  StartRun({.level = 1, .seed = 3});
  ASSERT_TRUE(WaitPlayable());
  struct Case {
    const char* what;
    std::function<::testing::AssertionResult()> act;
    bool on;
  };
  auto step = [this](int n) {
    return [this, n] {
      Step(n);
      return ::testing::AssertionSuccess();
    };
  };
  auto press = [this](const char* name) {
    return [this, name]() -> ::testing::AssertionResult {
      auto ready = StepUntil([&] { return WhyNot(name).empty(); }, 120, std::string(name) + " taking presses");
      if (!ready) return ready;
      auto pressed = Press(name);
      Step(2);
      return pressed;
    };
  };
  auto background = [this](bool paused) {
    return [this, paused] {
      engine_->SetApplicationPaused(paused);
      Step(2);
      return ::testing::AssertionSuccess();
    };
  };
  const Case cases[] = {
      {"the staircase ready", step(1), true},
      {"a step", [this] { return StepRight(); }, true},
      {"the pause", press("btn_pause"), false},
      {"the resume", press("btn_resume"), true},
      {"the game in the background", background(true), false},
      {"back, still paused", background(false), false},
      {"resumed after it", press("btn_resume"), true},
      {"the fall", [this] { return StepWrong(); }, false},
      {"the game-over screen", step(240), false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.act()) << c.what;
    EXPECT_EQ(ScreenOn(), c.on) << c.what;
  }
  // Told of changes only: every word differs from the one before.
  for (size_t i = 1; i < phone_.screenOn.size(); ++i) EXPECT_NE(phone_.screenOn[i], phone_.screenOn[i - 1]) << i;
}

// With and without the player's wish for less motion, each in a fresh game.
class PanelEaseTest : public PhoneSettingsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PanelEaseTest, LessMotionTurnsThePanelsEaseIntoAShorterFadeAtFullSize) {
  const bool reduced = GetParam();
  phone_.reducedMotion = reduced;
  // A first run opens the how-to, whose card grows in with full motion.
  PlayerData firstRun;
  firstRun.first_shown_howToPlay = false;
  StartRun({.level = 1, .seed = 3, .record = firstRun});
  GameObject* panel = Any("instructionPanel");
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(StepUntil([&] { return panel->activeInHierarchy(); }, 120, "the how-to"));
  auto* motion = panel->GetComponent<PanelMotion>();
  ASSERT_NE(motion, nullptr);
  // The first frame of the way in: the panel is faint; only full motion grows it.
  auto* self = motion->GetComponent<UIRect>();
  UIRect* grows = motion->body ? motion->body : self;
  ASSERT_LT(self->alpha, 1.0f);
  if (reduced) EXPECT_FLOAT_EQ(grows->scale, 1.0f);
  else EXPECT_LT(grows->scale, 1.0f);
  FieldWriter fields;
  motion->Inspect(fields);
  const std::string json = fields.Json();
  EXPECT_NE(json.find(reduced ? "\"reduced\":true" : "\"reduced\":false"), std::string::npos) << json;
  EXPECT_NE(json.find(reduced ? "\"seconds\":0.1" : "\"seconds\":0.2"), std::string::npos) << json;
}
INSTANTIATE_TEST_SUITE_P(Motion, PanelEaseTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Less" : "Full"; });

}  // namespace
}  // namespace sf::test
