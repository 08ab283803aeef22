// The built game driven through `--headless --automation` over a pipe, as a QA script drives
// it: one command per line, one JSON answer per line, the log on stderr only.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "e2e/Json.h"
#include "e2e/Xvfb.h"
#include "support/Process.h"

namespace sf {
namespace {

using test::Json;

class AutomationSession : public ::testing::Test {
 protected:
  void SetUp() override {
    game = std::make_unique<test::Child>(std::vector<std::string>{STAIRFALL_BINARY, "--headless", "--automation",
                                                                  "--seed", "3", "--data-dir", data.path()});
    ASSERT_TRUE(game->started());
  }

  /// Sends one command and reads its answer, which must be exactly one JSON object with "ok".
  Json Ask(const std::string& command) {
    Json j;
    if (!game->Send(command)) {
      ADD_FAILURE() << command << ": the game no longer reads commands\n" << game->Stderr();
      return j;
    }
    std::string line, error;
    if (!game->ReadLine(line)) {
      ADD_FAILURE() << command << ": no answer\n" << game->Stderr();
      return j;
    }
    EXPECT_TRUE(test::JsonReader::Parse(line, j, error)) << command << " -> " << line << ": " << error;
    EXPECT_EQ(j["ok"].type, Json::Type::Bool) << command << " -> " << line;
    return j;
  }

