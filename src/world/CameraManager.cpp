// The game camera: trails the character and zooms in at the start of a run.
#include "world/CameraManager.h"

#include "core/SceneNames.h"
#include "platform/engine/Log.h"
#include "platform/render/Render.h"

namespace sf {

void CameraManager::Awake() { PlayerObj = GameObject::Find(names::kPlayerPath); }

void CameraManager::Start() {
  InitOrthographicSize();
  StartSequence(ZoomInToPlayerWhenStartGame());
}

void CameraManager::Update() { FollowThePlayer(); }

void CameraManager::FollowThePlayer() {
  if (!PlayerObj) return;
  // The offset lies along the character's own up axis: with yOffset 0 only the z offset is
  // left, so the character's spin when it dies does not swing the view.
  const Vector3 target = PlayerObj->transform().TransformPoint({0, static_cast<float>(yOffset), -10});
  transform()->SetPosition(SmoothDamp(transform()->position(), target, velocity, followTime, Time::deltaTime()));
}

void CameraManager::SnapToPlayer() {
  if (!PlayerObj) return;
  transform()->SetPosition(PlayerObj->transform().TransformPoint({0, static_cast<float>(yOffset), -10}));
  velocity = {0, 0, 0};
}

void CameraManager::InitOrthographicSize() {
  Log::Write("InitOrthographicSize called ");
  if (Camera* cam = Camera::main()) cam->orthographicSize = static_cast<float>(ZoomInStart);
}

Task CameraManager::ZoomInToPlayerWhenStartGame() {
  co_await WaitRealtime(0.5f);
  // Not snapped at the end: the size stays between 13.0 and 13.1.
  for (Camera* cam = Camera::main(); cam && cam->orthographicSize > static_cast<float>(ZoomInEnd) + 0.1f;
       cam = Camera::main()) {
    cam->orthographicSize = SmoothDamp(cam->orthographicSize, static_cast<float>(ZoomInEnd),
                                       velocityForZoomInWhenStart, smoothTime, Time::deltaTime());
    co_await NextFrame();
  }
}

Task CameraManager::ZoomInToPlayerWhenGameOver() {
  for (Camera* cam = Camera::main(); cam && cam->orthographicSize > 10.0f; cam = Camera::main()) {
    cam->orthographicSize =
        SmoothDamp(cam->orthographicSize, 10.0f, velocityForZoomInWhenDead, smoothTimeDead, Time::deltaTime());
    co_await NextFrame();
  }
}

void CameraManager::Inspect(FieldWriter& out) const {
  out.Field("PlayerObj", PlayerObj);
  out.Field("velocity", velocity);
  out.Field("yOffset", yOffset);
  out.Field("followTime", followTime);
  out.Field("ZoomInStart", ZoomInStart);
  out.Field("ZoomInEnd", ZoomInEnd);
  out.Field("smoothTime", smoothTime);
  out.Field("velocityForZoomInWhenStart", velocityForZoomInWhenStart);
  out.Field("smoothTimeDead", smoothTimeDead);
  out.Field("velocityForZoomInWhenDead", velocityForZoomInWhenDead);
}

}  // namespace sf
