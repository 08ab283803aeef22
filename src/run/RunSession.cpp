/*
 * Records a run frame by frame, or plays a recording back and checks that it goes the same way.
 * BeginRun settles the staircase code, seeds the random streams and sets the session as the
 * engine's tape; BeginFrame, Input and EndFrame then either fill rec_ or feed the game from tape_.
 * After a frame, Sample notes moves, death and takings, or compares them with the tape's. EndRun
 * keeps the recording, or returns what a replay borrowed. The state in replay_ decides which side
 * those calls take, and the first difference found ends a replay.
 */
#include "run/RunSession.h"

#include <cstdio>

#include "core/DayCode.h"
#include "core/SaveAndLoad.h"
#include "core/SceneNames.h"
#include "platform/engine/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/services/Services.h"
#include "platform/storage/File.h"
#include "run/MainGameController.h"
#include "core/RunCode.h"
#include "world/Player.h"

namespace sf {
namespace {

// Tells input for the UI from what happens between frames (background, ads). Both kinds share a
// frame's event range: Input queues the ones accepted here, and ApplyBetweenFrames passes over
// them.
bool IsInput(RunEvent::Kind k) {
  return k == RunEvent::Kind::Tap || k == RunEvent::Kind::Drag || k == RunEvent::Kind::Release ||
         k == RunEvent::Kind::Key || k == RunEvent::Kind::Press || k == RunEvent::Kind::KeyDown ||
         k == RunEvent::Kind::KeyUp;
}

RunEvent FromQueued(const UISystem::QueuedInput& q) {
  RunEvent e;
  switch (q.kind) {
    case UISystem::QueuedInput::Kind::Tap: e.kind = RunEvent::Kind::Tap; break;
    case UISystem::QueuedInput::Kind::Drag: e.kind = RunEvent::Kind::Drag; break;
    case UISystem::QueuedInput::Kind::Release: e.kind = RunEvent::Kind::Release; break;
    case UISystem::QueuedInput::Kind::Key: e.kind = RunEvent::Kind::Key; break;
    case UISystem::QueuedInput::Kind::Press: e.kind = RunEvent::Kind::Press; break;
    case UISystem::QueuedInput::Kind::KeyDown: e.kind = RunEvent::Kind::KeyDown; break;
    case UISystem::QueuedInput::Kind::KeyUp: e.kind = RunEvent::Kind::KeyUp; break;
  }
  e.x = q.x;
  e.y = q.y;
  e.text = q.key;
  return e;
}

// Undoes FromQueued. The default is reached for Tap alone: Input passes on just what IsInput
// accepts, and the other input kinds have their own case.
UISystem::QueuedInput ToQueued(const RunEvent& e) {
  UISystem::QueuedInput q;
  switch (e.kind) {
    case RunEvent::Kind::Drag: q.kind = UISystem::QueuedInput::Kind::Drag; break;
    case RunEvent::Kind::Release: q.kind = UISystem::QueuedInput::Kind::Release; break;
    case RunEvent::Kind::Key: q.kind = UISystem::QueuedInput::Kind::Key; break;
    case RunEvent::Kind::Press: q.kind = UISystem::QueuedInput::Kind::Press; break;
    case RunEvent::Kind::KeyDown: q.kind = UISystem::QueuedInput::Kind::KeyDown; break;
    case RunEvent::Kind::KeyUp: q.kind = UISystem::QueuedInput::Kind::KeyUp; break;
    default: q.kind = UISystem::QueuedInput::Kind::Tap; break;
  }
  q.x = e.x;
  q.y = e.y;
  q.key = e.text;
  return q;
}

// Takes half units, so 3 and 8 print as (1.5, 4).
std::string Where(int32_t hx, int32_t hy) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%g, %g)", hx / 2.0, hy / 2.0);
  return buf;
}

std::string Outcome(const RunOutcome& o) {
  return "level " + std::to_string(o.level) + ", score " + std::to_string(o.score) + ", coins +" +
         std::to_string(o.coins) + ", gems +" + std::to_string(o.gems);
}

