// The long run: the bot plays the real scenes headless, frame after frame, through normal and
// time-limit runs, deaths, continues paid with gems and with the stand-in ad, doubled takings,
// restarts, going home and back, pauses and trips to the background. A driver in this file
// steers between the bot's runs, only with taps a player could make at the centre of buttons
// a tap would click (and a wrong step now and then, as a player would make one).
//
// On every frame the staircase keeps its shape, the number of live objects stays bounded, and
// after a warm-up the resident memory grows by no more than 1 MB (long form, and not under
// AddressSanitizer, whose shadow memory and quarantine make the figure meaningless). The
// sanitizer build runs the same test, so LeakSanitizer checks what the soak leaves behind.
//
// Frames: STAIRFALL_SOAK_FRAMES (default 50,000; 15,000 under AddressSanitizer); the game's and
// the driver's random draws: STAIRFALL_SOAK_SEED. The long form:
//   STAIRFALL_SOAK_FRAMES=1000000 build/test_soak
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/GameManager.h"
#include "core/GameSetting.h"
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
#include "platform/services/Services.h"
#include "platform/ui/UISystem.h"
#include "run/MainGameController.h"
#include "scenes/Scenes.h"
#include "support/GameFixture.h"
#include "world/AutoPlayer.h"
#include "world/Player.h"
#include "world/StairsManager.h"

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_UNDER_ASAN 1
#endif
#endif
#ifndef SOAK_UNDER_ASAN
#define SOAK_UNDER_ASAN 0
#endif

namespace sf {
namespace {

constexpr float kDt = 1.0f / 60.0f;

long Frames() {
  const char* env = std::getenv("STAIRFALL_SOAK_FRAMES");
  long n = env ? std::atol(env) : 0;
  if (n > 0) return n;
  return SOAK_UNDER_ASAN ? 15'000 : 50'000;
}

size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return 0;
  return resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

// --- what a run does, besides the bot's steps ---------------------------------------------------

enum class Continue { None, Gem, AdWatched, AdSkipped };
enum class Leave { Restart, Home, PauseHome };
enum class Death { Slip, TimeOut };

struct RunPlan {
  const char* what;
  GameManager::Game_mode mode;  // chosen in the menu (a restart keeps the mode it had)
  Continue cont;                // at the first game over
  bool doubleCoins;             // at the last game over: the ad that doubles the takings
  Leave leave;
  Death death;                  // a wrong step, or the player stops until the time runs out
};

using Mode = GameManager::Game_mode;
const RunPlan kPlans[] = {
    {"normal, continue for gems, restart", Mode::Normal, Continue::Gem, false, Leave::Restart, Death::Slip},
    {"normal, continue after an ad, doubled takings, home", Mode::Normal, Continue::AdWatched, true, Leave::Home,
     Death::Slip},
    {"time limit, the time runs out, home", Mode::TimeLimit, Continue::None, false, Leave::Home, Death::TimeOut},
    {"normal, an ad skipped, restart", Mode::Normal, Continue::AdSkipped, false, Leave::Restart, Death::Slip},
    {"normal, home from the pause panel", Mode::Normal, Continue::None, false, Leave::PauseHome, Death::Slip},
    {"time limit, doubled takings, home", Mode::TimeLimit, Continue::None, true, Leave::Home, Death::Slip},
};
constexpr int kPlanCount = static_cast<int>(sizeof kPlans / sizeof kPlans[0]);

struct Tally {
  long frames = 0, normalRuns = 0, timeLimitRuns = 0, deaths = 0, gemContinues = 0, adContinues = 0,
       adsSkipped = 0, doubledTakings = 0, restarts = 0, homes = 0, pauseHomes = 0, backgrounds = 0,
       mistakes = 0, timeOuts = 0, steps = 0;
};

// --- the staircase's shape -----------------------------------------------------------------------

/// "" when the staircase is whole; otherwise what is wrong with it.
std::string StaircaseFault(const StairsManager& s) {
  char buf[256];
  const auto& list = s.childTransformList;
  if (static_cast<int>(list.size()) != s.numberOfStairs) {
    std::snprintf(buf, sizeof buf, "%zu stairs in the list, %d expected", list.size(), s.numberOfStairs);
    return buf;
  }
  std::set<const Transform*> inList(list.begin(), list.end());
  if (inList.size() != list.size()) return "a stair appears twice in childTransformList";
  const auto& children = s.transform()->children();
  std::set<const Transform*> kids(children.begin(), children.end());
  if (kids != inList) {
    std::snprintf(buf, sizeof buf, "the staircase has %zu children, not exactly its %zu stairs", children.size(),
                  list.size());
    return buf;
  }
  for (size_t i = 0; i + 1 < list.size(); ++i) {
    const Vector3 a = list[i]->position(), b = list[i + 1]->position();
    // Positions are floats: deep down the staircase a step carries the rounding of its depth.
    const float kEps = std::max(1e-3f, 4 * std::fabs(b.y) * std::numeric_limits<float>::epsilon());
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    if (std::fabs(std::fabs(dx) - s.distanceX) > kEps || std::fabs(dy + s.distanceY) > kEps || std::fabs(dz) > kEps) {
      std::snprintf(buf, sizeof buf, "stairs %zu and %zu are (%g, %g, %g) apart", i, i + 1, dx, dy, dz);
      return buf;
    }
  }
  for (size_t i = 0; i < list.size(); ++i) {
    const Vector3 k = list[i]->localScale;
    const float fx = k.x / s.stairsWidth, fy = k.y / s.stairsHeight;
    // At rest exactly the stair's size; during a landing pulse up to a quarter larger, both ways
    // alike (the last shrinking step may land a hair under the rest size for one frame).
    if (k.z != 0 || fx < 1 - 1e-4f || fx > 1.25f + 1e-4f || std::fabs(fx - fy) > 1e-3f) {
      std::snprintf(buf, sizeof buf, "stair %zu has the scale (%g, %g, %g)", i, k.x, k.y, k.z);
      return buf;
    }
  }
  return "";
}

// --- the soak ------------------------------------------------------------------------------------

class Soak : public test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    Advertising::SetReady(true);
    PlayerData first;
    first.first_shown_howToPlay = false;  // the how-to panel of a first run, closed by the bot
    const char* seed = std::getenv("STAIRFALL_SOAK_SEED");
    random_.seed(seed && *seed ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : 7u);
    LoadScene(names::kIntroScene, first, seed && *seed ? std::strtoull(seed, nullptr, 10) : 20240601);
    AutoPlayer::Install(/*humanPace=*/false);
    bot_ = FindComponent<AutoPlayer>("AutoPlayer");
    ASSERT_NE(bot_, nullptr);
  }

