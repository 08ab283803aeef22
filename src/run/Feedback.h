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
class SpriteRenderer;
class StairsManager;

/// On a floating pick-up text: holds it below the HUD's boxes (the score, the level bar, the
/// time-limit run's best score) for its whole life, however it rises and however the camera
/// moves under it.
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

/// On a floating pick-up text, after its HudClearance: keeps a burst of pick-ups readable. A
/// text of the kind of one still showing takes its place with the sum ("+1 Second" then "+3
/// Seconds" read "+4 Seconds", shown in the label's display text; its text keeps the pick-up's
/// own value); texts of other kinds stack, each under the one before. All of them sit beside
/// the character, on the side with more room, clear of its countdown.
class PickUpStack : public Component {
 public:
  const char* TypeName() const override { return "PickUpStack"; }
  /// World units left free sideways between the character's centre and the text's near end
  /// (the countdown over the character, grown when urgent, stays clear).
  float beside = 1.3f;
  /// Canvas pixels between two stacked texts.
  float gap = 8;
  void Start() override;
  void Update() override;
  /// The text's line on the canvas as laid out now (its width from the characters shown).
  Rect CanvasBox() const;
  /// True once a newer text of its kind took its place (it is no longer drawn).
  bool merged() const { return merged_; }

 private:
  void Place(float dx, float dy);
  Player* player_ = nullptr;
  float side_ = 1;  // +1 right of the character, -1 left
  int value_ = 0;
  std::string unit_;
  bool merged_ = false;
};

/// Before the first step of a run: the stair to take first is marked (a ring pulsing around it,
/// in the colour of the button that goes there) and a big arrow beside the character points
/// the way it faces, so that the first tap is an informed one. Gone with the first step, and
/// whenever the character is not standing ready (the staircase still laying out, a fall).
class FirstStepCue : public Component {
 public:
  const char* TypeName() const override { return "FirstStepCue"; }
  Player* player = nullptr;
  StairsManager* stairs = nullptr;
  SpriteRenderer* ring = nullptr;   // on the first stair to take
  SpriteRenderer* glow = nullptr;   // under it, a child of the ring's object
  SpriteRenderer* arrow = nullptr;  // beside the character, pointing the way it faces
  Color stepColor{0.22f, 0.78f, 0.45f, 1}, turnColor{0.25f, 0.56f, 0.95f, 1};
  void Update() override;
  /// Whether the cue shows now.
  bool showing() const { return showing_; }

 private:
  float age_ = 0;
  bool showing_ = false;
};

/// On the how-to picture: the picture of the character facing the way it faces in the run
/// about to be played (`right` or `left`, sprite names).
class FacingPicture : public Component {
 public:
  const char* TypeName() const override { return "FacingPicture"; }
  Player* player = nullptr;
  std::string right, left;
  void OnEnable() override { Update(); }
  void Update() override;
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
