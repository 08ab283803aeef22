#pragma once
// Verifying a received run: the recording is read, checked against the work one run may cost,
// and replayed headless by the game's own code, in a child process of its own (the game keeps
// its state in one engine per process, and a child that misbehaves is ended without harming
// the service). The service asks for a verdict; the child (`stairfall-board --verify`) gives it.
#include <cstdint>
#include <string>
#include <vector>

#include "run/RunRecording.h"

namespace sf::board {

/// What one run may cost.
struct WorkBound {
  /// Frames replayed (60 a second of play).
  uint32_t maxFrames = 60 * 60 * 30;
  /// Game time the recording's deltas add up to: the physics takes one fixed step for each
  /// 0.02 s of it, so this bounds the physics steps.
  double maxGameSeconds = 60 * 30;
  /// Wall-clock seconds a replay may take before its child is ended (a machine too loaded to
  /// finish in time refuses the run instead of holding its client).
  double maxSeconds = 60;
};

struct Verdict {
  enum class Kind { Matched, Diverged, Unreadable, OtherVersion, OverBound, Failed, Unavailable };
  Kind kind = Kind::Failed;
  // Failed: the replay itself failed (the run crashed it); Unavailable: the board could not
  // start one (the run is not at fault).
  /// The one line for the sender (empty when matched).
  std::string line;
  /// The replayed run's end, when matched.
  RunOutcome outcome;
};

/// The checks that need no replay: the game version and the work bound. Empty when the run may
/// be replayed, else the verdict that refuses it.
bool CheckBeforeReplay(const RunRecording& run, const WorkBound& bound, Verdict& refused);

/// The physics steps a replay of `run` takes (one for each 0.02 s of its game time).
uint64_t PhysicsSteps(const RunRecording& run);

/// Replays `bytes` in a child process started from `program` (this service's own executable)
/// and waits for its verdict, at most `bound.maxSeconds`; a child over the bound is killed.
Verdict VerifyInChild(const std::string& program, const std::string& assets, const std::vector<uint8_t>& bytes,
                      const WorkBound& bound);

/// The child's side: reads a recording on stdin, replays it with the assets under `assets`,
/// prints the verdict as one JSON line on stdout. Returns the exit status.
int VerifyChildMain(const std::string& assets, const WorkBound& bound);

/// Replays a decoded run in this process (once per process: the engine is the process's).
Verdict ReplayHere(const RunRecording& run, const std::string& assets);

}  // namespace sf::board