  /// A tap at the centre of the named button, when a tap would click it. One per frame.
  bool Tap(const char* name) {
    if (tapped_) return false;
    GameObject* go = GameObject::Find(name);
    auto* button = go ? go->GetComponent<Button>() : nullptr;
    auto* rect = go ? go->GetComponent<UIRect>() : nullptr;
    if (!button || !rect || !engine_->ui().WhyNotClickable(button).empty()) return false;
    const Rect r = rect->ScreenRect();
    engine_->ui().QueueTap(r.cx(), r.cy());
    tapped_ = true;
    return true;
  }

  void Menu() {
    bot_->SetEnabled(false);
    const RunPlan& plan = kPlans[nextPlan_ % kPlanCount];
    GameManager* gm = GameManager::instance;
    if (++menuFrames_ == 1) leaving_ = clockMoved_ = false;  // just arrived
    if (menuFrames_ > 1800) {
      fault_ = "stuck in the menu for 30 s";
      return;
    }
    if (menuFrames_ < 20) return;  // a moment on the menu, as a person takes
    if (plan.cont == Continue::Gem && gm && gm->playerData->gem < 50) gm->playerData->gem += 50;  // the record's gems
    if (plan.mode == Mode::TimeLimit) {
      // The mode rests for five minutes after each of its runs; the device clock jumps past that.
      if (!clockMoved_) {
        DeviceClock::Set(DeviceClock::NowSeconds() + 301);
        clockMoved_ = true;
        return;
      }
      if (leaving_) return;  // the run's scene comes at the start of the next frame
      if (Tap("btn_gameMode_timming")) leaving_ = true;
      else Tap("btn_gameMode");
    } else {
      if (leaving_) return;
      if (Tap("btn_classic")) leaving_ = true;
      else Tap("btn_closeGameMode");
    }
  }

  /// The step of this run at which the player slips: a few dozen stairs after `steps`. The
  /// driver's own generator, so that the game's draws stay the game's.
  int SlipAfter(int steps) { return steps + std::uniform_int_distribution<int>(30, 600)(random_); }

