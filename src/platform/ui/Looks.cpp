/*
 * Derives alpha, card height and row position from current widget state on each update, with no
 * clock.
 */
#include "platform/ui/Looks.h"

namespace sf {

void FadeWhenDisabled::Update() {
  auto* b = GetComponent<Button>();
  auto* r = GetComponent<UIRect>();
  if (b && r) r->alpha = b->interactable ? 1.0f : alpha;
}

void VeilAlpha::Update() {
  if (auto* img = GetComponent<Image>()) img->color.a = alpha;
}

void CardReflow::Apply() {
  auto* card = GetComponent<UIRect>();
  if (!card || !row || !offers) return;
  // The built height and y are saved once, before the first change, so repeated calls don't add up
  // the shift.
  if (!full_) {
    full_ = true;
    cardH_ = card->rect.h;
    rowY_ = row->rect.y;
  }
  bool shown = offers->activeSelf();
  card->rect.h = shown ? cardH_ : cardH_ - gap;
  row->rect.y = shown ? rowY_ : rowY_ - gap;
}

}  // namespace sf
