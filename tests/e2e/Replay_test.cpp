// Recorded runs and the built game: a run played through the automation leaves its recording,
// `--headless --replay` checks it (exit 0 matched, 1 diverged, 2 a file it cannot replay) and
// writes nothing, the automation's `replay` answers the same, `--run` lays a code's staircase,
// and a second game on the same data directory records nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "e2e/Json.h"
#include "support/Process.h"
#include "platform/storage/File.h"
#include "run/RunRecording.h"

namespace sf {
namespace {

using test::RunGame;
using test::TempDir;

// A short classic run: the menu, level 1, a few presses of space, home, quit.
const char* kShortRun =
    "frames 130\nclick btn_classic\nframes 60\nclick btn_closeHowTo\nframes 40\n"
    "key space\nframes 4\nkey space\nframes 4\nkey right\nframes 4\nkey left\nframes 200\n"
    "click btn_pause\nframes 30\nclick Canvas_Pause/panel_pause/btn_home\nframes 3\nquit\n";

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The files under `dir` and their contents, but the log (which a replay writes like any launch).
std::map<std::string, std::string> Files(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file() && name.rfind("stairfall.log", 0) != 0) out[e.path().string()] = Slurp(e.path().string());
  }
  return out;
}

class RecordedRun : public ::testing::Test {
 protected:
  void SetUp() override {
    data = dir / "data";
    test::RunResult played = RunGame({"--headless", "--automation", "--seed", "5", "--data-dir", data}, {}, kShortRun);
    ASSERT_EQ(played.status, 0) << played.err;
    last = data + "/runs/last.run";
    ASSERT_TRUE(FileExists(last)) << played.err;
    EXPECT_NE(played.err.find("Run recorded: " + last + " (code "), std::string::npos) << played.err;
    struct stat st;
    ASSERT_EQ(::stat(last.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "a recording is private";
  }
  TempDir dir;
  std::string data, last;
};

TEST_F(RecordedRun, AHeadlessReplayMatchesAndWritesNothing) {
  const auto before = Files(data);
  test::RunResult r = RunGame({"--headless", "--replay", last, "--data-dir", data});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("Replay matched: level 1, score ", 0), 0u) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  EXPECT_EQ(Files(data), before) << "the replay changed a file of the data directory";
}

TEST_F(RecordedRun, AReplayThatGoesAnotherWayExitsOneAndSaysWhere) {
  RunRecording run;
  ASSERT_EQ(runfile::Load(last, run), "");
  // The second step's input taken out: the replay's character stays where the run's moved.
  ASSERT_GE(run.moves.size(), 2u);
  run.frames[run.moves[1].frame].eventCount = 0;
  const std::string changed = dir / "changed.run";
  ASSERT_TRUE(WriteFileAtomic(changed, runfile::Encode(run)).ok);
  test::RunResult r = RunGame({"--headless", "--replay", changed, "--data-dir", data});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out.rfind("Replay diverged at frame " + std::to_string(run.moves[1].frame) + ": ", 0), 0u) << r.out;
}

TEST_F(RecordedRun, TheAutomationsReplayAnswersAndGoesBackToTheMenu) {
  // The game that replays has a record of its own (a new one): the replay borrows the recorded
  // one for its run and gives it back.
  const std::string script = "playerdata\nreplay " + last + "\nscene\nframes 2\nscene\nreplay " + dir / "none.run" +
                             "\nplayerdata\nquit\n";
  test::RunResult r = RunGame({"--headless", "--automation", "--data-dir", dir / "other"}, {}, script);
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::vector<test::Json> answers;
  for (std::string line; std::getline(lines, line);) {
    test::Json j;
    std::string error;
    ASSERT_TRUE(test::JsonReader::Parse(line, j, error)) << line;
    answers.push_back(j);
  }
  ASSERT_EQ(answers.size(), 8u) << r.out;
  EXPECT_TRUE(answers[1]["matched"].b) << r.out;
  EXPECT_GT(answers[1]["frame"].n, 0);
  EXPECT_EQ(answers[4]["scene"].s, "MenuScene");
  EXPECT_FALSE(answers[5]["ok"].b);
  EXPECT_NE(answers[5]["error"].s.find("cannot replay"), std::string::npos) << answers[5]["error"].s;
  for (const char* field : {"coin", "gem", "best_score", "progress_lv", "first_shown_howToPlay"})
    EXPECT_EQ(answers[6]["playerdata"][field].n, answers[0]["playerdata"][field].n) << field;
  EXPECT_EQ(answers[6]["playerdata"]["first_shown_howToPlay"].b, answers[0]["playerdata"]["first_shown_howToPlay"].b);
  EXPECT_FALSE(FileExists(dir / "other/runs")) << "a replay is not recorded";
}