// In mode 1 the score alone counts. Otherwise the level comes first, so level 3 with score 10
// beats level 2 with score 90. A tie does not beat the old run, which then stays.
bool Beats(const RunRecording& run, const RunRecording& old) {
  if (run.start.mode == 1) return run.outcome.score > old.outcome.score;
  return run.outcome.level > old.outcome.level ||
         (run.outcome.level == old.outcome.level && run.outcome.score > old.outcome.score);
}

// Doubles as a marker: GiveBack lifts the read-only state only while its reason is still this
// text.
constexpr const char* kReplayReadOnly = "a replay is playing";

// One line for the player, on screen and in the log.
void Say(const std::string& line) {
  Log::Write(line);
  if (Application::platform()) Application::platform()->Toast(line);
}

}  // namespace

RunSession& RunSession::Get() {
  static RunSession session;
  return session;
}

std::string RunSession::RunsDir() { return Application::persistentDataPath() + "/" + runfile::kFolder; }
std::string RunSession::BestTimeLimitPath() { return RunsDir() + "/" + runfile::kBestTimeLimit; }
std::string RunSession::BestTodayPath() { return RunsDir() + "/" + runfile::kBestToday; }

// --- the run ---------------------------------------------------------------------------------

void RunSession::BeginRun(GameManager* gm) {
  // The staircase is chosen by precedence: a replay's code, today's, a friend's, the one set for
  // the next run, then a fresh draw. The choice has to come before the seeding, and a replay's
  // record has to be in the manager before the start is copied into rec_.
  Engine& engine = Engine::Get();
  gm_ = gm;
  controller_ = nullptr;
  player_ = nullptr;
  rec_ = RunRecording{};
  waiting_.clear();
  frameOpen_ = false;
  tooLong_ = false;
  recordedTime_ = 0;
  lastX_ = lastY_ = 0;

  if (replay_ == Replay::Playing && !replayStarted_) {
    // The recorded run's start: its record, mode and level, its clocks and the physics' carry.
    replayStarted_ = true;
    if (gm) {
      // The live values are set aside before the tape's overwrite them; GiveBack puts them back.
      liveRecord_ = *gm->playerData;
      liveMode_ = gm->current_gameMode;
      liveLevel_ = gm->gameMode_normal_selectedLevel;
      *gm->playerData = tape_.start.record;
      gm->current_gameMode = tape_.start.mode == 1 ? GameManager::Game_mode::TimeLimit : GameManager::Game_mode::Normal;
      gm->gameMode_normal_selectedLevel = tape_.start.level;
    }
    code_ = tape_.start.code;
    // Deltas and input alone do not fix a run: starting from other clocks or another physics
    // remainder could let the replay drift from its recording.
    engine.SetClocks(tape_.start.gameTime, tape_.start.realTime);
    engine.physics().SetCarry(tape_.start.physicsCarry);
    todayRun_ = false;
    friendRace_ = false;
  } else if (today_ && gm && gm->current_gameMode == GameManager::Game_mode::TimeLimit) {
    // The day's staircase; a code given for the next run waits for a run of another mode. A
    // friend's run on it (the board's leader) races as their ghost.
    todayRun_ = true;
    code_ = daycode::CodeOf(daycode::Today());
    // The code is compared for each run, so a friend's run on another day's staircase is not raced
    // here.
    friendRace_ = hasFriend_ && friend_.start.mode == 1 && friend_.start.code == code_;
  } else if (hasFriend_ && gm &&
             (gm->current_gameMode == GameManager::Game_mode::TimeLimit ? 1 : 0) == friend_.start.mode) {
    // A friend's run to race: its staircase, in its mode.
    todayRun_ = false;
    friendRace_ = true;
    // nextCode_ is left alone here too, so a code set earlier waits for a run that reaches the
    // last branch.
    code_ = friend_.start.code;
  } else {
    todayRun_ = false;
    friendRace_ = false;
    code_ = nextCode_.empty() ? runcode::Draw(Random::Launch()) : nextCode_;
    nextCode_.clear();
  }
  // Both streams are seeded from the one code, so a replay gets the same stair sides and the same
  // chances from the code alone.
  StairSides::Seed(runcode::StairSeed(code_));
  Random::SeedRun(runcode::ChanceSeed(code_));

  rec_.gameVersion = Application::version();
  RunStart& s = rec_.start;
  // In a replay this reads back what was just put into the manager, so rec_.start describes the
  // taped run.
  if (gm && gm->playerData) {
    s.record = *gm->playerData;
    s.mode = gm->current_gameMode == GameManager::Game_mode::TimeLimit ? 1 : 0;
    s.level = gm->gameMode_normal_selectedLevel;
  }
  s.adsReady = Advertising::IsRewardedAdReady();
  s.code = code_;
  s.physicsCarry = engine.physics().carry();
  running_ = true;
  engine.SetTape(this);
  // The clocks are kept as the run's first frame has them once its deltas are added: built in a
  // frame's first phase, that frame is the run's first; built between frames, the next one is.
  clocksPending_ = !engine.insideFrame();
  // BeginFrame does not open this frame for the run, so it is opened here from the engine's
  // deltas; rec_ is fresh, hence first event 0. Without this, Input and EndFrame would pass over
  // the run's first frame.
  if (engine.insideFrame()) {
    s.gameTime = engine.gameTime();
    s.realTime = engine.realTime();
    frameOpen_ = true;
    open_ = RunFrame{engine.deltaTime(), engine.unscaledDeltaTime(), 0, 0};
  }
  if (replay_ != Replay::Playing) {
    Log::Write("Run code: " + code_);
    if (todayRun_) Log::Write("Today's staircase (" + daycode::DateOf(daycode::Today()) + ")");
  }
}

