#include "menu/GameLevelController.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

#include "core/GameManager.h"
#include "core/GameSetting.h"
#include "core/SceneNames.h"
#include "menu/MenuController.h"
#include "platform/engine/Log.h"

namespace sf {

void GameLevelController::Awake() {
  assert(!array_btn_levels.empty() && "give the level panel at least one level button");
  gm = FindComponent<GameManager>(names::kGM);
  // The first frame sets the page from the progress; doing it here too means the panel's first
  // showing, which comes before that frame, already draws the right page rather than page 0.
  if (gm) current_page = LastPage();
}

void GameLevelController::OnEnable() { refresh_UI(); }

void GameLevelController::Start() {
  setupUI();
  if (gm) current_page = LastPage();
  refresh_UI();
}

void GameLevelController::setupUI() {
  for (int i = 0; i < PageSize(); ++i) {
    if (Button* b = array_btn_levels[static_cast<size_t>(i)]) b->AddListener([this, i] { levelSelected(i + 1); });
  }
}

int GameLevelController::LastPage() const {
  return static_cast<int>(std::floor(static_cast<float>(Progress()) / static_cast<float>(PageSize())));
}

int GameLevelController::Progress() const {
  // A saved progress past the last level shows the last level's page, not pages whose level
  // numbers no longer fit in 32 bits.
  return GameSetting::ClampLevel(gm->playerData->progress_lv);
}

void GameLevelController::refresh_UI() {
  // The manager is found when the object wakes, which the engine always runs before the first
  // OnEnable; without one (a scene with no "GM") there is nothing to show.
  if (!gm || PageSize() == 0) return;
  if (panel_levels) panel_levels->SetActive(false);
  const int progress = Progress();
  max_page = LastPage();
  if (btn_leftPage) btn_leftPage->interactable = current_page != 0;
  if (btn_rightPage) btn_rightPage->interactable = current_page != max_page;
  const int n = PageSize();
  for (int i = 0; i < n; ++i) {
    Button* b = array_btn_levels[static_cast<size_t>(i)];
    if (!b) continue;
    const int level = current_page * n + i + 1;
    if (b->transform()->childCount() > 0) {
      if (auto* lab = b->transform()->GetChild(0)->gameObject()->GetComponent<Label>()) lab->text = std::to_string(level);
    }
    b->interactable = level <= progress;
  }
  if (panel_levels) panel_levels->SetActive(true);
}

void GameLevelController::leftPageSelected() {
  current_page = std::max(current_page - 1, 0);
  refresh_UI();
  gm->playSound_SE("se_yes", gm->playerData->volume_sfx);
}

void GameLevelController::rightPageSelected() {
  current_page = std::min(current_page + 1, max_page);
  refresh_UI();
  gm->playSound_SE("se_yes", gm->playerData->volume_sfx);
}

void GameLevelController::levelSelected(int btnIndex) {
  Log::Write("levelSelected: " + std::to_string(btnIndex));
  const int level = btnIndex + PageSize() * current_page;
  // The menu controller plays the sound and starts the run.
  if (auto* menu = FindComponent<MenuController>(names::kMenuController)) menu->gameLevel_selected(level);
}

void GameLevelController::Inspect(FieldWriter& out) const {
  out.Field("panel_levels", panel_levels);
  out.Field("current_page", current_page);
  out.Field("max_page", max_page);
  out.Field("btn_leftPage", btn_leftPage);
  out.Field("btn_rightPage", btn_rightPage);
  std::vector<const GameObject*> buttons;
  for (Button* b : array_btn_levels) buttons.push_back(b ? b->gameObject() : nullptr);
  out.Field("array_btn_levels", buttons);
  out.Field("gm", gm);
}

}  // namespace sf
