#pragma once
// Lines that follow what the player holds: the touch lines on a touch screen, the pad's lines
// while a gamepad is connected, the key lines otherwise. Checked every frame they show, so a pad
// plugged in or a first touch while they are open changes them at once.
#include <vector>

#include "platform/engine/Object.h"

namespace sf {

class ControlLines : public Component {
 public:
  const char* TypeName() const override { return "ControlLines"; }
  std::vector<GameObject*> touchLines, keyLines, padLines;
  void OnEnable() override { Apply(); }
  void Update() override { Apply(); }

 private:
  void Apply();
};

}  // namespace sf