  void NewRun(MainGameController* mgc) {
    runId_ = mgc->gameObject()->id();
    plan_ = &kPlans[nextPlan_++ % kPlanCount];
    GameManager* gm = GameManager::instance;
    timeLimit_ = gm->current_gameMode == Mode::TimeLimit;
    (timeLimit_ ? tally_.timeLimitRuns : tally_.normalRuns)++;
    if (plan_->cont == Continue::Gem && gm->playerData->gem < GameSetting::setting_gemForContinue)
      gm->playerData->gem += 50;  // a restart into a gem continue: the record's gems again
    runSteps0_ = bot_->steps();
    // After a few hundred steps the player slips, or stops and lets the time run out, or
    // leaves through the pause panel.
    mistakeAt_ = SlipAfter(0);
    continueTried_ = doubleTried_ = wasDead_ = pauseTapped_ = clockMoved_ = leaving_ = false;
    deadFrames_ = waitFrames_ = 0;
    slipFrames_ = -1;
  }

  void Run() {
    auto* mgc = FindComponent<MainGameController>(names::kMainGameController);
    auto* player = FindComponent<Player>(names::kPlayerPath);
    auto* stairs = FindComponent<StairsManager>(names::kStairsManager);
    GameManager* gm = GameManager::instance;
    if (!mgc || !player || !stairs || !gm) {
      bot_->SetEnabled(false);
      return;
    }
    if (mgc->gameObject()->id() != runId_) NewRun(mgc);
    menuFrames_ = 0;

    if (Advertising::showing()) {
      bot_->SetEnabled(false);
      if (adToSkip_ && Tap("btn_ad_skip")) {
        adToSkip_ = false;
        ++tally_.adsSkipped;
      }
      return;
    }

    if (player->isDead) {
      bot_->SetEnabled(false);
      slipFrames_ = -1;
      if (!wasDead_) {
        wasDead_ = true;
        ++tally_.deaths;
        if (waitFrames_ > 0) ++tally_.timeOuts;
        waitFrames_ = 0;
      }
      if (++deadFrames_ > 1200) {
        fault_ = "the game-over screen offered no way on for 20 s (home: " + WhyNot("btn_home") +
                 "; restart: " + WhyNot("btn_restart") + "; continue: " + WhyNot("btn_gameover_continue_ads") +
                 "; double: " + WhyNot("btn_gameover_doubleCoins") + ")";
        return;
      }
      GameOver();
      return;
    }
    if (slipFrames_ >= 0) {
      // After a slip the bot waits for the fall: a second step before the physics has seen the
      // first one would move the character on from a spot with no stair under it.
      bot_->SetEnabled(false);
      if (++slipFrames_ > 60) fault_ = "a wrong step did not end the run within a second";
      return;
    }
    const int steps = bot_->steps() - runSteps0_;
    if (wasDead_) {  // back from a continue: the next slip ends it again
      wasDead_ = false;
      deadFrames_ = 0;
      mistakeAt_ = SlipAfter(steps);
    }

    if (plan_->leave == Leave::PauseHome && steps >= 40) {
      bot_->SetEnabled(false);
      if (!pauseTapped_) {
        if (Tap("btn_pause")) pauseTapped_ = true;
      } else if (gm->isGamePause && !leaving_ && Tap("btn_home")) {
        ++tally_.pauseHomes;
        leaving_ = true;
      }
      return;
    }
    if (mistakeAt_ >= 0 && steps >= mistakeAt_ && plan_->death == Death::TimeOut) {
      bot_->SetEnabled(false);  // the player stops and watches the time run out
      if (gm->isGamePause) Tap("btn_resume");  // back from the background: the run goes on
      // It runs out within the time it showed when the player stopped (plus the pauses).
      if (waitFrames_ == 0) waitLimit_ = static_cast<int>((player->timeRemaining + 10) * 60);
      if (++waitFrames_ > waitLimit_) {
        char buf[160];
        std::snprintf(buf, sizeof buf, " (time left %g, first touch %d, paused %d)", player->timeRemaining,
                      player->firstTouch(), gm->isGamePause);
        fault_ = std::string("the time did not run out while the player stood still") + buf;
      }
      return;
    }
    if (mistakeAt_ >= 0 && steps >= mistakeAt_ && player->stairsReady() && player->triggerCount > 0 &&
        engine_->physics().steps() > lastStepPhysics_ && !gm->isGamePause) {
      // A player's slip: the button that does not lead to the next stair.
      const auto& list = stairs->childTransformList;
      const int side = list[1]->position().x > list[0]->position().x ? 1 : -1;
      bot_->SetEnabled(false);
      if (Tap(side == player->direction ? "btn_change" : "btn_move")) {
        ++tally_.mistakes;
        mistakeAt_ = -1;
        slipFrames_ = 0;
      }
      return;
    }
    bot_->SetEnabled(true);
  }

