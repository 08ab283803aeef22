/*
 * Sells two boosts for coins before a normal run begins. Start prices them from the selected
 * level, then fills the labels and sets the buttons. A purchase pays through the run controller's
 * wallet, raises boost_coin or boost_time, and refreshes buttons and labels. MainGameController
 * reads the two factors back: addCoin multiplies pick-ups by one, SetPlayerTimer the level's time
 * by the other.
 */
#include "run/GameBoostController.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/GameManager.h"
#include "core/GameSetting.h"
#include "core/SceneNames.h"
#include "platform/engine/NumberFormat.h"
#include "run/CoinAndGemController.h"
#include "run/MainGameController.h"

namespace sf {

namespace {

// With no game manager or player record the balance reads as 0.
int32_t Coins(GameManager* gm) { return gm && gm->playerData ? gm->playerData->coin : 0; }

}  // namespace

void GameBoostController::Awake() { gm = FindComponent<GameManager>(names::kGM); }

void GameBoostController::Start() {
  // Runs after the run controller's first frame (the scene creates this later), so the
  // level's time and stairs are known.
  SetPrices();
  update_status();
  // Must follow SetPrices: with both prices still 0, a player without coins would find the buttons
  // enabled.
  SetButtons();
  if (lab_price_coin) lab_price_coin->text = std::to_string(price_boost_coin);
  if (lab_price_time) lab_price_time->text = std::to_string(price_boost_time);
}

void GameBoostController::SetPrices() {
  int32_t level = gm ? gm->gameMode_normal_selectedLevel : 0;
  price_boost_coin = GameSetting::get_price_coinBoost(level, GameSetting::percentage_bonusItem_coin,
                                                      GameSetting::coinRange_base_min,
                                                      GameSetting::coinRange_base_max, 100);
  price_boost_time = 2 * price_boost_coin;
}

void GameBoostController::update_status() {
  // The factor as a percentage: 1 * 1 * 100 shows ": 100%", and ": 200%" once the coin boost is
  // bought.
  if (lab_boost_coin) lab_boost_coin->text = ": " + std::to_string(base_coin_rate * boost_coin * 100) + "%";
  if (!mainGameController) return;
  // A level of 20 s shows 30 s after the time boost.
  float seconds = mainGameController->level_data_time * boost_time;
  if (lab_boost_time) lab_boost_time->text = ": " + FormatF1(seconds) + "s";
  if (lab_boost_stairs) lab_boost_stairs->text = ": " + std::to_string(mainGameController->level_data_stairs);
}

void GameBoostController::SetButtons() {
  int32_t coins = Coins(gm);
  // A balance equal to the price is enough.
  if (btn_boost_coin) btn_boost_coin->interactable = coins >= price_boost_coin && !isUsed_coinBoost;
  if (btn_boost_time) btn_boost_time->interactable = coins >= price_boost_time && !isUsed_timeBoost;
}

void GameBoostController::buy_boost_coin_clicked() {
  // The balance is checked again here, because the button's state dates from the last SetButtons
  // call.
  if (Coins(gm) < price_boost_coin) return;
  isUsed_coinBoost = true;
  if (mainGameController && mainGameController->coinAndGemController)
    mainGameController->coinAndGemController->change_coin(-price_boost_coin);
  if (gm) gm->playSound_SE("se_paid", 1.0f);
  boost_coin = 2;
  // Runs after the payment, so the other boost is judged by what is left: with 250 coins and
  // prices of 100 and 200, buying this one leaves 150 and turns the time button off.
  SetButtons();
  update_status();
}

void GameBoostController::buy_boost_time_clicked() {
  if (Coins(gm) < price_boost_time) return;
  isUsed_timeBoost = true;
  if (mainGameController && mainGameController->coinAndGemController)
    mainGameController->coinAndGemController->change_coin(-price_boost_time);
  if (gm) gm->playSound_SE("se_paid", 1.0f);
  boost_time = boost_time * 1.5f;
  SetButtons();
  update_status();
  // The timer is set anew from the level's full time, not topped up, so boost_time has to be
  // raised first.
  if (mainGameController) mainGameController->SetPlayerTimer();
}

void GameBoostController::go_clicked() {
  if (mainGameController) mainGameController->boostCloseClicked();
}

void GameBoostController::Inspect(FieldWriter& out) const {
  out.Field("mainGameController", mainGameController);
  out.Field("lab_boost_coin", lab_boost_coin);
  out.Field("lab_boost_time", lab_boost_time);
  out.Field("lab_boost_stairs", lab_boost_stairs);
  out.Field("lab_price_coin", lab_price_coin);
  out.Field("lab_price_time", lab_price_time);
  out.Field("base_coin_rate", static_cast<int>(base_coin_rate));
  out.Field("boost_coin", static_cast<int>(boost_coin));
  out.Field("boost_time", boost_time);
  out.Field("btn_boost_coin", btn_boost_coin);
  out.Field("btn_boost_time", btn_boost_time);
  out.Field("price_boost_coin", static_cast<int>(price_boost_coin));
  out.Field("price_boost_time", static_cast<int>(price_boost_time));
  out.Field("gm", gm);
  out.Field("isUsed_coinBoost", isUsed_coinBoost);
  out.Field("isUsed_timeBoost", isUsed_timeBoost);
}

}  // namespace sf
