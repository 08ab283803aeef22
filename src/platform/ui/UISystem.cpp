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

// Whether a panel holding `o` that keeps Enter back is still easing in: Enter on it waits until
// the player has seen the screen (a key pressed as it comes up does nothing).
bool EasingIn(GameObject* o) {
  for (; o; o = o->parent())
    if (auto* motion = o->GetComponent<PanelMotion>(); motion && motion->keysWaitForIn && motion->progress() < 1)
      return true;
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
  queue_.push_back({Kind::Tap, x, y, {}, ++tapsQueued_});
  return tapsQueued_;
}

UISystem::TapOutcome UISystem::OutcomeOf(uint64_t tap) const {
  if (outcomes_.empty() || outcomes_[tap % kKeptOutcomes].first != tap) return {};
  return outcomes_[tap % kKeptOutcomes].second;
}

void UISystem::NoteTap(float x, float y, uint64_t number) {
  GameObject* top = HitTest(x, y);
  if (outcomes_.size() < kKeptOutcomes) outcomes_.resize(kKeptOutcomes);
  auto& [kept, outcome] = outcomes_[number % kKeptOutcomes];
  kept = number;
  outcome = TapOutcome{};
  outcome.handled = true;
  outcome.hit = top ? top->Path() : "";
  // A whole tap clicks the button it meets unless that button is off.
  for (GameObject* o = top; o; o = o->parent()) {
    if (auto* b = o->GetComponent<Button>()) {
      if (!b->enabled()) outcome.refused = "disabled";
      else if (!b->interactable) outcome.refused = "not interactable";
      else outcome.pressed = o->Path();
      return;
    }
    if (o->GetComponent<Slider>()) return;
  }
}
void UISystem::QueuePress(float x, float y) { queue_.push_back({Kind::Press, x, y, {}}); }
void UISystem::QueueDrag(float x, float y) { queue_.push_back({Kind::Drag, x, y, {}}); }
void UISystem::QueueRelease(float x, float y) { queue_.push_back({Kind::Release, x, y, {}}); }
void UISystem::QueueKey(const std::string& key) { queue_.push_back({Kind::Key, 0, 0, key}); }
void UISystem::QueueKeyDown(const std::string& key) { queue_.push_back({Kind::KeyDown, 0, 0, key}); }
void UISystem::QueueKeyUp(const std::string& key) { queue_.push_back({Kind::KeyUp, 0, 0, key}); }
namespace {
constexpr std::pair<int, UISystem::QueuedInput::Kind> kKinds[] = {
    {0, UISystem::QueuedInput::Kind::Tap},     {1, UISystem::QueuedInput::Kind::Press},
    {2, UISystem::QueuedInput::Kind::Drag},    {3, UISystem::QueuedInput::Kind::Release},
    {4, UISystem::QueuedInput::Kind::Key},     {5, UISystem::QueuedInput::Kind::KeyDown},
    {6, UISystem::QueuedInput::Kind::KeyUp}};
}  // namespace

void UISystem::PeekQueue(std::vector<QueuedInput>& out) const {
  out.clear();
  for (const Event& e : queue_) out.push_back({kKinds[static_cast<int>(e.kind)].second, e.x, e.y, e.key});
}

