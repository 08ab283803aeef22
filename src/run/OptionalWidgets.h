#pragma once
// The run controller's widget fields may be unset (a scene built without that screen): these
// change a widget only when it is there.
#include <string>

#include "platform/ui/Widgets.h"

namespace sf {

inline void SetActive(GameObject* o, bool active) {
  if (o) o->SetActive(active);
}

inline void SetText(Label* label, const std::string& text) {
  if (label) label->text = text;
}

inline void SetInteractable(GameObject* o, bool interactable) {
  if (!o) return;
  if (auto* b = o->GetComponent<Button>()) b->interactable = interactable;
}

inline void SetColor(Label* label, Color c) {
  if (label) label->color = c;
}

}  // namespace sf
