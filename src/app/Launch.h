#pragma once
// The start-up that both entries run, the desktop's main and the page's main: the options
// checked the same way, the same game files checked, the launch seeded, the start scene found,
// the first scene loaded. Each entry keeps only what its platform does differently: where the
// data directory is and how it is held, the devices, and who owns the loop.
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

/// Reads a recorded run to replay; a file that cannot be replayed is a problem (status 2) that
/// says what is wrong with it.
StartupProblem LoadReplay(const std::string& file, RunRecording& run);

/// Once the devices are open: the device clock (`--clock`; headless, simulated from the time of
/// the launch), the first scene, the bot (at a person's pace where a person watches). With
/// `replay` the recorded run plays instead, from the first frame, and nothing is saved.
void BeginGame(const CommandLineOptions& o, Engine& engine, int startScene, bool headless,
               RunRecording* replay = nullptr);

}  // namespace sf
