#pragma once
#include "platform/engine/Engine.h"
#include "platform/ui/Widgets.h"

namespace sf {

/// Shows a lock badge on a button while the button cannot be pressed (a level not unlocked
/// yet). Looks only: it reads the button's interactable flag and never changes it.
class LockMark : public Component {
 public:
  const char* TypeName() const override { return "LockMark"; }
  /// The badge, a child of the button (not its first child: that one carries the caption).
  GameObject* lock = nullptr;
  void OnEnable() override { Refresh(); }
  void Update() override { Refresh(); }
  void Inspect(FieldWriter& out) const override { out.Field("lock", lock); }

 private:
  void Refresh();
};

}  // namespace sf
