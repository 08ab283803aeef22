#pragma once
// A headless engine with the game's real scenes, started in the game scene with a given player
// record, mode and level, and driven the way a player drives it: taps on buttons' centres,
// keys, frames. It knows which of the two buttons takes the next stair, so a test can play
// well or step off on purpose.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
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
#include "run/CoinAndGemController.h"
#include "run/GameBoostController.h"
#include "run/MainGameController.h"
#include "scenes/Scenes.h"
#include "world/Player.h"
#include "world/StairsManager.h"

namespace sf::test {

using Strings = std::vector<std::string>;

class RunFixture : public ::testing::Test {
 protected:
  static constexpr double kClock = 1'700'000'000;
  using Mode = GameManager::Game_mode;

  void SetUp() override {
    namespace fs = std::filesystem;
    dir_ = fs::temp_directory_path() / ("sf_run_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Application::SetPersistentDataPath(dir_.string());
    const char* assets = std::getenv("STAIRFALL_ASSETS");
    Resources::SetAssetRoot(assets ? assets : STAIRFALL_ASSET_DIR);
    Log::SetEcho(false);
    Random::Seed(7);
    Advertising::SetReady(true);
    engine_ = std::make_unique<Engine>();
    RegisterScenes(*engine_);
    DeviceClock::Set(kClock);
  }

  void TearDown() override {
    engine_.reset();
    if (Advertising::showing()) Advertising::Finish("failed");
    Advertising::SetReady(true);
    TakeSoundRecords();
    Sharing::TakeShared();
    Log::TakeLines();
    std::filesystem::remove_all(dir_);
  }

  /// Saves `record` (and makes it the live one), loads the game scene in that mode and level (the how-to already seen
  /// unless the record says otherwise) and runs until the staircase is laid out and the
  /// fade-in is over. What the start wrote (sounds, log) is dropped.
  void StartRun(PlayerData record, Mode mode = Mode::Normal, int level = 1) {
    ASSERT_TRUE(SavePlayerDataFile(SaveAndLoad::SavePath(), record).ok);
    engine_->LoadSceneNow(engine_->SceneIndexOf(names::kMainScene));
    *gm().playerData = record;  // the manager outlives a reload: give it the record too
    gm().current_gameMode = mode;
    gm().gameMode_normal_selectedLevel = level;
    gm().isGamePause = false;
    ASSERT_TRUE(StepUntil([&] { return player().stairsReady() && Shown("panel_buttons"); }, 120))
        << "the run never got ready";
    TakeSoundRecords();
    Log::TakeLines();
  }

  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) engine_->Frame(1 / 60.f, 1 / 60.f);
  }
  bool StepUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }

  // --- objects -------------------------------------------------------------------------------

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
  /// The active object of that name (btn_home exists twice, never shown twice).
  GameObject* Active(const std::string& name) { return GameObject::Find(name); }
  template <class T> T* Get(const std::string& name) {
    GameObject* o = Obj(name);
    return o ? o->GetComponent<T>() : nullptr;
  }
  bool Shown(const std::string& name) {
    GameObject* o = Active(name);
    return o && o->activeInHierarchy();
  }
  std::string Text(const std::string& name) {
    auto* l = Get<Label>(name);
    return l ? l->text : "<no label " + name + ">";
  }
  bool Interactable(const std::string& name) {
    auto* b = Get<Button>(name);
    return b && b->interactable;
  }

  /// A tap on the centre of the shown button of that name, then one frame. Fails when the
  /// tap would not click it (hidden, off, covered), with the reason.
  ::testing::AssertionResult Press(const std::string& name) {
    GameObject* o = Active(name);
    auto* b = o ? o->GetComponent<Button>() : nullptr;
    if (!b) return ::testing::AssertionFailure() << "no shown button " << name;
    std::string why = engine_->ui().WhyNotClickable(b);
    if (!why.empty()) return ::testing::AssertionFailure() << name << " cannot be pressed: " << why;
    Rect r = b->GetComponent<UIRect>()->ScreenRect();
    engine_->ui().QueueTap(r.cx(), r.cy());
    Step();
    return ::testing::AssertionSuccess();
  }
  void Key(const std::string& key) {
    engine_->ui().QueueKey(key);
    Step();
  }

  // --- the run -------------------------------------------------------------------------------

  GameManager& gm() { return *GameManager::instance; }
  PlayerData& data() { return *GameManager::instance->playerData; }
  PlayerData SavedFile() { return LoadPlayerDataFile(SaveAndLoad::SavePath()).data; }
  MainGameController& mgc() { return *FindComponent<MainGameController>(names::kMainGameController); }
  Player& player() { return *FindComponent<Player>(names::kPlayerPath); }
  StairsManager& stairs() { return *FindComponent<StairsManager>(names::kStairsManager); }
  GameBoostController& shop() { return *Get<GameBoostController>("Canvas_Boost"); }

  /// The button that takes the character onto the next stair.
  std::string RightButton() {
    float dx = stairs().childTransformList.at(1)->position().x - player().transform()->position().x;
    return dx * static_cast<float>(player().direction) > 0 ? "btn_move" : "btn_change";
  }
  std::string WrongButton() { return RightButton() == "btn_move" ? "btn_change" : "btn_move"; }

  /// Steps down `n` stairs correctly, letting the physics see each landing.
  void StepDown(int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(Press(RightButton())) << "step " << i + 1;
      Step(2);
      ASSERT_FALSE(player().isDead) << "died on step " << i + 1;
    }
  }
  /// Steps off the staircase and waits for the game-over screen.
  void Die() {
    ASSERT_TRUE(Press(WrongButton()));
    ASSERT_TRUE(StepUntil([&] { return Shown("GameOverPanel"); }, 300)) << "no game over after a wrong step";
  }
  /// A returning player's record: the how-to-play already seen.
  static PlayerData Record(int coins, int gems) {
    PlayerData r;
    r.first_shown_howToPlay = true;
    r.coin = coins;
    r.gem = gems;
    return r;
  }

  /// Sound effects played since the last call, as "name@volume" (the music and the
  /// character's own clips left out).
  Strings Sounds() {
    Strings out;
    for (auto& r : TakeSoundRecords()) {
      if (r.name.rfind("se_", 0) != 0) continue;
      char vol[32];
      std::snprintf(vol, sizeof vol, "%g", r.volume);
      out.push_back(r.name + "@" + vol);
    }
    return out;
  }
  /// Log lines since the last call that contain `part`.
  Strings LogWith(const std::string& part) {
    Strings out;
    for (auto& line : Log::TakeLines())
      if (line.find(part) != std::string::npos) out.push_back(line);
    return out;
  }

  std::filesystem::path dir_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace sf::test
