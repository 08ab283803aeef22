#pragma once
#include <cstdint>
#include <vector>

#include "platform/engine/Engine.h"

namespace sf {

class GameManager;
class Player;

/// A stair of the staircase; its one behaviour is a short scale pulse when the character lands.
class Stairs : public Component {
 public:
  const char* TypeName() const override { return "Stairs"; }
  /// The pulse: grows the stair by a quarter at once and shrinks it back over about 5 frames.
  /// A new pulse replaces a running one and starts from the rest scale; the pulse ends on it.
  Task StairsEffect();
  /// The rest scale the pulse starts from and returns to (the staircase sets it).
  Vector2 restScale{3.0f, 0.5f};
  void Inspect(FieldWriter& out) const override;

 private:
  float xValue = 0, yValue = 0;
  Vector2 originalScale;
  uint64_t pulseId_ = 0;
};

/// The staircase: a pool of stairs laid out as a zig-zag going down, recycled after each step.
class StairsManager : public Component {
 public:
  const char* TypeName() const override { return "StairsManager"; }
  GameObject* PlayerObj = nullptr;
  Prefab stairsPrefab;
  int32_t numberOfStairs = 15;
  float stairsWidth = 3.0f;
  float stairsHeight = 0.5f;
  float distanceX = 1.5f;
  float distanceY = 2.5f;
  /// The pool in staircase order: 0 is the stair under the character.
  std::vector<Transform*> childTransformList;
  Vector3 lastStarePos;
  GameManager* gm = nullptr;

  void Awake() override;
  void Start() override;
  /// After each step, its score counted: moves the stair just left to the far end and sets its
  /// door marker. `stepScored` is false for a wrong step, which scored nothing.
  void StairsReposition(bool stepScored);
  void StairRespawn();
  Vector3 GetNextStairsForItem();
  /// The way the character will face at the run's start (+1 right, -1 left): the side of the
  /// first stair below it, known from the run's code before the staircase is laid out.
  static int FirstFacing();
  void Inspect(FieldWriter& out) const override;

 private:
  void MakeStairs();
  Task SetStairsPosition();
  void SetFirstDirection();
  /// The stair `depth` steps below the first: 1.5 from `from` to its side (the run's code and
  /// the depth decide it), 2.5 lower.
  Vector3 NextStairPosition(Vector3 from, int64_t depth) const;
  /// Depth of the stair farthest ahead (the first stair is 0).
  int64_t farthestDepth_ = 0;
  bool NormalMode() const;
};

}  // namespace sf
