#include "platform/ui/Widgets.h"

#include <algorithm>

namespace sf {

namespace {
Rect ScaledAbout(const Rect& r, float cx, float cy, float s) {
  return {cx + (r.x - cx) * s, cy + (r.y - cy) * s, r.w * s, r.h * s};
}
}  // namespace

Rect UIRect::ScreenRect() const {
  Rect r = rect;
  if (scale != 1) r = ScaledAbout(r, r.cx(), r.cy(), scale);
  // Up the chain: into the parent's parent's coordinates, then the parent's scale about the
  // parent's own centre there.
  for (GameObject* p = gameObject()->parent(); p; p = p->parent()) {
    if (auto* pr = p->GetComponent<UIRect>()) {
      r.x += pr->rect.x;
      r.y += pr->rect.y;
      if (pr->scale != 1) r = ScaledAbout(r, pr->rect.cx(), pr->rect.cy(), pr->scale);
    }
  }
  return r;
}

float UIRect::ScreenScale() const {
  float s = scale;
  for (GameObject* p = gameObject()->parent(); p; p = p->parent())
    if (auto* pr = p->GetComponent<UIRect>()) s *= pr->scale;
  return s;
}

float UIRect::ScreenAlpha() const {
  float a = alpha;
  for (GameObject* p = gameObject()->parent(); p; p = p->parent())
    if (auto* pr = p->GetComponent<UIRect>()) a *= pr->alpha;
  return a;
}

void UIRect::Inspect(FieldWriter& out) const {
  Rect r = ScreenRect();
  out.Raw("rect", "[" + FieldWriter::Number(r.x) + "," + FieldWriter::Number(r.y) + "," + FieldWriter::Number(r.w) +
                      "," + FieldWriter::Number(r.h) + "]");
}

void Image::Inspect(FieldWriter& out) const {
  out.Field("color", color);
  out.Field("enabled", enabled());
  out.Field("sprite", sprite);
}

void Label::Inspect(FieldWriter& out) const {
  out.Field("text", text);
  out.Field("color", color);
  out.Field("enabled", enabled());
}

void Button::Fire() {
  // The listeners there at the tap, each copied before it runs: a listener may add or remove
  // listeners (or destroy the button's scene, whose memory stays until the frame ends). A copy
  // of a listener (a small capture) needs no heap, where a copy of the list would.
  const size_t count = onClick.size();
  for (size_t i = 0; i < count && i < onClick.size(); ++i) {
    auto listener = onClick[i];
    listener();
  }
}

void Button::Inspect(FieldWriter& out) const { out.Field("interactable", interactable); }

void Slider::Set(float v) {
  v = std::clamp(v, minValue, maxValue);
  if (v == value_) return;
  value_ = v;
  auto listeners = onValueChanged;
  for (auto& fn : listeners) fn(v);
}

void Slider::SetValueWithoutNotify(float v) { value_ = std::clamp(v, minValue, maxValue); }

void Slider::Inspect(FieldWriter& out) const {
  out.Field("value", value_);
  out.Field("interactable", interactable);
}

}  // namespace sf
