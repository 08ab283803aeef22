#pragma once
// The run under way, beside the scenes: its code and the stair sides' stream, its recording, and
// a replay when one plays. It lives for the process; the game scene's RunRecorder begins and
// ends each run. While a run goes on it is the engine's frame tape: every frame's deltas and the
// input the UI handles in it go into the recording (or, in a replay, come out of one).
//
// At the end of a run that may write to the data directory, its recording is kept as
// runs/last.run, and as runs/best-classic.run or runs/best-timelimit.run when it beat the one
// there; the log says where and with what code.
#include <cstdint>
#include <string>
#include <vector>

#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/ui/UISystem.h"
#include "run/RunRecording.h"

namespace sf {

class MainGameController;
class Player;

class RunSession : public FrameTape {
 public:
  static RunSession& Get();

  // --- the next run ----------------------------------------------------------------------------
  /// The next run lays this code's staircase (a checked code, see runcode::Check); later runs
  /// draw their own again.
  void SetNextCode(const std::string& code) { nextCode_ = code; }

  // --- the run (the game scene's RunRecorder calls these) ------------------------------------
  /// The game scene is being built: the run takes its code (a replay's, the one given, or a
  /// new one), seeds its streams and starts its recording. In a replay the record, mode and
  /// level become the recorded run's.
  void BeginRun(GameManager* gm);
  /// The run's controller and character, watched after every frame (score, moves, death).
  void Watch(MainGameController* controller, Player* player);
  /// The game scene goes (or the game ends): the recording is kept, or the replay judged.
  void EndRun();
  bool running() const { return running_; }
  /// The run under way's code (the last run's once it ended).
  const std::string& code() const { return code_; }
  /// The run under way recorded up to its last whole frame, as if it ended there (what the
  /// game-over screen sends to a board).
  RunRecording SoFar() const;

  // --- replays ---------------------------------------------------------------------------------
  enum class Replay { None, Playing, Matched, Diverged, Left };
  /// Plays `run` as the next game-scene run, frame for frame, saving nothing; asks for the game
  /// scene. `leaveOnInput` (a replay watched in the window): the player's Escape or pause button
  /// ends it, and at its end the menu loads with the summary on screen.
  void StartReplay(RunRecording run, bool leaveOnInput);
  Replay replay() const { return replay_; }
  bool replaying() const { return replay_ == Replay::Playing; }
  /// The replay's frame: the one it diverged at, or how many it played.
  uint32_t replayFrame() const { return replayFrame_; }
  /// What differed, when it diverged.
  const std::string& replayReason() const { return replayReason_; }
  /// The replayed run's end (level, score, takings): what the board ranks.
  const RunOutcome& replayOutcome() const { return replayOutcome_; }
  /// Forgets a finished replay's result.
  void ClearReplay();
  /// Ends a replay that cannot go on as diverged, with this reason.
  void GiveUpReplay(const std::string& why) { Diverge(why); }
  /// One line for the player about the finished replay ("Replay matched: level 2, ...").
  std::string ReplaySummary() const;

  // --- what the automation does to the game from outside, so that a recording holds it -------
  void NoteAdReady(bool ready);
  void NoteAdFinish(const std::string& how);

  /// <data dir>/runs
  static std::string RunsDir();
  /// Whether a recording of the time-limit mode's best run is there for the ghost.
  static std::string BestTimeLimitPath();

  // --- FrameTape -------------------------------------------------------------------------------
  void BeginFrame(float& dt, float& realDt) override;
  void Input(UISystem& ui) override;
  void EndFrame() override;
  bool ApplicationPause(bool paused) override;

 private:
  void Record(const RunEvent& e);
  void Sample();
  void Diverge(const std::string& why);
  void FinishReplay();
  // Gives back what the replay borrowed: the record, mode and level when its run began, always
  // the ads' state and the read-only reason of the live game.
  void GiveBack();
  void KeepRecording(const RunRecording& run);
  void ApplyBetweenFrames(const RunFrame* frame, bool trailing);

  std::string nextCode_;
  std::string code_;
  bool running_ = false;
  GameManager* gm_ = nullptr;
  MainGameController* controller_ = nullptr;
  Player* player_ = nullptr;

  // The recording under way: frames so far, the frame running, events waiting for a frame.
  RunRecording rec_;
  bool frameOpen_ = false;
  bool clocksPending_ = false;
  RunFrame open_;
  std::vector<RunEvent> waiting_;
  bool tooLong_ = false;
  int32_t lastX_ = 0, lastY_ = 0;
  std::vector<UISystem::QueuedInput> queue_;

  // A replay.
  Replay replay_ = Replay::None;
  bool leaveOnInput_ = false;
  RunRecording tape_;
  uint32_t replayFrame_ = 0;
  size_t replayMove_ = 0;
  std::string replayReason_;
  RunOutcome replayOutcome_;
  bool replayStarted_ = false;
  bool deadSeen_ = false;
  // What a replay borrowed, given back at its end.
  PlayerData liveRecord_;
  GameManager::Game_mode liveMode_ = GameManager::Game_mode::Normal;
  int32_t liveLevel_ = 0;
  bool liveAdsReady_ = true;
  std::string liveReadOnly_;
  bool borrowed_ = false;  // the live values above are held, not yet given back
};

}  // namespace sf
