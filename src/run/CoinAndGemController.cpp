#include "run/CoinAndGemController.h"

#include <cmath>
#include <string>

#include "core/GameManager.h"
#include "core/Saturating.h"
#include "core/SceneNames.h"
#include "platform/engine/Log.h"

namespace sf {

std::string FormatN0(int64_t v) {
  // Digits of the magnitude, then a comma before every group of three from the right.
  uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  std::string digits = std::to_string(magnitude);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3 + 1);
  if (v < 0) out += '-';
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// --- IntTextChanging -------------------------------------------------------------------------

void IntTextChanging::Awake() { lab_intText = GetComponent<Label>(); }

void IntTextChanging::OnDisable() {
  // The engine drops the count with the object; finish it instead, so the label and
  // real_value never stay on a value between two balances (the gem continue hides the wallet
  // in the same frame as it spends).
  if (!counting_) return;
  StopAllSequences();  // also when only the component is disabled
  counting_ = false;
  real_value = target_;
  Show(target_);
}

void IntTextChanging::changeToValue(int32_t toValue) {
  if (!isActiveAndEnabled()) {
    // No frames to count on: settle at once.
    if (counting_) StopAllSequences();
    counting_ = false;
    real_value = toValue;
    Show(toValue);
    return;
  }
  // A count still running is replaced; the new one goes on from what the label shows now,
  // so the label always ends on the latest target.
  if (counting_) StopAllSequences();
  StartSequence(changing(toValue));
}

void IntTextChanging::Show(int32_t v) {
  shown_ = v;
  if (!lab_intText) lab_intText = GetComponent<Label>();
  if (lab_intText) lab_intText->text = FormatN0(v);
}

Task IntTextChanging::changing(int32_t ToValue) {
  int32_t oldValue = counting_ ? shown_ : real_value;
  counting_ = true;
  target_ = ToValue;
  uint64_t id = ++countId_;

  // A tenth of the way, rounded up; a small decrease still moves by one.
  float tenth = static_cast<float>(static_cast<int64_t>(ToValue) - oldValue) / 10.0f;
  int32_t change_step = static_cast<int32_t>(std::ceil(tenth));
  if (change_step == 0 && ToValue < oldValue) change_step = -1;
  Log::Write("ToValue: " + std::to_string(ToValue) + " oldValue: " + std::to_string(oldValue) +
             " change_step: " + std::to_string(change_step));

  auto remaining = [&] { return static_cast<int64_t>(ToValue) - oldValue; };
  if (remaining() != change_step) {
    bool up = change_step > 0;
    do {
      oldValue += change_step;
      Show(oldValue);
      co_await WaitRealtime(0.001f);  // one frame per step
      if (id != countId_) co_return;  // replaced meanwhile (not reached when dropped)
    } while (up ? remaining() > change_step : remaining() < change_step);
  }
  counting_ = false;
  real_value = ToValue;
  Show(ToValue);
}

void IntTextChanging::Inspect(FieldWriter& out) const {
  out.Field("lab_intText", lab_intText);
  out.Field("real_value", static_cast<int>(real_value));
}

// --- CoinAndGemController --------------------------------------------------------------------

namespace {
GameManager* FindGM() { return FindComponent<GameManager>(names::kGM); }
}  // namespace

void CoinAndGemController::Awake() { gm = FindGM(); }

void CoinAndGemController::Start() { SetGemAndCoin(); }

void CoinAndGemController::SetGemAndCoin() {
  if (!gm) gm = FindGM();
  if (!gm || !gm->playerData) return;
  if (lab_coin) lab_coin->changeToValue(gm->playerData->coin);
  if (lab_gem) lab_gem->changeToValue(gm->playerData->gem);
}

void CoinAndGemController::change_coin(int32_t changeValue) {
  // A hidden wallet (not woken yet) still spends: the record is what counts.
  if (!gm) gm = FindGM();
  if (!gm || !gm->playerData) return;
  gm->playerData->coin = SaturatingAdd(gm->playerData->coin, changeValue);
  gm->save_playerData();
  if (lab_coin) lab_coin->changeToValue(gm->playerData->coin);
}

void CoinAndGemController::change_gem(int32_t changeValue) {
  if (!gm) gm = FindGM();
  if (!gm || !gm->playerData) return;
  gm->playerData->gem = SaturatingAdd(gm->playerData->gem, changeValue);
  gm->save_playerData();
  if (lab_gem) lab_gem->changeToValue(gm->playerData->gem);
}

void CoinAndGemController::Inspect(FieldWriter& out) const {
  out.Field("lab_coin", lab_coin);
  out.Field("lab_gem", lab_gem);
  out.Field("gm", gm);
}

}  // namespace sf
