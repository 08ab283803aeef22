#include "app/Launch.h"

#include <ctime>

#include "app/Startup.h"
#include "core/SceneNames.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/services/Services.h"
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
  if (index < 0)
    return {2, "no scene named '" + o.scene + "' (scenes: " + names::kIntroScene + ", " + names::kMenuScene + ", " +
                   names::kMainScene + ")"};
  startScene = index;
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
