#include "run/AdBreak.h"

#include <cmath>
#include <string>

#include "platform/services/Services.h"

namespace sf {

void AdBreak::Awake() {
  if (panel) panel->SetActive(false);
  Advertising::SetPresenter([this](bool show) { Present(show); });
}

void AdBreak::OnDestroy() {
  // The service outlives the scene: it must never call into a destroyed overlay. An ad still on
  // screen when the scene goes ends as failed, so the service is free for the next one.
  Advertising::SetPresenter(nullptr);
  if (Advertising::showing()) Advertising::Finish("failed");
}

void AdBreak::Present(bool show) {
  showing_ = show;
  StopAllSequences();
  if (panel) panel->SetActive(show);
  if (show) StartSequence(Countdown());
}

void AdBreak::skipClicked() {
  if (Advertising::showing()) Advertising::Finish("skipped");
}

Task AdBreak::Countdown() {
  double endsAt = Time::realtimeSinceStartup() + duration;
  for (;;) {
    double left = endsAt - Time::realtimeSinceStartup();
    if (left <= 0) break;
    if (lab_countdown) lab_countdown->text = std::to_string(static_cast<int>(std::ceil(left)));
    co_await NextFrame();
  }
  // Finishing calls Present(false), which drops this sequence: nothing may follow.
  Advertising::Finish("completed");
}

void AdBreak::Inspect(FieldWriter& out) const {
  out.Field("panel", static_cast<const GameObject*>(panel));
  out.Field("duration", duration);
  out.Field("showing", showing_);
}

}  // namespace sf
