#pragma once
// What an Ogg Vorbis file holds, read from its pages without decoding it: the sample rate, the
// channels and the length. Every page is checked (capture pattern, checksum, sequence), so a
// truncated, damaged or foreign file is told apart from a good one at start-up, not at its
// first play.
#include <cstdint>
#include <string>

namespace sf {

struct OggInfo {
  /// "" for a whole Ogg Vorbis stream; otherwise what is wrong ("no such file", "not an Ogg
  /// file", "damaged: page 3 fails its checksum", "cut short: no last page", ...).
  std::string error;
  int channels = 0;
  int rate = 0;           // samples a second
  uint64_t samples = 0;   // per channel, as the last page's granule position says
  bool ok() const { return error.empty(); }
  /// Seconds; 0 unless ok().
  double seconds() const { return ok() && rate > 0 ? static_cast<double>(samples) / rate : 0.0; }
};

/// Reads and checks the Ogg Vorbis file at `file`.
OggInfo ReadOggInfo(const std::string& file);

}  // namespace sf
