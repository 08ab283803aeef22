#pragma once
#include "platform/engine/Engine.h"
#include "platform/ui/Widgets.h"

namespace sf {

/// The stand-in rewarded ad on screen: an overlay with a countdown that ends the ad as
/// completed after 5 s of real time, and a skip button that ends it as skipped. It installs
/// itself as the ad service's presenter while its scene is loaded and removes itself with it.
class AdBreak : public Component {
 public:
  const char* TypeName() const override { return "AdBreak"; }
  /// The overlay shown while an ad is on screen (hidden otherwise).
  GameObject* panel = nullptr;
  /// Shows the seconds left.
  Label* lab_countdown = nullptr;
  /// Seconds of real time an ad lasts before it counts as watched.
  float duration = 5.0f;

  void Awake() override;
  void OnDestroy() override;
  /// The presenter: the ad service calls it when an ad starts (true) and when it ends (false).
  void Present(bool show);
  /// The skip button.
  void skipClicked();
  void Inspect(FieldWriter& out) const override;

 private:
  Task Countdown();
  bool showing_ = false;
};

}  // namespace sf
