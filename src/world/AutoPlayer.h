#pragma once
#include <cstdint>
#include <string>

#include "platform/engine/Engine.h"

namespace sf {

/// The built-in bot: the demo of `--autoplay` and the driver of long soak runs. It plays the way
/// a player would, by tapping the centres of buttons that a tap would click, and only those.
/// In the menu it starts a normal run with the classic-mode button; in a run it takes the right
/// button for each next stair, closes the how-to panel, resumes a paused run, and at a game over
/// restarts (normal run) or goes home (time-limit run). It never makes a wrong step, so its runs
/// end when the timer runs out at higher levels.
class AutoPlayer : public Component {
 public:
  const char* TypeName() const override { return "AutoPlayer"; }

  /// Puts the bot on a persistent object (once; a second call only changes the pace).
  /// `humanPace`: about four presses a second (the window); otherwise as fast as allowed: at
  /// most one press a frame, and a step only once the physics has seen the previous one.
  static void Install(bool humanPace);

  bool humanPace = false;
  /// Seconds of real time between two presses at human pace.
  float pressInterval = 0.25f;

  void Update() override;
  void Inspect(FieldWriter& out) const override;
  /// Presses made so far (every button).
  int presses() const { return presses_; }
  /// Steps (move or change presses) made so far.
  int steps() const { return steps_; }
  /// The name of the last button pressed.
  const std::string& lastPress() const { return lastPress_; }

 private:
  void PlayMenu();
  void PlayRun();
  /// Taps the centre of the named button if a tap would click it; true when it did.
  bool TryPress(const char* name, bool isStep = false);

  float cooldown_ = 0;
  bool tapQueued_ = false;      // a tap waits for the next input phase
  bool tapIsStep_ = false;
  bool awaitingPhysics_ = false;
  int physicsMark_ = 0;         // physics steps taken when the last step was made
  uint64_t runId_ = 0;          // the run controller's object of the run being played
  int menuFrames_ = 0;
  int presses_ = 0;
  int steps_ = 0;
  std::string lastPress_;
};

}  // namespace sf
