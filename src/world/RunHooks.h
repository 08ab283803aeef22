#pragma once
// What the world (the character, the staircase) asks of the run that holds it. The run sits above
// the world: its controller implements this on the object named names::kMainGameController, and
// the world finds it there without knowing the run's own types.
#include <cstdint>

#include "platform/engine/Engine.h"

namespace sf {

class RunHooks {
 public:
  virtual ~RunHooks() = default;

  /// The character's first step: the run begins.
  virtual void StartGame() = 0;
  /// A stair stepped on (the score), and the takings of a pick-up.
  virtual void AddScore(int32_t score) = 0;
  virtual void addCoin(int32_t coinToAdd) = 0;
  virtual void addGem(int32_t gemToAdd) = 0;
  /// The character fell: the in-run buttons (the two big ones and pause) go.
  virtual void HideRunButtons() = 0;
  /// Started on the character once its death is over: the game-over screen.
  virtual Task GameoverCoroutine() = 0;
  /// A continue: the countdown set again for the level, then the run resumed.
  virtual void SetPlayerTimer() = 0;
  virtual Task RespawnCoroutine() = 0;

  /// The score so far, and the score at which the level ends (its door stands there).
  virtual int32_t GetCurrentScore() const = 0;
  virtual int32_t LevelStairs() const = 0;
};

}  // namespace sf
