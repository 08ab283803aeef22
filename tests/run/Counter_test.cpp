// The animated counter: the values it shows frame by frame, its log line, the thousands
// separators, and the two ways a count could end on the wrong number (a newer change while
// one runs, and the counter hidden mid-way).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/Widgets.h"
#include "run/CoinAndGemController.h"

namespace sf {
namespace {

using Strings = std::vector<std::string>;

class CounterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    engine_ = std::make_unique<Engine>();
    GameObject* go = GameObject::Create("lab_counter");
    label_ = go->AddComponent<Label>();
    counter_ = go->AddComponent<IntTextChanging>();
  }
  void TearDown() override {
    engine_.reset();
    Log::TakeLines();
  }
  void Step() { engine_->Frame(1 / 60.f, 1 / 60.f); }

  /// Brings the counter to rest on `v`.
  void Settle(int v) {
    counter_->changeToValue(v);
    for (int i = 0; i < 20; ++i) Step();
    ASSERT_EQ(counter_->realValue(), v);
    Log::TakeLines();
  }

  /// The label right after the call and after each following frame, until it rests (the
  /// resting value listed once).
  Strings Shown(int to) {
    counter_->changeToValue(to);
    Strings out{label_->text};
    for (int i = 0; i < 20; ++i) {
      Step();
      out.push_back(label_->text);
    }
    while (out.size() > 1 && out[out.size() - 1] == out[out.size() - 2]) out.pop_back();
    return out;
  }

  std::unique_ptr<Engine> engine_;
  Label* label_ = nullptr;
  IntTextChanging* counter_ = nullptr;
};

TEST_F(CounterTest, CountsInTenthsOneValuePerFrame) {
  struct Case {
    int from, to;
    const char* log;
    Strings shown;
  };
  const Case cases[] = {
      {0, 25, "ToValue: 25 oldValue: 0 change_step: 3", {"3", "6", "9", "12", "15", "18", "21", "24", "25"}},
      {0, 1234, "ToValue: 1234 oldValue: 0 change_step: 124",
       {"124", "248", "372", "496", "620", "744", "868", "992", "1,116", "1,234"}},
      {25, 15, "ToValue: 15 oldValue: 25 change_step: -1",
       {"24", "23", "22", "21", "20", "19", "18", "17", "16", "15"}},
      {100, 0, "ToValue: 0 oldValue: 100 change_step: -10",
       {"90", "80", "70", "60", "50", "40", "30", "20", "10", "0"}},
      {10, 7, "ToValue: 7 oldValue: 10 change_step: -1", {"9", "8", "7"}},
      {10, 11, "ToValue: 11 oldValue: 10 change_step: 1", {"11"}},
      {10, 10, "ToValue: 10 oldValue: 10 change_step: 0", {"10"}},
  };
  for (const Case& c : cases) {
    Settle(c.from);
    EXPECT_EQ(Shown(c.to), c.shown) << c.from << " to " << c.to;
    EXPECT_EQ(Log::TakeLines(), std::vector<std::string>{c.log}) << c.from << " to " << c.to;
    EXPECT_EQ(counter_->realValue(), c.to) << c.from << " to " << c.to;
  }
}

// Two pick-ups within ten frames: 0 to 1000 is running when the balance becomes 1001. The
// newer count takes over from the value on the label and ends on the newer balance.
TEST_F(CounterTest, ANewerChangeTakesOverTheRunningCount) {
  counter_->changeToValue(1000);
  for (int i = 0; i < 3; ++i) Step();
  ASSERT_EQ(label_->text, "400");
  Log::TakeLines();

  Strings shown = Shown(1001);
  EXPECT_EQ(Log::TakeLines(), std::vector<std::string>{"ToValue: 1001 oldValue: 400 change_step: 61"});
  EXPECT_EQ(shown.front(), "461") << "the new count starts from what was shown";
  EXPECT_EQ(shown.back(), "1,001");
  EXPECT_EQ(counter_->realValue(), 1001);

  // Also when the newer change is a small one that ends at once.
  counter_->changeToValue(0);
  Step();
  counter_->changeToValue(1);
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_EQ(label_->text, "1");
  EXPECT_EQ(counter_->realValue(), 1);
}

// The gem continue hides the wallet in the frame it spends: the count completes instead of
// freezing on its first step.
TEST_F(CounterTest, HidingTheCounterMidCountCompletesIt) {
  Settle(12);
  counter_->changeToValue(2);
  ASSERT_EQ(label_->text, "11");
  counter_->gameObject()->SetActive(false);
  EXPECT_EQ(label_->text, "2");
  EXPECT_EQ(counter_->realValue(), 2);

  // A change while hidden settles at once; shown again, the next count starts from there.
  counter_->changeToValue(5);
  EXPECT_EQ(label_->text, "5");
  counter_->gameObject()->SetActive(true);
  Log::TakeLines();
  EXPECT_EQ(Shown(4), Strings{"4"});
  EXPECT_EQ(Log::TakeLines(), std::vector<std::string>{"ToValue: 4 oldValue: 5 change_step: -1"});
}

TEST(FormatN0, GroupsThousandsWithCommas) {
  struct Case {
    int64_t v;
    const char* text;
  };
  const Case cases[] = {{0, "0"},          {7, "7"},           {999, "999"},
                        {1000, "1,000"},   {1234, "1,234"},    {-1234, "-1,234"},
                        {100000, "100,000"}, {1234567, "1,234,567"}, {2147483647, "2,147,483,647"},
                        {-2147483648LL, "-2,147,483,648"}};
  for (const Case& c : cases) EXPECT_EQ(FormatN0(c.v), c.text) << c.v;
}

}  // namespace
}  // namespace sf
