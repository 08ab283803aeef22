#include "run/Feedback.h"

#include <algorithm>
#include <cmath>

#include "core/GameManager.h"
#include "core/SceneNames.h"
#include "platform/engine/SameMath.h"
#include "platform/engine/Time.h"
#include "platform/render/Render.h"
#include "platform/ui/Motion.h"
#include "run/MainGameController.h"
#include "world/Player.h"
#include "world/StairsManager.h"

namespace sf {

// --- pick-up texts -----------------------------------------------------------------------------

void HudClearance::Start() { mgc_ = FindComponent<MainGameController>(names::kMainGameController); }

float HudClearance::HudBottom() const {
  if (!mgc_) return 0;
  float bottom = 0;
  auto lower = [&bottom](GameObject* o) {
    if (!o || !o->activeInHierarchy()) return;
    if (auto* r = o->GetComponent<UIRect>()) {
      const Rect box = r->ScreenRect();
      bottom = std::max(bottom, box.y + box.h);
    }
  };
  if (mgc_->currentScoreText) lower(mgc_->currentScoreText->gameObject());
  lower(mgc_->panel_scoresProgres);
  // The time-limit run's best score, on its plate under the score.
  if (mgc_->BestText) lower(mgc_->BestText->gameObject());
  if (mgc_->BestScoreText) lower(mgc_->BestScoreText->gameObject());
  return bottom;
}

void HudClearance::Update() {
  auto* label = GetComponent<Label>();
  Camera* cam = Camera::main();
  if (!label || !cam) return;
  const float bottom = HudBottom();
  if (bottom <= 0) return;
  // The text's top edge (its centre less half a line) must stay under the HUD: when the rise or
  // the camera would take it higher, the whole copy is held down.
  const float halfLine = label->fontSize * cam->PixelsPerUnit() * 0.7f;
  const float lowest = cam->CanvasYToWorld(bottom + gap + halfLine);
  const float y = transform()->position().y;
  if (y <= lowest) return;
  Transform* root = transform()->parent() ? transform()->parent() : transform();
  Vector3 p = root->position();
  p.y -= y - lowest;
  root->SetPosition(p);
}

namespace {
// "+3 Seconds" -> 3 and "Second"; false for any other text.
bool ParsePickUp(const std::string& text, int& value, std::string& unit) {
  if (text.size() < 4 || text[0] != '+') return false;
  const size_t space = text.find(' ');
  if (space == std::string::npos || space < 2) return false;
  value = 0;
  for (size_t i = 1; i < space; ++i) {
    if (text[i] < '0' || text[i] > '9' || value > 1'000'000) return false;
    value = value * 10 + (text[i] - '0');
  }
  unit = text.substr(space + 1);
  if (value != 1 && !unit.empty() && unit.back() == 's') unit.pop_back();
  return !unit.empty();
}

// The other pick-up texts drawn now, oldest first.
void OtherTexts(const PickUpStack* self, std::vector<PickUpStack*>& out) {
  out.clear();
  Engine::Get().ForEachObject([&](GameObject* o) {
    if (!o->activeInHierarchy() || o == self->gameObject()) return;
    if (auto* t = o->GetComponent<PickUpStack>(); t && !t->merged() && t->enabled()) out.push_back(t);
  });
  std::sort(out.begin(), out.end(), [](PickUpStack* a, PickUpStack* b) { return a->gameObject()->id() < b->gameObject()->id(); });
}

bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
}  // namespace

void PickUpStack::Place(float dx, float dy) {
  Camera* cam = Camera::main();
  if (!cam || (dx == 0 && dy == 0)) return;
  // Canvas pixels to world units: the whole copy moves, its rise goes on from there.
  const float ppu = cam->PixelsPerUnit();
  Transform* root = transform()->parent() ? transform()->parent() : transform();
  Vector3 p = root->position();
  p.x += dx / ppu;
  p.y -= dy / ppu;
  root->SetPosition(p);
}

Rect PickUpStack::CanvasBox() const {
  auto* label = GetComponent<Label>();
  Camera* cam = Camera::main();
  if (!label || !cam) return {};
  const float px = label->fontSize * cam->PixelsPerUnit();
  const Vector2 c = cam->WorldToCanvas(transform()->position());
  // The bold font's digits and letters are at most about seven tenths of its size wide.
  const float w = static_cast<float>(label->Shown().size()) * px * 0.7f, h = px * 1.4f;
  return {c.x - w / 2, c.y - h / 2, w, h};
}

void PickUpStack::Start() {
  auto* label = GetComponent<Label>();
  Camera* cam = Camera::main();
  if (!label || !cam || !ParsePickUp(label->text, value_, unit_)) return;
  // One text per kind: a newer pick-up of a kind still showing adds to it and takes its place.
  std::vector<PickUpStack*> others;
  OtherTexts(this, others);
  int sum = value_;
  for (PickUpStack* o : others) {
    if (o->unit_ != unit_) continue;
    sum += o->value_;
    o->merged_ = true;
    if (auto* l = o->GetComponent<Label>()) l->SetEnabled(false);
  }
  if (sum != value_) label->shownText = "+" + std::to_string(sum) + " " + unit_ + (sum == 1 ? "" : "s");
  value_ = sum;
  // Beside the character, on the side of the screen with more room.
  player_ = FindComponent<Player>(names::kPlayerPath);
  if (player_) side_ = cam->WorldToCanvas(player_->transform()->position()).x > kCanvasWidth * 0.5f ? -1.0f : 1.0f;
}

void PickUpStack::Update() {
  if (merged_) return;
  Camera* cam = Camera::main();
  Rect box = CanvasBox();
  if (box.w <= 0 || !cam) return;
  // Sideways it rides along with the character, beside it: on the chosen side while the text
  // fits on the screen there, else on the other.
  float dx = 0;
  if (player_) {
    const Vector3 me = player_->transform()->position();
    const float offset = beside * cam->PixelsPerUnit() + box.w * 0.5f;
    const float cx = cam->WorldToCanvas(me).x;
    float want = cx + side_ * offset;
    if (want - box.w / 2 < 10 || want + box.w / 2 > kCanvasWidth - 10) {
      side_ = -side_;
      want = cx + side_ * offset;
    }
    dx = want - box.cx();
  }
  // Whole on the canvas, and under every older text it would run into.
  if (box.x + dx < 10) dx = 10 - box.x;
  else if (box.x + dx + box.w > kCanvasWidth - 10) dx = kCanvasWidth - 10 - (box.x + box.w);
  std::vector<PickUpStack*> others;
  OtherTexts(this, others);
  float dy = 0;
  box.x += dx;
  for (PickUpStack* o : others) {
    if (o->gameObject()->id() > gameObject()->id()) break;
    const Rect theirs = o->CanvasBox();
    Rect mine = box;
    mine.y += dy;
    if (Overlap(mine, theirs)) dy += theirs.y + theirs.h + gap - mine.y;
  }
  Place(dx, dy);
}

// --- the first step ----------------------------------------------------------------------------

namespace {
constexpr int kCueSteps = 8;  // pictures a beat of the cue's pulse
}  // namespace

void FirstStepCue::Update() {
  age_ += Time::unscaledDeltaTime();
  showing_ = player && stairs && player->stairsReady() && !player->firstTouch() && !player->isDead &&
             stairs->childTransformList.size() > 1 && player->direction != 0;
  if (ring) ring->SetEnabled(showing_);
  if (glow) glow->SetEnabled(showing_);
  if (arrow) arrow->SetEnabled(showing_);
  if (!showing_) return;
  const auto& list = stairs->childTransformList;
  const Vector3 me = player->transform()->position();
  const Vector3 next = list[1]->position();
  // A slow pulse of about a second, in a few held steps a beat: the eye reads them as the same
  // pulse, and the screen waiting for the first step is drawn again only at each step.
  constexpr float kBeat = 6.2831853f / 6.0f;
  const float pulse = 0.5f + 0.5f * same::Sin(steps::Held(age_, kBeat, kCueSteps) * 6.0f);
  if (ring) {
    // The button that takes the character there: step when it lies the way it faces.
    const int side = next.x > list[0]->position().x ? 1 : -1;
    Color c = side == player->direction ? stepColor : turnColor;
    c.a = 0.55f + 0.45f * pulse;
    ring->color = c;
    if (glow) glow->color = {c.r, c.g, c.b, 0.25f + 0.25f * pulse};
    ring->transform()->SetPosition({next.x, next.y, 0});
    const float grow = 1.0f + 0.12f * pulse;
    ring->transform()->localScale = {grow, grow, 1};
  }
  if (arrow) {
    const float d = static_cast<float>(player->direction);
    arrow->flipX = d < 0;
    arrow->transform()->SetPosition({me.x + d * (1.15f + 0.2f * pulse), me.y + 0.1f, 0});
  }
}

void FacingPicture::Update() {
  auto* img = GetComponent<Image>();
  if (!img || !player) return;
  // While the staircase is still being laid out the character faces no way yet; the picture
  // already shows the way it will face, so that it does not turn under the player's eyes.
  const int facing = player->direction != 0 ? player->direction : StairsManager::FirstFacing();
  img->sprite = facing < 0 ? left : right;
}

// --- the countdown -----------------------------------------------------------------------------

void TimerLook::Start() {
  if (auto* label = GetComponent<Label>()) {
    baseSize_ = label->fontSize;
    baseColor_ = label->color;
  }
}

void TimerLook::Update() {
  auto* label = GetComponent<Label>();
  if (!label || !player) return;
  // The value may read "-0.0" in the frame the time runs out; the player sees no minus zero.
  label->shownText = player->timeRemaining <= 0 && !label->text.empty() ? "0.0" : "";
  // Urgent until the time is out; a fall with time left puts the plain look back.
  const bool urgent = player->timeRemaining < urgentBelow && (!player->isDead || player->timeRemaining <= 0);
  if (!urgent) {
    label->fontSize = baseSize_;
    label->color = baseColor_;
    warned_ = false;
    return;
  }
  // A pulse starts with each warning sound (the character plays one a second).
  const bool warning = player->timeCloseWarning();
  if (warning && !warned_) pulseFrom_ = Time::realtimeSinceStartup();
  warned_ = warning;
  const float t = static_cast<float>(Time::realtimeSinceStartup() - pulseFrom_);
  const float pulse = t < 0.45f ? 1 - t / 0.45f : 0;
  // A few sizes only, so the text is not drawn anew at every frame.
  const float grow = std::round((1.35f + 0.35f * pulse * pulse) * 10) / 10;
  label->fontSize = baseSize_ * grow;
  label->color = {1.0f, 0.22f + 0.5f * pulse, 0.2f + 0.5f * pulse, 1};
}

// --- banners -----------------------------------------------------------------------------------

void RunBanner::Start() {
  gm_ = FindComponent<GameManager>(names::kGM);
  mgc_ = FindComponent<MainGameController>(names::kMainGameController);
  if (gm_) {
    level_ = gm_->gameMode_normal_selectedLevel;
    startBest_ = gm_->playerData->best_score;
  }
  if (banner) banner->SetActive(false);
}

void RunBanner::Show(const std::string& caption) {
  if (!banner || !text) return;
  text->text = caption;
  banner->SetActive(true);
  age_ = 0;
}

void RunBanner::Update() {
  if (!player_) player_ = FindComponent<Player>(names::kPlayerPath);
  // Before the first step the run is still being set up (its level, its best): nothing to mark.
  const bool running = player_ && player_->firstTouch();
  if (gm_ && !running) {
    level_ = gm_->gameMode_normal_selectedLevel;
    startBest_ = gm_->playerData->best_score;
  } else if (gm_) {
    if (gm_->current_gameMode == GameManager::Game_mode::Normal) {
      if (gm_->gameMode_normal_selectedLevel > level_) Show("Level " + std::to_string(gm_->gameMode_normal_selectedLevel));
      level_ = gm_->gameMode_normal_selectedLevel;
    } else if (!bestShown_ && mgc_ && startBest_ > 0 && mgc_->currentScore > startBest_) {
      bestShown_ = true;
      Show("New best!");
    }
  }
  if (age_ < 0 || !banner) return;
  age_ += Time::unscaledDeltaTime();
  auto* r = banner->GetComponent<UIRect>();
  if (age_ >= seconds) {
    age_ = -1;
    banner->SetActive(false);
    return;
  }
  // Pops in over a fifth of a second, holds, and fades over the last third.
  const float in = ease::OutBack(age_ / 0.22f);
  const float out = std::clamp((seconds - age_) / (seconds * 0.35f), 0.0f, 1.0f);
  if (r) {
    r->scale = 0.6f + 0.4f * in;
    r->alpha = std::min(std::clamp(age_ / 0.12f, 0.0f, 1.0f), out);
  }
  for (size_t i = 0; i < stars.size(); ++i) {
    float phase = age_ * 9.0f + static_cast<float>(i) * 3.14159f;
    stars[i]->scale = 0.8f + 0.25f * same::Sin(phase);
  }
}

}  // namespace sf
