/*
 * Writes the page caption on enable, adding 1 to both zero-based numbers: current_page 1 and
 * max_page 2 give "Page 2 / 3".
 */
#include "menu/LevelPageCaption.h"

#include <string>

#include "menu/GameLevelController.h"

namespace sf {

void LevelPageCaption::OnEnable() {
  auto* label = GetComponent<Label>();
  if (!label || !levels) return;
  label->text = "Page " + std::to_string(levels->current_page + 1) + " / " + std::to_string(levels->max_page + 1);
}

}  // namespace sf
