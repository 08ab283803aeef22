// The day's staircase: one code per UTC date, the same on every machine (the date alone makes
// it), played from the game-mode panel's Today choice by the time-limit rules, its best kept for
// the day and raced as the ghost, its share saying so.
#include <filesystem>

#include "core/DayCode.h"
#include "core/RunCode.h"
#include "core/SceneNames.h"
#include "platform/Backend.h"
#include "run/RunFixture.h"
#include "run/RunRecording.h"
#include "run/RunSession.h"

namespace sf {
namespace {

using test::RunFixture;

TEST(DayCode, OneCodePerUtcDateTheSameEverywhere) {
  struct Case {
    double at;          // UTC seconds
    const char* date;
    const char* code;   // written down once: a change here changes every player's day
  };
  const Case cases[] = {
      {0, "1970-01-01", "H7Z9A9PQQ"},
      {-1, "1969-12-31", "EPTJ2FZ24"},
      {951782400, "2000-02-29", "EHMFKTGR7"},
      {1799020800, "2027-01-04", "WEX3TB7BQ"},
      {1799020800 + 86399.9, "2027-01-04", "WEX3TB7BQ"},
      {1799020800 + 86400, "2027-01-05", "VE4D6JZ38"},
      {253402300799, "9999-12-31", "423BYKEEJ"},
  };
  for (const Case& c : cases) {
    const int64_t day = daycode::DayOf(c.at);
    EXPECT_EQ(daycode::DateOf(day), c.date) << c.at;
    const std::string code = daycode::CodeOf(day);
    EXPECT_EQ(code, c.code) << c.date;
    std::string checked;
    EXPECT_EQ(runcode::Check(code, checked), "") << c.date << ": the day's code is a code like any other";
  }
}

class Today : public RunFixture {
 protected:
  static constexpr double kMonday = 1799020800 + 9 * 3600;  // 2027-01-04, 09:00 UTC

  /// From the menu: Game Mode, then that choice (Today unless said); steps until the run plays.
  void StartToday(const char* choice = "btn_gameMode_today") {
    LoadScene(names::kMenuScene, Record(0, 0));
    Step();
    ASSERT_TRUE(Press("btn_gameMode"));
    Step(30);
    ASSERT_TRUE(Press(choice));
    ASSERT_TRUE(StepUntil([&] { return engine_->activeSceneName() == names::kMainScene; }, 60, "the game scene"));
    ASSERT_TRUE(WaitPlayable());
  }
  void Home() {
    if (!Shown("btn_home")) {
      ASSERT_TRUE(Press("btn_pause"));
    }
    ASSERT_TRUE(Press("btn_home"));
    Step(2);
  }
  RunRecording DaysBest() {
    RunRecording best;
    EXPECT_EQ(runfile::Load(RunSession::BestTodayPath(), best), "");
    return best;
  }
  void TearDown() override {
    RunSession::Get().SetToday(false);
    RunFixture::TearDown();
  }
};

// Today's run: the day's code (logged as every run's), the time-limit rules and their rest,
// the day's best kept and raced by the next run of the day, the share saying so; the next day
// lays another staircase, and its first run replaces yesterday's best, however poor.
TEST_F(Today, TheDaysStaircaseItsBestAndItsGhost) {
  std::unique_ptr<Backend> backend = MakeHeadlessBackend({true, false});  // draws the shared picture
  std::string error;
  ASSERT_TRUE(backend->Open(error)) << error;
  DeviceClock::Set(kMonday);
  const std::string monday = daycode::CodeOf(daycode::DayOf(kMonday));
  LogLines();
  StartToday();
  EXPECT_EQ(RunSession::Get().code(), monday);
  EXPECT_EQ(gm().current_gameMode, Mode::TimeLimit);
  EXPECT_FALSE(LogWith("Run code: " + monday).empty());
  EXPECT_EQ(CountObjects("Ghost"), 0) << "no best run of the day yet";
  StepDown(5);
  Die();
  ASSERT_TRUE(Press("btn_share"));
  Step(2);
  EXPECT_EQ(Sharing::lastMessage(), "Today's staircase: " + std::to_string(mgc().currentScore) + ". Can you beat it?");
  EXPECT_EQ(Sharing::lastQuery().rfind("?run=" + monday + "#ghost=", 0), 0u) << Sharing::lastQuery();
  Home();
  EXPECT_EQ(DaysBest().start.code, monday);
  EXPECT_EQ(DaysBest().outcome.score, 5);
  EXPECT_FALSE(std::filesystem::exists(RunSession::BestTimeLimitPath())) << "a run of the day is the day's best only";

  // The rest after the game over holds Today back as it holds the time-limit mode.
  ASSERT_TRUE(Press("btn_gameMode"));
  Step(30);
  EXPECT_FALSE(Interactable("btn_gameMode_today"));
  EXPECT_FALSE(Interactable("btn_gameMode_timming"));
  DeviceClock::Set(kMonday + 3600);

  // The next run of the day races the day's best; a poorer one leaves it.
  StartToday();
  EXPECT_EQ(RunSession::Get().code(), monday);
  EXPECT_EQ(CountObjects("Ghost"), 1) << "the day's best races as the ghost";
  StepDown(2);
  Die();
  Home();
  EXPECT_EQ(DaysBest().outcome.score, 5);

  // The next day: another staircase, yesterday's best no ghost, and replaced by a poorer run.
  const double tuesday = kMonday + 86400;
  DeviceClock::Set(tuesday);
  StartToday();
  const std::string code = daycode::CodeOf(daycode::DayOf(tuesday));
  EXPECT_EQ(RunSession::Get().code(), code);
  EXPECT_NE(code, monday);
  EXPECT_EQ(CountObjects("Ghost"), 0) << "yesterday's best races no one today";
  StepDown(1);
  Die();
  Home();
  EXPECT_EQ(DaysBest().start.code, code);
  EXPECT_EQ(DaysBest().outcome.score, 1);

  // Time Limit itself draws codes of its own again.
  DeviceClock::Set(tuesday + 3600);
  StartToday("btn_gameMode_timming");
  EXPECT_NE(RunSession::Get().code(), code);
  EXPECT_FALSE(RunSession::Get().todayRun());
  backend.reset();
}

}  // namespace
}  // namespace sf
