#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Render.h"
#include "platform/ui/Widgets.h"

namespace sf {

class GameManager;
class StairsManager;

/// The player's character: two inputs, the countdown, stair contacts, items, death, respawn.
class Player : public Component {
 public:
  const char* TypeName() const override { return "Player"; }
  /// Stair trigger contacts in progress.
  int32_t triggerCount = 0;
  /// +1 facing right, -1 facing left; 0 until the staircase is laid out.
  int32_t direction = 0;
  bool isDead = false;
  Prefab fx_Dead;
  /// The time label over the character (a world-space Label).
  Label* timeText = nullptr;
  /// Seconds left in the run, game time. Runs only after the first input and while not paused.
  float timeRemaining = 9.9f;
  GameObject* itemMagerObj = nullptr;
  Prefab fxItem_1, fxItem_2, fxItem_3, fxItem_4;
  /// Floating pick-up text template; has a child "timeText" with a Label.
  Prefab fxItemText;
  /// The position before the last step; where a respawn puts the character.
  Vector2 respawnPos;
  std::shared_ptr<AudioClip> moveClip, itemClip, deadClip;

  void Awake() override;
  void Update() override;
  void OnTriggerEnter2D(Collider2D* other) override;
  void OnTriggerExit2D(Collider2D* other) override;

  void moveClicked();
  void changeClicked();
  void UpdateFlip();
  void SetTimeRemaining(float time);
  void SetToReady();
  void respawn();
  bool stairsReady() const { return isStairsReady; }
  bool firstTouch() const { return isFirstTouch; }
  /// True while a running-out-of-time warning sounds (one a second under 3 s).
  bool timeCloseWarning() const { return isPlayingTimeClose; }
  void Inspect(FieldWriter& out) const override;

 private:
  void Move();
  void StartGame();
  void ReduceTime();
  void DeadCheck();
  Task playSE_timeClose();
  void ItemEffect(int time);
  void DisplayText_time(int time);
  void DisplayText_coin(int coin);
  void DestroyItem(GameObject* other);
  void MakeNewItem();
  Task DeadEffect();
  void CallCameraZoomIn();
  void HidePlayerObj();
  void CallDeadEffect();
  /// Whether the character's collider, standing at `position`, touches a stair now.
  bool LandsOnStair(Vector3 position);
  /// A contact with an item's tagged collider: its reward, effect and text, then the item goes
  /// and the next is made. False (nothing done) for anything that is not a live item.
  bool TakeItem(GameObject* t);
  /// After a step: takes the items that the character's collider touches at `position` now,
  /// and replaces, without a reward, any item left on a stair above the one stood on.
  void TakeItemsAfterStep(Vector3 position);
  void ShowFloatingText(const std::string& text);

  float sideMoveDistance = 0;
  float downMoveDistance = 0;
  StairsManager* stairsManager = nullptr;
  bool isStairsReady = false;
  bool isFirstTouch = false;
  AudioSource* source = nullptr;
  bool isPlayingTimeClose = false;
  /// The last step landed on no stair: the character is about to fall, and further steps
  /// (a second tap before the fall shows) are ignored until a respawn.
  bool stepMissed_ = false;
  GameManager* gm = nullptr;
  std::vector<Collider2D*> overlaps_;  // reused by LandsOnStair and TakeItemsAfterStep
  std::vector<GameObject*> touched_;   // the items found at a step's spot
};

}  // namespace sf
