#pragma once
// Frame timing for measurements of the window build. With STAIRFALL_FRAMETIMES=<file> set, each
// frame's start, the moment its present returned (before any pacing sleep), the calls its
// drawing made, the keys pressed that the window had read by then and the moment the present
// was called (the frame's work done) are kept in memory and written to <file> when the window
// closes, one frame a line: "<start> <presented> <draw calls> <keys read> <presenting>", the
// times in nanoseconds of CLOCK_MONOTONIC, the clock a measuring program can read when it
// presses a key. Unset, it costs one branch a frame.
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace sf {

class FrameTimes {
 public:
  FrameTimes() {
    const char* file = std::getenv("STAIRFALL_FRAMETIMES");
    if (!file || !*file) return;
    file_ = file;
    times_.reserve(5 * 200'000);  // an hour at 60 frames a second without a reallocation
  }
  ~FrameTimes() {
    if (file_.empty()) return;
    if (std::FILE* f = std::fopen(file_.c_str(), "w")) {
      for (size_t i = 0; i + 4 < times_.size(); i += 5)
        std::fprintf(f, "%llu %llu %llu %llu %llu\n", static_cast<unsigned long long>(times_[i]),
                     static_cast<unsigned long long>(times_[i + 1]), static_cast<unsigned long long>(times_[i + 2]),
                     static_cast<unsigned long long>(times_[i + 3]), static_cast<unsigned long long>(times_[i + 4]));
      std::fclose(f);
    }
  }
  FrameTimes(const FrameTimes&) = delete;
  FrameTimes& operator=(const FrameTimes&) = delete;

  void Begin() {
    if (!file_.empty()) start_ = Now();
  }
  /// The frame's work is done; its present comes next.
  void Presenting() {
    if (!file_.empty()) presenting_ = Now();
  }
  void Presented(uint32_t drawCalls) {
    if (file_.empty() || times_.size() + 5 > times_.capacity()) return;
    times_.push_back(start_);
    times_.push_back(Now());
    times_.push_back(drawCalls);
    times_.push_back(keys_);
    times_.push_back(presenting_);
  }
  /// A key press taken from the window's events.
  void KeyRead() { ++keys_; }

 private:
  static uint64_t Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1'000'000'000ULL + static_cast<uint64_t>(t.tv_nsec);
  }

  std::string file_;
  std::vector<uint64_t> times_;
  uint64_t start_ = 0;
  uint64_t presenting_ = 0;
  uint64_t keys_ = 0;
};

}  // namespace sf
