/*
 * Picks the caption once, on the first frame: a progress_lv of 1 gives "Start" and 2 gives
 * "Continue".
 */
#include "menu/StartCaption.h"

#include "core/GameManager.h"
#include "core/SceneNames.h"

namespace sf {

void StartCaption::Start() {
  auto* gm = FindComponent<GameManager>(names::kGM);
  auto* label = GetComponent<Label>();
  if (!gm || !label) return;
  label->text = gm->playerData->progress_lv > 1 ? "Continue" : "Start";
}

}  // namespace sf
