#pragma once
// "Race the leader", beside the Today choice when the player set a board: it asks the board for
// the day's first run, fetches its recording and starts the day's run racing it as a friend's
// ghost. A board that cannot be reached, or has no run yet today, says so in one line on the
// panel, and the menu stays as it was.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/ui/Widgets.h"

namespace sf {

class TodayChoice;

class RaceLeaderButton : public Component {
 public:
  const char* TypeName() const override { return "RaceLeaderButton"; }
  /// Takes the Today choice's rest (the button is on it) and hands over the board's answers.
  void Update() override;
  void Clicked();

  /// The Today choice it stands beside; the run it starts is that choice's.
  TodayChoice* today = nullptr;
  /// Where the one line of what went wrong shows.
  Label* line = nullptr;

  /// The id of the first run in the board's text answer for the day ("RANK SCORE LEVEL CODE ID
  /// WHEN" a line); "" when there is none, and `why` says so.
  static std::string LeaderId(const std::string& body, std::string& why);

 private:
  // Filled by the requests' callbacks: shared, so that a panel gone before the answers came
  // leaves nothing dangling.
  struct Pending {
    bool done = false;
    std::string line;               // what went wrong ("" when the recording came)
    std::vector<uint8_t> recording;
  };
  std::shared_ptr<Pending> pending_;
};

}  // namespace sf
