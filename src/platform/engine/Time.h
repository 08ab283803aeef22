#pragma once
#include <cstdint>

namespace sf {

/// The two clocks of the game. The game never changes the time scale, so both advance alike,
/// but each wait names the one it uses. Both come from the engine's frame function: the window
/// feeds the system clock (a frame's delta capped at 0.1 s), the headless backend exactly 1/60 s.
class Time {
 public:
  /// Game seconds of the current frame.
  static float deltaTime();
  /// Real seconds of the current frame.
  static float unscaledDeltaTime();
  /// Game seconds since start.
  static double time();
  /// Real seconds since start.
  static double realtimeSinceStartup();
  /// Frames since start (the first frame is 1).
  static uint64_t frameCount();
};

/// The device's wall clock (UTC seconds since 1970), which the time-limit cool-down reads.
/// It is set once by the backend (or --clock, or a test) and then runs on with real time.
class DeviceClock {
 public:
  static double NowSeconds();
  static void Set(double unixSeconds);
};

}  // namespace sf
