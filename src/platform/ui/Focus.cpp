#include "platform/ui/Focus.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/engine/Engine.h"
#include "platform/ui/UISystem.h"

namespace sf {

bool KeyFocus::IsPress(const std::string& key) {
  return key == "return" || key == "keypad enter" || key == "pad_a";
}

bool KeyFocus::Covered(UISystem& ui, GameObject* o) {
  if (!o->activeInHierarchy()) return true;
  std::string why;
  if (auto* b = o->GetComponent<Button>()) why = ui.WhyNotClickable(b);
  else if (auto* s = o->GetComponent<Slider>()) why = ui.WhyNotSlidable(s);
  return why.rfind("covered", 0) == 0 || why == "hidden";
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
  // Reading order (rows of 20 canvas pixels, then left to right), close buttons last.
  auto key = [](GameObject* o) {
    auto* b = o->GetComponent<Button>();
    const Rect r = o->GetComponent<UIRect>()->ScreenRect();
    return std::make_tuple(b && b->closesPopup, std::lround(r.cy() / 20), r.cx());
  };
  std::stable_sort(list_.begin(), list_.end(), [&](GameObject* a, GameObject* b) { return key(a) < key(b); });
}

GameObject* KeyFocus::First() const {
  GameObject* first = list_.empty() ? nullptr : list_.front();
  int best = 0;
  for (GameObject* o : list_)
    if (auto* b = o->GetComponent<Button>(); b && b->focusFirst > best) {
      best = b->focusFirst;
      first = o;
    }
  return first;
}

GameObject* KeyFocus::Current(UISystem& ui) {
  // Free while nothing has focus; otherwise only the focused widget is asked (the ring asks
  // every frame). It is found among the live widgets before anything is read through it.
  if (!focused_) return nullptr;
  ui.CollectDrawList(drawList_);
  GameObject* was = nullptr;
  for (GameObject* o : drawList_)
    if (o == focused_) {
      if (Takes(ui, o)) return o;
      was = o;
      break;
    }
  focused_ = nullptr;
  // Turned off where it stands, it only loses the ring. Gone or covered (a popup opened over it,
  // or closed under it), while the player is on the keys: the new screen's first choice takes
  // the focus.
  if (!keys_ || (was && !Covered(ui, was))) return nullptr;
  Candidates(ui);
  focused_ = First();
  return focused_;
}

GameObject* KeyFocus::Step(GameObject* from, float dx, float dy, const std::vector<GameObject*>& among) const {
  // The nearest row (or column) that way, within a quarter turn of the direction or overlapping
  // the widget across it; in that row the first widget in reading order that overlaps, else the
  // one nearest across.
  const Rect fr = from->GetComponent<UIRect>()->ScreenRect();
  GameObject* best = nullptr;
  std::tuple<long, int, float> bestKey{};
  for (GameObject* o : among) {
    if (o == from) continue;
    const Rect r = o->GetComponent<UIRect>()->ScreenRect();
    const float vx = r.cx() - fr.cx(), vy = r.cy() - fr.cy();
    const float along = vx * dx + vy * dy;
    const float across = std::fabs(vx * dy - vy * dx);
    if (along <= 1) continue;
    const bool overlaps = dx != 0 ? std::min(fr.y + fr.h, r.y + r.h) > std::max(fr.y, r.y)
                                  : std::min(fr.x + fr.w, r.x + r.w) > std::max(fr.x, r.x);
    if (!overlaps && across > along) continue;
    const std::tuple<long, int, float> k{std::lround(along / 40), overlaps ? 0 : 1,
                                         overlaps ? (dx != 0 ? r.y : r.x) : across};
    if (!best || k < bestKey) {
      best = o;
      bestKey = k;
    }
  }
  return best;
}

GameObject* KeyFocus::GridStep(GameObject* from, int columns, float dx, float dy) const {
  std::vector<GameObject*> cells;
  for (Transform* t : from->transform().parent()->children())
    if (t->gameObject()->GetComponent<Button>()) cells.push_back(t->gameObject());
  const auto at = std::find(cells.begin(), cells.end(), from);
  if (at == cells.end() || columns < 1) return nullptr;
  const int index = static_cast<int>(at - cells.begin()), count = static_cast<int>(cells.size());
  const int row = index / columns, col = index % columns;
  auto takes = [this](GameObject* o) { return std::find(list_.begin(), list_.end(), o) != list_.end(); };
  auto closer = [this]() -> GameObject* {
    for (GameObject* o : list_)
      if (auto* b = o->GetComponent<Button>(); b && b->closesPopup) return o;
    return nullptr;
  };
  // Along the row, over the cells that take no focus (locked ones); at its end nothing more.
  auto along = [&](int start, int step) -> GameObject* {
    for (int c = start + step; c >= 0 && c < columns && row * columns + c < count; c += step)
      if (takes(cells[static_cast<size_t>(row * columns + c)])) return cells[static_cast<size_t>(row * columns + c)];
    return nullptr;
  };
  if (dx != 0) return along(col, static_cast<int>(dx));
  // Up from the top row's last open cell is the close button over the card's corner.
  const bool topEnd = row == 0 && !along(col, 1);
  // Up and down the column, one row at a time: a cell that takes no focus is not jumped over.
  const int r = row + static_cast<int>(dy), next = r * columns + col;
  if (r >= 0 && next < count) {
    if (takes(cells[static_cast<size_t>(next)])) return cells[static_cast<size_t>(next)];
    if (dy < 0) return nullptr;
  }
  if (dy < 0) return topEnd ? closer() : nullptr;
  // Below the grid (or a locked cell below): the nearest widget under it that is not a cell.
  std::vector<GameObject*> others;
  for (GameObject* o : list_) {
    auto* b = o->GetComponent<Button>();
    if (std::find(cells.begin(), cells.end(), o) == cells.end() && !(b && b->closesPopup)) others.push_back(o);
  }
  return Step(from, 0, 1, others);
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

  keys_ = true;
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
    focused_ = First();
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
  Transform* parent = cur->transform().parent();
  if (auto* grid = parent ? parent->gameObject()->GetComponent<FocusGrid>() : nullptr) {
    if (GameObject* next = GridStep(cur, grid->columns, dx, dy)) focused_ = next;
    return true;
  }
  if (GameObject* next = Step(cur, dx, dy, list_)) focused_ = next;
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
  float radius = 0;
  if (auto* ti = target->GetComponent<Image>()) radius = ti->cornerRadius * target->GetComponent<UIRect>()->ScreenScale();
  if (target->GetComponent<Slider>()) {
    // Around what is drawn: the track with the knob at either end, a pill; the label above the
    // slider's box stays clear.
    const float thick = std::min(r.h, std::max(10.0f, r.h * 0.36f));
    const float knob = std::min(r.h, thick * 2.2f);
    r = {r.x - knob * 0.5f, r.cy() - knob * 0.5f, r.w + knob, knob};
    radius = knob * 0.5f;
  }
  // The ring's own parents sit at the canvas origin. A slider's ring hugs it (its icon is near).
  const float m = target->GetComponent<Slider>() ? margin * 0.5f : margin;
  rect->rect = {r.x - m, r.y - m, r.w + 2 * m, r.h + 2 * m};
  img->cornerRadius = radius + m;
}

}  // namespace sf
