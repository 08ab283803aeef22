// The log file in the data directory: what a player attaches to a report. One run's file, the
// run before kept beside it, each bounded; a name that is not a plain file is never written
// through, and a log file that cannot be made leaves the log working.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/engine/Log.h"
#include "platform/engine/LogFile.h"
#include "support/TempDir.h"

namespace sf {
namespace {

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    ASSERT_FALSE(temp_.path().empty()) << "no temporary folder";
    // Lines that other tests of this program logged are held for the first open file: let a
    // scratch file take them, so that each case sees only its own.
    ASSERT_EQ(::mkdir(Path("scratch").c_str(), 0700), 0);
    ASSERT_EQ(LogFile::Open(Path("scratch")), "");
    LogFile::Close();
  }
  void TearDown() override {
    LogFile::Close();
    Log::TakeLines();
    Log::SetEcho(true);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  test::TempDir temp_{"stairfall-log"};
  const std::string& dir_ = temp_.path();
};

TEST_F(LogFileTest, EachRunHasItsOwnFileAndTheRunBeforeIsKept) {
  Log::Write("before the data directory is known");
  ASSERT_EQ(LogFile::Open(dir_), "");
  EXPECT_EQ(LogFile::Path(), Path("stairfall.log"));
  Log::Write("first run");
  LogFile::Close();

  ASSERT_EQ(LogFile::Open(dir_), "");
  Log::Write("second run");
  LogFile::Close();

  EXPECT_EQ(Read(Path("stairfall.log.1")), "before the data directory is known\nfirst run\n");
  EXPECT_EQ(Read(Path("stairfall.log")), "second run\n");

  // A third run: the first run's file is gone, not piled up.
  ASSERT_EQ(LogFile::Open(dir_), "");
  LogFile::Close();
  EXPECT_EQ(Read(Path("stairfall.log.1")), "second run\n");
  EXPECT_EQ(Read(Path("stairfall.log")), "");
}

TEST_F(LogFileTest, OnlyTheOwnerCanReadIt) {
  ASSERT_EQ(LogFile::Open(dir_), "");
  struct stat st {};
  ASSERT_EQ(::stat(Path("stairfall.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LogFileTest, AFloodOfLinesStopsAtTheBoundWithALastLineSayingSo) {
  ASSERT_EQ(LogFile::Open(dir_, 300), "");
  for (int i = 0; i < 100; ++i) Log::Write("line " + std::to_string(i) + " of a loop that logs every frame");
  LogFile::Close();
  std::string text = Read(Path("stairfall.log"));
  EXPECT_LE(text.size(), 300u);
  EXPECT_EQ(text.rfind("line 0 ", 0), 0u) << text;
  EXPECT_NE(text.find("the log file is full"), std::string::npos) << text;
  EXPECT_EQ(text.back(), '\n');
}

// A link where the log or the last run's log should be: the file it points at stays as it was.
TEST_F(LogFileTest, ALinkInThePlaceOfTheLogIsNeverWrittenThrough) {
  struct Case {
    const char* linkName;
    bool fileThisRun;
  };
  const Case cases[] = {{"stairfall.log.1", true}, {"stairfall.log", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.linkName);
    std::error_code ignored;
    std::filesystem::remove(Path("stairfall.log"), ignored);
    std::filesystem::remove(Path("stairfall.log.1"), ignored);
    if (std::string(c.linkName) == "stairfall.log.1") Put(Path("stairfall.log"), "last run\n");
    Put(Path("victim"), "precious\n");
    ASSERT_EQ(::symlink(Path("victim").c_str(), Path(c.linkName).c_str()), 0);

    std::string why = LogFile::Open(dir_);
    Log::Write("a line");
    LogFile::Close();
    EXPECT_EQ(why.empty(), c.fileThisRun) << why;
    EXPECT_EQ(Read(Path("victim")), "precious\n");
    if (c.fileThisRun) {
      EXPECT_EQ(Read(Path("stairfall.log")), "a line\n");
      EXPECT_EQ(Read(Path("stairfall.log.1")), "last run\n");
    }
  }
}

TEST_F(LogFileTest, ADirectoryThatCannotHoldALogCostsOnlyTheFile) {
  std::string why = LogFile::Open(Path("no/such/dir"));
  EXPECT_NE(why.find("cannot create"), std::string::npos) << why;
  EXPECT_EQ(LogFile::Path(), "");
  Log::Write("still logged");
  auto lines = Log::TakeLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "still logged");
}

}  // namespace
}  // namespace sf
