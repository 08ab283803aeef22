#pragma once
#include <cstdint>

#include "platform/engine/Engine.h"
#include "platform/ui/Widgets.h"

namespace sf {

class GameManager;

/// Turns the Label on its object into a counter that counts to a new value in about ten frames.
class IntTextChanging : public Component {
 public:
  const char* TypeName() const override { return "IntTextChanging"; }
  void Awake() override;
  void OnDisable() override;
  /// Counts from the value shown now to `toValue`; a count still running is replaced.
  void changeToValue(int32_t toValue);
  int32_t realValue() const { return real_value; }
  void Inspect(FieldWriter& out) const override;

 private:
  Task changing(int32_t ToValue);
  void Show(int32_t v);
  Label* lab_intText = nullptr;
  int32_t real_value = 0;
  int32_t shown_ = 0;        // the value on the label now
  int32_t target_ = 0;       // the target of the running count
  bool counting_ = false;
  uint64_t countId_ = 0;
};

/// The wallet display: the player's coins and gems, and the only way the game scene spends them.
class CoinAndGemController : public Component {
 public:
  const char* TypeName() const override { return "CoinAndGemController"; }
  IntTextChanging* lab_coin = nullptr;
  IntTextChanging* lab_gem = nullptr;
  void Awake() override;
  void Start() override;
  void SetGemAndCoin();
  void change_coin(int32_t changeValue);
  void change_gem(int32_t changeValue);
  void Inspect(FieldWriter& out) const override;

 private:
  GameManager* gm = nullptr;
};

/// "N0": a whole number with thousands separators (1,234).
std::string FormatN0(int64_t v);

}  // namespace sf
