#pragma once
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/render/Render.h"

namespace sf {

class Player;
struct RunRecording;

/// On the run controller's object, before the controller: begins the run (its code, its
/// streams, its recording; see RunSession) before any other part of the game scene wakes, and
/// ends it when the scene goes. In a time-limit run with a best run kept it sets that run's
/// ghost beside the staircase; in a replay it shows the "Replay" badge.
class RunRecorder : public Component {
 public:
  const char* TypeName() const override { return "RunRecorder"; }
  /// Makes the object "Ghost" (a translucent character with a Ghost component).
  Prefab ghostPrefab;
  /// Makes the replay's badge.
  Prefab replayBadgePrefab;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void Inspect(FieldWriter& out) const override;
};

/// On the game-over screen's corner label: shows the run's code ("Run K7QX2M9BZ") whenever the
/// screen shows, so the shared picture carries it.
class RunCodeLabel : public Component {
 public:
  const char* TypeName() const override { return "RunCodeLabel"; }
  void OnEnable() override;
};

/// The best time-limit run's character, walking its moves again: it stands where that run
/// stood, each move timed from the first step as the player's run is timed from theirs, and
/// goes when that run's character fell. It takes nothing, blocks nothing and plays no sound.
class Ghost : public Component {
 public:
  const char* TypeName() const override { return "Ghost"; }
  struct Step {
    /// Game seconds after the best run's first step.
    double at = 0;
    float x = 0, y = 0;
  };
  /// The best run's moves until it fell, in order.
  std::vector<Step> steps;
  /// Seconds after the first step when the best run's character fell; below 0: it never did.
  double fellAt = -1;
  /// The character whose first step starts the ghost.
  Player* player = nullptr;

  /// The steps and the fall of a recorded run.
  void Follow(const RunRecording& best);
  void Update() override;
  void Inspect(FieldWriter& out) const override;

 private:
  bool started_ = false;
  double start_ = 0;
  size_t taken_ = 0;
};

}  // namespace sf
