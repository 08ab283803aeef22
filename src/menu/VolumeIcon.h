#pragma once
#include <string>

#include "platform/engine/Engine.h"
#include "platform/ui/Widgets.h"

namespace sf {

/// On a volume slider's icon: the struck-through picture while the slider sits where nothing
/// is heard (the game's audible-volume rule), the plain one otherwise. Looks only.
class VolumeIcon : public Component {
 public:
  const char* TypeName() const override { return "VolumeIcon"; }
  Slider* slider = nullptr;
  std::string on, off;  // sprite names
  void OnEnable() override { Update(); }
  void Update() override;
};

}  // namespace sf
