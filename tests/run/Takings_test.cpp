// A run's takings on the game-over screen survive the application being put away: the
// background banks them and saves, and whatever comes next (home, restart, the double reward, a
// continue and a second game over) adds each coin and gem once.
#include "RunFixture.h"

namespace sf::test {
namespace {

class TakingsTest : public RunFixture {
 protected:
  void Background() {
    engine_->SetApplicationPaused(true);
    Step();
  }
  void Foreground() {
    engine_->SetApplicationPaused(false);
    Step();
  }
  /// No item on the staircase (none is made until one is taken): the fall takes nothing, and
  /// the run's takings are exactly what the test adds.
  void ClearItems() {
    std::vector<GameObject*> all;
    for (Transform* t : items()->transform()->children()) all.push_back(t->gameObject());
    for (GameObject* o : all) Destroy(o);
  }
  /// A run from 100 coins and 20 gems, one step down, then 7 coins (or 3 gems in the time
  /// limit) taken: what a fall must bank.
  void PlayForTakings(Mode mode) {
    StartPlaying(Record(100, 20), mode, 1);
    StepDown(1);
    ClearItems();
    if (mode == Mode::TimeLimit) mgc().addGem(3);
    else mgc().addCoin(7);
  }
  void DoubleReward() {
    ASSERT_TRUE(Press("btn_gameover_doubleCoins"));
    Advertising::Finish("completed");
    Step();
  }
};

TEST_F(TakingsTest, BankedOnceWhateverFollowsTheBackground) {
  // Each run starts with 100 coins and 20 gems and takes 7 coins (or 3 gems in the time-limit
  // mode) before its game over; `saved` is the balance in save.dat after each step of `then`.
  struct Case {
    const char* what;
    Mode mode;
    std::vector<std::string> then;
    std::vector<int> saved;
  };
  const Case cases[] = {
      {"background, home", Mode::Normal, {"bg", "home"}, {107, 107}},
      {"background, foreground, home", Mode::Normal, {"bg", "fg", "home"}, {107, 107, 107}},
      {"background twice, restart", Mode::Normal, {"bg", "fg", "bg", "restart"}, {107, 107, 107, 107}},
      {"background, double reward, home", Mode::Normal, {"bg", "fg", "double", "home"}, {107, 107, 114, 114}},
      {"double reward, background, home", Mode::Normal, {"double", "bg", "home"}, {100, 114, 114}},
      {"background, continue, 5 more, home", Mode::Normal, {"bg", "fg", "continue", "home"}, {107, 107, 107, 112}},
      {"no background: home banks", Mode::Normal, {"home"}, {107}},
      {"time-limit gems, background, home", Mode::TimeLimit, {"bg", "home"}, {23, 23}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayForTakings(c.mode);
    const bool gems = c.mode == Mode::TimeLimit;
    Die();
    Step(30);
    ASSERT_EQ(gems ? mgc().current_collectedGem : mgc().current_collectedCoin, gems ? 3 : 7);
    for (size_t i = 0; i < c.then.size(); ++i) {
      const std::string& step = c.then[i];
      SCOPED_TRACE("after " + step);
      if (step == "bg") Background();
      else if (step == "fg") Foreground();
      else if (step == "double") DoubleReward();
      else if (step == "home") ASSERT_TRUE(Press("btn_home"));
      else if (step == "restart") ASSERT_TRUE(Press("btn_restart"));
      else if (step == "continue") {
        ASSERT_TRUE(Press("btn_gameover_continue_gem"));
        Step(30);
        mgc().addCoin(5);
        Die();
        Step(30);
      }
      EXPECT_EQ(gems ? SavedFile().gem : SavedFile().coin, c.saved[i]);
      EXPECT_EQ(gems ? data().gem : data().coin, c.saved[i]) << "the live record agrees";
    }
    Step();
  }
}

TEST_F(TakingsTest, BankedWhenTheGameOverComesUpAwayOrTheGameQuitsDuringTheFall) {
  // The wrong step is taken, then the app goes away during the fall. `frames` more frames run
  // away (0: the game quits there, as leaving tells the game it goes to the background); the
  // balance in save.dat must already hold the run's takings.
  struct Case {
    const char* what;
    Mode mode;
    int frames;
    int saved;
  };
  const Case cases[] = {
      {"the game over comes up in the background", Mode::Normal, 240, 107},
      {"quitting during the fall", Mode::Normal, 0, 107},
      {"time-limit gems, game over in the background", Mode::TimeLimit, 240, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayForTakings(c.mode);
    const bool gems = c.mode == Mode::TimeLimit;
    ASSERT_TRUE(Press(WrongButton()));
    Step(5);
    ASSERT_TRUE(player()->isDead);
    ASSERT_FALSE(Shown("GameOverPanel")) << "the fall is still under way";
    engine_->SetApplicationPaused(true);
    Step(c.frames);
    if (c.frames > 0) {
      ASSERT_TRUE(Shown("GameOverPanel")) << "the game over came up away";
    }
    EXPECT_EQ(gems ? SavedFile().gem : SavedFile().coin, c.saved);
    // Back, and home: each coin once.
    engine_->SetApplicationPaused(false);
    Step(c.frames > 0 ? 1 : 240);
    ASSERT_TRUE(Press("btn_home"));
    EXPECT_EQ(gems ? SavedFile().gem : SavedFile().coin, c.saved) << "after home";
    Step();
  }
}

}  // namespace
}  // namespace sf::test
