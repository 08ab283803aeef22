#pragma once
// The run's feedback, all of it looks only: pick-up texts kept clear of the HUD, the urgent
// countdown, the level and new-best banners. None of it changes a rule, a timing or what a
// button does. (The looks any screen may use are in platform/ui/Motion.h and Looks.h.)
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/ui/Widgets.h"

namespace sf {

class GameManager;
class MainGameController;
class Player;

/// On a floating pick-up text: holds it below the HUD's boxes (the score and the level bar) for
/// its whole life, however it rises and however the camera moves under it.
class HudClearance : public Component {
 public:
  const char* TypeName() const override { return "HudClearance"; }
  /// Canvas pixels left free under the lowest HUD box.
  float gap = 10;
  void Start() override;
  void Update() override;
  /// The lowest bottom edge (canvas y) of the HUD boxes that show now; 0 when none shows.
  float HudBottom() const;

 private:
  MainGameController* mgc_ = nullptr;
};

/// On the character's countdown label: under 3 s it turns red, grows and pulses with each
/// warning sound; at the time-out it shows "0.0" (the label's text keeps the exact value).
class TimerLook : public Component {
 public:
  const char* TypeName() const override { return "TimerLook"; }
  Player* player = nullptr;
  float urgentBelow = 3;
  void Start() override;
  void Update() override;

 private:
  float baseSize_ = 0;
  Color baseColor_;
  bool warned_ = false;
  double pulseFrom_ = -10;
};

/// A short banner in the middle of the screen: "Level N" on a level clear, "New best!" once a
/// time-limit run passes the best score it started with. It pops in, holds and fades out.
class RunBanner : public Component {
 public:
  const char* TypeName() const override { return "RunBanner"; }
  GameObject* banner = nullptr;  // the plate with the text; hidden while idle
  Label* text = nullptr;
  std::vector<UIRect*> stars;    // grow and shrink in turn beside the text
  float seconds = 1.4f;
  void Start() override;
  void Update() override;
  /// Shows the banner with that text now.
  void Show(const std::string& caption);

 private:
  GameManager* gm_ = nullptr;
  MainGameController* mgc_ = nullptr;
  Player* player_ = nullptr;
  int level_ = 0;
  int startBest_ = 0;
  bool bestShown_ = false;
  float age_ = -1;
};

}  // namespace sf
