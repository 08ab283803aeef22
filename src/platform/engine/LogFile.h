#pragma once
#include <cstddef>
#include <string>

namespace sf {

/// The engine's log as a file in the data directory, for a player to attach to a report:
/// `stairfall.log` holds this run, `stairfall.log.1` the run before. Each is bounded in size; a
/// file that cannot be written costs the file, never the game (the terminal still shows every
/// line). The file is created owner-only (0600) and a symlink in its place is never followed.
/// Those two files are the running game's, the one holding the data directory: a game started
/// beside it writes `stairfall.<pid>.log` instead, which it removes as it ends (Finish) unless
/// it ended in an error; a later holder removes those left by games that were killed.
class LogFile {
 public:
  static constexpr const char* kName = "stairfall.log";
  static constexpr size_t kMaxBytes = 1 << 20;

  /// Keeps the last run's file as `<name>.1`, starts a new one in `dir` and writes into it the
  /// lines logged before this call. Returns "" or why there is no log file this run. A game that
  /// does not hold the directory (`holdsDirectory` false) leaves both files alone and starts a
  /// new `stairfall.<pid>.log`, bounded the same.
  static std::string Open(const std::string& dir, size_t maxBytes = kMaxBytes, bool holdsDirectory = true);
  /// True for the name of a log that a game without the directory wrote and whose process has
  /// ended: the holder removes those at its start.
  static bool IsLeftover(const std::string& name);
  /// One line (without its newline). Lines before Open() are held (the latest few hundred).
  static void Append(const std::string& line);
  /// Closes the file; later lines are held again until the next Open().
  static void Close();
  /// The game ends: a guest's own log (`stairfall.<pid>.log`) is removed, unless the game ended in
  /// an error (`failed`): then it is kept, and the last line, in the file and on the terminal,
  /// names it. The holder's log always stays. Returns that last line ("" when none).
  static std::string Finish(bool failed);
  /// The open file's path, or "" when there is none.
  static std::string Path();
};

}  // namespace sf
