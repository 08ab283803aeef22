/*
 * Declares the boost shop's state: factors the run controller reads, prices derived from the
 * level, and a used flag per boost that turns its button off. The prices are 0 until SetPrices
 * runs.
 */
#pragma once
#include <cstdint>

#include "platform/engine/Engine.h"
#include "platform/ui/Widgets.h"

namespace sf {

class GameManager;
class MainGameController;

/// The boost shop of a normal run, before its first step: double coins, 1.5 times the time.
class GameBoostController : public Component {
 public:
  const char* TypeName() const override { return "GameBoostController"; }
  MainGameController* mainGameController = nullptr;
  Label* lab_boost_coin = nullptr;
  Label* lab_boost_time = nullptr;
  Label* lab_boost_stairs = nullptr;
  Label* lab_price_coin = nullptr;
  Label* lab_price_time = nullptr;
  // Factor on each coin pick-up: 1, then 2 once bought.
  int32_t boost_coin = 1;
  float boost_time = 1.0f;
  Button* btn_boost_coin = nullptr;
  Button* btn_boost_time = nullptr;

  void Awake() override;
  void Start() override;
  void SetPrices();
  void update_status();
  void SetButtons();
  void buy_boost_coin_clicked();
  void buy_boost_time_clicked();
  void go_clicked();
  void Inspect(FieldWriter& out) const override;

 private:
  // Scales the percentage on the label; addCoin multiplies by boost_coin alone.
  int32_t base_coin_rate = 1;
  int32_t price_boost_coin = 0;
  int32_t price_boost_time = 0;
  GameManager* gm = nullptr;
  bool isUsed_coinBoost = false;
  bool isUsed_timeBoost = false;
};

}  // namespace sf
