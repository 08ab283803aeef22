// Recorded runs played back. Each run of the table is played through the fixture the way a
// player plays it (taps, a continue, the shop, pause and the background); the recording it left
// in runs/last.run is then replayed in a fresh engine, as `stairfall --headless --replay` does,
// and must end as the run ended.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <functional>

#include "core/RunCode.h"
#include "run/RunRecorder.h"
#include "run/RunRecording.h"
#include "run/RunSession.h"
#include "run/RunFixture.h"
#include "platform/physics/PhysicsWorld.h"

namespace sf {
namespace {

using test::RunFixture;

class Replays : public RunFixture {
 public:
  struct PlayedRun {
    const char* what;
    void (Replays::*play)();
  };

 protected:
  /// The recording the last run left; fails the test when there is none or it is bad.
  RunRecording LastRun() {
    RunRecording run;
    std::string why = runfile::Load(RunSession::RunsDir() + "/last.run", run);
    EXPECT_EQ(why, "") << "runs/last.run";
    return run;
  }

  /// Leaves the game scene by its home button (the recording is kept as the scene goes).
  void GoHome() {
    if (!Shown("btn_home")) {
      ASSERT_TRUE(Press("btn_pause"));
    }
    ASSERT_TRUE(Press("btn_home"));
    Step(2);
    ASSERT_EQ(engine_->activeSceneName(), names::kMenuScene);
  }

  /// Replays `run` in a new engine from nothing, frame by frame, and returns the summary line.
  std::string ReplayFresh(const RunRecording& run) {
    engine_.reset();
    engine_ = std::make_unique<Engine>();
    RegisterScenes(*engine_);
    // The replaying game's own ad state is the other one: the replay must take the run's.
    Advertising::SetReady(!run.start.adsReady);
    RunSession& session = RunSession::Get();
    session.StartReplay(run, /*leaveOnInput=*/false);
    for (size_t i = 0; i < run.frames.size() + 10 && session.replaying(); ++i) Step();  // the tape's deltas
    std::string summary = session.ReplaySummary();
    session.ClearReplay();
    return summary;
  }

 public:
  // The runs of the table, played as a player plays them.
  void PlayTwoLevelsWithAContinue() {
    StartPlaying(Record(0, 30), Mode::Normal, 1);
    StepDown(mgc().level_data_stairs);
    ASSERT_EQ(gm().gameMode_normal_selectedLevel, 2);
    StepDown(3);
    Die();
    ASSERT_TRUE(Press("btn_gameover_continue_gem"));
    ASSERT_TRUE(WaitPlayable());
    StepDown(2);
    Die();
    GoHome();
  }
  void PlayTimeLimitForAGem() {
    StartPlaying(Record(0, 0), Mode::TimeLimit, 1);
    for (int i = 0; i < 400 && mgc().current_collectedGem == 0 && !player()->isDead; ++i)
      ASSERT_TRUE(StepRight()) << "step " << i;
    ASSERT_GT(mgc().current_collectedGem, 0) << "no gem within 400 steps";
    Die();
    GoHome();
  }
  void PlayWithTheShop() {
    StartPlaying(Record(5000, 0), Mode::Normal, 1);
    ASSERT_TRUE(Press("btn_buyBoost"));
    ASSERT_TRUE(Press("btn_boost_coin"));
    ASSERT_TRUE(Press("btn_boost_time"));
    ASSERT_TRUE(Press("btn_boost_go"));
    StepDown(6);
    Die();
    GoHome();
  }
  void PlayWithPauseAndBackground() {
    StartPlaying(Record(0, 0), Mode::Normal, 2);
    StepDown(3);
    ASSERT_TRUE(Press("btn_pause"));
    Step(20);
    ASSERT_TRUE(Press("btn_resume"));
    StepDown(2);
    engine_->SetApplicationPaused(true);
    Step(30);
    engine_->SetApplicationPaused(false);
    Step(5);
    ASSERT_TRUE(Press("btn_resume"));
    StepDown(2);
    Die();
    ASSERT_TRUE(Press("btn_restart"));  // a restart ends the run too
    Step(2);
  }
  void PlayStepsAndAFall() {
    StartPlaying(Record(0, 0), Mode::Normal, 1);
    StepDown(4);
    Die();
    GoHome();
  }
  void PlayAdsThatPayAndAdsThatDoNot() {
    // No gems: only the ad continues. One fails to show and one is skipped (neither continues),
    // the third is watched to its end and continues; the double reward's ad then fails.
    StartPlaying(Record(0, 0), Mode::Normal, 1);
    StepDown(3);
    Die();
    ASSERT_TRUE(Press("btn_gameover_continue_ads"));
    FinishAdAsTheAutomationDoes("failed");
    ASSERT_TRUE(Shown("GameOverPanel"));
    ASSERT_TRUE(Press("btn_gameover_continue_ads"));
    ASSERT_TRUE(Press("btn_ad_skip"));
    ASSERT_TRUE(Shown("GameOverPanel"));
    ASSERT_TRUE(Press("btn_gameover_continue_ads"));
    ASSERT_TRUE(StepUntil([&] { return !Shown("panel_adBreak"); }, 600, "the ad's countdown"));
    ASSERT_TRUE(WaitPlayable());
    StepDown(2);
    Die();
    ASSERT_TRUE(Press("btn_gameover_doubleCoins"));
    FinishAdAsTheAutomationDoes("skipped");
    GoHome();
  }
  void PlayWithNoAdReady() {
    // The greyed ad buttons are tapped anyway: a replay that had an ad ready would play one and
    // continue the run.
    Advertising::SetReady(false);
    StartPlaying(Record(0, 0), Mode::Normal, 1);
    StepDown(2);
    Die();
    ASSERT_FALSE(Interactable("btn_gameover_continue_ads"));
    for (const char* greyed : {"btn_gameover_continue_ads", "btn_gameover_doubleCoins"}) {
      Rect r = Get<Button>(greyed)->GetComponent<UIRect>()->ScreenRect();
      engine_->ui().QueueTap(r.cx(), r.cy());
      Step(5);
    }
    Step(400);  // as long as an ad would have shown
    ASSERT_TRUE(Shown("GameOverPanel"));
    GoHome();
  }