  void GameOver() {
    const bool firstGameOver = !continueTried_;
    if (firstGameOver && plan_->cont != Continue::None && !timeLimit_) {
      const bool gem = plan_->cont == Continue::Gem;
      if (Tap(gem ? "btn_gameover_continue_gem" : "btn_gameover_continue_ads")) {
        continueTried_ = true;
        if (gem) ++tally_.gemContinues;
        else if (plan_->cont == Continue::AdWatched) ++tally_.adContinues;
        adToSkip_ = plan_->cont == Continue::AdSkipped;
      } else if (deadFrames_ > 600) {
        fault_ = std::string("no continue offered at the game over of a run planned as: ") + plan_->what;
      }
      return;
    }
    if (plan_->doubleCoins && !doubleTried_) {
      if (Tap("btn_gameover_doubleCoins")) {
        doubleTried_ = true;
        ++tally_.doubledTakings;
      } else if (deadFrames_ > 600) {
        fault_ = std::string("no doubled takings offered in a run planned as: ") + plan_->what;
      }
      return;
    }
    const bool home = timeLimit_ || plan_->leave != Leave::Restart;
    if (!leaving_ && Tap(home ? "btn_home" : "btn_restart")) {
      ++(home ? tally_.homes : tally_.restarts);
      leaving_ = true;  // the scene goes at the start of the next frame
    }
  }

  void BeforeFrame(long frame) {
    tapped_ = false;
    const std::string scene = engine_->activeSceneName();
    if (scene == names::kMenuScene) {
      Menu();
    } else if (scene == names::kMainScene) {
      Run();
      // Now and then the game goes to the background for a frame and comes back (not while a
      // tap of the driver's waits for its frame, or a slip for its fall).
      if (frame % 4999 == 0 && frame > 0) backgroundDue_ = true;
      if (backgroundDue_ && !tapped_ && slipFrames_ < 0) {
        backgroundDue_ = false;
        engine_->SetApplicationPaused(true);
        engine_->Frame(kDt, kDt);
        engine_->SetApplicationPaused(false);
        ++tally_.backgrounds;
      }
    } else {
      bot_->SetEnabled(false);
    }
  }

  void AfterFrame() {
    auto* player = FindComponent<Player>(names::kPlayerPath);
    auto* stairs = FindComponent<StairsManager>(names::kStairsManager);
    if (bot_->steps() != botSteps_) {
      botSteps_ = bot_->steps();
      lastStepPhysics_ = engine_->physics().steps();
    }
    if (player && stairs && player->stairsReady()) {
      std::string fault = StaircaseFault(*stairs);
      if (!fault.empty()) fault_ = "staircase: " + fault;
    }
    // Stuck: alive in a run, nothing on top, and the bot has not stepped for a minute.
    const bool running = player && stairs && player->stairsReady() && !player->isDead && !Advertising::showing() &&
                         GameManager::instance && !GameManager::instance->isGamePause;
    if (running && bot_->enabled()) {
      if (++idleFrames_ > 3600) {
        fault_ = "the bot made no step for 60 s of a run (contacts " + std::to_string(player->triggerCount) +
                 ", the move button: " + WhyNot("btn_move") +
                 ", last press " + bot_->lastPress() + ")";
      }
    } else {
      idleFrames_ = 0;
    }
    if (bot_->steps() != idleSteps_) {
      idleSteps_ = bot_->steps();
      idleFrames_ = 0;
    }
    // Sounds and log lines are records for tests; a real player never reads them.
    if (engine_->frame() % 600 == 0) {
      TakeSoundRecords();
      Log::TakeLines();
    }
  }

  AutoPlayer* bot_ = nullptr;
  Tally tally_;
  std::string fault_;

  std::minstd_rand random_{7};
  bool tapped_ = false;
  int nextPlan_ = 0;
  const RunPlan* plan_ = &kPlans[0];
  uint64_t runId_ = 0;
  bool timeLimit_ = false;
  int runSteps0_ = 0, mistakeAt_ = -1, menuFrames_ = 0, deadFrames_ = 0, botSteps_ = 0, idleSteps_ = 0;
  int lastStepPhysics_ = 0, slipFrames_ = -1, waitFrames_ = 0, waitLimit_ = 0;
  long idleFrames_ = 0;
  bool continueTried_ = false, doubleTried_ = false, wasDead_ = false, adToSkip_ = false, pauseTapped_ = false,
       clockMoved_ = false, leaving_ = false, backgroundDue_ = false;
};

