/*
 * Keeps the Today button in step with the UTC day and the time-limit cool-down, and starts the
 * day's run. Update rewrites the label only when the day changes but checks the cool-down on every
 * call; Chosen sets the mode and the day flag before it loads the scene.
 */
#include "menu/TodayChoice.h"

#include "core/DayCode.h"
#include "core/GameManager.h"
#include "core/GameSetting.h"
#include "core/Saturating.h"
#include "core/SceneNames.h"
#include "platform/engine/FieldWriter.h"
#include "run/RunSession.h"

namespace sf {

void TodayChoice::Update() {
  GameManager* gm = GameManager::instance;
  if (!gm || !gm->playerData) return;
  // The day turns at midnight UTC, menu open or not.
  const int64_t day = daycode::Today();
  if (day != day_) {
    day_ = day;
    if (lab_code) lab_code->text = "Everyone's staircase: " + daycode::CodeOf(day);
  }
  const int64_t now = GameManager::GetTimeStamp(true);
  // Saturating: a huge stored timestamp stops at the limit instead of wrapping into the past.
  const int64_t end = SaturatingAdd64(gm->playerData->lastTimestamp_timming, GameSetting::cooldown_timming_second);
  if (auto* button = GetComponent<Button>()) button->interactable = now >= end;
}

void TodayChoice::Chosen() {
  GameManager* gm = GameManager::instance;
  if (!gm) return;
  gm->current_gameMode = GameManager::Game_mode::TimeLimit;
  RunSession::Get().SetToday(true);
  if (gm->playerData) gm->playSound_SE("se_yes", gm->playerData->volume_sfx);
  Engine::Get().LoadScene(names::kMainScene);
}

void TodayChoice::Inspect(FieldWriter& out) const {
  // Until an Update has got past its checks, day_ is INT64_MIN, and today is reported instead.
  out.Field("date", daycode::DateOf(day_ == INT64_MIN ? daycode::Today() : day_));
  out.Field("code", daycode::CodeOf(day_ == INT64_MIN ? daycode::Today() : day_));
}

}  // namespace sf
