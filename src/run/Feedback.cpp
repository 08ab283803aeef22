#include "run/Feedback.h"

#include <algorithm>
#include <cmath>

#include "core/GameManager.h"
#include "core/SceneNames.h"
#include "platform/engine/Time.h"
#include "platform/render/Render.h"
#include "platform/ui/Motion.h"
#include "run/MainGameController.h"
#include "world/Player.h"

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
    stars[i]->scale = 0.8f + 0.25f * std::sin(phase);
  }
}

}  // namespace sf
