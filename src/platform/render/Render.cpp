/*
 * Chooses the camera to draw through and converts between world units and reference-canvas pixels.
 * The conversions share one scale and centre the canvas on the camera's position, ignoring its
 * rotation.
 */
#include "platform/render/Render.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"

namespace sf {

void SpriteRenderer::Inspect(FieldWriter& out) const {
  out.Field("sprite", sprite);
  out.Field("color", color);
  out.Field("flipX", flipX);
  out.Field("enabled", enabled());
}

Camera* Camera::main() {
  Camera* first = nullptr;
  Camera* tagged = nullptr;
  Engine::Get().ForEachObject([&](GameObject* o) {
    // Once a tagged camera is found, the remaining objects are skipped; the walk itself goes on.
    if (tagged || !o->activeInHierarchy()) return;
    auto* c = o->GetComponent<Camera>();
    if (!c || !c->enabled()) return;
    if (!first) first = c;
    if (o->tag == "MainCamera") tagged = c;
  });
  return tagged ? tagged : first;
}

// Size 5 shows 10 units over 1920 pixels, so 192 per unit. The floor prevents division by zero.
float Camera::PixelsPerUnit() const { return kCanvasHeight / (2.0f * std::max(0.01f, orthographicSize)); }

Vector2 Camera::WorldToCanvas(Vector3 p) const {
  const Vector3 c = transform()->position();
  const float ppu = PixelsPerUnit();
  return {kCanvasWidth * 0.5f + (p.x - c.x) * ppu, kCanvasHeight * 0.5f - (p.y - c.y) * ppu};
}

float Camera::CanvasYToWorld(float canvasY) const {
  return transform()->position().y + (kCanvasHeight * 0.5f - canvasY) / PixelsPerUnit();
}

void Camera::Inspect(FieldWriter& out) const {
  out.Field("orthographicSize", orthographicSize);
  out.Field("backgroundColor", backgroundColor);
}

}  // namespace sf