void RunSession::Watch(MainGameController* controller, Player* player) {
  controller_ = controller;
  player_ = player;
  // What the run starts from is read again on its first frame, as its controller reads it.
  if (replay_ != Replay::Playing && gm_ && GameManager::instance == gm_ && gm_->playerData) {
    // gm_ is followed only while it is still the current instance, here as in GiveBack and Sample.
    // A replay keeps the start taken in BeginRun.
    rec_.start.record = *gm_->playerData;
    rec_.start.mode = gm_->current_gameMode == GameManager::Game_mode::TimeLimit ? 1 : 0;
    rec_.start.level = gm_->gameMode_normal_selectedLevel;
  }
  if (player_) {
    // The starting place is the base for the move check. Without it, the first Sample would take a
    // character standing at (1, 0) as having moved there from (0, 0).
    Vector3 p = player_->transform()->position();
    lastX_ = runfile::HalfUnits(p.x);
    lastY_ = runfile::HalfUnits(p.y);
  }
}

// Ends live runs and replays alike. A replay still playing here was cut short, so it is marked
// diverged before its loans go back, and nothing is written. A live run takes in its waiting
// events and goes to KeepRecording.
void RunSession::EndRun() {
  Engine& engine = Engine::Get();
  if (engine.tape() == this) engine.SetTape(nullptr);
  if (replay_ == Replay::Playing && replayStarted_)
    Diverge("the run left the game scene before the recording's end (frame " +
            std::to_string(tape_.frames.size()) + ")");
  if (replayStarted_) {
    // What the replay borrowed goes back now that its scene is gone: nothing it did stays.
    GiveBack();
    running_ = false;
    return;
  }
  if (!running_) return;
  running_ = false;
  // Without one finished frame there is nothing to play back, and the files on disk stay as they
  // are.
  if (rec_.frames.empty()) return;
  // Events that came after the last frame get a range of their own at the end: with 40 events and
  // 2 waiting, trailingFirst is 40 and trailingCount is 2.
  rec_.trailingFirst = static_cast<uint32_t>(rec_.events.size());
  rec_.events.insert(rec_.events.end(), waiting_.begin(), waiting_.end());
  rec_.trailingCount = static_cast<uint32_t>(waiting_.size());
  waiting_.clear();
  KeepRecording(rec_);
}

