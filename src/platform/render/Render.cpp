#include "platform/render/Render.h"

#include "platform/engine/Engine.h"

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
    if (tagged || !o->activeInHierarchy()) return;
    auto* c = o->GetComponent<Camera>();
    if (!c || !c->enabled()) return;
    if (!first) first = c;
    if (o->tag == "MainCamera") tagged = c;
  });
  return tagged ? tagged : first;
}

void Camera::Inspect(FieldWriter& out) const {
  out.Field("orthographicSize", orthographicSize);
  out.Field("backgroundColor", backgroundColor);
}

}  // namespace sf
