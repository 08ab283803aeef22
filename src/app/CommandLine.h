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
  /// The board runs are sent to from the game-over screen ("" none: no request is ever made).
  std::string board;
};

struct CommandLineResult {
  bool ok = false;
  CommandLineOptions options;
  /// One line naming the flag at fault and what it needs, when not ok (the first one).
  std::string error;
  /// Every fault, in order (one unless the parse went on past them).
  std::vector<std::string> errors;
};

/// One flag of the game: the parser, --help, the page's parameters and the README's table all
/// come from the table of these (Flags()).
struct Flag {
  const char* name;      ///< "--seed"
  const char* argument;  ///< what its value is, for the help ("N"); null for a switch
  const char* help;      ///< one line; `code` in backquotes (dropped in --help)
  bool page;             ///< the page's address may give it (?seed=N)
  /// Sets the options from the value ("" for a switch); "" when fine, else the line at fault.
  std::string (*apply)(CommandLineOptions& o, const std::string& value);
};

/// Every flag, in the order of the help.
const std::vector<Flag>& Flags();

/// Parses the arguments after the program name and stops at the first fault. Flags take their
/// value as the next argument or after '=' (`--seed 7`, `--seed=7`); a next argument that
/// starts with "--" is a flag, not a value (give such a value after '='). Unknown flags,
/// missing or malformed values, stray arguments and `--screenshot` without `--frames` are
/// errors.
CommandLineResult ParseCommandLine(const std::vector<std::string>& args);

/// The page's address parameters, each "name=value" with both parts percent-encoded (as
/// encodeURIComponent writes them; the page turns `?seed=3&autoplay` into "seed=3" and
/// "autoplay="). Each is exactly one option with its value, never a flag: a value goes to its
/// own option whatever it looks like. A flag the page does not take, a switch given a value, a
/// value with a control character (a NUL included) or that fails its flag's check is a fault;
/// the rest are kept. A name that is no flag at all is left out with a line in `ignored` (an
/// address may carry anything a link added).
CommandLineResult ParsePageParameters(const std::vector<std::string>& params, std::vector<std::string>* ignored = nullptr);

/// The --help text.
std::string CommandLineUsage();

/// The README's table of the flags (markdown, one row per flag, with the page's parameter).
std::string FlagsTable();

}  // namespace sf