// Runs once per loan, as borrowed_ falls on the first call. FinishReplay calls it when no run
// began, EndRun when the scene goes, and StartReplay before a new loan. replayStarted_ must be
// read before it is cleared: it tells whether BeginRun swapped the record, mode and level.
void RunSession::GiveBack() {
  if (!borrowed_) return;
  borrowed_ = false;
  if (replayStarted_ && gm_ && GameManager::instance == gm_) {
    *gm_->playerData = liveRecord_;
    gm_->current_gameMode = liveMode_;
    gm_->gameMode_normal_selectedLevel = liveLevel_;
  }
  replayStarted_ = false;
  Advertising::SetReady(liveAdsReady_);
  // If the game was read-only before the replay, its own reason is still in force, does not match
  // the marker and is left alone.
  if (SaveAndLoad::readOnlyReason() == kReplayReadOnly) SaveAndLoad::SetReadOnly(liveReadOnly_);
}

RunRecording RunSession::SoFar() const {
  RunRecording run = rec_;
  // The frame under way and the events waiting for a frame are not in it yet.
  uint32_t events = static_cast<uint32_t>(run.events.size());
  // open_.firstEvent is the event count at the end of the last whole frame. With 40 events by then
  // and 3 more in the open frame, the list is cut from 43 back to 40.
  if (frameOpen_) events = open_.firstEvent;
  run.events.resize(events);
  run.trailingFirst = events;
  run.trailingCount = 0;
  run.leftScene = false;
  return run;
}

// The last run is written first, however it went; the best file is a second write of the same
// bytes. The early returns log the code, so the staircase is still known when the recording is
// lost.
void RunSession::KeepRecording(const RunRecording& run) {
  if (!SaveAndLoad::readOnlyReason().empty()) {
    Log::Write("Run not recorded (" + SaveAndLoad::readOnlyReason() + "); its code was " + run.start.code + ".");
    return;
  }
  const std::string dir = RunsDir();
  if (FileResult made = EnsureDirectory(dir); !made) {
    Log::Write("Run not recorded: " + made.error + " (its code was " + run.start.code + ").");
    return;
  }
  const std::vector<uint8_t> bytes = runfile::Encode(run);
  const std::string last = dir + "/" + runfile::kLast;
  // A failed write (a full disk) loses this recording only: the file before it stays whole.
  if (FileResult w = WriteFileAtomic(last, bytes); !w) {
    Log::Write("Run not recorded: " + w.error + " (its code was " + run.start.code + ").");
    return;
  }
  Log::Write("Run recorded: " + last + " (code " + run.start.code + ")");
  // Today's runs compete in a file of their own and stay out of the mode's best.
  if (todayRun_) {
    KeepIfBest(run, bytes, BestTodayPath(), true);
    return;
  }
  KeepIfBest(run, bytes, dir + "/" + runfile::BestFile(run.start.mode), false);
}

// Writes if the file is missing, if the new run beats it or, with sameCode, if the old run lies on
// another staircase: yesterday's 900 gives way to today's 12. An old file that does not load must
// first be moved aside; if that fails, nothing is written.
void RunSession::KeepIfBest(const RunRecording& run, const std::vector<uint8_t>& bytes, const std::string& best,
                            bool sameCode) {
  RunRecording old;
  if (KindOf(best) != NameKind::Missing) {
    const std::string why = runfile::Load(best, old, Links::NotFollow);
    const bool otherCode = sameCode && why.empty() && old.start.code != run.start.code;
    if (why.empty() && !otherCode && !Beats(run, old)) return;
    if (!why.empty()) {
      // A best run this game cannot read (a newer game's, a damaged one) is kept for the player,
      // never written over unseen.
      FileMoveResult moved = MoveAside(best, ".unreadable");
      if (!moved.ok) {
        Log::Write("Best run not kept: " + best + " cannot be read (" + why + ") and could not be moved aside (" +
                   moved.error + ").");
        return;
      }
      Log::Write("The best run " + best + " cannot be read (" + why + "); it was moved to " + moved.movedTo + ".");
    }
  }
  if (FileResult w = WriteFileAtomic(best, bytes); !w) Log::Write("Best run not kept: " + w.error + ".");
  else Log::Write("Best run: " + best);
}

