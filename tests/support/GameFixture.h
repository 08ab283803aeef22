#pragma once
// A headless engine with the game's real scenes, started in the game scene with a chosen mode,
// level, seed and player record, and driven the way a player drives it: taps on the centres of
// buttons, and frames of exactly 1/60 s of game and real time.
//
//   StartRun({.level = 1});           // the first frame has run
//   ASSERT_TRUE(WaitPlayable());      // staircase laid out, in-run buttons shown
//   ASSERT_TRUE(StepRight());         // the right button for the next stair, seen by physics
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/GameManager.h"
#include "core/PlayerData.h"
#include "core/PlayerDataFile.h"
#include "core/SaveAndLoad.h"
#include "core/SceneNames.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Render.h"
#include "platform/services/Services.h"
#include "platform/ui/UISystem.h"
#include "run/MainGameController.h"
#include "scenes/Scenes.h"
#include "support/AssetRoot.h"
#include "support/TempDir.h"
#include "world/CameraManager.h"
#include "world/ItemManager.h"
#include "world/Player.h"
#include "world/StairsManager.h"

namespace sf::test {

/// How a run starts.
struct RunOptions {
  GameManager::Game_mode mode = GameManager::Game_mode::Normal;
  /// The selected level (GameManager::gameMode_normal_selectedLevel).
  int level = 1;
  /// Seed of the shared random generator, set just before the game scene is built.
  uint64_t seed = 1;
  /// The player's save file before the run. By default the how-to panel counts as shown, so it
  /// does not cover the in-run buttons.
  PlayerData record = [] {
    PlayerData d;
    d.first_shown_howToPlay = true;
    return d;
  }();
};

class GameFixture : public ::testing::Test {
 protected:
  static constexpr float kDt = 1.0f / 60.0f;
  /// The device clock at the start of each test (UTC seconds).
  static constexpr double kClock = 1'700'000'000;

  void SetUp() override {
    temp_ = std::make_unique<TempDir>("stairfall-game");
    ASSERT_FALSE(temp_->path().empty()) << "no temporary folder";
    dir_ = temp_->path();
    Application::SetPersistentDataPath(dir_.string());
    Resources::SetAssetRoot(AssetRoot());
    Log::SetEcho(false);
    engine_ = std::make_unique<Engine>();
    RegisterScenes(*engine_);
    DeviceClock::Set(kClock);
    DrainRecords();
  }

  void TearDown() override {
    engine_.reset();
    DrainRecords();
    temp_.reset();
  }

  static void DrainRecords() {
    TakeSoundRecords();
    Handheld::TakeVibrationCount();
    Application::TakeOpenedUrls();
    Sharing::TakeShared();
    Log::TakeLines();
  }

  // --- starting -------------------------------------------------------------------------------

  /// Saves the record, builds the game scene, sets the mode and level on the surviving "GM" (as
  /// the menu would before the load), and runs the first frame. What the load itself played or
  /// logged stays readable through Sounds() and LogLines().
  void StartRun(const RunOptions& options = {}) {
    ASSERT_TRUE(SavePlayerDataFile(SaveAndLoad::SavePath(), options.record).ok);
    Random::Seed(options.seed);
    engine_->LoadSceneNow(engine_->SceneIndexOf(names::kMainScene));
    ASSERT_NE(GameManager::instance, nullptr);
    GameManager::instance->current_gameMode = options.mode;
    GameManager::instance->gameMode_normal_selectedLevel = options.level;
    Step();
  }

  /// Saves the record and loads any scene (the intro, "MenuScene", "MainScene") without
  /// running a frame.
  void LoadScene(const std::string& scene, const PlayerData& record = PlayerData{}, uint64_t seed = 1) {
    ASSERT_TRUE(SavePlayerDataFile(SaveAndLoad::SavePath(), record).ok);
    Random::Seed(seed);
    engine_->LoadSceneNow(engine_->SceneIndexOf(scene));
  }

  /// Steps until the staircase is laid out and the move button takes taps.
  ::testing::AssertionResult WaitPlayable(int maxFrames = 180) {
    return StepUntil(
        [&] { return player()->stairsReady() && WhyNot("btn_move").empty() && WhyNot("btn_change").empty(); },
        maxFrames, "the staircase ready and the in-run buttons shown");
  }

