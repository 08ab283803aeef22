#pragma once
// The game-mode panel's third choice, "Today": a time-limit run on the day's staircase, the
// same for everyone that UTC day. It rests with the time-limit mode (the same cool-down after a
// game over) and names the day's code under its title.
#include <cstdint>

#include "platform/engine/Engine.h"
#include "platform/ui/Widgets.h"

namespace sf {

class TodayChoice : public Component {
 public:
  const char* TypeName() const override { return "TodayChoice"; }
  /// The line under the title: "Everyone's staircase: CODE".
  Label* lab_code = nullptr;

  /// Brought up to date as the panel shows, then every frame.
  void OnEnable() override { Update(); }
  void Update() override;
  /// The choice taken: the run starts.
  void Chosen();
  void Inspect(FieldWriter& out) const override;

 private:
  int64_t day_ = INT64_MIN;
};

}  // namespace sf
