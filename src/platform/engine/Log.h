#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace sf {

/// The engine's log: every line goes to stderr at once, into the log file once one is open
/// (LogFile), and is kept (the newest few thousand) so that the automation interface can hand
/// out what was written since it last asked.
class Log {
 public:
  /// How many of the newest lines are kept between two TakeLines calls.
  static constexpr size_t kKeepLines = 5000;
  static void Write(const std::string& line);
  /// Lines written since the last call, oldest first: the newest kKeepLines of them.
  static std::vector<std::string> TakeLines();
  /// Stop copying lines to stderr (benchmarks, soak runs); they are still kept and filed.
  static void SetEcho(bool echo);
};

}  // namespace sf
