#pragma once
#include "platform/engine/Engine.h"
#include "platform/ui/Widgets.h"

namespace sf {

class GameLevelController;

/// "Page 2 / 3" under the level buttons. It sits inside the panel that the level pages hide and
/// show again at every rebuild, so it is written each time a new page is shown. Looks only.
class LevelPageCaption : public Component {
 public:
  const char* TypeName() const override { return "LevelPageCaption"; }
  GameLevelController* levels = nullptr;
  void OnEnable() override;
};

}  // namespace sf
