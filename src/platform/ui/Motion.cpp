/*
 * Animates widgets by writing the scale, alpha, colour or position of the UIRect, Image or Label
 * on their own object, a body or children. Most effects keep an age or start time, turn it into a
 * 0 to 1 progress and pass that through a curve. Enabling or pressing restarts the clock, Update
 * advances it, and several effects put the built look back when disabled. Where less motion is
 * asked for, panels only fade, and shrinking and bobbing stop moving.
 */
#include "platform/ui/Motion.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/FieldWriter.h"
#include "platform/engine/SameMath.h"
#include "platform/engine/Time.h"
#include "platform/services/Services.h"

namespace sf {

bool MotionReduced() {
  Platform* platform = Application::platform();
  return platform && platform->PrefersReducedMotion();
}

namespace steps {
// Rounds to a multiple of a step that is itself a whole number of scaled pixels, at least one.
// With a scale of 1.5 and least 1, the step is 2 / 1.5 = 1.33, so a length of 3 becomes 2.67, or 4
// scaled pixels.
float WholePixels(float length, float least) {
  const float scale = Screen::pixelScale();
  const float step = std::max(1.0f, std::round(least * scale)) / scale;
  return std::round(length / step) * step;
}

// Floors the time to the start of its step: with period 1 and 4 steps, 0.6 gives 0.5. A period or
// count of zero or less returns the time unchanged.
float Held(float seconds, float period, int perPeriod) {
  if (period <= 0 || perPeriod <= 0) return seconds;
  const float step = period / static_cast<float>(perPeriod);
  return std::floor(seconds / step) * step;
}
}  // namespace steps

namespace ease {
float OutCubic(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  float u = 1 - t;
  return 1 - u * u * u;
}
// Runs from 0 to 1 but passes its end on the way, peaking near 1.1 at t = 0.58, so callers must
// accept values above 1.
float OutBack(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  const float c1 = 1.70158f, c3 = c1 + 1;
  float u = t - 1;
  return 1 + c3 * u * u * u + c1 * u * u;
}
}  // namespace ease

void PanelMotion::OnEnable() {
  reduced_ = MotionReduced();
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
  reduced_ = MotionReduced();
  since_ = Time::realtimeSinceStartup();
  if (!closing_) Apply(1);
}

void PanelMotion::Update() {
  shown_ = true;
  // Once the entrance is finished, nothing more is written, so alpha and scale stay free for other
  // code.
  if (progress_ >= 1) return;
  float t = Length() > 0 ? static_cast<float>((Time::realtimeSinceStartup() - since_) / Length()) : 1;
  progress_ = std::min(1.0f, t);
  Apply(progress_);
}

// Update does not drive the way out; each call here sets the next alpha and scale from the time
// since OnDisable, and returns true while the panel is still fading.
bool PanelMotion::Closing() {
  if (!closing_) return false;
  float t = Length() > 0 ? static_cast<float>((Time::realtimeSinceStartup() - since_) / Length()) : 1;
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
  if (grow) grow->scale = reduced_ ? 1 : fromScale + (1 - fromScale) * k;
  return true;
}

void PanelMotion::Apply(float t) {
  auto* self = GetComponent<UIRect>();
  UIRect* grow = body ? body : self;
  if (self) self->alpha = ease::OutCubic(t);
  // Less motion: the panel fades in place, at its own size.
  if (grow) grow->scale = reduced_ ? 1 : fromScale + (1 - fromScale) * ease::OutBack(t);
}

void PanelMotion::Inspect(FieldWriter& out) const {
  out.Field("seconds", Length());
  out.Field("reduced", reduced_);
}

void PressShrink::Pressed() {
  if (MotionReduced()) return;  // the flash shows the press
  if (held_) return;            // the release of a hold: it springs back from where it is
  age_ = 0;
  running_ = true;
}

void PressShrink::Update() {
  auto* r = GetComponent<UIRect>();
  auto* button = GetComponent<Button>();
  const bool held = button && button->held();
  if (held) {
    // Down in the first third of the dip, and held there (with less motion asked for, down at
    // once: a still pressed look, no movement).
    if (!held_) age_ = 0;
    held_ = true;
    running_ = false;
    // The cap keeps a long hold at full depth: age_ stops at a third of seconds, where the ratio
    // below is 1.
    age_ = std::min(age_ + Time::unscaledDeltaTime(), seconds * 0.33f);
    float t = seconds > 0 && !MotionReduced() ? age_ / (seconds * 0.33f) : 1;
    if (r) r->scale = 1 - depth * std::min(1.0f, t);
    return;
  }
  if (held_ && MotionReduced()) {
    held_ = false;
    if (r) r->scale = 1;
    return;
  }
  if (held_) {
    // Let go (clicked or called off): back up from where it is, as the dip's second part.
    held_ = false;
    // Recovers how deep the dip is from the scale, 1 being full depth. A full dip resumes at 0.33
    // of seconds, where the rise begins; a scale still at 1 starts nothing.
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

void PressFlash::Pressed() {
  auto* img = GetComponent<Image>();
  if (!img) return;
  // A second press during a flash must not take the brightened colour as the base, or the image
  // would stay bright afterwards.
  if (!lit_) base_ = img->color;
  lit_ = true;
  age_ = 0;
  Apply(img);
}

void PressFlash::Update() {
  if (!lit_) return;
  age_ += Time::unscaledDeltaTime();
  if (auto* img = GetComponent<Image>()) Apply(img);
}

void PressFlash::OnDisable() {
  if (!lit_) return;
  lit_ = false;
  if (auto* img = GetComponent<Image>()) Restore(img);
}

void PressFlash::Apply(Image* img) {
  float t = age_ / kSeconds;
  if (t >= 1) {
    lit_ = false;
    Restore(img);
    return;
  }
  // The boost starts at 0.45 and falls with the square of the time left, so a channel of 0.2 jumps
  // to 0.56 first. Alpha is left as it stands, so a fade running on the same image carries on.
  float k = 0.45f * (1 - t) * (1 - t);
  img->color = {base_.r + (1 - base_.r) * k, base_.g + (1 - base_.g) * k, base_.b + (1 - base_.b) * k, img->color.a};
}

void PressFlash::Restore(Image* img) const { img->color = {base_.r, base_.g, base_.b, img->color.a}; }

void Bob::Start() {
  if (auto* r = GetComponent<UIRect>()) baseY_ = r->rect.y;
}

void Bob::Update() {
  age_ += Time::unscaledDeltaTime();
  if (auto* r = GetComponent<UIRect>()) {
    if (MotionReduced()) {
      r->rect.y = baseY_;
      return;
    }
    // The lift swings between 0 and amplitude, starting at rest: with period 2 it is at the top
    // after 1 second. It is subtracted because y grows downwards.
    const float lift = amplitude * 0.5f * (1 - same::Cos(6.2831853f * age_ / std::max(0.1f, period)));
    r->rect.y = baseY_ - steps::WholePixels(lift);
  }
}

void PanelFade::OnEnable() {
  age_ = 0;
  Apply();
}

void PanelFade::Update() {
  age_ += Time::unscaledDeltaTime();
  Apply();
}

void PanelFade::Apply() {
  if (auto* img = GetComponent<Image>()) img->color.a = std::max(0.0f, 1.0f - age_ / seconds);
}

void FadeInChildren::OnEnable() {
  if (!captured_) Capture();
  age_ = 0;
  Apply();
}

void FadeInChildren::OnDisable() {
  age_ = seconds;
  Apply();
}

void FadeInChildren::Update() {
  if (age_ >= seconds) return;
  age_ += Time::unscaledDeltaTime();
  Apply();
}

// Runs once, before the first fade, because later the children hold faded alphas. The values lie
// in one array as image colours, outline colours, then label colours; Apply must read them in that
// same order.
void FadeInChildren::Capture() {
  captured_ = true;
  gameObject()->GetComponentsInChildren<Image>(images_, true);
  gameObject()->GetComponentsInChildren<Label>(labels_, true);
  for (Image* i : images_) alphas_.push_back(i->color.a);
  for (Image* i : images_) alphas_.push_back(i->outlineColor.a);
  for (Label* l : labels_) alphas_.push_back(l->color.a);
}

void FadeInChildren::Apply() {
  // The delay is part of seconds, not added to it: with delay 0.2 and seconds 0.6, an age of 0.4
  // is halfway and k is 0.5.
  float t = std::clamp((age_ - delay) / (seconds - delay), 0.0f, 1.0f);
  float k = t * t * (3 - 2 * t);
  size_t a = 0;
  for (Image* i : images_) i->color.a = alphas_[a++] * k;
  for (Image* i : images_) i->outlineColor.a = alphas_[a++] * k;
  for (Label* l : labels_) l->color.a = alphas_[a++] * k;
}

void FadeOutAt::Start() { start_ = Time::time(); }

void FadeOutAt::Update() {
  auto* r = GetComponent<UIRect>();
  if (!r || seconds <= 0) return;
  // The fade ends at `at`, counted from Start: with at 3 and seconds 0.5, alpha stays 1 until 2.5
  // and is 0.5 at 2.75.
  const float left = static_cast<float>(start_ + at - Time::time());
  r->alpha = std::clamp(left / seconds, 0.0f, 1.0f);
}

void FadeAway::Update() {
  age_ += Time::unscaledDeltaTime();
  auto* r = GetComponent<UIRect>();
  if (r) r->alpha = 1 - ease::OutCubic(age_ / std::max(0.01f, seconds));
  if (age_ >= seconds) gameObject()->SetActive(false);
}

}  // namespace sf
