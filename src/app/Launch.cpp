#include "app/Launch.h"

#include <ctime>

#include "app/Startup.h"
#include "core/SaveAndLoad.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/LogFile.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/services/Services.h"
#include "platform/storage/DataDir.h"
#include "platform/storage/File.h"
#include "scenes/Scenes.h"
#include "run/RunSession.h"
#include "world/AutoPlayer.h"

namespace sf {

CommandLineResult ParseOptions(const std::vector<std::string>& args, bool page, std::vector<StartupProblem>& problems) {
  std::vector<std::string> ignored;
  CommandLineResult parsed = page ? ParsePageParameters(args, &ignored) : ParseCommandLine(args);
  for (const std::string& line : ignored) Log::Write("Ignoring " + line + ".");
  for (const std::string& e : parsed.errors) problems.push_back({2, e});
  return parsed;
}

StartupProblem CheckGameFiles(const std::string& assetRoot, const std::string& remedy) {
  if (std::string missing = FirstMissingAsset(assetRoot); !missing.empty())
    return {1, "Missing game file: " + missing + ". " + remedy};
  bool soundMissing = false;
  std::string soundProblem;
  if (std::string bad = FirstBadSound(assetRoot, soundMissing, soundProblem); !bad.empty())
    return {1, (soundMissing ? "Missing game file: " + bad : "Damaged game file: " + bad + " (" + soundProblem + ")") +
                   ". " + remedy};
  return {};
}

StartupProblem ConfigureGame(const CommandLineOptions& o, Engine& engine, int& startScene) {
  // Without --seed every launch is a new game; the log says which, so that it can be played again.
  Random::SeedForLaunch(o.hasSeed, o.seed);
  Advertising::SetReady(o.adsReady);
  if (!o.runCode.empty()) RunSession::Get().SetNextCode(o.runCode);
  RegisterScenes(engine);
  startScene = 0;
  if (o.scene.empty()) return {};
  int index = engine.SceneIndexOf(o.scene);
  if (index < 0) {
    std::string known;
    for (const std::string& name : engine.SceneNames()) known += (known.empty() ? "" : ", ") + name;
    return {2, "no scene named '" + o.scene + "' (scenes: " + known + ")"};
  }
  startScene = index;
  return {};
}

DataDirHold HoldDesktopDataDir(const std::string& dir) {
  // One game per data directory, for the process's life: a second game would write its stale
  // record over the first one's progress. A game that does not hold the directory, for whatever
  // reason, plays on from the saved record and writes nothing there (its shared pictures go to
  // the temporary folder).
  DataDirHold hold;
  const DataDirState state = OpenDataDir(dir);
  if (!state.unwritable.empty())
    Log::Write("Cannot write to the data directory " + dir + " (" + state.unwritable + "); progress will not be saved.");
  hold.holder = state.status == DataDirState::Status::Held;
  if (state.status == DataDirState::Status::Taken) {
    hold.notice = "Another game is open: this one does not save";
    hold.logLine = "Another game is already running on the data directory " + dir +
                   "; this one plays without saving, so that the other one's progress is kept.";
    hold.readOnly = "another game is running on " + dir;
  } else if (!hold.holder) {
    hold.notice = "The data folder cannot be locked: this game does not save";
    if (state.unwritable.empty())
      hold.logLine = "Cannot lock the data directory " + dir + " (" + state.error +
                     "); this one plays without saving, so that the progress of another game on it is kept.";
    hold.readOnly = "the data directory cannot be locked: " + state.error;
  }
  if (!hold.holder) Sharing::ShareFromTemporaryFolder();
  return hold;
}

void UseDataDir(const std::string& dir, const DataDirHold& hold, bool logFile) {
  if (!hold.logLine.empty()) Log::Write(hold.logLine);
  if (!hold.readOnly.empty()) SaveAndLoad::SetReadOnly(hold.readOnly);
  if (hold.holder) {
    // Only the game that holds the directory may tidy it: temporary files of saves and
    // screenshots that a killed game left (never the only copy of anything), and the logs of
    // games that ran beside it.
    RemoveLeftovers(dir, {"save.dat.tmp", "screenshot.png.tmp-", ".write-test-"});
    RemoveLeftovers(dir + "/" + runfile::kFolder, [](const std::string& name) {
      for (const char* run : runfile::kFiles)
        if (name.rfind(std::string(run) + ".tmp-", 0) == 0) return true;
      return false;
    });
    RemoveLeftovers(dir, LogFile::IsLeftover);
  }
  Application::SetPersistentDataPath(dir);
  // The log file for a report; without one the game goes on and the terminal has the log.
  if (logFile)
    if (std::string why = LogFile::Open(dir, LogFile::kMaxBytes, hold.holder); !why.empty())
      Log::Write("No log file this run (" + why + "); the log goes to the terminal only.");
}

StartupProblem StartGame(const CommandLineOptions& o, const LaunchSteps& steps, Engine& engine,
                         std::vector<StartupProblem>& problems, RunRecording* replay) {
  // The data directory: a problem costs the saves, not the game.
  const DataDirHold hold = steps.holdDataDir(steps.dataDir);
  UseDataDir(steps.dataDir, hold, steps.logFile);

  // The game files.
  if (StartupProblem p = CheckGameFiles(steps.assetRoot, steps.assetRemedy)) return p;
  Resources::SetAssetRoot(steps.assetRoot);

  // Randomness, services, the engine and its scenes.
  int startScene = 0;
  if (StartupProblem p = ConfigureGame(o, engine, startScene)) {
    if (!steps.playOnBadOption) return p;
    problems.push_back(p);
  }

  // The devices, then what the player must know, then the device clock and the first scene.
  std::string error;
  if (!steps.openDevices(error)) return {1, error.empty() ? "The game could not start." : error};
  Platform* platform = Application::platform();
  if (!hold.notice.empty() && platform) platform->Toast(hold.notice);
  // A bad option of the page: said on screen and in the log; the game plays on without it.
  for (const StartupProblem& p : problems) {
    Log::Write("Ignoring the page's option: " + p.message);
    if (platform) platform->Toast(p.message);
  }
  BeginGame(o, engine, startScene, steps.headless, replay);
  return {};
}

StartupProblem LoadReplay(const std::string& file, RunRecording& run) {
  if (std::string why = runfile::Load(file, run); !why.empty()) return {2, "cannot replay " + file + ": " + why};
  return {};
}

void BeginGame(const CommandLineOptions& o, Engine& engine, int startScene, bool headless, RunRecording* replay) {
  // The window's and the page's device clock read the system's UTC clock (their backends set it
  // up); headless it is simulated from the time of the launch. --clock shifts either.
  if (o.hasClock) DeviceClock::Set(o.clock);
  else if (headless) DeviceClock::Set(static_cast<double>(std::time(nullptr)));
  if (replay) {
    // The recorded run's scene loads in the first frame; nothing of it is saved.
    RunSession::Get().StartReplay(std::move(*replay), /*leaveOnInput=*/!headless);
    return;
  }
  engine.LoadSceneNow(startScene);
  // Where a person watches, the bot plays at a pace they can follow; headless as fast as the rules allow.
  if (o.autoplay) AutoPlayer::Install(/*humanPace=*/!headless);
}

}  // namespace sf
