#include "platform/ui/UISystem.h"

#include <algorithm>
#include <cstdint>

#include "platform/engine/Engine.h"
#include "platform/ui/Motion.h"

namespace sf {
namespace {
void Walk(GameObject* o, std::vector<GameObject*>& out) {
  if (o->destroyed()) return;
  if (!o->activeSelf()) {
    // A panel easing out is drawn a few frames more; it is hidden, so nothing hits it.
    auto* motion = o->GetComponent<PanelMotion>();
    if (!motion || !motion->Closing()) return;
  }
  if (o->GetComponent<UIRect>()) out.push_back(o);
  for (Transform* c : o->transform().children()) Walk(c->gameObject(), out);
}

bool CatchesTaps(GameObject* o) {
  if (!o->activeInHierarchy()) return false;  // drawn while it eases out, never hit
  if (auto* img = o->GetComponent<Image>(); img && img->enabled() && img->raycastTarget) return true;
  if (o->GetComponent<Button>() || o->GetComponent<Slider>()) return true;
  return false;
}

bool IsInside(const GameObject* o, const GameObject* ancestor) {
  for (; o; o = o->parent())
    if (o == ancestor) return true;
  return false;
}

// The slider's value under canvas x, as a drag sets it (listeners run when it changes).
void SlideTo(Slider* s, float x) {
  Rect r = s->GetComponent<UIRect>()->ScreenRect();
  float t = r.w > 0 ? std::clamp((x - r.x) / r.w, 0.0f, 1.0f) : 0;
  s->Set(s->minValue + (s->maxValue - s->minValue) * t);
}
}  // namespace

uint64_t UISystem::QueueTap(float x, float y) {
  tapQueue_.push_back({x, y, ++tapsQueued_});
  return tapsQueued_;
}

UISystem::TapOutcome UISystem::OutcomeOf(uint64_t tap) const {
  if (outcomes_.empty() || outcomes_[tap % kKeptOutcomes].first != tap) return {};
  return outcomes_[tap % kKeptOutcomes].second;
}
void UISystem::QueueKey(const std::string& key) { keyQueue_.push_back(key); }
void UISystem::QueueDrag(float x, float y) { moveQueue_.push_back({tapQueue_.size(), false, x, y}); }
void UISystem::QueueRelease() { moveQueue_.push_back({tapQueue_.size(), true, 0, 0}); }
void UISystem::PeekQueue(std::vector<QueuedInput>& out) const {
  out.clear();
  size_t move = 0;
  auto movesBefore = [&](size_t tap) {
    for (; move < moveQueue_.size() && moveQueue_[move].beforeTap <= tap; ++move) {
      const PointerMove& m = moveQueue_[move];
      out.push_back({m.release ? QueuedInput::Kind::Release : QueuedInput::Kind::Drag, m.x, m.y, {}});
    }
  };
  for (size_t i = 0; i < tapQueue_.size(); ++i) {
    movesBefore(i);
    out.push_back({QueuedInput::Kind::Tap, tapQueue_[i].x, tapQueue_[i].y, {}});
  }
  movesBefore(SIZE_MAX);
  for (const std::string& k : keyQueue_) out.push_back({QueuedInput::Kind::Key, 0, 0, k});
}

void UISystem::ClearQueue() {
  tapQueue_.clear();
  moveQueue_.clear();
  keyQueue_.clear();
}

void UISystem::Queue(const QueuedInput& input) {
  switch (input.kind) {
    case QueuedInput::Kind::Tap: QueueTap(input.x, input.y); break;
    case QueuedInput::Kind::Drag: QueueDrag(input.x, input.y); break;
    case QueuedInput::Kind::Release: QueueRelease(); break;
    case QueuedInput::Kind::Key: QueueKey(input.key); break;
  }
}

void UISystem::BindKey(const std::string& key, const std::string& buttonName) {
  bindings_.push_back({key, buttonName, {}});
}
void UISystem::BindKey(const std::string& key, std::function<std::string()> choose) {
  bindings_.push_back({key, "", std::move(choose)});
}

void UISystem::CollectDrawList(std::vector<GameObject*>& out) {
  out.clear();
  roots_.clear();
  Engine::Get().Roots(roots_);
  // Canvases by sorting order, creation order kept among equals. An insertion sort: there are a
  // few roots, and it needs no buffer (std::stable_sort would allocate every frame).
  auto order = [](GameObject* o) {
    auto* c = o->GetComponent<Canvas>();
    return c ? c->sortingOrder : 0;
  };
  for (size_t i = 1; i < roots_.size(); ++i) {
    GameObject* r = roots_[i];
    int key = order(r);
    size_t j = i;
    for (; j > 0 && order(roots_[j - 1]) > key; --j) roots_[j] = roots_[j - 1];
    roots_[j] = r;
  }
  for (GameObject* r : roots_)
    if (r->GetComponent<Canvas>()) Walk(r, out);
}

GameObject* UISystem::HitTest(float x, float y) {
  CollectDrawList(drawList_);
  for (auto it = drawList_.rbegin(); it != drawList_.rend(); ++it) {
    GameObject* o = *it;
    if (!CatchesTaps(o)) continue;
    if (o->GetComponent<UIRect>()->ScreenRect().Contains(x, y)) return o;
  }
  return nullptr;
}

std::string UISystem::WhyNotClickable(const Button* button) {
  if (!button || button->gameObject()->destroyed()) return "no such button";
  if (!button->gameObject()->activeInHierarchy()) return "hidden";
  if (!button->enabled()) return "disabled";
  if (!button->interactable) return "not interactable";
  auto* r = button->GetComponent<UIRect>();
  if (!r) return "not on the canvas";
  Rect sr = r->ScreenRect();
  GameObject* top = HitTest(sr.cx(), sr.cy());
  if (!top || !IsInside(top, button->gameObject())) {
    // A child of the button (its label) counts as the button itself.
    return "covered by " + (top ? top->Path() : std::string("nothing"));
  }
  return "";
}

std::string UISystem::WhyNotSlidable(const Slider* slider) {
  if (!slider || slider->gameObject()->destroyed()) return "no such slider";
  if (!slider->gameObject()->activeInHierarchy()) return "hidden";
  if (!slider->interactable) return "not interactable";
  auto* r = slider->GetComponent<UIRect>();
  if (!r) return "not on the canvas";
  Rect sr = r->ScreenRect();
  GameObject* top = HitTest(sr.cx(), sr.cy());
  if (!top || !IsInside(top, slider->gameObject())) return "covered by " + (top ? top->Path() : std::string("nothing"));
  return "";
}

void UISystem::HandleTap(float x, float y, uint64_t number) {
  ++taps_;
  heldSlider_ = 0;
  GameObject* top = HitTest(x, y);
  // Noted before a handler runs: a click may end the scene the button lives in.
  if (outcomes_.size() < kKeptOutcomes) outcomes_.resize(kKeptOutcomes);
  auto& [kept, outcome] = outcomes_[number % kKeptOutcomes];
  kept = number;
  outcome = TapOutcome{};
  outcome.handled = true;
  outcome.hit = top ? top->Path() : "";
  for (GameObject* o = top; o; o = o->parent()) {
    if (auto* b = o->GetComponent<Button>()) {
      if (!b->enabled()) outcome.refused = "disabled";
      else if (!b->interactable) outcome.refused = "not interactable";
      else outcome.pressed = o->Path();
      if (outcome.refused.empty()) b->Fire();
      return;
    }
    if (auto* s = o->GetComponent<Slider>()) {
      if (s->interactable) {
        // The press takes the slider (its knob or its track): it follows the pointer until
        // the pointer is let go.
        heldSlider_ = o->id();
        SlideTo(s, x);
      }
      return;
    }
  }
}

bool UISystem::PressBound(const std::string& key) {
  // A key becomes a tap on the centre of the first bound button that a tap would click.
  for (const Binding& binding : bindings_) {
    if (binding.key != key) continue;
    const std::string name = binding.choose ? binding.choose() : binding.button;
    if (name.empty()) continue;
    GameObject* o = GameObject::Find(name);
    auto* b = o ? o->GetComponent<Button>() : nullptr;
    if (!b || !WhyNotClickable(b).empty()) continue;
    Rect r = b->GetComponent<UIRect>()->ScreenRect();
    QueueTap(r.cx(), r.cy());
    return true;
  }
  return false;
}

void UISystem::HandleDrag(float x, float /*y*/) {
  if (!heldSlider_) return;
  // The held slider may have been hidden or destroyed since the press (a panel closed, a scene
  // loaded): only a shown, interactable one is followed.
  CollectDrawList(drawList_);
  Slider* s = nullptr;
  for (GameObject* o : drawList_)
    if (o->id() == heldSlider_) s = o->GetComponent<Slider>();
  if (!s || !s->interactable) {
    heldSlider_ = 0;
    return;
  }
  SlideTo(s, x);
}

void UISystem::ProcessInput() {
  // Taps first, then keys, in order: each key's press is handled before the next key is read,
  // so that a key sees what the one before it opened or closed.
  if (!tapQueue_.empty()) focus_.Clear();  // a finger or the mouse puts the keyboard focus away
  HandleQueuedTaps();
  for (size_t k = 0; k < keyQueue_.size(); ++k) {
    const std::string& key = keyQueue_[k];
    // Enter presses the focused widget when there is one; otherwise keys go to their bindings
    // first (the game's keys), then move the focus.
    if (KeyFocus::IsPress(key) && focus_.Current(*this) && focus_.Key(key, *this)) {
    } else if (PressBound(key)) {
      focus_.Clear();
    } else {
      focus_.Key(key, *this);
    }
    HandleQueuedTaps();
  }
  keyQueue_.clear();
}

void UISystem::HandleQueuedTaps() {
  // Handle one tap at a time: a tap's handler may change what the next one hits. Drags and
  // releases keep their place among the taps.
  size_t move = 0;
  auto movesBefore = [&](size_t tap) {
    for (; move < moveQueue_.size() && moveQueue_[move].beforeTap <= tap; ++move) {
      if (moveQueue_[move].release) heldSlider_ = 0;
      else HandleDrag(moveQueue_[move].x, moveQueue_[move].y);
    }
  };
  for (size_t i = 0; i < tapQueue_.size(); ++i) {
    movesBefore(i);
    HandleTap(tapQueue_[i].x, tapQueue_[i].y, tapQueue_[i].number);
  }
  movesBefore(SIZE_MAX);
  tapQueue_.clear();
  moveQueue_.clear();
}

}  // namespace sf
