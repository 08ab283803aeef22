// The page's own sprites and music (src/platform/web/PageAssets.h) and the sound device's side of
// them (MixerAudio on SDL's dummy audio driver): what the first frame holds back is made first,
// a voice asked for before its music is made starts once it is, a failure is told once and stops
// the making, and what is made is the desktop build's assets to the bit.
#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/window/SdlAudio.h"
#include "platform/web/PageAssets.h"

namespace sf {
namespace {

// A clock that moves on by one second each time it is read: Work(0) makes one piece.
std::function<double()> Ticking() {
  auto t = std::make_shared<double>(0);
  return [t] { return *t += 1; };
}

TEST(PageAssets, TheFirstFramesSpritesAreMadeFirstAfterIt) {
  std::vector<std::string> drawn;
  PageAssets assets([&](const std::string& name, sfgen::Picture& out) {
    drawn.push_back(name);
    return sfgen::DrawSprite(name, out);
  });
  assets.DeferImages(true);
  MadeImage image;
  EXPECT_EQ(assets.Image("logo", image), AssetMaker::State::NotYet);
  EXPECT_EQ(assets.Image("player", image), AssetMaker::State::NotYet);
  EXPECT_EQ(assets.Image("logo", image), AssetMaker::State::NotYet);  // asked twice, made once
  EXPECT_TRUE(drawn.empty()) << "the first frame waited for a drawing";
  assets.DeferImages(false);

  const auto clock = Ticking();
  assets.Work(0, clock);
  assets.Work(0, clock);
  ASSERT_EQ(drawn, (std::vector<std::string>{"logo", "player"})) << "the held-back sprites come first, in order";
  // Then the music, a piece at a time, before any other sprite.
  assets.Work(0, clock);
  EXPECT_EQ(drawn.size(), 2u);

  // A sprite asked for after the first frame is made there and then.
  ASSERT_EQ(assets.Image("door", image), AssetMaker::State::Ready);
  EXPECT_EQ(image.w, 128);
  EXPECT_EQ(image.h, 160);
  EXPECT_EQ(drawn.back(), "door");
  EXPECT_FALSE(assets.MakesImage("icon")) << "the application icon is the page's file, not a sprite of the game";
  EXPECT_FALSE(assets.MakesImage("no_such_sprite"));
}

TEST(PageAssets, TheMusicIsKnownAtOnceAndTellsItsWaitersWhenMade) {
  PageAssets assets;
  double seconds = 0;
  ASSERT_TRUE(assets.MakesSound(PageAssets::MusicPath(), seconds));
  EXPECT_DOUBLE_EQ(seconds, 24.0);
  EXPECT_FALSE(assets.MakesSound("Sound/SE/se_yes", seconds)) << "the effects are downloaded";
  MadeSound sound;
  EXPECT_FALSE(assets.Sound(PageAssets::MusicPath(), sound));
  int told = 0;
  assets.WhenReady(PageAssets::MusicPath(), [&] { ++told; });
  const auto clock = Ticking();
  assets.Work(0, clock);
  EXPECT_EQ(told, 0) << "told before the music was made";
  while (!assets.Sound(PageAssets::MusicPath(), sound)) assets.Work(0, clock);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(sound.channels, 2);
  EXPECT_EQ(sound.rate, 44100);
  EXPECT_EQ(sound.frames, 1058400u);
  assets.WhenReady(PageAssets::MusicPath(), [&] { ++told; });
  EXPECT_EQ(told, 2) << "a waiter after the music is made hears at once";
}

TEST(PageAssets, AFailureIsToldOnceAndStopsTheMaking) {
  struct Case {
    const char* what;
    PageAssets::Drawer draw;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"out of memory", [](const std::string& name, sfgen::Picture& out) -> bool {
         if (name == "door") throw std::bad_alloc();
         return sfgen::DrawSprite(name, out);
       }, "out of memory"},
      {"an empty drawing", [](const std::string& name, sfgen::Picture& out) {
         if (name == "door") return true;  // said yes, drew nothing
         return sfgen::DrawSprite(name, out);
       }, "came out empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageAssets assets(c.draw);
    std::vector<std::string> told;
    assets.onFailure = [&](const char* why) { told.push_back(why); };
    int musicHeard = 0;
    assets.WhenReady(PageAssets::MusicPath(), [&] { ++musicHeard; });
    MadeImage image;
    EXPECT_EQ(assets.Image("door", image), AssetMaker::State::Failed);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("'door'"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find(c.why), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("Reload the page"), std::string::npos) << told[0];
    EXPECT_EQ(assets.Image("player", image), AssetMaker::State::Failed) << "made on after a failure";
    EXPECT_EQ(assets.Image("door", image), AssetMaker::State::Failed);
    assets.Work(1e9, Ticking());
    EXPECT_TRUE(assets.finished());
    EXPECT_EQ(musicHeard, 0) << "a waiter told of music that was never made";
    EXPECT_EQ(told.size(), 1u) << "the failure was told again";
  }
}

std::map<std::string, std::string> DigestLines(const std::string& text) {
  std::map<std::string, std::string> lines;
  std::istringstream in(text);
  for (std::string kind, name, shape, digest; in >> kind >> name >> shape >> digest;)
    lines[kind + " " + name] = shape + " " + digest;
  return lines;
}

TEST(PageAssets, WhatItMakesIsTheDesktopBuildsAssets) {
  // The desktop's tools wrote these when they made the assets of this build.
  std::string desktop;
  for (const char* file : {"sprites.txt", "sounds.txt"}) {
    std::ifstream in(std::string(STAIRFALL_DIGEST_DIR) + "/" + file);
    ASSERT_TRUE(in) << STAIRFALL_DIGEST_DIR << "/" << file;
    desktop += std::string(std::istreambuf_iterator<char>(in), {});
  }
  const auto want = DigestLines(desktop);
  const auto made = DigestLines(PageAssets().Digests());
  ASSERT_EQ(made.size(), 39u) << "38 sprites and the music";
  for (const auto& [name, line] : made) {
    ASSERT_TRUE(want.count(name)) << name << " is not an asset of the desktop build";
    EXPECT_EQ(line, want.at(name)) << name;
  }
}

// --- the sound device -------------------------------------------------------------------------

// A maker whose music is made when the test says so.
class LateMusic : public AssetMaker {
 public:
  bool MakesImage(const std::string&) const override { return false; }
  State Image(const std::string&, MadeImage&) override { return State::Failed; }
  bool MakesSound(const std::string& path, double& seconds) const override {
    seconds = 1;
    return path == "Sound/Music/late";
  }
  bool Sound(const std::string& path, MadeSound& out) override {
    if (!made || path != "Sound/Music/late") return false;
    out = {2, 44100, pcm.data(), pcm.size() / 2};
    return true;
  }
  void WhenReady(const std::string&, std::function<void()> ready) override {
    if (made) ready();
    else waiters.push_back(std::move(ready));
  }
  void Make() {
    made = true;
    for (auto& w : waiters) w();
    waiters.clear();
  }
  std::vector<int16_t> pcm = std::vector<int16_t>(2 * 44100, 1000);
  bool made = false;
  std::vector<std::function<void()>> waiters;
};

class MadeSoundDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string reason;
    if (!mixer.Open(reason)) GTEST_SKIP() << "no sound device: " << reason;
    SetAssetMaker(&maker);
    clip.path = "Sound/Music/late";
    clip.name = "late";
    clip.file = "/nonexistent/late.ogg";
  }
  void TearDown() override {
    SetAssetMaker(nullptr);
    mixer.Close();
  }
  LateMusic maker;
  MixerAudio mixer;
  AudioClip clip;
};