void UISystem::Queue(const QueuedInput& input) {
  switch (input.kind) {
    case QueuedInput::Kind::Tap: QueueTap(input.x, input.y); break;
    case QueuedInput::Kind::Press: QueuePress(input.x, input.y); break;
    case QueuedInput::Kind::Drag: QueueDrag(input.x, input.y); break;
    case QueuedInput::Kind::Release: QueueRelease(input.x, input.y); break;
    case QueuedInput::Kind::Key: QueueKey(input.key); break;
    case QueuedInput::Kind::KeyDown: QueueKeyDown(input.key); break;
    case QueuedInput::Kind::KeyUp: QueueKeyUp(input.key); break;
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

Button* UISystem::Live(uint64_t id) {
  if (!id) return nullptr;
  CollectDrawList(drawList_);
  for (GameObject* o : drawList_)
    if (o->id() == id) return o->activeInHierarchy() ? o->GetComponent<Button>() : nullptr;
  return nullptr;
}

Button* UISystem::LetGo(uint64_t& id) {
  Button* b = Live(id);
  id = 0;
  if (b) b->SetHeld(false);
  return b;
}

void UISystem::Press(float x, float y) {
  ++taps_;
  // A new press (a second finger) takes over: whatever the last one held lets go unclicked.
  heldSlider_ = 0;
  LetGo(heldButton_);
  focus_.Clear();  // a finger or the mouse puts the keyboard focus away
  GameObject* top = HitTest(x, y);
  for (GameObject* o = top; o; o = o->parent()) {
    if (auto* b = o->GetComponent<Button>()) {
      if (!b->enabled() || !b->interactable) return;
      if (b->actsOnPress) {
        b->Fire();
      } else {
        heldButton_ = o->id();
        b->SetHeld(true);
      }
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

bool UISystem::StillOn(Button* b, float x, float y) {
  // On the button as laid out: its pressed look shrinks it, which must not pull it from under
  // the finger. Nothing drawn over it since (its own parts and the card behind it aside).
  UIRect* rect = b->GetComponent<UIRect>();
  Rect r = rect->ScreenRect();
  const float k = rect->scale > 0.01f ? 1 / rect->scale : 1;
  r = {r.cx() - r.w * k * 0.5f, r.cy() - r.h * k * 0.5f, r.w * k, r.h * k};
  if (!r.Contains(x, y)) return false;
  GameObject* top = HitTest(x, y);
  return !top || IsInside(top, b->gameObject()) || IsInside(b->gameObject(), top);
}

void UISystem::Drag(float x, float y) {
  if (heldButton_) {
    // Off the button (or onto something drawn over it): the press is called off.
    Button* b = Live(heldButton_);
    if (!b || !StillOn(b, x, y)) LetGo(heldButton_);
  }
  if (!heldSlider_) return;
  // The held slider may have been hidden or destroyed since the press (a panel closed, a scene
  // loaded): only a shown, interactable one is followed.
  CollectDrawList(drawList_);
  Slider* s = nullptr;
  for (GameObject* o : drawList_)
    if (o->id() == heldSlider_ && o->activeInHierarchy()) s = o->GetComponent<Slider>();
  if (!s || !s->interactable) {
    heldSlider_ = 0;
    return;
  }
  SlideTo(s, x);
}

void UISystem::Release(float x, float y) {
  heldSlider_ = 0;
  // Hidden since the press (its panel closed), it let go then: shown again, it stays unclicked.
  Button* b = Live(heldButton_);
  const bool held = b && b->held();
  LetGo(heldButton_);
  if (!held || !b->enabled() || !b->interactable) return;
  if (StillOn(b, x, y)) b->Fire();
}

bool UISystem::PressBound(const std::string& key) {
  // The first bound button that a tap on its centre would click: one that acts on press clicks
  // now, any other is held down until the key comes up.
  for (const Binding& binding : bindings_) {
    if (binding.key != key) continue;
    const std::string name = binding.choose ? binding.choose() : binding.button;
    if (name.empty()) continue;
    GameObject* o = GameObject::Find(name);
    auto* b = o ? o->GetComponent<Button>() : nullptr;
    if (!b || !WhyNotClickable(b).empty()) continue;
    if (KeyFocus::IsPress(key) && EasingIn(o)) return true;
    if (b->actsOnPress) {
      b->Fire();
    } else {
      LetGo(keyButton_);
      keyButton_ = o->id();
      keyHolding_ = key;
      keyFocused_ = false;
      b->SetHeld(true);
    }
    return true;
  }
  return false;
}

void UISystem::KeyDown(const std::string& key) {
  // Enter presses the focused widget when there is one; otherwise keys go to their bindings
  // first (the game's keys), then move the focus.
  if (KeyFocus::IsPress(key)) {
    if (GameObject* cur = focus_.Current(*this)) {
      if (EasingIn(cur)) return;
      if (auto* b = cur->GetComponent<Button>()) {
        LetGo(keyButton_);
        keyButton_ = cur->id();
        keyHolding_ = key;
        keyFocused_ = true;
        b->SetHeld(true);
      }
      return;
    }
  }
  if (PressBound(key)) {
    focus_.Clear();
    return;
  }
  focus_.Key(key, *this);
}

void UISystem::KeyUp(const std::string& key) {
  if (!keyButton_ || key != keyHolding_) return;
  const uint64_t id = keyButton_;
  Button* b = Live(keyButton_);
  const bool held = b && b->held();
  LetGo(keyButton_);
  keyHolding_.clear();
  if (!held || !WhyNotClickable(b).empty()) return;
  // Under Enter, the focus must still be on it (an arrow while Enter was down moved it away).
  if (keyFocused_) {
    GameObject* cur = focus_.Current(*this);
    if (!cur || cur->id() != id) return;
  }
  b->Fire();
}

void UISystem::ProcessInput() {
  // One event at a time, in the order they came: a press's handler may change what the next
  // one hits (a key sees what the key before it opened or closed). Events that handlers queue
  // meanwhile are handled in this phase too.
  for (size_t i = 0; i < queue_.size(); ++i) {
    const Event e = queue_[i];
    switch (e.kind) {
      case Kind::Tap:
        NoteTap(e.x, e.y, e.number);
        Press(e.x, e.y);
        Release(e.x, e.y);
        break;
      case Kind::Press: Press(e.x, e.y); break;
      case Kind::Drag: Drag(e.x, e.y); break;
      case Kind::Release: Release(e.x, e.y); break;
      case Kind::Key:
        KeyDown(e.key);
        KeyUp(e.key);
        break;
      case Kind::KeyDown: KeyDown(e.key); break;
      case Kind::KeyUp: KeyUp(e.key); break;
    }
  }
  queue_.clear();
}

}  // namespace sf