TEST_F(RecordedRun, TwoReplaysInARowLeaveTheGameSavingAndRecordingAfterwards) {
  // The second replay starts with no frame after the first one's answer, while the first one's
  // scene is still up: the read-only reason of a replay is given back all the same, and the run
  // played afterwards is saved and recorded.
  const std::string other = dir / "other";
  const std::string script = "replay " + last + "\nreplay " + last + "\n" + kShortRun;
  test::RunResult r = RunGame({"--headless", "--automation", "--data-dir", other}, {}, script);
  ASSERT_EQ(r.status, 0) << r.err;
  const size_t first = r.out.find("\"matched\":true");
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"matched\":true", first + 1), std::string::npos) << "both replays match\n" << r.out;
  EXPECT_EQ(r.err.find("Run not recorded (a replay is playing)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Run recorded: " + other + "/runs/last.run"), std::string::npos) << r.err;
}

// A file the game cannot replay: one line that names the file and what is wrong, status 2.
TEST(ReplayFiles, WhatCannotBeReplayedIsRefusedInOneLine) {
  TempDir t;
  std::ofstream(t / "garbage.run") << "this is not a run";
  std::ofstream(t / "empty.run");
  std::filesystem::create_directory(t / "folder.run");
  const std::pair<std::string, std::string> cases[] = {
      {t / "missing.run", "No such file"},
      {t / "garbage.run", "not a Stairfall run file"},
      {t / "empty.run", "not a Stairfall run file"},
      {t / "folder.run", "regular file"},
  };
  for (const auto& [file, reason] : cases) {
    test::RunResult r = RunGame({"--headless", "--replay", file, "--data-dir", t / "data"});
    EXPECT_EQ(r.status, 2) << file << ": " << r.err;
    EXPECT_EQ(r.err.find("stairfall: cannot replay " + file + ": "), 0u) << r.err;
    EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

TEST(RunCodes, TheCommandLinesCodeLaysTheNextRunAndABadOneIsRefused) {
  TempDir t;
  const std::pair<std::string, std::string> bad[] = {
      {"", "empty"},          {"ABCDEFGH23456", "at most 12"},
      {"STEP0", "'0'"},       {"STEP-1", "'-'"},
      {"lilo", "'l'"},        {"K7QX2M9B", "that code has a typo"},
      {"K7QX2N9BZ", "that code has a typo"}};
  for (const auto& [code, reason] : bad) {
    test::RunResult r = RunGame({"--headless", "--frames", "1", "--run=" + code, "--data-dir", t / "data"});
    EXPECT_EQ(r.status, 2) << code;
    EXPECT_NE(r.err.find("--run: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(reason), std::string::npos) << code << ": " << r.err;
  }
  test::RunResult r = RunGame({"--headless", "--automation", "--run", "k7qx2m9bz", "--data-dir", t / "data"}, {},
                              "frames 130\nclick btn_classic\nframes 30\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Run code: K7QX2M9BZ"), std::string::npos) << r.err;
}

TEST(RunCodes, ASecondGameOnTheSameDataDirectoryRecordsNothing) {
  TempDir t;
  const std::string data = t / "data";
  test::Child first({STAIRFALL_BINARY, "--headless", "--automation", "--data-dir", data});
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(first.Send("frames 2"));
  std::string line;
  ASSERT_TRUE(first.ReadLine(line));
  test::RunResult second = RunGame({"--headless", "--automation", "--data-dir", data}, {}, kShortRun);
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_NE(second.err.find("Run not recorded (another game is running on " + data + ")"), std::string::npos)
      << second.err;
  EXPECT_FALSE(FileExists(data + "/runs")) << "the second game made runs/";
  first.CloseInput();
  EXPECT_EQ(first.Wait(), 0);
}

}  // namespace
}  // namespace sf
