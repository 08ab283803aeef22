#pragma once
// The start-up that both entries run, the desktop's main and the page's main, in one order
// (StartGame): the data directory taken up (held or not), the game files checked, the launch
// seeded, the start scene found, the devices opened, the player told what they must know, the
// first scene loaded. Each entry keeps only what its platform does differently: where the data
// directory is and how it is held, where the assets are, the devices, and who owns the loop.
#include <functional>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace sf {

class Engine;
struct RunRecording;

/// What a start-up step found wrong: the line for the player, and how the desktop ends
/// (2: a bad option, 1: the game cannot start). After a bad option the page shows the line and
/// plays on without it.
struct StartupProblem {
  int status = 0;
  std::string message;
  explicit operator bool() const { return status != 0; }
};

/// The command line, or the page's address parameters ("name=value", percent-encoded), into the
/// same options through the same flag table. The command line stops at its first fault; the
/// page drops a bad parameter, keeps the rest, and gets every fault in `problems` (status 2
/// each); a parameter that is no flag is left out with a log line.
CommandLineResult ParseOptions(const std::vector<std::string>& args, bool page, std::vector<StartupProblem>& problems);

/// The game files under `assetRoot`: the font, sprites/, Sound/ and every sound whole. A problem
/// (status 1) names the first file at fault and ends with `remedy` ("Reload the page.").
StartupProblem CheckGameFiles(const std::string& assetRoot, const std::string& remedy);

/// Seeds the launch (the log says with what), sets the ad stand-in and the next run's code,
/// registers the scenes on `engine` and finds the start scene: 0, or the one `--scene` names.
/// An unknown scene name is a problem (status 2) and `startScene` stays 0.
StartupProblem ConfigureGame(const CommandLineOptions& o, Engine& engine, int& startScene);

/// How this game stands with its data directory, as its platform's hold found it.
struct DataDirHold {
  /// This game holds the directory: it saves there, and tidies what killed games left.
  bool holder = false;
  /// When it does not: the line shown to the player once the devices are open ("" for none),
  std::string notice;
  /// the line for the log ("" for none), and the saves' read-only reason.
  std::string logLine;
  std::string readOnly;
};

/// The desktop's hold: the directory created when missing, opened without following a link and
/// locked itself for the process's life (one game per data directory, whatever is done to the
/// names in it; a second one plays without saving), then probed by the holder.
DataDirHold HoldDesktopDataDir(const std::string& dir);

/// The data directory's step, the same on every platform: a game that does not hold it writes
/// nothing there (its saves read-only, the reason in the log); one that does removes the
/// leftovers of killed games (temporary files, the logs of games beside it). `dir` becomes the
/// game's data path, with the log file there when `logFile`.
void UseDataDir(const std::string& dir, const DataDirHold& hold, bool logFile);

/// What an entry's platform brings to the start-up.
struct LaunchSteps {
  std::string dataDir;
  /// Whether this game holds `dataDir` (HoldDesktopDataDir on the desktop).
  std::function<DataDirHold(const std::string& dir)> holdDataDir;
  /// The log file in the data directory (the page has none: its log is the console's).
  bool logFile = true;
  std::string assetRoot;
  /// The end of a missing game file's message ("Reload the page.").
  std::string assetRemedy;
  /// Opens the window (or the page's canvas, or nothing headless) and the sound; false with
  /// the error for the player.
  std::function<bool(std::string& error)> openDevices;
  bool headless = false;
  /// A bad option (the page's address) is named on screen and the game plays on without it;
  /// otherwise (the command line) it ends the start-up.
  bool playOnBadOption = false;
};

/// Every start-up step after the flags, in the one order both entries share: the data
/// directory, the game files, ConfigureGame, the devices, the notices (the data directory's and
/// each of `problems`, the bad options of the page), BeginGame. The problem that ends the
/// start-up, if one does.
StartupProblem StartGame(const CommandLineOptions& o, const LaunchSteps& steps, Engine& engine,
                         std::vector<StartupProblem>& problems, RunRecording* replay = nullptr);

/// Reads a recorded run to replay; a file that cannot be replayed is a problem (status 2) that
/// says what is wrong with it.
StartupProblem LoadReplay(const std::string& file, RunRecording& run);

/// Once the devices are open: the device clock (`--clock`; headless, simulated from the time of
/// the launch), the first scene, the bot (at a person's pace where a person watches). With
/// `replay` the recorded run plays instead, from the first frame, and nothing is saved.
void BeginGame(const CommandLineOptions& o, Engine& engine, int startScene, bool headless,
               RunRecording* replay = nullptr);

}  // namespace sf
