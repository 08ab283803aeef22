// The run: its start, the score, the levels of a normal run, the best score of a time-limit run,
// the coins and gems collected, and the small panels (boost shop, how-to-play, loading).
// The end of a run (game over, continues, leaving, pause, sharing) is MainGameController_End.cpp.
#include "run/MainGameController.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/GameManager.h"
#include "core/GameSetting.h"
#include "core/Saturating.h"
#include "core/SceneNames.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/NumberFormat.h"
#include "platform/render/Render.h"
#include "run/CoinAndGemController.h"
#include "run/GameBoostController.h"
#include "run/OptionalWidgets.h"
#include "world/ItemManager.h"
#include "world/Player.h"

namespace sf {

// Start and the scoring methods use gm without a null check, so the game manager must already be
// in place when this runs.
void MainGameController::Awake() { gm = FindComponent<GameManager>(names::kGM); }

void MainGameController::Start() {
  // The run's set-up. The staircase and the boost shop read the level's values on their own
  // first frames, which the scene orders after this one.
  SetDifficulity();
  InitScore();
  setupWithGameMode();
  StartSequence(FadeIn());
  SetBackgroundColor();
  GetBestScore();
  // Needs level_data_time, which SetDifficulity filled in above.
  SetPlayerTimer();
  check_showInstruction();
}

// Loads the selected level's values into the fields. After a level-up the new level_data_time is
// stored too, but reaches the player only with the next SetPlayerTimer call.
void MainGameController::SetDifficulity() {
  int32_t level = gm->gameMode_normal_selectedLevel;
  current_difficulity = GameSetting::get_difficulity(level);
  Log::Write("Difficulity: " + FormatG7(current_difficulity));
  level_data_stairs = GameSetting::get_stairs_withLevel(level);
  level_data_time = GameSetting::get_time_withLevel(level);
}

void MainGameController::InitScore() {
  currentScore = 0;
  current_collectedCoin = 0;
  current_collectedGem = 0;
  SetText(currentScoreText, "0");
  SetText(currentScoreText_gameover, "0");
}

// Fits the scene to the mode: gems and the best score for a time-limit run, coins and the progress
// panel for a normal one. Without an item manager the widgets are still set up.
void MainGameController::setupWithGameMode() {
  auto* itemManager = FindComponent<ItemManager>(names::kItemManager);
  auto showBest = [this](bool show) {
    if (BestText) BestText->gameObject()->SetActive(show);
    if (BestScoreText) BestScoreText->gameObject()->SetActive(show);
  };
  auto setIcons = [this](const std::string& sprite) {
    if (img_coinsOrGems) img_coinsOrGems->sprite = sprite;
    if (img_gameover_coinsOrGems) img_gameover_coinsOrGems->sprite = sprite;
  };
  switch (gm->current_gameMode) {
    case GameManager::Game_mode::TimeLimit:
      if (itemManager) {
        itemManager->bonusItemType = ItemManager::BonusItemType::gem;
        itemManager->percentage_bonusItem = GameSetting::percentage_bonusItem_gem;
      }
      setIcons(sp_gems);
      isUsed_continue = true;  // a time-limit run offers no continue
      showBest(true);
      SetActive(panel_scoresProgres, false);
      break;
    case GameManager::Game_mode::Normal:
      if (itemManager) {
        itemManager->bonusItemType = ItemManager::BonusItemType::coin;
        itemManager->percentage_bonusItem = GameSetting::percentage_bonusItem_coin;
      }
      setIcons(sp_coins);
      showBest(false);
      SetActive(panel_scoresProgres, true);
      break;
    default:
      // Another mode keeps its items, icons and best-score widgets as they were; FadeIn still
      // shows the collected-coins panel later.
      return;
  }
  SetActive(panel_collectedCoins, true);
}

// Runs as a sequence beside the rest of the set-up: the cover stays for half a second of real
// time, then the buttons and counters appear with their first values.
Task MainGameController::FadeIn() {
  SetActive(fadeInPanel, true);
  co_await WaitRealtime(0.5f);
  SetActive(fadeInPanel, false);
  SetActive(panel_buttons, true);
  SetActive(panel_collectedCoins, true);
  SetActive(btn_pause, true);
  SetActive(btn_buyBoost, gm->current_gameMode == GameManager::Game_mode::Normal);
  SetCollectedCoins();
  SetScoreProgress();
}

void MainGameController::SetBackgroundColor() {
  // Hues come in tenths, so a draw of 3 gives 0.3; saturation and brightness stay fixed. Each
  // level-up draws again.
  int h = Random::Range(0, 10);
  hueValueForBackgroundColor = static_cast<float>(h) / 10.0f;
  if (Camera* cam = Camera::main()) cam->backgroundColor = HSVToRGB(hueValueForBackgroundColor, 0.6f, 0.8f);
  // A second draw, so the pause panel's hue is independent of the background's. It is made even
  // when there is no panel.
  int pauseHue = Random::Range(0, 10);
  if (panel_pause)
    if (auto* img = panel_pause->GetComponent<Image>())
      img->color = HSVToRGB(static_cast<float>(pauseHue) / 10.0f, 0.6f, 0.8f);
}

void MainGameController::GetBestScore() { SetText(BestScoreText, std::to_string(gm->playerData->best_score)); }

// Overwrites the player's time with the level's time multiplied by the boost: 40 s at 1.5 gives 60
// s. Any time already used up is forgotten, so this belongs before the run gets going.
void MainGameController::SetPlayerTimer() {
  float boost = gameBoostController ? gameBoostController->boost_time : 1.0f;
  if (obj_player) obj_player->SetTimeRemaining(level_data_time * boost);
}

// A true answer from the game manager means there is nothing to show. Otherwise the panel opens
// and the game manager is told so.
void MainGameController::check_showInstruction() {
  if (gm->check_showInstruction()) return;
  HowToButton();
  gm->set_shownInstruction();
}

// Adds to the score and lets the mode decide what follows: a normal run checks for the end of the
// level, any other mode checks for a new best. With a target of 20, going from 19 to 20 clears the
// level.
void MainGameController::AddScore(int32_t score) {
  currentScore = SaturatingAdd(currentScore, score);
  SetText(currentScoreText, std::to_string(currentScore));
  SetText(currentScoreText_gameover, std::to_string(currentScore));
  if (gm->current_gameMode != GameManager::Game_mode::Normal) {
    CompareWithBestScore();
  } else if (currentScore == level_data_stairs) {
    do_goNextLevel();
  }
  // Comes last because a level-up resets the score and loads a new target; the bar then shows 0 of
  // the new target instead of the old, full one.
  SetScoreProgress();
}

// The level test of AddScore without adding anything. Clearing a level puts the score back to 0,
// so a repeated call does not advance again while the target is above 0.
void MainGameController::Check_completeLevel() {
  if (currentScore == level_data_stairs) do_goNextLevel();
}

// A tie changes nothing. Past the old best, each higher score is saved at once, not at the end of
// the run: with a best of 50, reaching 51 and then 52 saves twice. RunBanner therefore keeps its
// own copy of the best the run started with.
void MainGameController::CompareWithBestScore() {
  if (gm->playerData->best_score >= currentScore) return;
  SetText(BestScoreText, std::to_string(currentScore));
  gm->playerData->best_score = currentScore;
  gm->save_playerData();
}

// Moves to the next level in the middle of the run. The addition is done in 64 bits, so it cannot
// overflow before the clamp. The selected level has to change before SetDifficulity, which reads
// it.
void MainGameController::do_goNextLevel() {
  gm->playSound_SE("se_lvUp", 1.0f);
  SetBackgroundColor();
  // The last level is played again and again once reached.
  gm->gameMode_normal_selectedLevel =
      GameSetting::ClampLevel(static_cast<int64_t>(gm->gameMode_normal_selectedLevel) + 1);
  int32_t level = gm->gameMode_normal_selectedLevel;
  Log::Write("==========Level Up " + std::to_string(level) + "==========");
  // The saved progress only rises: clearing level 3 with progress at 8 leaves it at 8. Repeating
  // the last level saves nothing here either.
  if (gm->playerData->progress_lv < level) {
    gm->playerData->progress_lv = level;
    gm->save_playerData();
  }
  SetDifficulity();
  // The time left is kept: a level-up does not refill the timer.
  currentScore = 0;
  SetText(currentScoreText, "0");
  SetText(currentScoreText_gameover, "0");
}

void MainGameController::SetScoreProgress() {
  SetText(lab_scoresProgres, std::to_string(currentScore) + "/" + std::to_string(level_data_stairs));
  // Both numbers are cast before dividing: 7 of 20 fills 0.35 of the bar, where integer division
  // would give 0 until the target is reached.
  if (slider_progress) {
    // A target of 0 (a time-limit run at level 0) shows an empty bar.
    float fraction = level_data_stairs != 0
                         ? static_cast<float>(currentScore) / static_cast<float>(level_data_stairs)
                         : 0.0f;
    slider_progress->SetValueWithoutNotify(fraction);
  }
  SetText(lab_currentLv, std::to_string(gm->gameMode_normal_selectedLevel));
}

// Shows the tally that belongs to the mode. The label in play counts towards the value, while the
// game-over label gets it at once.
void MainGameController::SetCollectedCoins() {
  int32_t value;
  switch (gm->current_gameMode) {
    case GameManager::Game_mode::TimeLimit: value = current_collectedGem; break;
    case GameManager::Game_mode::Normal: value = current_collectedCoin; break;
    // Returning here also keeps value from being read without having been set.
    default: return;
  }
  if (lab_collectedCoinsOrGems) lab_collectedCoinsOrGems->changeToValue(value);
  SetText(lab_gameover_coinsOrGems, FormatN0(value));
}

// Adds to the run's own tally, not to the player's wallet. The boost applies per pick-up: 5 coins
// at a factor of 2 add 10, and coins collected before the boost keep their value. Without a boost
// shop the factor is 1.
void MainGameController::addCoin(int32_t coinToAdd) {
  int32_t boost = gameBoostController ? gameBoostController->boost_coin : 1;
  current_collectedCoin = SaturatingAdd(current_collectedCoin, SaturatingMul(coinToAdd, boost));
  gm->playSound_SE("se_getCoin", gm->playerData->volume_sfx);
  SetCollectedCoins();
}

// Gems have no boost factor.
void MainGameController::addGem(int32_t gemToAdd) {
  current_collectedGem = SaturatingAdd(current_collectedGem, gemToAdd);
  gm->playSound_SE("se_getCoin", gm->playerData->volume_sfx);
  SetCollectedCoins();
}

// Takes the shop button away, since buying the time boost during the run would set the timer back
// to the full level time.
void MainGameController::StartGame() { SetActive(btn_buyBoost, false); }

// The wallet is shown together with the shop, because purchases are paid through it.
void MainGameController::boostClicked() {
  SetActive(panel_buyBoost, true);
  if (coinAndGemController) coinAndGemController->gameObject()->SetActive(true);
}

// Hiding the wallet may cut off a count still running after a purchase; IntTextChanging then jumps
// to its target, so the label does not stay between two balances.
void MainGameController::boostCloseClicked() {
  SetActive(panel_buyBoost, false);
  if (coinAndGemController) coinAndGemController->gameObject()->SetActive(false);
}

void MainGameController::loading_show(bool isShow) { SetActive(panel_loading, isShow); }

// Serves the button and also check_showInstruction, which opens the panel from Start.
void MainGameController::HowToButton() {
  SetActive(instructionPanel, true);
  gm->playSound_SE("se_yes", gm->playerData->volume_sfx);
}

void MainGameController::CloseButton() {
  SetActive(instructionPanel, false);
  gm->playSound_SE("se_no", gm->playerData->volume_sfx);
}

void MainGameController::Inspect(FieldWriter& out) const {
  out.Field("current_rewardType", static_cast<int>(current_rewardType));
  out.Field("GameOverPanel", GameOverPanel);
  out.Field("fadeInPanel", fadeInPanel);
  out.Field("currentScoreText", currentScoreText);
  out.Field("currentScoreText_gameover", currentScoreText_gameover);
  out.Field("BestScoreText", BestScoreText);
  out.Field("BestText", BestText);
  out.Field("panel_buttons", panel_buttons);
  out.Field("btn_pause", btn_pause);
  out.Field("panel_pause", panel_pause);
  out.Field("instructionPanel", instructionPanel);
  out.Field("panel_loading", panel_loading);
  out.Field("panel_continue", panel_continue);
  out.Field("btn_gameover_continue_gem", btn_gameover_continue_gem);
  out.Field("btn_gameover_continue_ads", btn_gameover_continue_ads);
  out.Field("btn_gameover_doubleCoins", btn_gameover_doubleCoins);
  out.Field("btn_restart", btn_restart);
  out.Field("lab_gameover_coinsOrGems", lab_gameover_coinsOrGems);
  out.Field("lab_collectedCoinsOrGems", lab_collectedCoinsOrGems);
  out.Field("img_coinsOrGems", img_coinsOrGems);
  out.Field("img_gameover_coinsOrGems", img_gameover_coinsOrGems);
  out.Field("panel_collectedCoins", panel_collectedCoins);
  out.Field("panel_scoresProgres", panel_scoresProgres);
  out.Field("panel_buyBoost", panel_buyBoost);
  out.Field("btn_buyBoost", btn_buyBoost);
  out.Field("lab_scoresProgres", lab_scoresProgres);
  out.Field("slider_progress", slider_progress);
  out.Field("sp_coins", sp_coins);
  out.Field("sp_gems", sp_gems);
  out.Field("lab_currentLv", lab_currentLv);
  out.Field("hueValueForBackgroundColor", hueValueForBackgroundColor);
  out.Field("currentScore", static_cast<int>(currentScore));
  out.Field("current_collectedCoin", static_cast<int>(current_collectedCoin));
  out.Field("current_collectedGem", static_cast<int>(current_collectedGem));
  // True from the start in a time-limit run, where it means that no continue is offered.
  out.Field("isUsed_continue", isUsed_continue);
  out.Field("isUsed_doubleCoin", isUsed_doubleCoin);
  // The level's time before the boost factor, not the time the player has left.
  out.Field("level_data_time", level_data_time);
  out.Field("level_data_stairs", static_cast<int>(level_data_stairs));
  out.Field("gameBoostController", gameBoostController);
  out.Field("obj_player", obj_player);
  out.Field("coinAndGemController", coinAndGemController);
  out.Field("current_difficulity", current_difficulity);
  out.Field("gm", gm);
}

}  // namespace sf