std::string RunSession::RaceFriend(std::span<const uint8_t> bytes, const std::string& linkCode) {
  RunRecording run;
  std::string why = runfile::Decode(bytes, run);
  // The checks run in turn and the first reason found stands; an empty linkCode skips the
  // staircase check. friend_ is set after they have all passed, so a refused run leaves an earlier
  // friend's in place.
  if (why.empty() && run.gameVersion != Application::version())
    why = "it was recorded by Stairfall " + run.gameVersion + ", this is " + Application::version();
  if (why.empty() && !linkCode.empty() && run.start.code != linkCode)
    why = "it is a run on staircase " + run.start.code + ", the link's is " + linkCode;
  if (why.empty() && run.moves.empty()) why = "it ends before its first step";
  if (!why.empty()) {
    RefuseFriend(why);
    return why;
  }
  friend_ = std::move(run);
  hasFriend_ = true;
  Say("A friend's run to race: " + std::to_string(friend_.outcome.score) + " on staircase " + friend_.start.code +
      (friend_.start.mode == 1 ? " (Time Limit)" : " (Classic)"));
  return "";
}

void RunSession::RefuseFriend(const std::string& why) { Say("This friend's run cannot be raced: " + why + "."); }

// Unlike SoFar, this takes in the waiting events, as trailing ones the way EndRun does, but on a
// copy, so the recording goes on unchanged. The result is empty until the run has a whole frame.
std::vector<uint8_t> RunSession::RecordingSoFar() const {
  if (!running_ || rec_.frames.empty()) return {};
  RunRecording run = rec_;
  run.trailingFirst = static_cast<uint32_t>(run.events.size());
  run.events.insert(run.events.end(), waiting_.begin(), waiting_.end());
  run.trailingCount = static_cast<uint32_t>(waiting_.size());
  return runfile::Encode(run);
}

// Events wait here for the next BeginFrame to put them into its frame. Once tooLong_ is set no
// frame would take them up and the list would just grow.
void RunSession::Record(const RunEvent& e) {
  if (running_ && replay_ != Replay::Playing && !tooLong_) waiting_.push_back(e);
}

void RunSession::NoteAdReady(bool ready) {
  RunEvent e;
  e.kind = RunEvent::Kind::AdReady;
  e.flag = ready;
  Record(e);
}

void RunSession::NoteAdFinish(const std::string& how) {
  RunEvent e;
  e.kind = RunEvent::Kind::AdFinish;
  e.text = how;
  Record(e);
}

// --- the tape ----------------------------------------------------------------------------------

void RunSession::ApplyBetweenFrames(const RunFrame* frame, bool trailing) {
  // frame is read only when trailing is false, which lets EndFrame pass null for the events after
  // the last frame.
  const uint32_t first = trailing ? tape_.trailingFirst : frame->firstEvent;
  const uint32_t count = trailing ? tape_.trailingCount : frame->eventCount;
  for (uint32_t i = 0; i < count; ++i) {
    const RunEvent& e = tape_.events[first + i];
    switch (e.kind) {
      case RunEvent::Kind::Background: Engine::Get().DeliverApplicationPaused(true); break;
      case RunEvent::Kind::Foreground: Engine::Get().DeliverApplicationPaused(false); break;
      case RunEvent::Kind::AdReady: Advertising::SetReady(e.flag); break;
      case RunEvent::Kind::AdFinish:
        // With no ad showing, the recorded end of one is passed over.
        if (Advertising::showing()) Advertising::Finish(e.text);
        break;
      default: break;
    }
  }
}

