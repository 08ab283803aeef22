#pragma once
// The game's sounds, synthesised from fixed notes and fixed noise seeds: the effects, the
// character's clips and the looping background music. tools/sfxgen.cpp encodes them as Ogg
// Vorbis for the desktop; the page makes the music itself with this same code (the effects it
// downloads). Standard library only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace sfgen {

inline constexpr int kSampleRate = 44100;

/// Interleaved samples in [-1, 1].
using Samples = std::vector<float>;

struct SoundDef {
  const char* path;  // under the asset root's Sound/, without the extension: "SE/se_yes"
  Samples (*make)();
  int channels;
};

/// Every sound of the game, the music last ("Music/bgm", stereo).
const std::vector<SoundDef>& SoundDefs();

/// The sound as it ships: an effect starts after kEffectLeadIn silent samples (a codec spreads a
/// little noise over the block that holds an onset, and the first sample must stay silent); the
/// music is a loop and starts on its first beat.
Samples MakeSound(const SoundDef& def);
inline constexpr size_t kEffectLeadIn = 176;  // 4 ms

/// A sample as 16-bit PCM (what a WAV copy holds and what the page plays).
int16_t ToPcm16(float v);
std::vector<int16_t> ToPcm16(const Samples& samples);

/// The background music, made a piece at a time (a chord, a few notes, the echo...), so that a
/// program with one thread can make it between its frames. Step() until done(), then Take().
class MusicMaker {
 public:
  MusicMaker();
  ~MusicMaker();
  MusicMaker(const MusicMaker&) = delete;
  MusicMaker& operator=(const MusicMaker&) = delete;

  bool done() const { return next_ >= steps_.size(); }
  /// Makes the next piece.
  void Step();
  /// The finished music, interleaved stereo.
  Samples Take();

 private:
  struct State;
  State* state_;
  std::vector<std::function<void()>> steps_;
  size_t next_ = 0;
};

/// The whole music at once.
Samples Bgm();
/// Its length in frames (24 s), known before it is made.
size_t MusicFrames();

}  // namespace sfgen
