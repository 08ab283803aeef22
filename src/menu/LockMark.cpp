#include "menu/LockMark.h"

namespace sf {

// The level pages rebuild with their panel hidden and shown again, so OnEnable sees every new
// page before it is drawn; Update covers buttons changed in any other way.
void LockMark::Refresh() {
  auto* button = GetComponent<Button>();
  if (lock && button) lock->SetActive(!button->interactable);
}

}  // namespace sf
