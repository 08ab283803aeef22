#pragma once
// Sound through SDL_mixer: one chunk per file, cached; each play gets its own voice id, so an
// id never points at a later sound that happens to reuse the same mixer channel. A looping clip
// (the music) is streamed instead: decoded a little at a time as it plays, so that starting it
// costs no decode of the whole file and it holds no decoded copy. A sound the asset maker makes
// (the page's music) plays from memory; asked for before it is made, its voice waits and starts
// once the sound is ready.
#include <SDL.h>
#include <SDL_mixer.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/engine/MadeAssets.h"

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
  /// A made sound in the device's format, converted once and cached; null when it cannot be.
  Mix_Chunk* MadeChunk(const std::string& path, const MadeSound& sound);
  int PlayMade(const AudioClip& clip, float volume, bool loop);
  /// Plays `chunk` on a free channel as voice `id`; `id`, or 0 when it cannot.
  int PlayChunk(Mix_Chunk* chunk, const std::string& name, float volume, bool loop, int id);
  void StartWaiting(int voice);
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
  struct Waiting {
    std::string path, name;
    float volume;
    bool loop;
  };
  std::unordered_map<int, Waiting> waiting_;  // voices of made sounds not made yet
  std::unordered_map<std::string, Mix_Chunk*> madeChunks_;
  // Lets a maker's late call find out that this device has closed.
  std::shared_ptr<MixerAudio*> self_ = std::make_shared<MixerAudio*>(this);
};

}  // namespace sf
