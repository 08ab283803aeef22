/*
 * Works out from pause, death, staircase and game-over state whether play is going on, and passes
 * changes to the platform.
 */
#include "run/ScreenOnWhilePlaying.h"

#include "core/GameManager.h"
#include "platform/services/Services.h"
#include "run/MainGameController.h"
#include "world/Player.h"

namespace sf {

bool ScreenOnWhilePlaying::Playing() const {
  GameManager* gm = GameManager::instance;
  if (!gm || gm->isGamePause || !player || player->isDead || !player->stairsReady()) return false;
  // A missing controller or panel counts as no game over.
  return !(controller && controller->GameOverPanel && controller->GameOverPanel->activeSelf());
}

void ScreenOnWhilePlaying::Tell(bool on) {
  if (on == on_) return;
  on_ = on;
  if (Platform* platform = Application::platform()) platform->KeepScreenOn(on);
}

}  // namespace sf
