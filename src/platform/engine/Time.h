#pragma once
#include <cstdint>

namespace sf {

/// The longest frame the game plays: the window's clock caps a frame's delta here (a stall, a
/// debugger's pause), so that no frame runs more than a few physics steps.
inline constexpr float kMaxFrameDelta = 0.1f;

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
/// In the window and the page every reading asks the system's UTC clock, so time spent
/// stalled, suspended or asleep counts; Set (--clock, `clock`) only shifts it. Headless (and in
/// tests) it is simulated: Set starts it, and it runs on with the engine's real time.
class DeviceClock {
 public:
  /// The latest time Set accepts: the last second of the year 9999. The clock's readings in
  /// milliseconds and the rest's stamps (+ 300 s) stay far inside 64 bits below it.
  static constexpr double kMaxSeconds = 253402300799.0;
  static double NowSeconds();
  /// Sets the clock to `unixSeconds` now (0 to kMaxSeconds; the caller checks the range).
  static void Set(double unixSeconds);
  /// Reads the system's UTC clock (`utcNow`, seconds since 1970) from now on; null goes back to
  /// the simulated clock. Either way the clock shows the system's time (or the simulated
  /// start) again until the next Set.
  static void UseSystemClock(double (*utcNow)());
  /// Whether `unixSeconds` is a time Set accepts.
  static bool InRange(double unixSeconds) { return unixSeconds >= 0 && unixSeconds <= kMaxSeconds; }
};

}  // namespace sf
