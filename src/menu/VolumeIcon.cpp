/*
 * Picks the icon from the slider every frame, so a drag shows at once.
 */
#include "menu/VolumeIcon.h"

#include "core/GameManager.h"

namespace sf {

void VolumeIcon::Update() {
  auto* img = GetComponent<Image>();
  if (img && slider) img->sprite = GameManager::AudibleVolume(slider->value()) > 0 ? on : off;
}

}  // namespace sf