// The deltas are passed by reference so that the tape can change them: a replay imposes the
// recorded ones, and a recording stores what the frame really plays with.
void RunSession::BeginFrame(float& dt, float& realDt) {
  if (replay_ == Replay::Playing) {
    // EndFrame does not advance replayFrame_ until the replayed run has begun, so frame 0 is
    // handed out until then.
    const RunFrame& f = tape_.frames[replayFrame_];
    ApplyBetweenFrames(&f, false);
    dt = f.dt;
    realDt = f.realDt;
    return;
  }
  if (!running_ || tooLong_) return;
  // A delta that changes from the last frame's (the window's clock) is kept in 0.1 ms steps,
  // and the frame plays with what is kept; a steady one (headless) is kept as it is.
  if (!rec_.frames.empty()) {
    const RunFrame& last = rec_.frames.back();
    // After a kept 0.0167, a delta of 0.01672 differs and becomes 0.0167, while 1/60 after 1/60 is
    // left exact.
    if (dt != last.dt || realDt != last.realDt) {
      dt = runfile::RoundDelta(dt);
      realDt = runfile::RoundDelta(realDt);
    }
  }
  if (clocksPending_) {
    clocksPending_ = false;
    Engine& engine = Engine::Get();
    rec_.start.gameTime = engine.gameTime() + dt;
    rec_.start.realTime = engine.realTime() + realDt;
  }
  frameOpen_ = true;
  // firstEvent is taken before the waiting events are added, so they fall inside this frame, ahead
  // of its input. With 40 events, 2 waiting and 3 inputs to come, the frame starts at 40 and
  // EndFrame counts 45 - 40 = 5.
  open_ = RunFrame{dt, realDt, static_cast<uint32_t>(rec_.events.size()), 0};
  rec_.events.insert(rec_.events.end(), waiting_.begin(), waiting_.end());
  waiting_.clear();
}

// In a replay the live queue is dropped and the tape's input for this frame takes its place. In a
// recording the queue is copied and left for the UI to handle.
void RunSession::Input(UISystem& ui) {
  if (replay_ == Replay::Playing) {
    bool leave = false;
    if (leaveOnInput_) {
      // The one live input a replay takes: Escape or the pause button leaves it.
      ui.PeekQueue(queue_);
      for (const UISystem::QueuedInput& q : queue_) {
        using K = UISystem::QueuedInput::Kind;
        if ((q.kind == K::Key || q.kind == K::KeyDown) && q.key == "escape") leave = true;
        if (q.kind != K::Tap && q.kind != K::Press) continue;
        // The hit may be on a child of the button, so the search climbs through the parents.
        for (GameObject* o = ui.HitTest(q.x, q.y); o; o = o->parent())
          if (o->name == "btn_pause") leave = true;
      }
    }
    ui.ClearQueue();
    if (leave) {
      // Set before FinishReplay, whose summary reads it.
      replay_ = Replay::Left;
      FinishReplay();
      return;
    }
    const RunFrame& f = tape_.frames[replayFrame_];
    for (uint32_t i = 0; i < f.eventCount; ++i) {
      const RunEvent& e = tape_.events[f.firstEvent + i];
      if (IsInput(e.kind)) ui.Queue(ToQueued(e));
    }
    return;
  }
  if (!running_ || !frameOpen_) return;
  ui.PeekQueue(queue_);
  for (const UISystem::QueuedInput& q : queue_) {
    using K = UISystem::QueuedInput::Kind;
    const bool key = q.kind == K::Key || q.kind == K::KeyDown || q.kind == K::KeyUp;
    if (key && !runfile::KeptKeyName(q.key)) continue;  // binds nothing: not kept
    rec_.events.push_back(FromQueued(q));
  }
}

// A replay takes its pauses from the tape, through ApplyBetweenFrames, so a live one is answered
// with false and not recorded.
bool RunSession::ApplicationPause(bool paused) {
  if (replay_ == Replay::Playing) return false;
  RunEvent e;
  e.kind = paused ? RunEvent::Kind::Background : RunEvent::Kind::Foreground;
  Record(e);
  return true;
}

