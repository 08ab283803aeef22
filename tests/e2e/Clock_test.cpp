// The device clock: the real UTC clock in the window and the page (time spent stopped counts),
// simulated headless, and set only to times that its arithmetic holds.
#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "e2e/Json.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Time.h"
#include "support/Process.h"

namespace sf {
namespace {

double g_fakeUtc = 0;
double FakeUtc() { return g_fakeUtc; }

TEST(DeviceClock, WithTheSystemClockTimeWithoutFramesCountsAndSetIsAnOffset) {
  Engine engine;
  struct Case {
    const char* what;
    bool systemClock;
    double afterStop;  // the clock once the system clock moved on 300 s without a frame
  };
  const Case cases[] = {{"the window's system clock", true, 1300}, {"the simulated clock", false, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_fakeUtc = 5'000'000;
    DeviceClock::UseSystemClock(c.systemClock ? &FakeUtc : nullptr);
    if (c.systemClock) {
      EXPECT_DOUBLE_EQ(DeviceClock::NowSeconds(), 5'000'000) << "the system's time until set";
    }
    DeviceClock::Set(1000);
    EXPECT_DOUBLE_EQ(DeviceClock::NowSeconds(), 1000);
    // A stopped process (a phone that put the app away, SIGSTOP): the system clock moves on,
    // no frame runs.
    g_fakeUtc += 300;
    EXPECT_DOUBLE_EQ(DeviceClock::NowSeconds(), c.afterStop);
  }
  // Frames move the simulated clock by their real time, and never the system one.
  g_fakeUtc = 2000;
  DeviceClock::UseSystemClock(&FakeUtc);
  for (int i = 0; i < 30; ++i) engine.Frame(0.1f, 0.1f);
  EXPECT_DOUBLE_EQ(DeviceClock::NowSeconds(), 2000) << "the system clock alone tells the time";
  DeviceClock::UseSystemClock(nullptr);
  DeviceClock::Set(1000);
  for (int i = 0; i < 30; ++i) engine.Frame(0.1f, 0.1f);
  EXPECT_NEAR(DeviceClock::NowSeconds(), 1003, 1e-6) << "headless, real time runs it";
}

TEST(DeviceClock, CommandLineTakesOnlyTimesTheClockHolds) {
  struct Case {
    const char* value;
    bool ok;
  };
  const Case cases[] = {
      {"0", true},
      {"1700000000.5", true},
      {"253402300799", true},  // the last second of the year 9999
      {"253402300800", false},
      {"9223372036854775808", false},  // 2^63: its milliseconds were an undefined cast
      {"99999999999999999999999999999999999999", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    CommandLineResult r = ParseCommandLine({"--clock", c.value});
    EXPECT_EQ(r.ok, c.ok) << r.error;
    if (!c.ok) {
      EXPECT_NE(r.error.find("--clock"), std::string::npos) << r.error;
      EXPECT_NE(r.error.find("253402300799"), std::string::npos) << "says the range: " << r.error;
    }
  }
}

// Through the built game: `clock` refuses a time past the range and keeps the clock; the latest
// accepted time runs the menu's rest arithmetic for a while (the sanitizer build checks it).
TEST(DeviceClock, AutomationClockRefusesTimesPastTheRange) {
  test::TempDir data;
  test::RunResult r = test::RunGame({"--headless", "--automation", "--data-dir", data.path()}, {},
                                    "clock 1700000123.5\n"
                                    "clock 253402300800\n"
                                    "clock 9223372036854775808\n"
                                    "clock 253402300799\n"
                                    "frames 240\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<test::Json> answers;
  std::istringstream lines(r.out);
  for (std::string line, error; std::getline(lines, line);) {
    test::Json j;
    ASSERT_TRUE(test::JsonReader::Parse(line, j, error)) << line;
    answers.push_back(j);
  }
  ASSERT_EQ(answers.size(), 5u) << r.out;
  EXPECT_DOUBLE_EQ(answers[0]["clock"].n, 1700000123.5) << "the answer keeps every digit";
  for (int i : {1, 2}) {
    EXPECT_FALSE(answers[static_cast<size_t>(i)]["ok"].b);
    EXPECT_NE(answers[static_cast<size_t>(i)]["error"].s.find("253402300799"), std::string::npos)
        << answers[static_cast<size_t>(i)]["error"].s;
  }
  EXPECT_DOUBLE_EQ(answers[3]["clock"].n, 253402300799.0);
  EXPECT_TRUE(answers[4]["ok"].b) << "the menu ran at the latest time";
}

}  // namespace
}  // namespace sf
