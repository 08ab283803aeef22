// The game's own frame, headless (physics, UI, the game's components; nothing drawn), with the
// bot playing as fast as it is allowed:
//   BM_EmptyScene        the engine with nothing in it: the floor the game's frame stands on
//   BM_NormalRun         a running normal game (frames per second; compare with the empty scene),
//                        with a record the run never beats, so that no frame saves
//   BM_NormalRunAllocs   heap allocations per frame over 20,000 frames of a run, apart from the
//                        frames that make an object (an item, an effect, a sound's object) and
//                        the frames after them, in which the new objects start;
//                        /1 with the bot, /0 with taps queued between frames (the game alone)
//   BM_TimeLimitSaves    a first time-limit run, where every stair beats the best score and the
//                        record is saved (temp file, fsync, rename) in that frame: the time of
//                        those frames against the frames around them
// Figures and commands: docs/PERFORMANCE.md.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "core/GameManager.h"
#include "core/PlayerData.h"
#include "core/PlayerDataFile.h"
#include "core/SceneNames.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/services/Services.h"
#include "platform/ui/UISystem.h"
#include "scenes/Scenes.h"
#include "support/AssetRoot.h"
#include "world/AutoPlayer.h"
#include "world/Player.h"
#include "world/StairsManager.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

/// A headless game in its own data directory, started in the game scene in a mode with the bot
/// installed, and run until the staircase is laid out.
class Game {
 public:
  /// `bot`: the built-in bot plays (its look-ups by name run inside the frame); otherwise the
  /// benchmark taps the right button itself between frames, like a player's finger.
  /// `saves`: false gives the record a best score and a level no run reaches, so that the run
  /// never saves (the saves are measured on their own).
  explicit Game(sf::GameManager::Game_mode mode, bool bot = true, bool saves = true) {
    namespace fs = std::filesystem;
    dir_ = fs::temp_directory_path() / ("sf_game_bench_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    sf::Application::SetPersistentDataPath(dir_.string());
    sf::Resources::SetAssetRoot(sf::test::AssetRoot());
    sf::Log::SetEcho(false);
    sf::Advertising::SetReady(true);
    sf::PlayerData record;
    record.first_shown_howToPlay = true;
    if (!saves) {
      record.best_score = 1'000'000;
      record.progress_lv = 100'000;
    }
    sf::SavePlayerDataFile(dir_.string() + "/save.dat", record);
    engine_ = std::make_unique<sf::Engine>();
    sf::RegisterScenes(*engine_);
    sf::DeviceClock::Set(1'700'000'000);
    sf::Random::Seed(1);
    engine_->LoadSceneNow(engine_->SceneIndexOf(sf::names::kMainScene));
    sf::GameManager::instance->current_gameMode = mode;
    sf::GameManager::instance->gameMode_normal_selectedLevel = 1;
    if (bot) sf::AutoPlayer::Install(/*humanPace=*/false);
    for (int i = 0; i < 120; ++i) Frame();
    player_ = player();
    stairs_ = sf::FindComponent<sf::StairsManager>(sf::names::kStairsManager);
    for (const char* name : {"btn_move", "btn_change"}) {
      sf::GameObject* go = sf::GameObject::Find(name);
      sf::Rect r = go->GetComponent<sf::UIRect>()->ScreenRect();
      (name[4] == 'm' ? move_ : change_) = {r.cx(), r.cy()};
    }
  }

  /// Between frames: a tap on the button for the next stair once the physics has seen the last
  /// step (what the bot does, with its look-ups done here, outside the measured frame).
  void Tap() {
    if (!player_ || player_->isDead || !player_->stairsReady() || player_->triggerCount <= 0) return;
    if (engine_->physics().steps() <= stepMark_) return;
    const auto& list = stairs_->childTransformList;
    const int side = list[1]->position().x > list[0]->position().x ? 1 : -1;
    const Point p = side == player_->direction ? move_ : change_;
    engine_->ui().QueueTap(p.x, p.y);
    stepMark_ = engine_->physics().steps() + 1;  // the tap lands in the next frame's input
  }
  ~Game() {
    engine_.reset();
    Drain();
    std::filesystem::remove_all(dir_);
  }

  void Frame() { engine_->Frame(kDt, kDt); }
  sf::Engine& engine() { return *engine_; }
  /// The records kept for tests (sounds played, log lines) are bounded; emptied now and then so
  /// that their upkeep is not what a benchmark measures.
  static void Drain() {
    sf::TakeSoundRecords();
    sf::Log::TakeLines();
  }
  /// The id of the newest live object: it grows in any frame that makes an object.
  uint64_t NewestId() const {
    uint64_t newest = 0;
    engine_->ForEachObject([&](sf::GameObject* o) { newest = std::max(newest, o->id()); });
    return newest;
  }
  sf::Player* player() { return sf::FindComponent<sf::Player>(sf::names::kPlayerPath); }

 private:
  struct Point {
    float x = 0, y = 0;
  };
  sf::Player* player_ = nullptr;
  sf::StairsManager* stairs_ = nullptr;
  Point move_, change_;
  int stepMark_ = 0;
  std::filesystem::path dir_;
  std::unique_ptr<sf::Engine> engine_;
};

void BM_EmptyScene(benchmark::State& state) {
  sf::Log::SetEcho(false);
  sf::Engine engine;
  for (int i = 0; i < 120; ++i) engine.Frame(kDt, kDt);
  for (auto _ : state) engine.Frame(kDt, kDt);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_NormalRun(benchmark::State& state) {
  Game game(sf::GameManager::Game_mode::Normal, /*bot=*/true, /*saves=*/false);
  uint64_t frames = 0;
  for (auto _ : state) {
    game.Frame();
    if (++frames % 4096 == 0) {
      state.PauseTiming();
      Game::Drain();
      state.ResumeTiming();
    }
  }
  sf::Player* p = game.player();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["objects"] = static_cast<double>(game.engine().objectCount());
  state.counters["dead"] = p && p->isDead ? 1 : 0;
}

void BM_NormalRunAllocs(benchmark::State& state) {
  const bool bot = state.range(0) != 0;
  for (auto _ : state) {
    Game game(sf::GameManager::Game_mode::Normal, bot, /*saves=*/false);
    constexpr int kFrames = 20'000;
    // The records of sounds and log lines that tests read are left to fill up to their bounds,
    // as in a long session where nobody reads them: their lists grow a few times, then stay.
    Game::Drain();
    uint64_t newest = game.NewestId();
    long plainFrames = 0, plainAllocs = 0, plainFramesAllocating = 0, makingFrames = 0, makingAllocs = 0;
    std::map<uint64_t, int> counts;  // allocations in a plain frame -> how many such frames
    bool madeLastFrame = false;
    for (int f = 0; f < kFrames; ++f) {
      if (!bot) game.Tap();
      const uint64_t before = bench::Allocations();
      game.Frame();
      const uint64_t allocs = bench::Allocations() - before;
      const uint64_t now = game.NewestId();
      // A new object starts (its Start, a burst's particles) in the frame after the one that
      // made it: both count as making it.
      const bool making = now != newest || madeLastFrame;
      madeLastFrame = now != newest;
      if (making) {
        ++makingFrames;
        makingAllocs += static_cast<long>(allocs);
      } else {
        ++plainFrames;
        plainAllocs += static_cast<long>(allocs);
        if (allocs) {
          ++plainFramesAllocating;
          ++counts[allocs];
        }
      }
      newest = now;
    }
    state.counters["plain_frames"] = static_cast<double>(plainFrames);
    state.counters["plain_allocs_per_frame"] = static_cast<double>(plainAllocs) / static_cast<double>(plainFrames);
    state.counters["plain_frames_allocating"] = static_cast<double>(plainFramesAllocating);
    state.counters["making_frames"] = static_cast<double>(makingFrames);
    state.counters["making_allocs_per_frame"] =
        makingFrames ? static_cast<double>(makingAllocs) / static_cast<double>(makingFrames) : 0.0;
    if (std::getenv("STAIRFALL_BENCH_VERBOSE"))
      for (auto& [allocs, count] : counts)
        std::fprintf(stderr, "%s: %d plain frames with %llu allocations\n", bot ? "bot" : "taps", count,
                     static_cast<unsigned long long>(allocs));
  }
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_TimeLimitSaves(benchmark::State& state) {
  for (auto _ : state) {
    Game game(sf::GameManager::Game_mode::TimeLimit);
    sf::GameManager* gm = sf::GameManager::instance;
    std::vector<double> ms;
    std::vector<bool> saved;
    // Until the run ends (or a minute of play): a first time-limit run saves on every stair.
    for (int f = 0; f < 3600; ++f) {
      const int best = gm->playerData->best_score;
      const auto t0 = std::chrono::steady_clock::now();
      game.Frame();
      const auto t1 = std::chrono::steady_clock::now();
      ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      saved.push_back(gm->playerData->best_score != best);
      if (game.player() && game.player()->isDead) break;
    }
    std::vector<double> saving, around;
    for (size_t i = 0; i < ms.size(); ++i) {
      if (saved[i]) {
        saving.push_back(ms[i]);
        continue;
      }
      // A frame without a save within three frames of one.
      bool near = false;
      for (size_t j = i >= 3 ? i - 3 : 0; j <= i + 3 && j < ms.size(); ++j) near = near || saved[j];
      if (near) around.push_back(ms[i]);
    }
    state.counters["saves"] = static_cast<double>(saving.size());
    state.counters["save_frame_ms_median"] = Median(saving);
    state.counters["save_frame_ms_worst"] = saving.empty() ? 0 : *std::max_element(saving.begin(), saving.end());
    state.counters["around_ms_median"] = Median(around);
    state.counters["around_ms_worst"] = around.empty() ? 0 : *std::max_element(around.begin(), around.end());
  }
}

BENCHMARK(BM_EmptyScene);
BENCHMARK(BM_NormalRun);
// 1: the bot plays; 0: taps between frames (the game's own allocations alone).
BENCHMARK(BM_NormalRunAllocs)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeLimitSaves)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
