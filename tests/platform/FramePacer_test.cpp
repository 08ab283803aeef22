// The window's pacing on a simulated clock: a display whose presents wait for the refresh, one
// whose renderer says so but does not, no vsync, a display that reports no rate, still frames
// that present nothing, and missed refreshes. Every figure is simulated time.
#include "platform/desktop/FramePacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace sf {
namespace {

// A display refreshing every `refresh` seconds and a loop doing `work` seconds a frame. With
// `waits`, a present blocks until the next refresh; else it returns at once.
class Display {
 public:
  Display(double refresh, bool waits, double work) : refresh_(refresh), waits_(waits), work_(work) {}

  FramePacer::Clock clock() {
    return {[this] { return now_; },
            [this](double s) {
              EXPECT_GT(s, 0) << "a wait of nothing";
              ++sleeps_;
              if (pressAt_ > now_ && pressAt_ < now_ + s) {
                // A press comes in during the wait: it returns then.
                slept_ += pressAt_ - now_;
                now_ = pressAt_;
                pressAt_ = -1;
                return true;
              }
              // A sleep may return late, as the system's do.
              const double late = oversleep_ > 0 ? oversleep_ * Next() : 0;
              slept_ += s + late;
              now_ += s + late;
              return false;
            }};
  }

  /// One frame of the loop: wait, work, present (or not). Returns when its picture shows.
  double Frame(FramePacer& pacer, bool show = true) {
    pacer.WaitForFrame();
    const double readAt = now_;
    now_ += workChoices_.empty() ? work_ : workChoices_[static_cast<size_t>(Next() * workChoices_.size()) % workChoices_.size()];
    pacer.Presenting();
    if (show && waits_ && keptBySleep_) {
      // SDL's own vsync: the picture is put out (which takes its time), then a sleep to the next
      // point of a grid of refreshes; a present that comes late does not sleep.
      now_ += presentWork_;
      if (grid_ < 0) grid_ = now_;
      const double elapsed = now_ - grid_;
      if (elapsed < refresh_) now_ = grid_ + refresh_;
      grid_ += std::max(1.0, std::floor(elapsed / refresh_)) * refresh_;
      lastShown_ = now_;
    } else if (show && waits_) {
      now_ = (std::ceil(now_ / refresh_ - 1e-9) + (drop_ ? 1 : 0)) * refresh_;
      if (lastShown_ > 0 && now_ - lastShown_ > refresh_ * 1.5) ++missed_;
      lastShown_ = now_;
    }
    drop_ = false;
    pacer.Presented(show);
    lastRead_ = readAt;
    return now_;
  }

  double now() const { return now_; }
  double slept() const { return slept_; }
  int sleeps() const { return sleeps_; }
  double lastRead() const { return lastRead_; }
  void SetWork(double w) { work_ = w; }
  /// Each frame costs one of these, in an order that does not repeat soon.
  void SetWorkChoices(std::vector<double> w) { workChoices_ = std::move(w); }
  /// Each sleep returns up to this much later than asked.
  void SetOversleep(double s) { oversleep_ = s; }
  /// Refreshes missed since the start: presents more than one interval after the last.
  int missed() const { return missed_; }
  /// The next present misses its refresh whatever the frame cost (the display was busy).
  void DropNext() { drop_ = true; }
  /// A key pressed at `t`, taken in by the wait it comes during.
  void PressAt(double t) { pressAt_ = t; }
  /// Presents kept to the refresh by a sleep after `work` seconds of their own (SDL's vsync).
  void KeepBySleep(double work) {
    keptBySleep_ = true;
    presentWork_ = work;
  }

