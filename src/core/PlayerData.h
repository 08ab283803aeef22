#pragma once
#include <cstdint>

namespace sf {

/// Everything the game keeps between launches. One live record, held by the GameManager and
/// changed in place by the rest of the game; the fields are saved in this order.
/// A default-constructed record is the record of a first launch.
struct PlayerData {
  /// True once the how-to-play panel has been shown automatically at the start of a run.
  bool first_shown_howToPlay = false;
  /// Coins held.
  int32_t coin = 0;
  /// Gems held.
  int32_t gem = 0;
  /// Best score of the time-limit mode (stairs in one run).
  int32_t best_score = 0;
  /// Music volume, 0 to 1.
  float volume_bgm = 0.5f;
  /// Sound-effect volume, 0 to 1.
  float volume_sfx = 0.5f;
  /// Highest unlocked level; levels 1 to this one can be chosen. A loaded 0 or less means 1.
  int32_t progress_lv = 1;
  /// Last time-limit game over, whole seconds since 1970-01-01 00:00 UTC; 0 = never.
  int64_t lastTimestamp_timming = 0;

  /// Field by field; the volumes compare as floats (0.0 equals -0.0, a NaN equals nothing).
  bool operator==(const PlayerData&) const = default;
};

}  // namespace sf
