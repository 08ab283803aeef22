// The end of a run: the game-over screen, the one continue (gems or a rewarded ad), the double
// reward, leaving (restart, home), pause, and sharing a screenshot.
#include <string>

#include "core/GameManager.h"
#include "core/GameSetting.h"
#include "core/Saturating.h"
#include "core/SceneNames.h"
#include "platform/engine/Log.h"
#include "platform/services/Services.h"
#include "run/CoinAndGemController.h"
#include "run/GhostLink.h"
#include "run/MainGameController.h"
#include "run/OptionalWidgets.h"
#include "run/RunSession.h"
#include "world/Player.h"

namespace sf {

// --- ad events -------------------------------------------------------------------------------

void MainGameController::OnEnable() {
  adCompletedId_ = Advertising::OnCompleted(
      [this](const std::string& network, const std::string& location) { RewardedAdCompletedHandler(network, location); });
  adSkippedId_ = Advertising::OnSkipped(
      [this](const std::string& network, const std::string& location) { RewardedAdSkippedHandler(network, location); });
  // An ad that cannot be shown ends like a skip: the overlay goes and nothing is granted.
  adFailedId_ = Advertising::OnFailed([this](const std::string&, const std::string&) {
    loading_show(false);
    Log::Write("Rewarded ad failed to show. The user is not rewarded.");
  });
}

void MainGameController::OnDisable() {
  Advertising::Unsubscribe(adCompletedId_);
  Advertising::Unsubscribe(adSkippedId_);
  Advertising::Unsubscribe(adFailedId_);
  adCompletedId_ = adSkippedId_ = adFailedId_ = 0;
}

void MainGameController::OnApplicationPause(bool paused) {
  // Going to the background during play pauses; coming back leaves the pause panel up.
  inBackground_ = paused;
  if (paused && obj_player && !obj_player->isDead) PauseClicked();
  // A phone may end an app in the background without a word, and quitting comes here too: the
  // run's takings on the game-over screen are banked now, not only by restart or home. So are
  // those of a run whose game over is still on its way (the fall): quitting does not wait for it.
  const bool runOver = (GameOverPanel && GameOverPanel->activeSelf()) || (obj_player && obj_player->isDead);
  if (paused && !isLeaving_ && runOver) BankTakings();
}

// --- game over -------------------------------------------------------------------------------

void MainGameController::HideRunButtons() {
  if (panel_buttons) panel_buttons->SetActive(false);
  if (btn_pause) btn_pause->SetActive(false);
}

Task MainGameController::GameoverCoroutine() {
  if (currentScoreText) currentScoreText->gameObject()->SetActive(false);
  SetColor(BestScoreText, Color::White());
  SetColor(BestText, Color::White());
  SetActive(GameOverPanel, true);
  if (coinAndGemController) coinAndGemController->gameObject()->SetActive(true);
  SetActive(panel_collectedCoins, false);
  SetGameoverButtons();
  SetPlayTimeData();
  // Come up in the background: the app may be ended before it is seen, so bank as going away would.
  if (inBackground_ && !isLeaving_) BankTakings();
  gm->playSound_SE("se_gameover", gm->playerData->volume_sfx);
  co_return;
}

void MainGameController::SetGameoverButtons() {
  if (Advertising::IsRewardedAdReady()) {
    SetInteractable(btn_gameover_continue_ads, !isUsed_continue);
    SetInteractable(btn_gameover_doubleCoins, !isUsed_doubleCoin);
  }
  SetInteractable(btn_gameover_continue_gem,
                  !isUsed_continue && gm->playerData->gem >= GameSetting::setting_gemForContinue);
  SetActive(panel_continue, !isUsed_continue);
  if (gm->current_gameMode == GameManager::Game_mode::TimeLimit) SetActive(btn_restart, false);
}

void MainGameController::SetPlayTimeData() {
  // The menu's cool-down counts from here. Saved at once, so that leaving the game on the
  // game-over screen cannot skip the rest.
  if (gm->current_gameMode == GameManager::Game_mode::TimeLimit) {
    gm->playerData->lastTimestamp_timming = GameManager::GetTimeStamp(true);
    gm->save_playerData();
  }
}

// --- continues and rewards -------------------------------------------------------------------

void MainGameController::gameover_continue_gem_clicked() {
  // The hidden panel guards the spend: the respawn's first step, inside this call, hides the
  // game-over panel, and a hidden button takes no tap, so a second tap (or key) in the same
  // frame cannot spend again. The buttons go off as well, as after an ad continue.
  SetInteractable(btn_gameover_continue_gem, false);
  SetInteractable(btn_gameover_continue_ads, false);
  if (coinAndGemController) coinAndGemController->change_gem(-GameSetting::setting_gemForContinue);
  gm->playSound_SE("se_paid", gm->playerData->volume_sfx);
  do_continue();
}

void MainGameController::gameover_continue_ads_clicked() {
  current_rewardType = RewardType::reward_continue;
  if (!Advertising::IsRewardedAdReady()) return;
  loading_show(true);
  Advertising::ShowRewardedAd();
}

void MainGameController::gameover_continue_doubleCoin_clicked() {
  current_rewardType = RewardType::reward_doubldCoin;
  if (!Advertising::IsRewardedAdReady()) return;
  loading_show(true);
  Advertising::ShowRewardedAd();
}

void MainGameController::RewardedAdCompletedHandler(const std::string& /*network*/, const std::string& /*location*/) {
  loading_show(false);
  Log::Write("Rewarded ad has completed. The user should be rewarded now.");
  if (current_rewardType == RewardType::reward_doubldCoin) {
    isUsed_doubleCoin = true;
    if (gm->current_gameMode == GameManager::Game_mode::TimeLimit)
      current_collectedGem = SaturatingMul(current_collectedGem, 2);
    else if (gm->current_gameMode == GameManager::Game_mode::Normal)
      current_collectedCoin = SaturatingMul(current_collectedCoin, 2);
    // Takings already banked (the app was in the background): bank the extra half now.
    if (takingsBanked_) BankTakings();
    SetCollectedCoins();
    SetInteractable(btn_gameover_doubleCoins, false);
  } else if (current_rewardType == RewardType::reward_continue) {
    isUsed_continue = true;
    SetInteractable(btn_gameover_continue_ads, false);
    SetInteractable(btn_gameover_continue_gem, false);
    do_continue();
  } else {
    return;
  }
  loading_show(false);
}

void MainGameController::RewardedAdSkippedHandler(const std::string& /*network*/, const std::string& /*location*/) {
  loading_show(false);
  Log::Write("Rewarded ad was skipped. The user should NOT be rewarded.");
}

void MainGameController::do_continue() {
  isUsed_continue = true;
  if (coinAndGemController) coinAndGemController->gameObject()->SetActive(false);
  SetActive(panel_collectedCoins, true);
  if (obj_player) obj_player->respawn();
}

Task MainGameController::RespawnCoroutine() {
  SetActive(panel_buttons, true);
  SetActive(panel_collectedCoins, true);
  SetActive(btn_pause, true);
  if (currentScoreText) currentScoreText->gameObject()->SetActive(true);
  SetColor(BestScoreText, {1, 1, 1, 128.0f / 255.0f});
  SetColor(BestText, {1, 1, 1, 128.0f / 255.0f});
  SetActive(GameOverPanel, false);
  SetCollectedCoins();
  co_return;
}

// --- leaving ---------------------------------------------------------------------------------

bool MainGameController::LeaveRun(const char* sound) {
  // The scene goes at the start of the next frame; a second tap before then must not bank twice.
  if (isLeaving_) return false;
  isLeaving_ = true;
  gm->playSound_SE(sound, gm->playerData->volume_sfx);
  BankTakings();
  return true;
}

void MainGameController::BankTakings() {
  // Only what was not banked before: a run banked in the background and then left by home
  // (or doubled by the ad) adds each coin once.
  gm->playerData->coin = SaturatingAdd(gm->playerData->coin, current_collectedCoin - bankedCoin_);
  gm->playerData->gem = SaturatingAdd(gm->playerData->gem, current_collectedGem - bankedGem_);
  bankedCoin_ = current_collectedCoin;
  bankedGem_ = current_collectedGem;
  takingsBanked_ = true;
  gm->save_playerData();
}

void MainGameController::Restart() {
  if (LeaveRun("se_yes")) do_reloadScene();
}

void MainGameController::do_reloadScene() {
  gm->isGamePause = false;
  Engine::Get().LoadScene(Engine::Get().activeSceneIndex());
}

void MainGameController::HomeButton() {
  if (!LeaveRun("se_no")) return;
  gm->isGamePause = false;
  Engine::Get().LoadScene(names::kMenuScene);
}

// --- pause -----------------------------------------------------------------------------------

void MainGameController::PauseClicked() {
  gm->playSound_SE("se_yes", gm->playerData->volume_sfx);
  SetActive(panel_pause, true);
  gm->isGamePause = true;
  if (coinAndGemController) coinAndGemController->gameObject()->SetActive(true);
}

void MainGameController::pause_contuineClicked() {
  gm->playSound_SE("se_yes", gm->playerData->volume_sfx);
  SetActive(panel_pause, false);
  gm->isGamePause = false;
  // The boost shop shows the wallet too: leave it up when the pause came over the open shop.
  bool shopOpen = panel_buyBoost && panel_buyBoost->activeInHierarchy();
  if (coinAndGemController && !shopOpen) coinAndGemController->gameObject()->SetActive(false);
}

// --- sharing ---------------------------------------------------------------------------------

void MainGameController::shareClicked() { StartSequence(SaveScreenshot()); }

Task MainGameController::SaveScreenshot() {
  co_await EndOfFrame();  // the picture is the finished frame
  Rect screen{0, 0, static_cast<float>(Screen::width), static_cast<float>(Screen::height)};
  std::string path = Sharing::SaveScreenshot(screen, "screenshot");
  // The picture shows the run's code in its corner; the page's share also links to this
  // staircase, for a friend to play, with the run itself for them to race when it fits.
  const std::string& code = RunSession::Get().code();
  const std::string score = std::to_string(currentScore);
  Sharing::ShareImage(path,
                      RunSession::Get().todayRun() ? "Today's staircase: " + score + ". Can you beat it?"
                                                   : "Can you beat " + score + " on my staircase?",
                      "", ghostlink::ShareQuery(code, RunSession::Get().RecordingSoFar()));
}

}  // namespace sf
