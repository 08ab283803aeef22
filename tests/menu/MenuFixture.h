#pragma once
// A headless engine with the game's real scenes, started in the menu with a given player
// record, driven the way a player drives it: taps on buttons' centres, slider drags, frames.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/GameManager.h"
#include "core/PlayerDataFile.h"
#include "core/SaveAndLoad.h"
#include "core/SceneNames.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/services/Services.h"
#include "platform/ui/UISystem.h"
#include "scenes/Scenes.h"

namespace sf::test {

class MenuFixture : public ::testing::Test {
 protected:
  /// The device clock at the start of each test (UTC seconds).
  static constexpr double kClock = 1'700'000'000;

  void SetUp() override {
    namespace fs = std::filesystem;
    dir_ = fs::temp_directory_path() / ("sf_menu_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Application::SetPersistentDataPath(dir_.string());
    const char* assets = std::getenv("STAIRFALL_ASSETS");
    Resources::SetAssetRoot(assets ? assets : STAIRFALL_ASSET_DIR);
    Log::SetEcho(false);
    Random::Seed(1);
    engine_ = std::make_unique<Engine>();
    RegisterScenes(*engine_);
    DeviceClock::Set(kClock);
  }

  void TearDown() override {
    engine_.reset();
    TakeSoundRecords();
    Application::TakeOpenedUrls();
    Log::TakeLines();
    std::filesystem::remove_all(dir_);
  }

  /// Saves `record` as the player's file, loads the menu and runs its first frame. What the
  /// load itself wrote (sounds, log lines) is dropped.
  void StartMenu(const PlayerData& record = PlayerData{}) {
    ASSERT_TRUE(SavePlayerDataFile(SaveAndLoad::SavePath(), record).ok);
    engine_->LoadSceneNow(engine_->SceneIndexOf(names::kMenuScene));
    Step();
    TakeSoundRecords();
    Log::TakeLines();
  }

  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) engine_->Frame(1 / 60.f, 1 / 60.f);
  }

  /// The live object of that name, shown or hidden; null (and a failure) if none or several.
  GameObject* Obj(const std::string& name) {
    GameObject* found = nullptr;
    int count = 0;
    engine_->ForEachObject([&](GameObject* o) {
      if (o->name == name) {
        found = o;
        ++count;
      }
    });
    EXPECT_EQ(count, 1) << "objects named " << name;
    return count == 1 ? found : nullptr;
  }
  template <class T> T* Get(const std::string& name) {
    GameObject* o = Obj(name);
    return o ? o->GetComponent<T>() : nullptr;
  }
  bool Shown(const std::string& name) {
    GameObject* o = Obj(name);
    return o && o->activeInHierarchy();
  }
  std::string Text(const std::string& name) {
    auto* l = Get<Label>(name);
    return l ? l->text : "<no label " + name + ">";
  }

  /// Why a tap on the button's centre would not click it ("" when it would).
  std::string WhyNot(const std::string& name) {
    return engine_->ui().WhyNotClickable(Get<Button>(name));
  }
  /// A tap on the button's centre, then one frame. Fails when the tap would not click it.
  /// Several buttons may share the name (the game scene's two home buttons) if one is shown.
  ::testing::AssertionResult Press(const std::string& name) {
    Button* b = nullptr;
    int shown = 0;
    engine_->ForEachObject([&](GameObject* o) {
      if (o->name == name && o->activeInHierarchy() && o->GetComponent<Button>()) {
        b = o->GetComponent<Button>();
        ++shown;
      }
    });
    if (shown > 1) return ::testing::AssertionFailure() << shown << " buttons named " << name << " are shown";
    if (!b) b = Get<Button>(name);
    if (!b) return ::testing::AssertionFailure() << "no button " << name;
    std::string why = engine_->ui().WhyNotClickable(b);
    if (!why.empty()) return ::testing::AssertionFailure() << name << " cannot be pressed: " << why;
    Rect r = b->GetComponent<UIRect>()->ScreenRect();
    engine_->ui().QueueTap(r.cx(), r.cy());
    Step();
    return ::testing::AssertionSuccess();
  }
  /// Moves a shown slider to `v` as a drag would.
  ::testing::AssertionResult Slide(const std::string& name, float v) {
    auto* s = Get<Slider>(name);
    if (!s) return ::testing::AssertionFailure() << "no slider " << name;
    std::string why = engine_->ui().WhyNotSlidable(s);
    if (!why.empty()) return ::testing::AssertionFailure() << name << " cannot be moved: " << why;
    s->Set(v);
    return ::testing::AssertionSuccess();
  }

  /// Runs frames until `done` holds, at most `maxFrames`; false if it never did.
  template <class Pred> bool StepUntil(Pred done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }

  GameManager& gm() { return *GameManager::instance; }
  PlayerData& data() { return *GameManager::instance->playerData; }
  PlayerData SavedFile() { return LoadPlayerDataFile(SaveAndLoad::SavePath()).data; }

  /// Sound effects played since the last call, as "name@volume" (the music left out).
  std::vector<std::string> Sounds() {
    std::vector<std::string> out;
    for (auto& r : TakeSoundRecords()) {
      if (r.name == "bgm") continue;
      char vol[32];
      std::snprintf(vol, sizeof vol, "%g", r.volume);
      out.push_back(r.name + "@" + vol);
    }
    return out;
  }

  std::filesystem::path dir_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace sf::test
