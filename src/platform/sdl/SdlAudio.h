#pragma once
// Sound through SDL_mixer: one chunk per file, cached; each play gets its own voice id, so an
// id never points at a later sound that happens to reuse the same mixer channel. A looping clip
// (the music) is streamed instead: decoded a little at a time as it plays, so that starting it
// costs no decode of the whole file and it holds no decoded copy.
#include <SDL.h>
#include <SDL_mixer.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/Audio.h"

namespace sf {

class MixerAudio : public AudioDevice {
 public:
  MixerAudio() = default;
  ~MixerAudio() override;
  MixerAudio(const MixerAudio&) = delete;
  MixerAudio& operator=(const MixerAudio&) = delete;

  /// Opens the sound device (44.1 kHz stereo) and its mixer channels; false with SDL's reason.
  bool Open(std::string& reason);
  /// Stops every sound, frees the chunks and closes the device.
  void Close();

  int Play(const AudioClip& clip, float volume, bool loop) override;
  bool IsPlaying(int voice) override;
  void SetVolume(int voice, float volume) override;
  void Stop(int voice) override;

 private:
  Mix_Chunk* Chunk(const std::string& file);
  /// Streams `clip` in a loop as the mixer's music; 0 when it cannot.
  int PlayMusic(const AudioClip& clip, float volume);
  int FreeChannel();
  /// The channel of a voice that still sounds, or -1.
  int ChannelOf(int voice);

  bool open_ = false;
  bool subsystem_ = false;
  std::unordered_map<std::string, Mix_Chunk*> chunks_;
  std::unordered_map<int, int> voiceChannel_;  // voice id -> channel
  std::vector<int> channelVoice_;              // channel -> voice id that owns it (0: none)
  int NextVoice();
  int nextVoice_ = 1;
  Mix_Music* music_ = nullptr;  // the streamed loop's file, kept open
  std::string musicFile_;
  int musicVoice_ = 0;          // the voice that owns the music stream (0: none)
};

}  // namespace sf
