#pragma once
// Small helpers for the world components' inspected fields.
#include <memory>

#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"

namespace sf {

/// A template has no path of its own: "template" when the scene gave one, null otherwise.
inline void TemplateField(FieldWriter& out, const char* name, const Prefab& prefab) {
  out.Raw(name, prefab ? "\"template\"" : "null");
}

/// A clip by its resource path, or null.
inline void ClipField(FieldWriter& out, const char* name, const std::shared_ptr<AudioClip>& clip) {
  out.Raw(name, clip ? FieldWriter::Quote(clip->path) : "null");
}

}  // namespace sf
