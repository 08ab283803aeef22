#pragma once
// The game's command line, parsed without side effects so that tests can feed it any argument
// list. main() turns the options into the start-up steps.
#include <cstdint>
#include <string>
#include <vector>

namespace sf {

struct CommandLineOptions {
  /// No window, no sound device, fixed frames of 1/60 s.
  bool headless = false;
  /// Window build: start in fullscreen.
  bool fullscreen = false;
  /// Commands on stdin, one JSON answer per command on stdout.
  bool automation = false;
  /// The built-in bot plays.
  bool autoplay = false;
  bool version = false;
  bool help = false;
  /// The private data directory; empty: the user's data directory.
  std::string dataDir;
  bool hasSeed = false;
  uint64_t seed = 0;
  /// Stop after this many frames; -1: run until the player (or the automation) ends the game.
  int64_t frames = -1;
  /// With `frames`: the last frame is written here as PNG.
  std::string screenshot;
  bool hasClock = false;
  /// Device clock at start, UTC seconds.
  double clock = 0;
  /// Whether the stand-in ad service has a rewarded ad ready.
  bool adsReady = true;
  /// A scene to open directly instead of the start scene (empty: the start scene).
  std::string scene;
  /// The next run lays this run code's staircase (checked, in capitals); empty: a new code.
  std::string runCode;
  /// A recorded run to play (and, headless, to check) instead of a game.
  std::string replay;
  /// A friend's recorded run to race (a file; the page: the run a link carries, base64url).
  std::string ghost, ghostLink;
};

struct CommandLineResult {
  bool ok = false;
  CommandLineOptions options;
  /// One line naming the flag at fault and what it needs, when not ok (the first one).
  std::string error;
  /// Every fault, in order (one unless the parse went on past them).
  std::vector<std::string> errors;
};

/// What the parse does at a fault: the command line stops there; the page's address drops that
/// parameter and takes the rest (the page plays on).
enum class AtFault { Stop, SkipIt };

/// Parses the arguments after the program name. Flags take their value as the next argument or
/// after '=' (`--seed 7`, `--seed=7`). Unknown flags, missing or malformed values, stray
/// arguments and `--screenshot` without `--frames` are errors.
CommandLineResult ParseCommandLine(const std::vector<std::string>& args, AtFault atFault = AtFault::Stop);

/// The --help text.
std::string CommandLineUsage();

}  // namespace sf
