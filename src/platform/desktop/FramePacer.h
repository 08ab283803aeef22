#pragma once
// When the window's loop runs its next frame. With a renderer that waits for the display's
// refresh on present, the loop sleeps after each present until shortly before the next refresh
// (less what a frame has been costing and a safety margin), so that the input it then reads is
// shown at that refresh instead of a whole interval later; the margin grows when a frame misses
// its refresh and shrinks slowly while none do. The refresh interval is the one the presents
// keep (measured over the first frames; a display may report a rate it does not keep, or none),
// and a frame's cost is what nearly all recent frames stayed under: one slow frame among many
// does not move every read earlier. It checks the renderer's word: when presents come faster
// than the display refreshes (a renderer that says vsync but does not wait), and without vsync,
// it paces to the refresh rate with a timer. A display that reports no rate is taken as 60 Hz.
// It never spins: every wait is a sleep, or a wait for input. Where a picture is seen as soon as
// it is presented (paced by the timer, or a present that puts its picture out at once and only
// then waits out the refresh, as SDL keeps a vsync the driver has not), a key, a button or a
// touch coming in during the wait starts the frame at once.
//
// The clock and the wait are given, so that the rules can be run on a simulated clock.
#include <cstdint>
#include <functional>

namespace sf {

class FramePacer {
 public:
  struct Clock {
    std::function<double()> now;            // seconds
    /// Waits up to that many seconds; true when it returned early for a press (key, button,
    /// touch) that came in. May return late.
    std::function<bool(double)> waitFor;
  };

  explicit FramePacer(Clock clock) : clock_(std::move(clock)) {}

  /// `refreshHz` as the display reports it (0: unknown), `vsync` as the renderer claims it.
  void Start(double refreshHz, bool vsync);
  /// While minimised a renderer may not wait for a refresh: paced by the timer then.
  void SetMinimised(bool minimised) { minimised_ = minimised; }
  /// The present puts its picture out at once and then waits for the refresh's time (SDL's
  /// vsync where the driver has none): a press during the wait is drawn at once.
  void SetShownOnPresent(bool atOnce) { shownOnPresent_ = atOnce; }

  /// Before a frame: sleeps until it is time to read input and draw.
  void WaitForFrame();
  /// Just before the present: the frame's work is done.
  void Presenting();
  /// Just after the present returned (or, with `shown` false, a frame that showed nothing
  /// new and presented nothing).
  void Presented(bool shown = true);

  /// The display's refresh interval as it reports it (1/60 s when it reports none): the timer's.
  double period() const { return period_; }
  /// The refresh interval the presents keep, once measured (until then, period()).
  double interval() const { return interval_; }
  /// What the frame under way was allowed to cost (seconds).
  double estimate() const { return estimate_; }
  /// True once pacing is by the timer (no vsync, or vsync found not to wait).
  bool timerPaced() const { return !vsync_ || lying_ || minimised_; }
  /// True when the renderer claimed vsync and its presents came faster than the refresh.
  bool vsyncFoundFalse() const { return lying_; }
  /// The safety margin before the refresh now (seconds).
  double margin() const { return margin_; }

 private:
  static constexpr int kProbeFrames = 30;  // presents measured before the renderer is trusted
  static constexpr int kCosts = 128;       // recent frames whose cost is kept (two seconds)

  /// The cost all but the slowest few of the recent frames stayed under.
  double RecentCost() const;
  /// At the end of the probe: the refresh interval the presents kept.
  void MeasureInterval();

  Clock clock_;
  double period_ = 1.0 / 60.0;
  double interval_ = 1.0 / 60.0;
  bool vsync_ = false;
  bool lying_ = false;
  bool minimised_ = false;
  bool shownOnPresent_ = false;
  double wake_ = 0;           // when this frame's work began
  double refresh_ = -1;       // the last refresh: when the last present returned, or counted on
  bool shownLast_ = true;     // the last frame presented
  double nextTick_ = -1;      // timer pacing: the next frame's start
  double costs_[kCosts] = {};  // recent frames' work, seconds
  int costCount_ = 0, costAt_ = 0;
  double margin_ = 0.002;
  double estimate_ = 0;       // the cost allowed for the frame under way
  int sinceMiss_ = 0;
  double lateSum_ = 0;        // since the last check: intervals of frames that cost what was allowed
  int lateCount_ = 0;
  int probed_ = 0, fast_ = 0;  // presents measured, and those well under a refresh apart
  double probes_[kProbeFrames] = {};  // the intervals between them
};

}  // namespace sf
