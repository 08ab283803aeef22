#pragma once
#include <cstdint>

#include "platform/engine/Engine.h"

namespace sf {

/// On the main camera of the game scene: follows the character and zooms.
class CameraManager : public Component {
 public:
  const char* TypeName() const override { return "CameraManager"; }
  GameObject* PlayerObj = nullptr;
  Vector3 velocity;
  int32_t yOffset = -3;
  float followTime = 0.3f;

  void Awake() override;
  void Start() override;
  void Update() override;
  void InitOrthographicSize();
  /// Puts the camera where it follows the character to, at once (a respawn: the fall took it far
  /// below, and easing back up would show an empty playfield for a second).
  void SnapToPlayer();
  Task ZoomInToPlayerWhenStartGame();
  Task ZoomInToPlayerWhenGameOver();
  void Inspect(FieldWriter& out) const override;

 private:
  void FollowThePlayer();
  int32_t ZoomInStart = 25;
  int32_t ZoomInEnd = 13;
  float smoothTime = 0.5f;
  float velocityForZoomInWhenStart = 0;
  float smoothTimeDead = 0.1f;
  float velocityForZoomInWhenDead = 0;
};

}  // namespace sf
