#include "platform/desktop/FramePacer.h"

#include <algorithm>

namespace sf {
namespace {
constexpr double kMinMargin = 0.001;
}  // namespace

void FramePacer::Start(double refreshHz, bool vsync) {
  // A rate outside any display's (0: not reported) is taken as 60 Hz.
  period_ = refreshHz >= 20 && refreshHz <= 1000 ? 1.0 / refreshHz : 1.0 / 60.0;
  vsync_ = vsync;
  lying_ = false;
  probed_ = fast_ = 0;
  refresh_ = nextTick_ = -1;
  shownLast_ = true;
  costCount_ = costAt_ = 0;
  margin_ = 0.002;
  sinceMiss_ = 0;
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
    // The next refresh is a period after the last (seen when a present returned, or counted on
    // from it over frames that presented nothing). Wake in time to do the frame's work (the
    // most it cost lately) with the margin to spare. While the renderer is being measured,
    // frames run straight after the present.
    estimate_ = 0;
    for (int i = 0; i < costCount_; ++i) estimate_ = std::max(estimate_, costs_[i]);
    until = refresh_ + period_ - estimate_ - margin_;
  }
  for (double t = now; until > t; t = clock_.now()) {
    if (clock_.waitFor(until - t) && timerPaced()) {
      // A press: this frame now, the grid from here.
      nextTick_ = clock_.now() + period_;
      break;
    }
  }
  wake_ = std::max(now, clock_.now());
}

void FramePacer::Presenting() {
  costs_[costAt_] = std::max(0.0, clock_.now() - wake_);
  costAt_ = (costAt_ + 1) % 32;
  costCount_ = std::min(costCount_ + 1, 32);
}

void FramePacer::Presented(bool shown) {
  const double now = clock_.now();
  if (!shown) {
    // Nothing presented: the refresh it would have met is counted on from the last.
    if (refresh_ >= 0) refresh_ = std::max(refresh_ + period_, now - period_);
    shownLast_ = false;
    return;
  }
  if (vsync_ && !lying_ && !minimised_ && refresh_ >= 0 && shownLast_) {
    const double interval = now - refresh_;
    if (probed_ < kProbeFrames) {
      // Presents that wait for the refresh come a period apart at the least.
      ++probed_;
      if (interval < period_ * 0.7) ++fast_;
      if (probed_ == kProbeFrames && fast_ > kProbeFrames / 2) lying_ = true;
    } else if (interval > period_ * 1.5) {
      // A refresh missed. When the frame cost no more than was allowed for it, the margin was
      // too small: more at once, up to half a period. (A frame that cost far more than the
      // ones before, a scene being built, misses whatever the margin; the costs it leaves in
      // the window of recent ones already wake the next frames earlier.)
      const double last = costs_[(costAt_ + 31) % 32];
      if (last <= estimate_ + margin_) margin_ = std::min(margin_ * 1.5 + 0.0005, period_ * 0.5);
      sinceMiss_ = 0;
    } else if (++sinceMiss_ >= 30) {
      margin_ = std::max(kMinMargin, margin_ - 0.00025);
      sinceMiss_ = 0;
    }
  }
  refresh_ = now;
  shownLast_ = true;
}

}  // namespace sf