void RunSession::Sample() {
  // The frame that just ended, counted from the run's first (0).
  const uint32_t frame = replay_ == Replay::Playing ? replayFrame_ : static_cast<uint32_t>(rec_.frames.size() - 1);
  RunOutcome& out = replay_ == Replay::Playing ? replayOutcome_ : rec_.outcome;
  if (gm_ && GameManager::instance == gm_) out.level = gm_->gameMode_normal_selectedLevel;
  if (controller_) {
    out.score = controller_->currentScore;
    out.coins = controller_->current_collectedCoin;
    out.gems = controller_->current_collectedGem;
  }
  if (!player_) return;
  const bool dead = player_->isDead;
  const Vector3 p = player_->transform()->position();
  // Places are compared as whole numbers of half units, so 1.5 is 3 and no floats are tested for
  // equality.
  const int32_t hx = runfile::HalfUnits(p.x), hy = runfile::HalfUnits(p.y);
  // Where the character stands changes only by steps and respawns while it lives.
  const bool moved = !dead && (hx != lastX_ || hy != lastY_);
  if (moved) {
    lastX_ = hx;
    lastY_ = hy;
  }
  if (replay_ != Replay::Playing) {
    if (moved) rec_.moves.push_back({frame, p.x, p.y});
    // After a continue the first death stays the recorded one (where the ghost ends).
    if (dead && rec_.deathFrame < 0) rec_.deathFrame = static_cast<int32_t>(frame);
    return;
  }
  // A replay checks every move against the recording's, as it happens.
  const bool expected = replayMove_ < tape_.moves.size() && tape_.moves[replayMove_].frame == frame;
  // replayMove_ is the next recorded move not yet matched. When a move happens and one is
  // expected, the places are compared; one without the other is a difference, reported on the
  // frame where it shows.
  if (moved) {
    if (!expected) {
      Diverge("the character moved to " + Where(hx, hy) + (replayMove_ < tape_.moves.size()
                                                                ? "; the recording has its next move at frame " +
                                                                      std::to_string(tape_.moves[replayMove_].frame)
                                                                : "; the recording has no more moves"));
      return;
    }
    const RunMove& m = tape_.moves[replayMove_];
    if (runfile::HalfUnits(m.x) != hx || runfile::HalfUnits(m.y) != hy) {
      Diverge("the character moved to " + Where(hx, hy) + ", the recording has " +
              Where(runfile::HalfUnits(m.x), runfile::HalfUnits(m.y)));
      return;
    }
    ++replayMove_;
  } else if (expected) {
    const RunMove& m = tape_.moves[replayMove_];
    Diverge("the recording has the character move to " + Where(runfile::HalfUnits(m.x), runfile::HalfUnits(m.y)) +
            "; it stayed at " + Where(hx, hy));
    return;
  }
  // deadSeen_ limits the check to the first death, the one deathFrame holds, so dying again after
  // a continue is not compared.
  if (dead && !deadSeen_) {
    deadSeen_ = true;
    if (tape_.deathFrame != static_cast<int32_t>(frame)) {
      Diverge(tape_.deathFrame < 0 ? "the character died; in the recording it never did"
                                   : "the character died; in the recording it died at frame " +
                                         std::to_string(tape_.deathFrame));
      return;
    }
  } else if (!deadSeen_ && tape_.deathFrame == static_cast<int32_t>(frame)) {
    Diverge("the character lives on; in the recording it died here");
  }
}

void RunSession::EndFrame() {
  Engine& engine = Engine::Get();
  if (replay_ == Replay::Playing) {
    if (!replayStarted_ || !running_) return;
    Sample();
    // Sample may have ended the replay through Diverge; going on would move replayFrame_ past the
    // frame it diverged at.
    if (replay_ != Replay::Playing) return;
    ++replayFrame_;
    if (replayFrame_ < tape_.frames.size()) return;
    // The recording's last frame: the run must end here as it ended then.
    if (engine.sceneLoadPending() != tape_.leftScene) {
      // replayFrame_ has already stepped past the end: in a recording of 600 frames it is 600, and
      // the report is to name the last frame, 599.
      --replayFrame_;
      Diverge(tape_.leftScene ? "the recording leaves the game scene here, the run went on"
                              : "the run leaves the game scene here, the recording went on");
      return;
    }
    ApplyBetweenFrames(nullptr, true);
    Sample();
    if (replay_ != Replay::Playing) return;
    if (!(replayOutcome_ == tape_.outcome)) {
      --replayFrame_;
      Diverge("the run ended with " + Outcome(replayOutcome_) + ", the recording with " + Outcome(tape_.outcome));
      return;
    }
    // On a match replayFrame_ stays equal to the number of frames played.
    replay_ = Replay::Matched;
    FinishReplay();
    return;
  }
  if (!running_ || !frameOpen_ || tooLong_) return;
  open_.eventCount = static_cast<uint32_t>(rec_.events.size()) - open_.firstEvent;
  // Has to come before Sample, which takes the frame's number from the length of this list.
  rec_.frames.push_back(open_);
  recordedTime_ += open_.dt;
  frameOpen_ = false;
  Sample();
  // Written anew after each recorded frame, so the last frame's answer is the one that stays.
  rec_.leftScene = engine.sceneLoadPending();
  if (rec_.frames.size() >= runfile::kMaxFrames || recordedTime_ >= runfile::kMaxSeconds) {
    // From here frames, events, moves and outcome all stop together, so what EndRun writes is a
    // shorter run that still agrees with itself.
    tooLong_ = true;
    Log::Write("This run is longer than an hour: its recording stops here.");
  }
}

