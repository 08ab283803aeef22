#pragma once
// Keeps the screen on while a run is played: from the staircase being ready until a pause, the
// fall or the game going to the background; a continue or a resume takes it again. The
// platform is told only of changes.
#include "platform/engine/Object.h"

namespace sf {

class MainGameController;
class Player;

class ScreenOnWhilePlaying : public Component {
 public:
  const char* TypeName() const override { return "ScreenOnWhilePlaying"; }
  Player* player = nullptr;
  MainGameController* controller = nullptr;
  void Update() override { Tell(!background_ && Playing()); }
  void OnApplicationPause(bool paused) override {
    background_ = paused;
    if (paused) Tell(false);
  }
  void OnDisable() override { Tell(false); }
  void OnDestroy() override { Tell(false); }

 private:
  bool Playing() const;
  void Tell(bool on);
  bool on_ = false, background_ = false;
};

}  // namespace sf