TEST_F(MadeSoundDevice, AVoiceAskedForEarlyPlaysOnceTheMusicIsMade) {
  const int voice = mixer.Play(clip, 0.5f, true);
  ASSERT_GT(voice, 0) << "the music was refused while it was being made";
  EXPECT_TRUE(mixer.IsPlaying(voice)) << "a waiting voice counts as playing, so that nobody plays it again";
  mixer.SetVolume(voice, 0.25f);
  maker.Make();
  EXPECT_TRUE(mixer.IsPlaying(voice)) << "the music did not start once made";
  mixer.Stop(voice);
  EXPECT_FALSE(mixer.IsPlaying(voice));
  // Made already: it plays at once.
  const int again = mixer.Play(clip, 0.5f, true);
  EXPECT_GT(again, 0);
  EXPECT_TRUE(mixer.IsPlaying(again));
}

TEST_F(MadeSoundDevice, AVoiceStoppedBeforeTheMusicIsMadeStaysSilent) {
  const int voice = mixer.Play(clip, 0.5f, true);
  ASSERT_GT(voice, 0);
  mixer.Stop(voice);
  maker.Make();
  EXPECT_FALSE(mixer.IsPlaying(voice)) << "a stopped voice started when the music came";
}

TEST_F(MadeSoundDevice, AGoneDeviceIsNotCalledWhenTheMusicComesLater) {
  // A second device that asks for the music and is gone before it is made (under ASan a call
  // into it would be a use after free).
  mixer.Close();
  auto early = std::make_unique<MixerAudio>();
  std::string reason;
  ASSERT_TRUE(early->Open(reason)) << reason;
  ASSERT_GT(early->Play(clip, 0.5f, true), 0);
  early.reset();
  maker.Make();
  EXPECT_TRUE(maker.waiters.empty());
}

}  // namespace
}  // namespace sf
