/*
 * Lays out a row from the widths of its shown children, and sets one object's active state from
 * another's. Both work from the current state on each update.
 */
#include "platform/ui/Layout.h"

namespace sf {

void EvenRow::Apply() {
  auto* row = GetComponent<UIRect>();
  if (!row) return;
  // Equal gaps between the shown children and at both ends.
  float widths = 0;
  int shown = 0;
  for (Transform* t : transform()->children()) {
    GameObject* c = t->gameObject();
    auto* r = c->GetComponent<UIRect>();
    if (!r || !c->activeSelf()) continue;
    widths += r->rect.w;
    ++shown;
  }
  if (shown == 0) return;
  // A row 300 wide with shown children of 100 and 50 gets gaps of 150 / 3 = 50, placing them at 50
  // and 200.
  const float gap = (row->rect.w - widths) / static_cast<float>(shown + 1);
  float x = gap;
  for (Transform* t : transform()->children()) {
    GameObject* c = t->gameObject();
    auto* r = c->GetComponent<UIRect>();
    if (!r || !c->activeSelf()) continue;
    r->rect.x = x;
    x += r->rect.w + gap;
  }
}

void ShowWith::Update() {
  if (plate && target) plate->SetActive(target->activeInHierarchy());
}

}  // namespace sf
