/*
 * Runs the menu scene by swapping panels, editing the two volumes, timing the time-limit mode's
 * cool-down and launching runs. Start looks up the GameManager, and the click and slider handlers
 * then use that pointer directly, so they rely on Start having found one. Volumes, progress and
 * the cool-down stamp are read from and written to its player record. A launch first records the
 * mode (and the level, for a normal run) on the manager, then asks the engine for the game scene.
 */
#include "menu/MenuController.h"

#include <cinttypes>
#include <cstdio>

#include "core/GameManager.h"
#include "core/GameSetting.h"
#include "core/Saturating.h"
#include "core/SceneNames.h"
#include "platform/engine/Random.h"
#include "platform/render/Render.h"
#include "platform/services/Services.h"
#include "run/RunSession.h"

namespace sf {
void MenuController::Awake() {
  // Needs no GameManager, so the version shows even when Start finds none.
  if (lab_version) lab_version->text = "v" + Application::version();
}

void MenuController::Start() {
  gm = FindComponent<GameManager>(names::kGM);
  if (!gm) return;
  if (lab_btnClasic_currentLevel)
    lab_btnClasic_currentLevel->text = "Lv " + std::to_string(GameSetting::ClampLevel(gm->playerData->progress_lv));
  // The level is read at the click, not now.
  if (btn_classic) btn_classic->AddListener([this] { gameLevel_selected(gm->playerData->progress_lv); });
  SetBackgroundColor();
}

void MenuController::Update() {
  if (!gm) return;
  const int64_t now = GameManager::GetTimeStamp(true);
  // The sum saturates, so a stored stamp near the 64-bit limit stays there instead of wrapping to
  // a negative end, which would open the mode at once.
  const int64_t end = SaturatingAdd64(gm->playerData->lastTimestamp_timming, GameSetting::cooldown_timming_second);
  auto* button = btn_gameMode_timming ? btn_gameMode_timming->GetComponent<Button>() : nullptr;
  // Strict comparison: with a stamp of 1000 and a cool-down of 300, the clock shows 03:20 at 1100
  // and the mode opens at exactly 1300.
  if (now < end) {
    if (lab_timming_timeRemain) lab_timming_timeRemain->text = FormatRemain(SaturatingSub64(end, now));
    if (panel_getGemHere) panel_getGemHere->SetActive(false);
    if (panel_timeRemain) panel_timeRemain->SetActive(true);
    if (button) button->interactable = false;
  } else {
    // The label keeps the last text it showed.
    if (panel_getGemHere) panel_getGemHere->SetActive(true);
    if (panel_timeRemain) panel_timeRemain->SetActive(false);
    if (button) button->interactable = true;
  }
}

std::string MenuController::FormatRemain(int64_t remaining) {
  // Room for the longest result: the largest 64-bit count gives 18 minute digits, then the colon,
  // two second digits and the terminator.
  char text[48];
  std::snprintf(text, sizeof text, "%02" PRId64 ":%02" PRId64, remaining / 60, remaining % 60);
  return text;
}

// Reads the volume at each call, so a slider change already applies to the next click.
void MenuController::PlaySound(const char* name) { gm->playSound_SE(name, gm->playerData->volume_sfx); }

void MenuController::menu_gameModeClicked() {
  panel_gameMode->SetActive(true);
  panel_menu->SetActive(false);
  PlaySound("se_yes");
}

void MenuController::menu_gameModeCloseClicked() {
  panel_gameMode->SetActive(false);
  panel_menu->SetActive(true);
  PlaySound("se_no");
}

void MenuController::gamemode_classicSelected() {
  panel_gameLevel->SetActive(true);
  panel_gameMode->SetActive(false);
  PlaySound("se_yes");
}

void MenuController::menu_gameLevelCloseClicked() {
  panel_gameLevel->SetActive(false);
  panel_gameMode->SetActive(true);
  PlaySound("se_no");
}

void MenuController::menu_settingClicked() {
  // Filled before the panel appears, so it opens with the stored volumes in place.
  SetSettingPage();
  panel_setting->SetActive(true);
  panel_menu->SetActive(false);
  PlaySound("se_yes");
}

void MenuController::menu_settingCloseClicked() {
  panel_setting->SetActive(false);
  panel_menu->SetActive(true);
  // At the volume the effects slider left (0 when it was moved below 0.1).
  PlaySound("se_no");
  // The sliders' own values, without the drop to 0: a volume below 0.1 is silent only while
  // the panel is open. The music keeps the volume the slider gave it.
  gm->playerData->volume_bgm = slider_bgm->value();
  // Written after the closing sound, which reads this field: with the slider at 0.05 the sound
  // plays at 0, then 0.05 is stored and saved.
  gm->playerData->volume_sfx = slider_sfx->value();
  gm->save_playerData();
}

void MenuController::gameLevel_selected(int selectedLevel) {
  RunSession::Get().SetToday(false);
  gm->current_gameMode = GameManager::Game_mode::Normal;
  // The classic button passes the raw saved progress, so an out-of-range value is brought back to
  // a valid level here.
  gm->gameMode_normal_selectedLevel = GameSetting::ClampLevel(selectedLevel);
  do_startGame();
  PlaySound("se_yes");
}

void MenuController::gamemode_timingSelected() {
  RunSession::Get().SetToday(false);
  // The cool-down stamp is neither checked nor written here.
  gm->current_gameMode = GameManager::Game_mode::TimeLimit;
  PlaySound("se_yes");
  do_startGame();
}

void MenuController::slide_bgm_didSlided() {
  gm->playerData->volume_bgm = GameManager::AudibleVolume(slider_bgm->value());
  gm->setBGMVolume(gm->playerData->volume_bgm);
}

void MenuController::slider_sfx_didSlided() {
  gm->playerData->volume_sfx = GameManager::AudibleVolume(slider_sfx->value());
  // The preview plays at the slider's value, so a very low setting can still be heard once.
  gm->playSound_SE("se_yes", slider_sfx->value());
}

// Uses the Facebook app's own URL scheme, not a web address; the id is appended unescaped, so it
// must hold only URL-safe characters.
void MenuController::link_FB_Clicked() { Application::OpenURL(std::string("fb://profile/") + kFacebookPageId); }

void MenuController::link_IG_Clicked() {
  Application::OpenURL(std::string("instagram://user?username=") + kInstagramUserName);
}

void MenuController::do_startGame() { Engine::Get().LoadScene(names::kMainScene); }

void MenuController::SetSettingPage() {
  // From code: the sliders' handlers do not run, so opening the panel plays only its "se_yes".
  slider_bgm->SetValueWithoutNotify(gm->playerData->volume_bgm);
  // A notifying set would run the value through AudibleVolume and turn a saved 0.05 into 0 merely
  // by opening the panel.
  slider_sfx->SetValueWithoutNotify(gm->playerData->volume_sfx);
}

void MenuController::SetBackgroundColor() {
  int a = Random::Range(0, 10);
  // The cast keeps the fraction: 7 gives hue 0.7, where integer division would always give 0.
  // Without a main camera nothing changes.
  if (Camera* cam = Camera::main()) cam->backgroundColor = HSVToRGB(static_cast<float>(a) / 10.0f, 0.6f, 0.8f);
}

void MenuController::Inspect(FieldWriter& out) const {
  out.Field("panel_menu", panel_menu);
  out.Field("panel_gameMode", panel_gameMode);
  out.Field("panel_gameLevel", panel_gameLevel);
  out.Field("panel_setting", panel_setting);
  out.Field("lab_version", lab_version);
  out.Field("slider_bgm", slider_bgm);
  out.Field("slider_sfx", slider_sfx);
  out.Field("lab_btnClasic_currentLevel", lab_btnClasic_currentLevel);
  out.Field("btn_classic", btn_classic);
  out.Field("lab_timming_timeRemain", lab_timming_timeRemain);
  out.Field("panel_getGemHere", panel_getGemHere);
  out.Field("panel_timeRemain", panel_timeRemain);
  out.Field("btn_gameMode_timming", btn_gameMode_timming);
  out.Field("gm", gm);
}

}  // namespace sf