 private:
  double refresh_;
  bool waits_;
  double work_;
  double now_ = 0.001;
  double slept_ = 0;
  int sleeps_ = 0;
  double lastRead_ = 0;
  double pressAt_ = -1;
  bool drop_ = false;
  bool keptBySleep_ = false;
  double presentWork_ = 0;
  double grid_ = -1;
  std::vector<double> workChoices_;
  double oversleep_ = 0;
  double lastShown_ = 0;
  int missed_ = 0;
  uint32_t seed_ = 12345;
  // A fixed sequence in [0, 1), so that every run of the test sees the same jitter.
  double Next() {
    seed_ = seed_ * 1664525u + 1013904223u;
    return static_cast<double>(seed_ >> 8) / static_cast<double>(1u << 24);
  }
};

// A display and the pacer of a loop on it, started and run for `settle` frames.
struct Paced {
  Paced(double hz, bool waits, double work, bool vsync, int settle) : d(1.0 / hz, waits, work), pacer(d.clock()) {
    pacer.Start(hz, vsync);
    for (int i = 0; i < settle; ++i) d.Frame(pacer);
  }
  Display d;
  FramePacer pacer;
};

struct PaceCase {
  const char* what;
  double reportedHz;  // what the display says (0: nothing)
  double actualHz;    // how fast it refreshes
  bool vsyncClaimed, presentWaits;
  bool timerExpected;
};

TEST(FramePacer, KeepsToTheDisplaysRefreshWhateverTheRendererSays) {
  const PaceCase cases[] = {
      {"vsync that waits, 60 Hz", 60, 60, true, true, false},
      {"vsync that waits, 144 Hz", 144, 144, true, true, false},
      {"vsync claimed, presents do not wait", 60, 60, true, false, true},
      {"vsync claimed, presents do not wait, 120 Hz", 120, 120, true, false, true},
      {"no vsync", 60, 60, false, false, true},
      {"no rate reported, vsync that does not wait", 0, 60, true, false, true},
      {"no rate reported, no vsync", 0, 60, false, false, true},
      // SDL keeping vsync for a driver that has none, on a display that reports no rate: its
      // presents come every 16 ms.
      {"no rate reported, vsync that waits 16 ms", 0, 62.5, true, true, false},
      {"60 Hz reported, presents wait 16 ms", 60, 62.5, true, true, false},
  };
  for (const PaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    Display d(1.0 / c.actualHz, c.presentWaits, 0.002);
    FramePacer pacer(d.clock());
    pacer.Start(c.reportedHz, c.vsyncClaimed);
    const int frames = 600;
    double start = 0;
    for (int i = 0; i < frames; ++i) {
      if (i == 100) start = d.now();
      d.Frame(pacer);
    }
    EXPECT_EQ(pacer.timerPaced(), c.timerExpected);
    EXPECT_EQ(pacer.vsyncFoundFalse(), c.vsyncClaimed && !c.presentWaits);
    // Frames a second over the last 500, on the simulated clock: the display's rate, not the
    // rate the loop could run at (500 a second here).
    const double rate = 500 / (d.now() - start);
    EXPECT_NEAR(rate, c.actualHz, c.actualHz * 0.02);
    if (c.timerExpected) {
      EXPECT_GE(d.sleeps(), frames - 40) << "the timer pacing did not sleep";
    } else {
      // The interval the presents keep is the one the reads are timed to.
      EXPECT_NEAR(pacer.interval(), 1.0 / c.actualHz, 1e-4);
      EXPECT_EQ(d.missed(), 0);
    }
  }
}

TEST(FramePacer, ReadsInputShortlyBeforeTheRefreshItMeets) {
  // 60 Hz, presents that wait, 3 ms of work. Past the first frames (measured straight after
  // the present) input is read less than a third of an interval before the picture shows,
  // and every frame still meets its refresh.
  const double period = 1.0 / 60;
  Display d(period, true, 0.003);
  FramePacer pacer(d.clock());
  pacer.Start(60, true);
  double lastShown = 0;
  for (int i = 0; i < 400; ++i) {
    const double shown = d.Frame(pacer);
    if (i > 60) {
      EXPECT_LT(shown - d.lastRead(), period / 3) << "frame " << i;
      EXPECT_NEAR(shown - lastShown, period, 1e-6) << "frame " << i << " missed its refresh";
    }
    lastShown = shown;
  }
  EXPECT_GT(d.slept(), 0);
}

TEST(FramePacer, APressStartsTheFrameAtOnceWhereThePictureIsSeenAtOnce) {
  // No present waits for a refresh (no vsync, or one that says so falsely), or the present puts
  // its picture out before it waits: a press during the wait starts the frame then, where a
  // loop whose picture shows only at the refresh keeps to it.
  struct Case {
    const char* what;
    bool vsync, waits, shownOnPresent;
    bool early;
  };
  const Case cases[] = {
      {"no vsync", false, false, false, true},
      {"vsync claimed, presents do not wait", true, false, false, true},
      {"vsync that waits", true, true, false, false},
      {"vsync kept by a sleep after the picture is out", true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Paced p(60, c.waits, 0.002, c.vsync, 100);
    p.pacer.SetShownOnPresent(c.shownOnPresent);
    const double pressAt = p.d.now() + 0.004;
    p.d.PressAt(pressAt);
    p.d.Frame(p.pacer);
    if (c.early) EXPECT_NEAR(p.d.lastRead(), pressAt, 1e-9) << "the press waited for the timer";
    else EXPECT_GT(p.d.lastRead(), pressAt);
    // The loop keeps its rate afterwards.
    const double start = p.d.now();
    for (int i = 0; i < 120; ++i) p.d.Frame(p.pacer);
    EXPECT_NEAR(120 / (p.d.now() - start), 60, 1.5);
  }
}

TEST(FramePacer, AMissedRefreshWidensTheMarginAndItNarrowsAgain) {
  const double period = 1.0 / 60;
  Paced p(60, true, 0.003, true, 100);
  Display& d = p.d;
  FramePacer& pacer = p.pacer;
  const double settled = pacer.margin();
  // A frame that costs far more than the ones before misses its refresh: not the margin's doing.
  d.SetWork(0.012);
  d.Frame(pacer);
  d.SetWork(0.003);
  d.Frame(pacer);
  EXPECT_EQ(pacer.margin(), settled) << "an outlier frame widened the margin";
  // Presents that miss their refresh though the frames cost what they did: the margin widens.
  for (int i = 0; i < 3; ++i) {
    d.DropNext();
    d.Frame(pacer);
  }
  const double widened = pacer.margin();
  EXPECT_GT(widened, settled);
  EXPECT_LE(widened, period / 2);
  for (int i = 0; i < 2000; ++i) d.Frame(pacer);
  EXPECT_LT(pacer.margin(), widened);
}

TEST(FramePacer, OneSlowFrameDoesNotMoveTheNextReadsEarlier) {
  // Frames of 2 ms and, once, one of 12 ms (a texture made, the machine busy for a moment): the
  // frames after it read input as late as before, where a loop timed to the slowest recent frame
  // would read 10 ms earlier for the next seconds. Slow frames that come often are allowed for:
  // one frame in four costing 6 ms, none misses its refresh.
  const double period = 1.0 / 60;
  Paced p(60, true, 0.002, true, 100);
  p.d.SetWork(0.012);
  p.d.Frame(p.pacer);
  p.d.SetWork(0.002);
  for (int i = 0; i < 150; ++i) {
    const double shown = p.d.Frame(p.pacer);
    if (i > 0) {
      EXPECT_LT(shown - p.d.lastRead(), 0.002 + period / 4) << "frame " << i << " after the slow one";
    }
  }
  p.d.SetWorkChoices({0.002, 0.002, 0.002, 0.006});
  for (int i = 0; i < 100; ++i) p.d.Frame(p.pacer);
  const int before = p.d.missed();
  for (int i = 0; i < 1200; ++i) p.d.Frame(p.pacer);
  EXPECT_EQ(p.d.missed() - before, 0) << "frames that often cost 6 ms missed their refresh";
}

TEST(FramePacer, APresentWithWorkOfItsOwnBeforeItsWaitKeepsTheRefresh) {
  // SDL's vsync at 16 ms, the present copying the picture out for 4 ms before it sleeps (the
  // software renderer at a large window), frames of 5 ms: a frame timed to end just before the
  // refresh comes 3 ms late every time and its present does not wait, so nothing is missed
  // outright; the loop must still find its margin and keep to the refresh.
  const double refresh = 0.016;
  Display d(refresh, true, 0.005);
  d.KeepBySleep(0.004);
  FramePacer pacer(d.clock());
  pacer.Start(0, true);
  for (int i = 0; i < 600; ++i) d.Frame(pacer);
  const double start = d.now();
  for (int i = 0; i < 600; ++i) d.Frame(pacer);
  EXPECT_NEAR(600 / (d.now() - start), 1 / refresh, 0.02 / refresh);
  EXPECT_LT(d.now() - d.lastRead(), refresh) << "input read a whole refresh before it shows";
}

TEST(FramePacer, FramesOfUnevenCostAndLateSleepsStillMeetTheirRefresh) {
  // A frame costs 1.5 to 3.5 ms, and a sleep returns up to half a millisecond late: the
  // margin before the refresh is what keeps the frames that cost the most from missing it.
  Display d(1.0 / 60, true, 0.002);
  d.SetWorkChoices({0.0015, 0.0025, 0.0035});
  d.SetOversleep(0.0005);
  FramePacer pacer(d.clock());
  pacer.Start(60, true);
  for (int i = 0; i < 100; ++i) d.Frame(pacer);
  const int before = d.missed();
  for (int i = 0; i < 1200; ++i) d.Frame(pacer);
  EXPECT_EQ(d.missed() - before, 0) << "refreshes missed by frames that cost no more than before";
  EXPECT_GT(d.slept(), 0);
}

TEST(FramePacer, AfterStillFramesTheNextDrawnFrameIsNoMiss) {
  // A still screen presents nothing for a while, then one frame is drawn: the gap since the
  // last present is the still frames', not a refresh missed, and must not widen the margin.
  // The still frames take long (a sound decoded, a file written): the refresh counted on from
  // them lies off the display's own.
  Paced p(60, true, 0.002, true, 100);
  const double settled = p.pacer.margin();
  for (int round = 0; round < 40; ++round) {
    p.d.SetWork(0.005 + 0.0011 * (round % 23));
    for (int i = 0; i < 7; ++i) p.d.Frame(p.pacer, false);
    p.d.SetWork(0.002);
    p.d.Frame(p.pacer, true);
  }
  EXPECT_LE(p.pacer.margin(), settled) << "drawn frames after still ones were counted as misses";
}

TEST(FramePacer, StillFramesKeepTheLoopAtTheRefreshWithoutSpinning) {
  // A still screen presents nothing: with no present to wait on, the pacer must sleep each
  // frame to the next refresh, with vsync or without.
  for (bool vsync : {true, false}) {
    SCOPED_TRACE(vsync ? "vsync" : "no vsync");
    Paced p(60, vsync, 0.0005, vsync, 60);
    Display& d = p.d;
    FramePacer& pacer = p.pacer;
    const double start = d.now();
    const int before = d.sleeps();
    for (int i = 0; i < 300; ++i) d.Frame(pacer, i % 50 == 0);
    EXPECT_NEAR(300 / (d.now() - start), 60, 1.5);
    EXPECT_GE(d.sleeps() - before, 290);
  }
}

}  // namespace
}  // namespace sf
