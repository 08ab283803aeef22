#include "platform/ui/Motion.h"

#include <algorithm>

#include "platform/engine/Time.h"

namespace sf {

namespace ease {
float OutCubic(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  float u = 1 - t;
  return 1 - u * u * u;
}
float OutBack(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  const float c1 = 1.70158f, c3 = c1 + 1;
  float u = t - 1;
  return 1 + c3 * u * u * u + c1 * u * u;
}
}  // namespace ease

void PanelMotion::OnEnable() {
  since_ = Time::realtimeSinceStartup();
  closing_ = false;
  shown_ = false;
  progress_ = 0;
  Apply(0);
}

void PanelMotion::OnDisable() {
  // A panel hidden before it was ever drawn (built hidden, or shown and hidden in one frame)
  // leaves no trace.
  closing_ = easeOut && shown_;
  shown_ = false;
  since_ = Time::realtimeSinceStartup();
  if (!closing_) Apply(1);
}

void PanelMotion::Update() {
  shown_ = true;
  if (progress_ >= 1) return;
  float t = seconds > 0 ? static_cast<float>((Time::realtimeSinceStartup() - since_) / seconds) : 1;
  progress_ = std::min(1.0f, t);
  Apply(progress_);
}

bool PanelMotion::Closing() {
  if (!closing_) return false;
  float t = seconds > 0 ? static_cast<float>((Time::realtimeSinceStartup() - since_) / seconds) : 1;
  if (t >= 1) {
    closing_ = false;
    Apply(1);  // laid out as built for the next time it shows
    return false;
  }
  // The way out is the way in backwards, without the overshoot.
  float k = 1 - ease::OutCubic(t);
  auto* self = GetComponent<UIRect>();
  UIRect* grow = body ? body : self;
  if (self) self->alpha = k;
  if (grow) grow->scale = fromScale + (1 - fromScale) * k;
  return true;
}

void PanelMotion::Apply(float t) {
  auto* self = GetComponent<UIRect>();
  UIRect* grow = body ? body : self;
  if (self) self->alpha = ease::OutCubic(t);
  if (grow) grow->scale = fromScale + (1 - fromScale) * ease::OutBack(t);
}

void PressShrink::Pressed() {
  if (held_) return;  // the release of a hold: it springs back from where it is
  age_ = 0;
  running_ = true;
}

void PressShrink::Update() {
  auto* r = GetComponent<UIRect>();
  auto* button = GetComponent<Button>();
  const bool held = button && button->held();
  if (held) {
    // Down in the first third of the dip, and held there.
    if (!held_) age_ = 0;
    held_ = true;
    running_ = false;
    age_ = std::min(age_ + Time::unscaledDeltaTime(), seconds * 0.33f);
    float t = seconds > 0 ? age_ / (seconds * 0.33f) : 1;
    if (r) r->scale = 1 - depth * std::min(1.0f, t);
    return;
  }
  if (held_) {
    // Let go (clicked or called off): back up from where it is, as the dip's second part.
    held_ = false;
    const float down = r ? (1 - r->scale) / depth : 0;
    running_ = down > 0;
    age_ = seconds * (0.33f + 0.67f * (1 - std::clamp(down, 0.0f, 1.0f)));
  }
  if (!running_) return;
  age_ += Time::unscaledDeltaTime();
  float t = seconds > 0 ? age_ / seconds : 1;
  if (t >= 1) {
    running_ = false;
    if (r) r->scale = 1;
    return;
  }
  // Down fast in the first third, back with a soft landing.
  float dip = t < 0.33f ? t / 0.33f : 1 - ease::OutCubic((t - 0.33f) / 0.67f);
  if (r) r->scale = 1 - depth * dip;
}

void PressShrink::OnDisable() {
  running_ = false;
  held_ = false;
  if (auto* r = GetComponent<UIRect>()) r->scale = 1;
}

}  // namespace sf
