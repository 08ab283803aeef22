#include "platform/ui/Focus.h"

#include <cmath>
#include <limits>

#include "platform/engine/Engine.h"
#include "platform/ui/UISystem.h"

namespace sf {

bool KeyFocus::IsPress(const std::string& key) {
  return key == "return" || key == "keypad enter" || key == "pad_a";
}

bool KeyFocus::Takes(UISystem& ui, GameObject* o) {
  if (!o->activeInHierarchy()) return false;
  if (auto* b = o->GetComponent<Button>()) return ui.WhyNotClickable(b).empty();
  if (auto* s = o->GetComponent<Slider>()) return ui.WhyNotSlidable(s).empty();
  return false;
}

void KeyFocus::Candidates(UISystem& ui) {
  list_.clear();
  ui.CollectDrawList(drawList_);
  for (GameObject* o : drawList_)
    if (Takes(ui, o)) list_.push_back(o);
}

GameObject* KeyFocus::Current(UISystem& ui) {
  // Free while nothing has focus; otherwise only the focused widget is asked (the ring asks
  // every frame). It is found among the live widgets before anything is read through it.
  if (!focused_) return nullptr;
  ui.CollectDrawList(drawList_);
  for (GameObject* o : drawList_)
    if (o == focused_) {
      if (Takes(ui, o)) return o;
      break;
    }
  focused_ = nullptr;
  return nullptr;
}

GameObject* KeyFocus::Step(GameObject* from, float dx, float dy) const {
  // The nearest widget whose centre lies that way, a sideways offset counting double.
  Rect fr = from->GetComponent<UIRect>()->ScreenRect();
  GameObject* best = nullptr;
  float bestScore = std::numeric_limits<float>::max();
  for (GameObject* o : list_) {
    if (o == from) continue;
    Rect r = o->GetComponent<UIRect>()->ScreenRect();
    float vx = r.cx() - fr.cx(), vy = r.cy() - fr.cy();
    float along = vx * dx + vy * dy;
    float across = std::fabs(vx * dy - vy * dx);
    if (along <= 1) continue;
    float score = along + 2 * across;
    if (score < bestScore) {
      bestScore = score;
      best = o;
    }
  }
  return best;
}

bool KeyFocus::Key(const std::string& key, UISystem& ui) {
  const bool press = IsPress(key);
  const bool tab = key == "tab";
  float dx = 0, dy = 0;
  if (key == "left") dx = -1;
  else if (key == "right") dx = 1;
  else if (key == "up") dy = -1;
  else if (key == "down") dy = 1;
  if (!press && !tab && dx == 0 && dy == 0) return false;

  Candidates(ui);
  GameObject* cur = nullptr;
  for (GameObject* o : list_)
    if (o == focused_) cur = o;
  if (!cur) focused_ = nullptr;
  if (list_.empty()) {
    focused_ = nullptr;
    return false;
  }
  if (!cur) {
    // The first key shows the focus on the screen's first widget; it presses nothing.
    if (press) return false;
    focused_ = list_.front();
    return true;
  }
  if (press) return false;  // the input system presses the focused button itself
  if (auto* s = cur->GetComponent<Slider>(); s && dx != 0) {
    s->Set(s->value() + dx * 0.1f * (s->maxValue - s->minValue));
    return true;
  }
  if (tab) {
    size_t i = 0;
    while (i < list_.size() && list_[i] != cur) ++i;
    focused_ = list_[(i + 1) % list_.size()];
    return true;
  }
  if (GameObject* next = Step(cur, dx, dy)) focused_ = next;
  return true;
}

void FocusRing::Update() {
  auto* img = GetComponent<Image>();
  auto* rect = GetComponent<UIRect>();
  if (!img || !rect) return;
  GameObject* target = Engine::Get().ui().focus().Current(Engine::Get().ui());
  img->SetEnabled(target != nullptr);
  if (!target) return;
  Rect r = target->GetComponent<UIRect>()->ScreenRect();
  // The ring's own parents sit at the canvas origin.
  rect->rect = {r.x - margin, r.y - margin, r.w + 2 * margin, r.h + 2 * margin};
  float radius = 0;
  if (auto* ti = target->GetComponent<Image>()) radius = ti->cornerRadius * target->GetComponent<UIRect>()->ScreenScale();
  img->cornerRadius = radius + margin;
}

}  // namespace sf