  /// An ad's end told from outside (the automation's `ad finish`), kept in the recording.
  void FinishAdAsTheAutomationDoes(const std::string& how) {
    ASSERT_TRUE(Advertising::showing());
    RunSession::Get().NoteAdFinish(how);
    Advertising::Finish(how);
    Step();
  }

 protected:
  static std::string Matched(const RunOutcome& o) {
    return "Replay matched: level " + std::to_string(o.level) + ", score " + std::to_string(o.score) + ", coins +" +
           std::to_string(o.coins) + ", gems +" + std::to_string(o.gems);
  }
};

TEST_F(Replays, EveryKindOfRunReplaysToTheSameEnd) {
  const PlayedRun runs[] = {
      {"a classic run over two levels with a gem continue", &Replays::PlayTwoLevelsWithAContinue},
      {"a time-limit run that takes a gem", &Replays::PlayTimeLimitForAGem},
      {"a run with the boost shop", &Replays::PlayWithTheShop},
      {"a run with a pause and a spell in the background", &Replays::PlayWithPauseAndBackground},
      {"a run with ads that fail, are skipped and are watched", &Replays::PlayAdsThatPayAndAdsThatDoNot},
      {"a run with no ad ready", &Replays::PlayWithNoAdReady},
  };
  for (const PlayedRun& r : runs) {
    SCOPED_TRACE(r.what);
    TearDown();
    SetUp();
    (this->*r.play)();
    if (HasFatalFailure()) return;
    RunRecording recorded = LastRun();
    ASSERT_FALSE(recorded.frames.empty());
    EXPECT_EQ(ReplayFresh(recorded), Matched(recorded.outcome));
  }
}

// A replay that is not fed the run's own input, or whose recording says it ended otherwise,
// ends at the first frame where it differs, and says what differed.
TEST_F(Replays, AReplayThatDiffersSaysAtWhichFrameAndWhat) {
  struct Case {
    const char* what;
    void (Replays::*play)();
    // Changes the recording; returns the summary's expected start.
    std::function<std::string(RunRecording&)> change;
    const char* reasonHas;
  };
  auto adFinish = [](RunRecording& run, const std::string& from) -> RunEvent* {
    for (RunEvent& e : run.events)
      if (e.kind == RunEvent::Kind::AdFinish && e.text == from) return &e;
    return nullptr;
  };
  const Case cases[] = {
      {"the second step's input dropped", &Replays::PlayStepsAndAFall,
       [](RunRecording& run) {
         // From that frame the replay stands still.
         EXPECT_GE(run.moves.size(), 2u);
         const uint32_t second = run.moves[1].frame;
         run.frames[second].eventCount = 0;
         return "Replay diverged at frame " + std::to_string(second) + ": ";
       },
       "stayed at"},
      {"another score at the end", &Replays::PlayStepsAndAFall,
       [](RunRecording& run) {
         run.outcome.score += 1;
         return "Replay diverged at frame " + std::to_string(run.frames.size() - 1) + ": ";
       },
       "the run ended with"},
      {"other takings at the end", &Replays::PlayStepsAndAFall,
       [](RunRecording& run) {
         run.outcome.coins += 2;
         return "Replay diverged at frame " + std::to_string(run.frames.size() - 1) + ": ";
       },
       "coins +2"},
      {"a failed ad told as watched", &Replays::PlayAdsThatPayAndAdsThatDoNot,
       [&](RunRecording& run) {
         RunEvent* e = adFinish(run, "failed");
         EXPECT_NE(e, nullptr) << "no failed ad in the recording";
         if (e) e->text = "completed";
         return std::string("Replay diverged at frame ");
       },
       "moved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    (this->*c.play)();
    if (HasFatalFailure()) return;
    RunRecording run = LastRun();
    const std::string start = c.change(run);
    const std::string summary = ReplayFresh(run);
    EXPECT_EQ(summary.rfind(start, 0), 0u) << summary;
    EXPECT_NE(summary.find(c.reasonHas), std::string::npos) << summary;
  }
}

// The best classic run is the one that went deepest: a higher level beats any score of a
// lower one, and within a level the higher score wins.
TEST_F(Replays, TheBestClassicRunIsTheHigherLevelThenTheHigherScore) {
  struct Case {
    const char* what;
    int startLevel, steps;
    bool becomesBest;
  };
  const Case cases[] = {
      {"level 3, one stair", 3, 1, true},
      {"from level 1 into level 2, a higher score", 1, 11, false},
      {"level 3, three stairs", 3, 3, true},
      {"level 3, two stairs", 3, 2, false},
  };
  RunOutcome best;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartPlaying(Record(0, 0), Mode::Normal, c.startLevel);
    StepDown(c.steps);
    Die();
    const RunOutcome played{gm().gameMode_normal_selectedLevel, mgc().currentScore, mgc().current_collectedCoin,
                            mgc().current_collectedGem};
    GoHome();
    if (HasFatalFailure()) return;
    RunRecording kept;
    ASSERT_EQ(runfile::Load(RunSession::RunsDir() + "/best-classic.run", kept), "");
    if (c.becomesBest) best = played;
    EXPECT_EQ(kept.outcome, best) << "played level " << played.level << ", score " << played.score;
  }
}

// The stair sides come from the code alone: two runs of one code meet the same side at every
// stair whatever they do (one steps down cleanly, the other steps off, pays a continue and
// walks on, taking other items).
TEST_F(Replays, OneCodeLaysTheSameSidesWhateverThePlay) {
  auto play = [&](bool clumsy) {
    std::map<int, float> xAtDepth;  // every stair seen, by its depth below the first
    RunSession::Get().SetNextCode("STEPS42");
    StartPlaying(Record(0, 500), Mode::Normal, 1);
    EXPECT_EQ(RunSession::Get().code(), "STEPS42");
    const float top = stairs()->childTransformList[0]->position().y;
    auto look = [&] {
      for (Transform* t : stairs()->childTransformList) {
        int depth = static_cast<int>(std::lround((top - t->position().y) / stairs()->distanceY));
        auto [it, fresh] = xAtDepth.emplace(depth, t->position().x);
        EXPECT_TRUE(fresh || it->second == t->position().x) << "the stair at depth " << depth << " moved sideways";
      }
    };
    look();
    for (int step = 0; xAtDepth.size() < 202 && !HasFailure(); ++step) {
      if (clumsy && step == 5) {
        Die();
        EXPECT_TRUE(Press("btn_gameover_continue_gem"));
        EXPECT_TRUE(WaitPlayable());
      } else {
        EXPECT_TRUE(StepRight()) << "step " << step;
      }
      look();
    }
    return xAtDepth;
  };
  std::map<int, float> careful = play(false);
  TearDown();
  SetUp();
  std::map<int, float> clumsy = play(true);
  for (int depth = 1; depth <= 200; ++depth) {
    ASSERT_TRUE(careful.count(depth) && careful.count(depth - 1) && clumsy.count(depth) && clumsy.count(depth - 1));
    EXPECT_EQ(careful[depth] > careful[depth - 1], clumsy[depth] > clumsy[depth - 1]) << "the side at depth " << depth;
  }
}

// A code given for the next run (`--run`, `?run=`) lays that run only: the runs after it,
// whether restarted or started again from the menu, draw codes of their own, each a new one.
TEST_F(Replays, AGivenCodeLaysTheNextRunOnlyAndLaterRunsDrawTheirOwn) {
  RunSession& session = RunSession::Get();
  session.SetNextCode("STEPS42");
  StartPlaying(Record(0, 0), Mode::Normal, 1);
  EXPECT_EQ(session.code(), "STEPS42");
  std::vector<std::string> codes{session.code()};
  for (const char* next : {"btn_restart", "btn_restart", "home, then a new run"}) {
    SCOPED_TRACE(next);
    StepDown(1);
    Die();
    if (std::string(next) == "btn_restart") {
      ASSERT_TRUE(Press("btn_restart"));
      ASSERT_TRUE(WaitPlayable());
    } else {
      GoHome();
      StartPlaying(Record(0, 0), Mode::Normal, 1);
    }
    const std::string code = session.code();
    std::string checked;
    EXPECT_EQ(runcode::Check(code, checked), "") << code;
    EXPECT_EQ(checked, code) << "a drawn code is in capitals";
    EXPECT_EQ(code.size(), static_cast<size_t>(runcode::kDrawnLength + 1)) << code << ": the drawn characters and the check";
    for (char c : code) EXPECT_NE(std::strchr(runcode::kAlphabet, c), nullptr) << code;
    // (A start from the fixture seeds the launch's stream again, so only restarts are new.)
    if (std::string(next) == "btn_restart") {
      EXPECT_EQ(std::find(codes.begin(), codes.end(), code), codes.end()) << code << " came again";
    }
    EXPECT_NE(code, "STEPS42");
    codes.push_back(code);
  }
}

// A replay watched in the window takes one live input: Escape or the pause button leaves it,
// and the menu comes back; nothing else the player does reaches the replayed run.
TEST_F(Replays, AWatchedReplayIsLeftByEscapeOrThePauseButton) {
  StartPlaying(Record(0, 0), Mode::Normal, 1);
  StepDown(6);
  Die();
  GoHome();
  const RunRecording run = LastRun();
  for (const char* leave : {"escape", "btn_pause", ""}) {
    SCOPED_TRACE(*leave ? leave : "a tap on the move button");
    engine_.reset();
    engine_ = std::make_unique<Engine>();
    RegisterScenes(*engine_);
    RunSession& session = RunSession::Get();
    session.StartReplay(run, /*leaveOnInput=*/true);
    ASSERT_TRUE(StepUntil([&] { return Obj("btn_pause") && Obj("lab_replay"); }, 120, "the run and its badge"));
    if (std::string(leave) == "escape") {
      engine_->ui().QueueKey("escape");
    } else {
      Button* b = Find<Button>(*leave ? leave : "btn_move");
      ASSERT_NE(b, nullptr);
      Rect r = b->GetComponent<UIRect>()->ScreenRect();
      engine_->ui().QueueTap(r.cx(), r.cy());
    }
    Step(2);
    if (*leave) {
      EXPECT_EQ(session.replay(), RunSession::Replay::Left);
      EXPECT_EQ(engine_->activeSceneName(), names::kMenuScene);
    } else {
      // Had the tap stepped the replayed run, it would not end as recorded.
      EXPECT_TRUE(session.replaying()) << "a tap on a game button is not the replay's";
      for (int i = 0; i < 600 && session.replaying(); ++i) Step();
      EXPECT_EQ(session.replay(), RunSession::Replay::Matched) << session.ReplaySummary();
    }
    session.ClearReplay();
  }
}

// The ghost of the best time-limit run stands where that run's character stood, frame for
// frame, counted from each run's first step; it goes when that character fell, and takes and
// sounds nothing.
TEST_F(Replays, TheGhostStepsWhereTheBestRunSteppedFrameForFrame) {
  // The best run: steps at an uneven pace, then a fall.
  StartPlaying(Record(0, 0), Mode::TimeLimit, 1);
  Step(7);
  // How the character's picture faces after a step each way: the ghost must face the same.
  std::map<int, bool> flipAfterStep;
  for (int i = 0; i < 8; ++i) {
    const float was = player()->transform()->position().x;
    ASSERT_TRUE(StepRight());
    flipAfterStep[player()->transform()->position().x < was ? -1 : 1] = player()->GetComponent<SpriteRenderer>()->flipX;
    Step(i % 3 * 4);
  }
  Die();
  GoHome();
  RunRecording best;
  ASSERT_EQ(runfile::Load(RunSession::RunsDir() + "/best-timelimit.run", best), "");
  ASSERT_GE(best.moves.size(), 8u);
  ASSERT_GE(best.deathFrame, 0);
  // Where the best run's character stood at the end of each of its frames.
  auto bestAt = [&](uint32_t frame) {
    Vector3 at{0, 0, 0};
    for (const RunMove& m : best.moves)
      if (m.frame <= frame) at = {m.x, m.y, 0};
    return at;
  };

  // The next time-limit run, played otherwise: it waits longer, then steps steadily.
  StartPlaying(Record(0, 0), Mode::TimeLimit, 1);
  GameObject* ghost = Obj("Ghost");
  ASSERT_NE(ghost, nullptr) << "no ghost in a time-limit run with a best run kept";
  EXPECT_EQ(ghost->GetComponent<Collider2D>(), nullptr) << "the ghost takes nothing";
  EXPECT_EQ(ghost->GetComponent<AudioSource>(), nullptr) << "the ghost makes no sound";
  // Seen through, and under the character where the two stand on one stair.
  auto* ghostSprite = ghost->GetComponent<SpriteRenderer>();
  auto* playerSprite = player()->GetComponent<SpriteRenderer>();
  ASSERT_TRUE(ghostSprite && playerSprite);
  EXPECT_GT(ghostSprite->color.a, 0.2f);
  EXPECT_LT(ghostSprite->color.a, 0.8f);
  EXPECT_LT(ghostSprite->sortingOrder, playerSprite->sortingOrder) << "the ghost is drawn over the character";
  Step(25);
  EXPECT_EQ(ghost->transform().position(), (Vector3{0, 0, 0})) << "the ghost waits for the first step";
  ASSERT_TRUE(Press(RightButton()));  // the first step, in this frame
  const uint32_t first = best.moves[0].frame;
  Vector3 ghostWas = ghost->transform().position();
  int turnsSeen = 0;
  for (uint32_t k = 0; first + k < static_cast<uint32_t>(best.deathFrame); ++k) {
    Vector3 want = bestAt(first + k);
    ASSERT_TRUE(ghost->activeSelf()) << k << " frames after the first step";
    ASSERT_EQ(ghost->transform().position(), want) << k << " frames after the first step";
    if (want.x != ghostWas.x) {
      const int way = want.x < ghostWas.x ? -1 : 1;
      if (flipAfterStep.count(way)) {
        EXPECT_EQ(ghostSprite->flipX, flipAfterStep[way]) << "the ghost faces away from its step " << k;
        ++turnsSeen;
      }
      ghostWas = want;
    }
    if (k % 9 == 4 && !player()->isDead) {
      ASSERT_TRUE(Press(RightButton()));
    } else {
      Step();
    }
  }
  EXPECT_GT(turnsSeen, 0);
  Step(2);
  EXPECT_FALSE(ghost->activeSelf()) << "the ghost stays after the best run's fall";

  // A classic run has no ghost.
  GoHome();
  StartPlaying(Record(0, 0), Mode::Normal, 1);
  EXPECT_EQ(CountObjects("Ghost"), 0);

  // A replay of a time-limit run shows no ghost, though a best run is kept to race.
  GoHome();
  engine_.reset();
  engine_ = std::make_unique<Engine>();
  RegisterScenes(*engine_);
  RunSession::Get().StartReplay(best, /*leaveOnInput=*/false);
  ASSERT_TRUE(StepUntil([&] { return Obj("btn_pause") != nullptr; }, 120, "the replayed run"));
  EXPECT_EQ(CountObjects("Ghost"), 0) << "a replay races a ghost";
  for (int i = 0; i < 3000 && RunSession::Get().replaying(); ++i) Step();
  EXPECT_EQ(RunSession::Get().replay(), RunSession::Replay::Matched) << RunSession::Get().ReplaySummary();
  RunSession::Get().ClearReplay();
}

}  // namespace
}  // namespace sf
