#include "app/Launch.h"

#include <ctime>

#include "app/Startup.h"
#include "core/SceneNames.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/services/Services.h"
#include "platform/storage/File.h"
#include "run/GhostLink.h"
#include "run/RunSession.h"
#include "scenes/Scenes.h"
#include "world/AutoPlayer.h"

namespace sf {

CommandLineResult ParseOptions(const std::vector<std::string>& args, bool page, std::vector<StartupProblem>& problems) {
  CommandLineResult parsed = ParseCommandLine(args, page ? AtFault::SkipIt : AtFault::Stop);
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

namespace {

// A friend's run given at the start (--ghost FILE; the page: the run its link carries). A bad
// one is said on screen and in the log by one line; the game plays on without it.
void RaceFriendFile(const std::string& path) {
  FileReadResult read = ReadWholeFile(path, Links::Follow, runfile::kMaxBytes);
  if (read.bytes) RunSession::Get().RaceFriend(*read.bytes, "");
  else RunSession::Get().RefuseFriend("cannot read " + path + ": " + read.error);
}

void RaceFriendGiven(const CommandLineOptions& o) {
  RunSession& session = RunSession::Get();
  if (!o.ghost.empty()) RaceFriendFile(o.ghost);
  if (!o.ghostLink.empty()) {
    std::vector<uint8_t> bytes;
    if (std::string why = ghostlink::Decode(o.ghostLink, bytes); !why.empty()) session.RefuseFriend(why);
    else session.RaceFriend(bytes, o.runCode);
  }
}

}  // namespace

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
  RaceFriendGiven(o);
  // A run file dropped on the window is raced the same way.
  engine.onFileDropped = RaceFriendFile;
  engine.LoadSceneNow(startScene);
  // Where a person watches, the bot plays at a pace they can follow; headless as fast as the rules allow.
  if (o.autoplay) AutoPlayer::Install(/*humanPace=*/!headless);
}

}  // namespace sf
