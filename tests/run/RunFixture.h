#pragma once
// The game fixture with what the run's screens need: a run started with a given balance and
// waited on until it is playable, look-ups of hidden widgets, sounds with their volumes, and
// the two ways of ending a run's stretch (stepping down well, stepping off).
#include <algorithm>
#include <string>
#include <vector>

#include "run/CoinAndGemController.h"
#include "run/GameBoostController.h"
#include "support/GameFixture.h"

namespace sf::test {

using Strings = std::vector<std::string>;

class RunFixture : public GameFixture {
 protected:
  using Mode = GameManager::Game_mode;

  void SetUp() override {
    GameFixture::SetUp();
    Advertising::SetReady(true);
  }
  void TearDown() override {
    GameFixture::TearDown();  // an ad still on screen ends with its scene
    Advertising::SetReady(true);
  }

  /// A returning player's record (the how-to already seen) with these balances.
  static PlayerData Record(int coins, int gems) {
    PlayerData r;
    r.first_shown_howToPlay = true;
    r.coin = coins;
    r.gem = gems;
    return r;
  }

  /// Starts a run with this record, mode and level and steps until it is playable; what the
  /// start played and logged is dropped. Works again within a test: the record also becomes
  /// the live one of the manager that survives the reload.
  void StartPlaying(const PlayerData& record, Mode mode = Mode::Normal, int level = 1) {
    if (GameManager::instance) *GameManager::instance->playerData = record;
    RunOptions options;
    options.mode = mode;
    options.level = level;
    options.record = record;
    StartRun(options);
    gm().isGamePause = false;
    ASSERT_TRUE(WaitPlayable());
    TakeSoundRecords();
    Log::TakeLines();
  }

  // --- objects -------------------------------------------------------------------------------

  /// Shown: an active object of that name exists (btn_home is there twice, never shown twice).
  bool Shown(const std::string& name) { return Obj(name) != nullptr; }
  /// The text of the label of that name, shown or hidden.
  std::string Text(const std::string& name) {
    auto* l = Get<Label>(name);
    return l ? l->text : "<no label " + name + ">";
  }
  bool Interactable(const std::string& name) {
    auto* b = Get<Button>(name);
    return b && b->interactable;
  }
  void Key(const std::string& key) {
    engine_->ui().QueueKey(key);
    Step();
  }

  MainGameController& mgc() { return *controller(); }
  GameBoostController& shop() { return *Get<GameBoostController>("Canvas_Boost"); }

  // --- the run -------------------------------------------------------------------------------

  /// Steps down `n` stairs the right way.
  void StepDown(int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(StepRight()) << "step " << i + 1;
      ASSERT_FALSE(player()->isDead) << "died on step " << i + 1;
    }
  }
  /// Steps off the staircase and waits for the game-over screen.
  void Die() {
    ASSERT_TRUE(Press(WrongButton()));
    ASSERT_TRUE(StepUntil([&] { return Shown("GameOverPanel"); }, 300, "the game-over screen"));
  }

  /// Sound effects played since the last call, as "name@volume" (the music and the
  /// character's own clips left out).
  Strings Effects() {
    return SoundsWithVolume([](const std::string& name) { return name.rfind("se_", 0) == 0; });
  }
  static bool Contains(const Strings& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
  }
  /// Log lines since the last call that contain `part`.
  Strings LogWith(const std::string& part) {
    Strings out;
    for (auto& line : Log::TakeLines())
      if (line.find(part) != std::string::npos) out.push_back(line);
    return out;
  }
};

}  // namespace sf::test
