/*
 * Each voice is a map entry with an end time; ended ones are dropped when asked about or at the
 * next Play.
 */
#include "platform/audio/SilentAudio.h"

#include <algorithm>

namespace sf {

int SilentAudio::Play(const AudioClip& clip, float volume, bool loop) {
  Prune();
  int id = nextId_++;
  if (nextId_ <= 0) nextId_ = 1;  // ids stay positive after a very long run
  // A 1.5 s clip started at 10 ends at 11.5; a negative length counts as 0.
  voices_[id] = {clock_() + std::max(0.0f, clip.length), volume, loop};
  return id;
}

bool SilentAudio::IsPlaying(int voice) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return false;
  if (!it->second.loop && clock_() >= it->second.endsAt) {
    voices_.erase(it);
    return false;
  }
  return true;
}

void SilentAudio::SetVolume(int voice, float volume) {
  // Checked first because operator[] would add an entry for an unknown voice.
  if (IsPlaying(voice)) voices_[voice].volume = volume;
}

void SilentAudio::Stop(int voice) { voices_.erase(voice); }


void SilentAudio::Prune() {
  double now = clock_();
  for (auto it = voices_.begin(); it != voices_.end();) {
    if (!it->second.loop && now >= it->second.endsAt) it = voices_.erase(it);
    else ++it;
  }
}

}  // namespace sf