  // --- frames ---------------------------------------------------------------------------------

  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) engine_->Frame(kDt, kDt);
  }

  /// Steps one frame at a time until `done` holds (checked before each frame too).
  ::testing::AssertionResult StepUntil(const std::function<bool()>& done, int maxFrames,
                                       const std::string& what = "the condition") {
    for (int i = 0; i <= maxFrames; ++i) {
      if (done()) return ::testing::AssertionSuccess();
      if (i < maxFrames) Step();
    }
    return ::testing::AssertionFailure() << what << " did not happen within " << maxFrames << " frames";
  }

  // --- input ----------------------------------------------------------------------------------

  /// Why a tap on the button's centre would not click it ("" when it would): the shown button
  /// of that name, else a hidden one ("hidden"), else "no button NAME".
  std::string WhyNot(const std::string& name) {
    GameObject* o = GameObject::Find(name);
    Button* b = o ? o->GetComponent<Button>() : nullptr;
    if (!b)
      engine_->ForEachObject([&](GameObject* any) {
        if (!b && any->name == name) b = any->GetComponent<Button>();
      });
    if (!b) return "no button " + name;
    return engine_->ui().WhyNotClickable(b);
  }

  /// A tap on the button's centre through the input system, then one frame (in which the tap
  /// is handled). Fails, tapping nothing, when the tap would not click it.
  ::testing::AssertionResult Press(const std::string& name) {
    GameObject* o = GameObject::Find(name);
    auto* b = o ? o->GetComponent<Button>() : nullptr;
    if (!b) return ::testing::AssertionFailure() << name << " cannot be pressed: no shown button " << name;
    return PressButton(b, name);
  }
  /// The same for a button found another way; `name` is for the failure message.
  ::testing::AssertionResult PressButton(Button* b, const std::string& name) {
    std::string why = engine_->ui().WhyNotClickable(b);
    if (!why.empty()) return ::testing::AssertionFailure() << name << " cannot be pressed: " << why;
    Rect r = b->GetComponent<UIRect>()->ScreenRect();
    engine_->ui().QueueTap(r.cx(), r.cy());
    Step();
    return ::testing::AssertionSuccess();
  }

  /// The button that steps onto the next stair: move when it lies on the side the character
  /// faces, change otherwise.
  std::string RightButton() {
    auto& list = stairs()->childTransformList;
    int side = list[1]->position().x > list[0]->position().x ? 1 : -1;
    return side == player()->direction ? "btn_move" : "btn_change";
  }
  std::string WrongButton() { return RightButton() == "btn_move" ? "btn_change" : "btn_move"; }

  /// Presses the button, then steps until a physics step has followed the step (the contact
  /// count and the contact check have seen it).
  ::testing::AssertionResult PressAndSettle(const std::string& name) {
    auto pressed = Press(name);
    if (!pressed) return pressed;
    int mark = engine_->physics().steps();
    return StepUntil([&] { return engine_->physics().steps() > mark; }, 5, "a physics step after " + name);
  }
  ::testing::AssertionResult StepRight() { return PressAndSettle(RightButton()); }
  ::testing::AssertionResult StepWrong() { return PressAndSettle(WrongButton()); }

  // --- look-ups -------------------------------------------------------------------------------

  /// The active object of that name or path ("Player Parent/Player").
  GameObject* Obj(const std::string& path) { return GameObject::Find(path); }
  template <class T> T* Find(const std::string& path) {
    GameObject* o = Obj(path);
    return o ? o->GetComponent<T>() : nullptr;
  }
  /// The one live object of that name, shown or hidden; null (and a failure) if none or several.
  GameObject* Any(const std::string& name) {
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
    GameObject* o = Any(name);
    return o ? o->GetComponent<T>() : nullptr;
  }
  /// Live objects of that name, shown or hidden.
  int CountObjects(const std::string& name) {
    int n = 0;
    engine_->ForEachObject([&](GameObject* o) { n += o->name == name ? 1 : 0; });
    return n;
  }
  std::string Text(const std::string& path) {
    auto* l = Find<Label>(path);
    return l ? l->text : "<no label " + path + ">";
  }

  Player* player() { return Find<Player>(names::kPlayerPath); }
  StairsManager* stairs() { return Find<StairsManager>(names::kStairsManager); }
  ItemManager* items() { return Find<ItemManager>(names::kItemManager); }
  MainGameController* controller() { return Find<MainGameController>(names::kMainGameController); }
  Camera* camera() { return Camera::main(); }
  CameraManager* cameraManager() { return camera() ? camera()->GetComponent<CameraManager>() : nullptr; }
  GameManager& gm() { return *GameManager::instance; }
  PlayerData& data() { return *GameManager::instance->playerData; }
  PlayerData SavedFile() { return LoadPlayerDataFile(SaveAndLoad::SavePath()).data; }

  // --- records --------------------------------------------------------------------------------

  /// Sound effects and clips played since the last call, by name (the music left out).
  std::vector<std::string> Sounds() {
    std::vector<std::string> out;
    for (auto& r : TakeSoundRecords())
      if (r.name != "bgm") out.push_back(r.name);
    return out;
  }
  /// Sounds played since the last call whose names `keep` takes, as "name@volume".
  template <class Keep> std::vector<std::string> SoundsWithVolume(Keep keep) {
    std::vector<std::string> out;
    for (auto& r : TakeSoundRecords()) {
      if (!keep(r.name)) continue;
      char vol[32];
      std::snprintf(vol, sizeof vol, "%g", r.volume);
      out.push_back(r.name + "@" + vol);
    }
    return out;
  }
  static int Count(const std::vector<std::string>& v, const std::string& s) {
    int n = 0;
    for (auto& x : v) n += x == s ? 1 : 0;
    return n;
  }
  std::vector<std::string> LogLines() {
    std::vector<std::string> out;
    for (auto& l : Log::TakeLines()) out.push_back(l);
    return out;
  }

  /// The player's data folder, a fresh one for each test.
  std::filesystem::path dir_;
  std::unique_ptr<Engine> engine_;

 private:
  std::unique_ptr<TempDir> temp_;
};

}  // namespace sf::test
