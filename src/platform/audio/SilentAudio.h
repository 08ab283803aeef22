#pragma once
// An audio device that plays nothing: each voice "sounds" for its clip's length on a clock the
// backend gives (the simulated one headless, the real one for a window with no sound device),
// so the game sees a clip end when it would have ended. Loops sound until stopped.
#include <functional>
#include <unordered_map>

#include "platform/audio/Audio.h"

namespace sf {

class SilentAudio : public AudioDevice {
 public:
  /// `clock` gives seconds; it must keep working for as long as the device is installed.
  explicit SilentAudio(std::function<double()> clock) : clock_(std::move(clock)) {}

  int Play(const AudioClip& clip, float volume, bool loop) override;
  bool IsPlaying(int voice) override;
  void SetVolume(int voice, float volume) override;
  void Stop(int voice) override;

 private:
  struct Voice {
    double endsAt;  // a looped voice never ends by itself
    float volume;
    bool loop;
  };
  void Prune();
  std::function<double()> clock_;
  std::unordered_map<int, Voice> voices_;
  int nextId_ = 1;
};

}  // namespace sf
