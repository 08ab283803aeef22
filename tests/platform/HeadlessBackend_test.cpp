// The headless backend's clock and its silent audio device, and the two visual effects, which
// run on that clock and must leave the shared random generator alone.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/Backend.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/render/Effects.h"
#include "platform/render/Render.h"
#include "platform/services/Services.h"
#include "platform/ui/Widgets.h"

namespace sf {
namespace {

// Runs the backend and the engine code on simulated time: each test gets a fresh engine with an
// opened headless backend, and Step advances the clock by 1/60 s a frame. Clip lengths and effect
// lifetimes are therefore checked as frame counts, with no real waiting. Tests drive the backend
// directly but read many results through static interfaces such as Time, Resources and GameObject,
// so the engine and the backend must both exist first.
class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = std::make_unique<Engine>();
    backend_ = MakeHeadlessBackend({true});
    std::string error;
    ASSERT_TRUE(backend_->Open(error)) << error;
  }
  // Reverse order of SetUp, so the backend never outlives the engine it was opened under.
  void TearDown() override {
    backend_.reset();
    engine_.reset();
  }
  // A failed ASSERT leaves only this helper, not the test that called it, which goes on with fewer
  // frames run.
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) ASSERT_TRUE(backend_->Frame());
  }
  // The path names no real file: the silent device times a voice from `length` alone.
  static AudioClip Clip(float length) { return {"Sound/SE/test", "test", "/nonexistent/test.wav", length}; }

  std::unique_ptr<Engine> engine_;
  std::unique_ptr<Backend> backend_;
};

TEST_F(HeadlessTest, ClockAdvancesOneSixtiethPerFrame) {
  EXPECT_TRUE(backend_->headless());
  Step(90);
  EXPECT_DOUBLE_EQ(backend_->Now(), 1.5);
  EXPECT_NEAR(Time::realtimeSinceStartup(), 1.5, 1e-6);
  EXPECT_NEAR(Time::time(), 1.5, 1e-6);
  EXPECT_EQ(Time::frameCount(), 90u);
}

TEST_F(HeadlessTest, VoicesSoundForTheClipsLength) {
  AudioDevice* dev = Resources::audioDevice();
  ASSERT_NE(dev, nullptr) << "Open installs the silent device";
  int shot = dev->Play(Clip(0.5f), 1, false);
  int loop = dev->Play(Clip(0.1f), 0.5f, true);
  ASSERT_GT(shot, 0);
  ASSERT_GT(loop, 0);
  EXPECT_NE(shot, loop);
  // Frame 30 would land exactly on 0.5 s, so the checks sit on either side of it, at frames 29 and
  // 31.
  Step(29);
  EXPECT_TRUE(dev->IsPlaying(shot)) << "0.48 s into a 0.5 s clip";
  Step(2);
  EXPECT_FALSE(dev->IsPlaying(shot)) << "0.52 s into a 0.5 s clip";
  EXPECT_TRUE(dev->IsPlaying(loop)) << "a loop sounds until stopped";
  dev->Stop(loop);
  EXPECT_FALSE(dev->IsPlaying(loop));
  // Ids are never handed out twice, even after the voices ended.
  int next = dev->Play(Clip(0.5f), 1, false);
  EXPECT_NE(next, shot);
  EXPECT_NE(next, loop);
}

TEST_F(HeadlessTest, PlatformRecordsWithoutOpeningAnything) {
  ASSERT_NE(Application::platform(), nullptr);
  // The records are static, so earlier entries are drained first; the exact counts below depend on
  // it.
  Application::TakeOpenedUrls();
  Handheld::TakeVibrationCount();
  Application::OpenURL("https://example.invalid/page");
  Handheld::Vibrate();
  Handheld::Vibrate();
  EXPECT_EQ(Application::TakeOpenedUrls(), std::vector<std::string>{"https://example.invalid/page"});
  EXPECT_EQ(Handheld::TakeVibrationCount(), 2);
}

TEST_F(HeadlessTest, FloatUpRisesFadesAndGoes) {
  GameObject* text = GameObject::Create("float");
  auto* label = text->AddComponent<Label>();
  // Starting below 1 shows that the fade scales the label's own alpha: 0.8 becomes 0.4 half way,
  // not 0.5.
  label->color = {1, 1, 1, 0.8f};
  GameObject* child = GameObject::Create("icon", &text->transform());
  auto* sprite = child->AddComponent<SpriteRenderer>();
  auto* fx = text->AddComponent<FloatUp>();
  fx->riseSpeed = 2;
  fx->lifetime = 1;

  Step(30);  // Start and the first Update share frame 1
  EXPECT_NEAR(text->transform().position().y, 2.0f * 30 / 60, 1e-3) << "height after half a second";
  EXPECT_NEAR(label->color.a, 0.8f * 0.5f, 0.02f) << "label alpha half way";
  EXPECT_NEAR(sprite->color.a, 0.5f, 0.02f) << "child sprite alpha half way";
  // 61 frames make 1.017 s, just past the lifetime of 1. The lookup goes by name because `text`
  // may dangle by now.
  Step(31);
  EXPECT_EQ(GameObject::Find("float"), nullptr) << "gone after its lifetime";
}

TEST_F(HeadlessTest, ParticleBurstLivesItsLifetimeAndLeavesSharedRandomAlone) {
  Random::Seed(1234);
  int expected[5];
  for (int& v : expected) v = Random::Range(0, 1000000);

  // Same seed again: a single draw by the burst would shift the five values compared below.
  Random::Seed(1234);
  GameObject* fx = GameObject::Create("burst");
  fx->transform().localPosition = {1, 2, 0};
  auto* burst = fx->AddComponent<ParticleBurst>();
  burst->count = 20;
  burst->lifetime = 0.5f;
  // Without gravity the speed stays constant, so distance from the start is speed times time: 11
  // moves of 1/60 s.
  burst->gravity = 0;
  Step(1);  // emitted at Start, then moved once
  ASSERT_EQ(burst->particles().size(), 20u);
  Step(10);
  for (const auto& p : burst->particles()) {
    float dx = p.position.x - 1, dy = p.position.y - 2;
    float dist = std::sqrt(dx * dx + dy * dy);
    EXPECT_GE(dist, burst->speedMin * 11 / 60 - 1e-3f);
    EXPECT_LE(dist, burst->speedMax * 11 / 60 + 1e-3f);
    EXPECT_LT(burst->ColorOf(p).a, 1.0f) << "fading";
  }
  for (int v : expected) EXPECT_EQ(Random::Range(0, 1000000), v) << "effects must not draw from the shared generator";
  // 41 frames in all, 0.68 s, well past the 0.5 s lifetime.
  Step(30);
  EXPECT_EQ(GameObject::Find("burst"), nullptr) << "destroyed once every particle died";
}

}  // namespace
}  // namespace sf
