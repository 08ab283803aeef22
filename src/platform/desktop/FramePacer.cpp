#include "platform/desktop/FramePacer.h"

#include <algorithm>

namespace sf {
namespace {
constexpr double kMinMargin = 0.001;
}  // namespace

void FramePacer::Start(double refreshHz, bool vsync) {
  // A rate outside any display's (0: not reported) is taken as 60 Hz.
  period_ = refreshHz >= 20 && refreshHz <= 1000 ? 1.0 / refreshHz : 1.0 / 60.0;
  interval_ = period_;
  vsync_ = vsync;
  lying_ = false;
  probed_ = fast_ = 0;
  refresh_ = nextTick_ = -1;
  shownLast_ = true;
  costCount_ = costAt_ = 0;
  margin_ = 0.002;
  sinceMiss_ = 0;
  lateSum_ = 0;
  lateCount_ = 0;
}

double FramePacer::RecentCost() const {
  // The slowest 32nd of the last two seconds' frames left out (four of 128): a frame that cost
  // far more than the rest, a texture made or the machine busy for a moment, would otherwise
  // move every read for the next two seconds earlier by what it cost; a cost that comes back
  // more often than that is allowed for. Fewer than 32 kept: the slowest.
  if (costCount_ == 0) return 0;
  double sorted[kCosts];
  std::copy(costs_, costs_ + costCount_, sorted);
  const int at = costCount_ - 1 - costCount_ / 32;
  std::nth_element(sorted, sorted + at, sorted + costCount_);
  return sorted[at];
}

void FramePacer::WaitForFrame() {
  const double now = clock_.now();
  double until = now;
  if (timerPaced()) {
    // One frame each refresh interval on a fixed grid; a loop that fell behind by more than a
    // frame starts a new grid rather than running frames back to back to catch up.
    if (nextTick_ < 0 || now > nextTick_ + period_) nextTick_ = now;
    until = nextTick_;
    nextTick_ += period_;
  } else if (refresh_ >= 0 && (probed_ >= kProbeFrames || !shownLast_)) {
    // The next refresh is an interval after the last (seen when a present returned, or counted
    // on from it over frames that presented nothing). Wake in time to do the frame's work (what
    // recent frames cost) with the margin to spare; a frame that costs the whole interval is
    // begun at once. While the renderer is being measured, frames run straight after the present.
    estimate_ = RecentCost();
    until = refresh_ + interval_ - estimate_ - margin_;
  }
  const bool pressStarts = timerPaced() || shownOnPresent_;
  for (double t = now; until > t; t = clock_.now()) {
    if (clock_.waitFor(until - t) && pressStarts) {
      // A press: this frame now (on the timer, its grid from here).
      if (timerPaced()) nextTick_ = clock_.now() + period_;
      break;
    }
  }
  wake_ = std::max(now, clock_.now());
}

void FramePacer::Presenting() {
  costs_[costAt_] = std::max(0.0, clock_.now() - wake_);
  costAt_ = (costAt_ + 1) % kCosts;
  costCount_ = std::min(costCount_ + 1, kCosts);
}

void FramePacer::Presented(bool shown) {
  const double now = clock_.now();
  if (!shown) {
    // Nothing presented: the refresh it would have met is counted on from the last.
    if (refresh_ >= 0) refresh_ = std::max(refresh_ + interval_, now - interval_);
    shownLast_ = false;
    return;
  }
  if (vsync_ && !lying_ && !minimised_ && refresh_ >= 0 && shownLast_) {
    const double interval = now - refresh_;
    if (probed_ < kProbeFrames) {
      // Presents that wait for the refresh come a period apart at the least.
      probes_[probed_] = interval;
      ++probed_;
      if (interval < period_ * 0.7) ++fast_;
      if (probed_ == kProbeFrames) {
        if (fast_ > kProbeFrames / 2) lying_ = true;
        else MeasureInterval();
      }
    } else {
      // A frame that cost no more than was allowed for it should meet the refresh it was timed
      // for. When it missed it, the margin was too small: more at once, up to half an interval.
      // (A frame that cost more than the ones before, a scene being built, misses whatever the
      // margin; the costs it leaves in the window of recent ones wake the next frames earlier
      // when they are more than a few.) The same when such frames, over 30 of them, came later
      // than the interval on average: a present that has work of its own to do before it waits
      // (the software renderer's copy to the window) and whose wait ends at once when it comes
      // late (SDL's vsync) never misses a whole refresh, it shows each frame a little late.
      const double last = costs_[(costAt_ + kCosts - 1) % kCosts];
      const bool allowed = last <= estimate_ + margin_;
      const auto widen = [this] { margin_ = std::min(margin_ * 1.5 + 0.0005, interval_ * 0.5); };
      if (interval > interval_ * 1.5) {
        if (allowed) widen();
        sinceMiss_ = 0;
        lateSum_ = 0;
        lateCount_ = 0;
      } else {
        if (allowed) {
          lateSum_ += interval;
          ++lateCount_;
        }
        if (++sinceMiss_ >= 30) {
          if (lateCount_ >= 15 && lateSum_ / lateCount_ > interval_ * 1.04) widen();
          else margin_ = std::max(kMinMargin, margin_ - 0.00025);
          sinceMiss_ = 0;
          lateSum_ = 0;
          lateCount_ = 0;
        }
      }
    }
  }
  refresh_ = now;
  shownLast_ = true;
}

void FramePacer::MeasureInterval() {
  // The median of the probed intervals that look like one refresh (a frame that took two is left
  // out); kept when most do, else the reported period stands.
  double one[kProbeFrames];
  int n = 0;
  for (double d : probes_)
    if (d >= period_ * 0.7 && d <= period_ * 1.4) one[n++] = d;
  if (n <= kProbeFrames / 2) return;
  std::sort(one, one + n);
  interval_ = one[n / 2];
}

}  // namespace sf
