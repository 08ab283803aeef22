#pragma once
#include "platform/engine/Engine.h"
#include "platform/ui/Widgets.h"

namespace sf {

/// The small line over the classic button's level: "Continue" once there is progress to go on
/// with (a level cleared), a plain "Start" for a new player. Looks only; read on the menu's
/// first frame, like the level under it.
class StartCaption : public Component {
 public:
  const char* TypeName() const override { return "StartCaption"; }
  void Start() override;
};

}  // namespace sf
