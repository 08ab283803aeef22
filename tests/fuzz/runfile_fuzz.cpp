// Fuzz target for the run-file reader. Any input must decode or be refused with a reason,
// without a crash or a sanitizer report (signed overflow traps); a decoded run stays within the
// bounds a replay relies on (each delta at most the window's longest frame, an hour of frames at
// most), and written again it reads back as the same run.
// Built and run by run_fuzz.sh (FUZZ_TARGET=runfile).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "run/RunRecording.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "runfile_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sf::RunRecording run;
  const std::string why = sf::runfile::Decode(std::span<const uint8_t>(data, size), run);
  if (!why.empty()) return 0;
  double total = 0;
  for (const sf::RunFrame& f : run.frames) {
    if (!(f.dt >= 0 && f.dt <= sf::kMaxFrameDelta && f.realDt >= 0 && f.realDt <= sf::kMaxFrameDelta))
      Fail("a frame's delta is past the longest frame");
    if (static_cast<uint64_t>(f.firstEvent) + f.eventCount > run.events.size()) Fail("a frame's events lie outside");
    total += f.dt;
  }
  if (run.frames.empty() || run.frames.size() > sf::runfile::kMaxFrames) Fail("the frame count is out of bounds");
  if (total > sf::runfile::kMaxSeconds + sf::kMaxFrameDelta) Fail("the frames last more than an hour");
  for (const sf::RunMove& m : run.moves)
    if (m.frame >= run.frames.size()) Fail("a move lies past the last frame");

  const std::vector<uint8_t> bytes = sf::runfile::Encode(run);
  sf::RunRecording again;
  if (!sf::runfile::Decode(bytes, again).empty()) Fail("a run written again does not read");
  if (again.frames.size() != run.frames.size() || again.moves != run.moves || !(again.outcome == run.outcome))
    Fail("a run written again reads back different");
  if (sf::runfile::Encode(again) != bytes) Fail("writing is not stable");
  return 0;
}
