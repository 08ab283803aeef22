// The built game across launches: a new staircase every launch unless a seed is given (the log
// names the seed, so a launch can be replayed), and a run's takings on the game-over screen
// kept when the game is put in the background and then killed, or quit.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "e2e/Json.h"
#include "support/Process.h"

namespace sf {
namespace {

using test::Json;

class Launch : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> extra) {
    std::vector<std::string> args{STAIRFALL_BINARY, "--headless", "--automation", "--data-dir", dataDir};
    args.insert(args.end(), extra.begin(), extra.end());
    game = std::make_unique<test::Child>(args);
    ASSERT_TRUE(game->started());
  }
  Json Ask(const std::string& command) {
    Json j;
    std::string line, error;
    if (!game->Send(command) || !game->ReadLine(line)) {
      ADD_FAILURE() << command << ": no answer\n" << game->Stderr();
      return j;
    }
    EXPECT_TRUE(test::JsonReader::Parse(line, j, error)) << command << " -> " << line;
    EXPECT_TRUE(j["ok"].b) << command << " -> " << line;
    return j;
  }
  /// The staircase's stair positions once it is laid out, as text.
  std::string Staircase() {
    Ask("frames 60");
    Json s = Ask("get StairsManager")["object"]["StairsManager"]["childTransformList"];
    std::ostringstream out;
    for (const Json& p : s.items) out << p[0].n << "," << p[1].n << " ";
    return out.str();
  }
  /// The seed that the log names ("Random seed: N ...").
  std::string LoggedSeed() {
    const Json log = Ask("log");
    for (const Json& line : log["log"].items)
      if (line.s.rfind("Random seed: ", 0) == 0) {
        std::string rest = line.s.substr(13);
        return rest.substr(0, rest.find(' '));
      }
    return "";
  }
  void End() {
    game->CloseInput();
    EXPECT_EQ(game->Wait(), 0);
    game.reset();
  }

  test::TempDir data;
  std::string dataDir = data.path();
  std::unique_ptr<test::Child> game;
};

TEST_F(Launch, UnseededLaunchesDifferAndTheLoggedSeedReplaysOne) {
  struct Layout {
    std::string seed, stairs;
  };
  auto launch = [&](std::vector<std::string> seedArgs) {
    Layout l;
    Start(seedArgs);
    l.stairs = Staircase();
    l.seed = LoggedSeed();
    End();
    return l;
  };
  const std::vector<std::string> scene{"--scene", "MainScene"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> a = scene;
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  Layout first = launch(scene), second = launch(scene);
  ASSERT_FALSE(first.seed.empty()) << "the log names the seed";
  EXPECT_NE(first.seed, second.seed);
  EXPECT_NE(first.stairs, second.stairs) << "two launches without --seed lay different staircases";
  // 14 random sides in a row: two launches agree by chance once in 16384.

  Layout replay = launch(with({"--seed", first.seed}));
  EXPECT_EQ(replay.seed, first.seed);
  EXPECT_EQ(replay.stairs, first.stairs) << "--seed with the logged seed lays the same staircase";
  EXPECT_EQ(launch(with({"--seed", "5"})).stairs, launch(with({"--seed", "5"})).stairs);
}

// The game's pid, found among this test's children by its data directory on the command line.
pid_t GamePid(const std::string& dataDir) {
  DIR* proc = ::opendir("/proc");
  if (!proc) return -1;
  pid_t found = -1;
  while (dirent* e = ::readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t close = all.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(all.substr(close + 2));
    char state;
    int ppid = 0;
    rest >> state >> ppid;
    if (ppid != ::getpid()) continue;
    std::ifstream cmd("/proc/" + std::string(e->d_name) + "/cmdline");
    std::string args((std::istreambuf_iterator<char>(cmd)), std::istreambuf_iterator<char>());
    if (args.find(dataDir) != std::string::npos) found = pid;
  }
  ::closedir(proc);
  return found;
}

class Takings : public Launch {
 protected:
  /// The button that steps onto the next stair.
  std::string RightButton() {
    Json list = Ask("get StairsManager")["object"]["StairsManager"]["childTransformList"];
    const int dir = static_cast<int>(Ask("get Player Parent/Player")["object"]["Player"]["direction"].n);
    const int side = list[1][0].n > list[0][0].n ? 1 : -1;
    return side == dir ? "btn_move" : "btn_change";
  }
  int Field(const char* command, const char* field) { return static_cast<int>(Ask(command)[command][field].n); }
  /// A normal run from the menu's level 1, played until it holds coins, then a wrong step
  /// and the game-over screen. Returns the run's coins.
  int PlayToGameOverWithCoins() {
    Ask("frames 200");  // the intro, then the menu
    Ask("click btn_gameMode");
    Ask("click btn_normalMode");
    Ask("click btn_level_1");
    Ask("frames 60");
    if (Ask("find btn_closeHowTo")["objects"].size() > 0) Ask("click btn_closeHowTo");
    int coins = 0;
    for (int i = 0; i < 60 && coins == 0; ++i) {
      Ask("click " + RightButton());
      Ask("frames 3");
      coins = static_cast<int>(Ask("get MainGameController")["object"]["MainGameController"]["current_collectedCoin"].n);
    }
    EXPECT_GT(coins, 0) << "sixty steps and no coin item";
    Ask(std::string("click ") + (RightButton() == "btn_move" ? "btn_change" : "btn_move"));
    for (int i = 0; i < 40; ++i) {
      if (Ask("get GameOverPanel")["object"]["active"].b) break;
      Ask("wait 0.1");
    }
    EXPECT_TRUE(Ask("get GameOverPanel")["object"]["active"].b) << "no game over";
    Ask("wait 0.5");
    return static_cast<int>(Ask("get MainGameController")["object"]["MainGameController"]["current_collectedCoin"].n);
  }
  std::string GameOverHome() {
    const Json found = Ask("find btn_home");
    for (const Json& p : found["objects"].items)
      if (p.s.find("GameOver") != std::string::npos) return p.s;
    ADD_FAILURE() << "no home button on the game-over screen";
    return "btn_home";
  }
};

TEST_F(Takings, KeptAfterBackgroundAndKillQuitOrHomeAndBankedOnce) {
  struct Case {
    const char* what;
    std::vector<std::string> then;  // automation commands; "kill" is SIGKILL, "home" the button
  };
  const Case cases[] = {
      {"background, then killed", {"background", "kill"}},
      {"background, foreground, home", {"background", "foreground", "home"}},
      {"quit on the game-over screen", {"quit"}},
      {"end of input on the game-over screen", {"end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    dataDir = dir.path();
    Start({"--seed", "4"});
    const int coins = PlayToGameOverWithCoins();
    for (const std::string& step : c.then) {
      if (step == "kill") {
        const pid_t pid = GamePid(dataDir);
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        EXPECT_EQ(game->Wait(), 128 + SIGKILL);
      } else if (step == "home") {
        Ask("click " + GameOverHome());
        Ask("frames 5");
      } else if (step == "end") {
        game->CloseInput();
        EXPECT_EQ(game->Wait(), 0);
      } else if (step == "quit") {
        game->Send("quit");
        EXPECT_EQ(game->Wait(), 0);
      } else {
        Ask(step);
      }
    }
    game.reset();
    // A new launch reads what was kept.
    Start({"--seed", "4"});
    EXPECT_EQ(Field("savefile", "coin"), coins) << "the run's coins, banked once";
    End();
  }
}

}  // namespace
}  // namespace sf