// --- replays -------------------------------------------------------------------------------------

void RunSession::StartReplay(RunRecording run, bool leaveOnInput) {
  // A replay started before the last one's scene went (no frame between them) takes over: the
  // last one gives back first, so the live values are what this one borrows.
  GiveBack();
  tape_ = std::move(run);
  replay_ = Replay::Playing;
  leaveOnInput_ = leaveOnInput;
  replayFrame_ = 0;
  replayMove_ = 0;
  replayReason_.clear();
  replayOutcome_ = RunOutcome{};
  replayStarted_ = false;
  deadSeen_ = false;
  // Nothing a replay does is kept: no save, no record, no recording.
  liveAdsReady_ = Advertising::IsRewardedAdReady();
  liveReadOnly_ = SaveAndLoad::readOnlyReason();
  borrowed_ = true;
  if (liveReadOnly_.empty()) SaveAndLoad::SetReadOnly(kReplayReadOnly);
  Advertising::SetReady(tape_.start.adsReady);
  Engine& engine = Engine::Get();
  // The tape is set before the scene is asked for, so the frame that builds the scene can already
  // run on the recording's first deltas.
  engine.SetTape(this);
  engine.LoadScene(names::kMainScene);
}

// Acts only on a playing replay, so the first reason stands and later calls change nothing.
void RunSession::Diverge(const std::string& why) {
  if (replay_ != Replay::Playing) return;
  replay_ = Replay::Diverged;
  replayReason_ = why;
  FinishReplay();
}

// Callers set replay_ to its final state first, as the summary is made from it. If the run had
// begun, the loans stay out until EndRun, because the scene still stands on the borrowed record.
void RunSession::FinishReplay() {
  Engine& engine = Engine::Get();
  if (engine.tape() == this) engine.SetTape(nullptr);
  // The scene plays on untaped until it goes; EndRun gives back what the replay borrowed.
  running_ = false;
  // A replay whose run never began borrowed no record: nothing waits for its scene to go.
  if (!replayStarted_) GiveBack();
  Log::Write(ReplaySummary());
  // A replay watched in the window gives it back to the game: the menu, and a word on screen.
  if (leaveOnInput_) {
    if (Application::platform()) Application::platform()->Toast(ReplaySummary());
    engine.LoadScene(names::kMenuScene);
  }
}

void RunSession::ClearReplay() {
  // A replay still playing is not forgotten, since the frame calls depend on that state.
  if (replay_ != Replay::Playing) replay_ = Replay::None;
}

// Made from the current state, so it has to be asked for before ClearReplay; after that it is
// empty.
std::string RunSession::ReplaySummary() const {
  switch (replay_) {
    case Replay::Matched: return "Replay matched: " + Outcome(replayOutcome_);
    case Replay::Diverged: return "Replay diverged at frame " + std::to_string(replayFrame_) + ": " + replayReason_;
    case Replay::Left: return "Replay left at frame " + std::to_string(replayFrame_);
    case Replay::Playing: return "Replay playing, frame " + std::to_string(replayFrame_);
    case Replay::None: break;
  }
  return "";
}

}  // namespace sf