TEST_F(Soak, TheBotPlaysEveryPathAndTheGameStaysWhole) {
  const long frames = Frames();
  const long warmUp = std::min<long>(frames / 5, 50'000);
  size_t objectsPeakWarmUp = 0, objectsPeakAfterWarmUp = 0;
  size_t rssAtWarmUp = 0, rssPeakAfterWarmUp = 0;
  std::vector<size_t> menuObjects;  // live objects on each arrival in the menu
  std::string lastScene;

  for (long f = 0; f < frames && fault_.empty(); ++f) {
    BeforeFrame(f);
    engine_->Frame(kDt, kDt);
    AfterFrame();

    const size_t objects = engine_->objectCount();
    size_t& peak = f < warmUp ? objectsPeakWarmUp : objectsPeakAfterWarmUp;
    peak = std::max(peak, objects);
    const std::string scene = engine_->activeSceneName();
    if (scene != lastScene && scene == names::kMenuScene) menuObjects.push_back(objects);
    lastScene = scene;
    if (f == warmUp) rssAtWarmUp = ResidentBytes();
    if (f > warmUp && f % 1000 == 0) rssPeakAfterWarmUp = std::max(rssPeakAfterWarmUp, ResidentBytes());
  }
  const long played = static_cast<long>(engine_->frame());
  ASSERT_EQ(fault_, "") << "at frame " << played << " (" << engine_->activeSceneName() << "), run " << nextPlan_
                        << " planned as: " << plan_->what << ", " << bot_->steps() - runSteps0_ << " steps into it";

  const double rssGrowthKb =
      rssPeakAfterWarmUp > rssAtWarmUp ? static_cast<double>(rssPeakAfterWarmUp - rssAtWarmUp) / 1024.0 : 0.0;
  std::printf(
      "soak: %ld frames: %ld normal and %ld time-limit runs, %ld deaths (%ld by a wrong step, %ld by the time running out), %ld continues for "
      "gems, %ld after an ad, %ld ads skipped, %ld doubled takings, %ld restarts, %ld homes from the game over, %ld "
      "from the pause panel, %ld trips to the background, %d bot steps\n",
      played, tally_.normalRuns, tally_.timeLimitRuns, tally_.deaths, tally_.mistakes, tally_.timeOuts, tally_.gemContinues,
      tally_.adContinues, tally_.adsSkipped, tally_.doubledTakings, tally_.restarts, tally_.homes, tally_.pauseHomes,
      tally_.backgrounds, bot_->steps());
  std::printf("soak: live objects: peak %zu in the warm-up, %zu after it; in the menu: first %zu, last %zu, most %zu\n",
              objectsPeakWarmUp, objectsPeakAfterWarmUp, menuObjects.empty() ? 0 : menuObjects.front(),
              menuObjects.empty() ? 0 : menuObjects.back(),
              menuObjects.empty() ? 0 : *std::max_element(menuObjects.begin(), menuObjects.end()));
  std::printf("soak: resident memory at warm-up (frame %ld) %.1f MB, growth after it %.1f KB%s\n", warmUp,
              static_cast<double>(rssAtWarmUp) / (1024.0 * 1024.0), rssGrowthKb,
              SOAK_UNDER_ASAN ? " (AddressSanitizer build: not checked)" : "");

  // Every path was taken (the shortest form still covers a few rounds of the plans).
  EXPECT_GT(tally_.normalRuns, 0);
  EXPECT_GT(tally_.timeLimitRuns, 0);
  EXPECT_GT(tally_.mistakes, 0);
  EXPECT_GT(tally_.timeOuts, 0);
  EXPECT_GT(tally_.gemContinues, 0);
  EXPECT_GT(tally_.adContinues, 0);
  EXPECT_GT(tally_.adsSkipped, 0);
  EXPECT_GT(tally_.doubledTakings, 0);
  EXPECT_GT(tally_.restarts, 0);
  EXPECT_GT(tally_.homes, 0);
  EXPECT_GT(tally_.pauseHomes, 0);
  EXPECT_GT(tally_.backgrounds, 0);

  // Bounded objects: the menu is rebuilt the same way each time, and no run piles objects up
  // (after the warm-up the peak is no higher than the warm-up's own).
  ASSERT_FALSE(menuObjects.empty());
  EXPECT_LE(*std::max_element(menuObjects.begin(), menuObjects.end()), menuObjects.front() + 16)
      << "objects pile up from one visit of the menu to the next";
  EXPECT_LE(objectsPeakAfterWarmUp, objectsPeakWarmUp + objectsPeakWarmUp / 4) << "more objects late in the soak than early";

  // Memory: checked in the long form only (a short run has not settled its allocator yet).
  if (!SOAK_UNDER_ASAN && frames >= 500'000) {
    EXPECT_LE(rssGrowthKb, 1024.0) << "resident memory grew after warm-up";
  }
}

}  // namespace
}  // namespace sf