  test::TempDir data;
  std::unique_ptr<test::Child> game;
};

// A first script: the intro scene, looked at and photographed, then left by closing the input.
TEST_F(AutomationSession, RoundTripOfTheIntroThenEndOfInputEndsTheGame) {
  Json f = Ask("frames 3");
  EXPECT_TRUE(f["ok"].b);
  EXPECT_EQ(f["frame"].n, 3);
  EXPECT_EQ(Ask("scene")["scene"].s, "IntroScene");

  // The title label, by name and by path.
  Json found = Ask("find lab_");
  std::vector<std::string> paths;
  for (const Json& p : found["objects"].items) paths.push_back(p.s);
  EXPECT_NE(std::find(paths.begin(), paths.end(), "Canvas/lab_title"), paths.end()) << "find lab_";
  for (const char* which : {"lab_title", "Canvas/lab_title"}) {
    Json got = Ask(std::string("get ") + which);
    ASSERT_TRUE(got["ok"].b) << which << ": " << got["error"].s;
    EXPECT_EQ(got["object"]["path"].s, "Canvas/lab_title") << which;
    EXPECT_TRUE(got["object"]["active"].b) << which;
    EXPECT_EQ(got["object"]["Label"]["text"].s, "Stairfall") << which;
  }
  EXPECT_TRUE(Ask("get GM")["object"].Has("GameManager"));

  // A fresh data dir: the manager starts a first record and saves it at once.
  Json pd = Ask("playerdata");
  ASSERT_TRUE(pd["ok"].b) << pd["error"].s;
  EXPECT_EQ(pd["playerdata"].size(), 8u);
  EXPECT_EQ(pd["playerdata"]["coin"].n, 0);
  EXPECT_EQ(pd["playerdata"]["progress_lv"].n, 1);
  Json saved = Ask("savefile");
  ASSERT_TRUE(saved["ok"].b) << saved["error"].s;
  EXPECT_EQ(saved["savefile"]["progress_lv"].n, 1);

  std::string shot = data / "intro.png";
  Json s = Ask("screenshot " + shot);
  ASSERT_TRUE(s["ok"].b) << s["error"].s;
  EXPECT_EQ(s["file"].s, shot);
  std::ifstream png(shot, std::ios::binary);
  char sig[4] = {};
  png.read(sig, 4);
  EXPECT_EQ(std::string(sig, 4), "\x89PNG") << shot;

  for (const char* command : {"sounds", "log", "vibrations", "urls"}) EXPECT_TRUE(Ask(command)["ok"].b) << command;

  game->CloseInput();
  EXPECT_EQ(game->ReadRest(), "") << "nothing but answers on stdout";
  EXPECT_EQ(game->Wait(), 0) << game->Stderr();
}

TEST_F(AutomationSession, BadCommandsAreAnsweredAndTheGameGoesOn) {
  Ask("frames 1");
  for (const char* bad : {"fly away", "frames -2", "frames 2 x", "wait", "tap 10", "get", "ad ready maybe", ""}) {
    Json a = Ask(bad);
    EXPECT_FALSE(a["ok"].b) << "'" << bad << "'";
    EXPECT_FALSE(a["error"].s.empty()) << "'" << bad << "'";
  }
  EXPECT_EQ(Ask("frames 2")["frame"].n, 3) << "the game ran on after the bad lines";
  // The refusals were logged (to stderr and to the log the interface hands out).
  Json log = Ask("log");
  bool mentioned = false;
  for (const Json& line : log["log"].items) mentioned = mentioned || line.s.find("fly away") != std::string::npos;
  EXPECT_TRUE(mentioned) << "the log names the ignored command";
}

TEST_F(AutomationSession, WaitRunsGameTimeAndTheIntroHandsOverToTheMenu) {
  Json w = Ask("wait 2.5");
  ASSERT_TRUE(w["ok"].b);
  EXPECT_GE(w["time"].n, 2.5);
  EXPECT_EQ(Ask("scene")["scene"].s, "MenuScene");
}

// Hidden widgets can be read but not clicked; a click through the input system opens a panel,
// and a slide reaches the live record as a drag would.
TEST_F(AutomationSession, MenuPanelsOpenByClickAndSlidersReachThePlayerRecord) {
  ASSERT_EQ(Ask("wait 2.1")["ok"].b, true);
  ASSERT_EQ(Ask("scene")["scene"].s, "MenuScene");
  Json hidden = Ask("get slider_bgm");
  ASSERT_TRUE(hidden["ok"].b) << hidden["error"].s;
  EXPECT_FALSE(hidden["object"]["active"].b);
  Json refused = Ask("slide slider_bgm 0.2");
  EXPECT_FALSE(refused["ok"].b);
  EXPECT_NE(refused["error"].s.find("hidden"), std::string::npos) << refused["error"].s;

  Json click = Ask("click btn_setting");
  ASSERT_TRUE(click["ok"].b) << click["error"].s;
  EXPECT_TRUE(Ask("get panel_setting")["object"]["active"].b);
  Json slide = Ask("slide slider_bgm 0.2");
  ASSERT_TRUE(slide["ok"].b) << slide["error"].s;
  EXPECT_FLOAT_EQ(static_cast<float>(slide["value"].n), 0.2f);
  EXPECT_FLOAT_EQ(static_cast<float>(Ask("playerdata")["playerdata"]["volume_bgm"].n), 0.2f);
}

TEST(AutomationAutoplay, TheBotIsInstalledAndStartsARun) {
  test::TempDir data;
  test::Child game({STAIRFALL_BINARY, "--headless", "--autoplay", "--automation", "--data-dir", data.path()});
  std::vector<std::string> answers;
  for (const char* command : {"find AutoPlayer", "wait 6", "scene"}) {
    std::string line;
    ASSERT_TRUE(game.Send(command));
    ASSERT_TRUE(game.ReadLine(line)) << command << "\n" << game.Stderr();
    answers.push_back(line);
  }
  EXPECT_NE(answers[0].find("\"AutoPlayer\""), std::string::npos) << answers[0];
  EXPECT_NE(answers[2].find("MainScene"), std::string::npos) << "the bot left the menu for a run: " << answers[2];
  game.CloseInput();
  EXPECT_EQ(game.Wait(), 0);
}

TEST_F(AutomationSession, QuitEndsTheGameWhileTheInputIsStillOpen) {
  EXPECT_TRUE(Ask("quit")["ok"].b);
  EXPECT_EQ(game->Wait(), 0) << game->Stderr();
}

// The window build, under a virtual X server when one is installed: the same commands answered
// between real frames, and no sound device is no reason to stop.
TEST(AutomationWindow, CommandsRunBetweenFramesAndAMissingSoundDeviceIsOneLogLine) {
  if (test::VirtualDisplay::Program().empty()) GTEST_SKIP() << "Xvfb is not installed";
  test::VirtualDisplay x;
  ASSERT_TRUE(x.ok()) << x.error();
  test::TempDir data;
  // Leak checks stay with the headless runs: the X and GL drivers a window loads (and unloads)
  // keep allocations that a sanitizer build cannot attribute.
  test::Child game({STAIRFALL_BINARY, "--automation", "--data-dir", data.path()},
                   {"DISPLAY=" + x.display(), "SDL_AUDIODRIVER=no-such-driver", "-SDL_VIDEODRIVER",
                    "ASAN_OPTIONS=detect_leaks=0"});
  std::vector<std::string> answers;
  std::string shot = data / "window.png";
  for (std::string command : {std::string("frames 5"), std::string("wait 0.2"), "screenshot " + shot}) {
    std::string line;
    ASSERT_TRUE(game.Send(command));
    ASSERT_TRUE(game.ReadLine(line)) << command << "\n" << game.Stderr();
    answers.push_back(line);
  }
  EXPECT_EQ(answers[0], "{\"ok\":true,\"frame\":5}");
  EXPECT_NE(answers[1].find("\"ok\":true"), std::string::npos) << answers[1];
  EXPECT_NE(answers[2].find("\"ok\":true"), std::string::npos) << answers[2];
  EXPECT_TRUE(std::filesystem::exists(shot));
  game.CloseInput();
  EXPECT_EQ(game.Wait(), 0) << game.Stderr();
  std::string err = game.Stderr();
  size_t silent = 0;
  for (size_t at = err.find("runs silent"); at != std::string::npos; at = err.find("runs silent", at + 1)) ++silent;
  EXPECT_EQ(silent, 1u) << err;
}

}  // namespace
}  // namespace sf
