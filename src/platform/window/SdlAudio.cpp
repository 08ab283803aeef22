/*
 * Plays clips through SDL_mixer and gives each playing sound a voice id, by which it is later
 * queried, changed or stopped. Play takes one of three paths: a sound of the asset maker goes
 * through PlayMade, a loop takes the music stream if that is idle, and the rest is loaded whole
 * and put on a mixer channel. Open has to succeed first, since Play returns 0 until then. Voices
 * and channels are mapped in both directions, and an ended voice is dropped only when someone asks
 * for it or its channel is used again.
 */
#include "platform/window/SdlAudio.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Log.h"
#include "platform/engine/MadeAssets.h"

namespace sf {
namespace {
constexpr int kStartChannels = 32;
constexpr int kMaxChannels = 256;

// Maps 0..1 to the mixer's 0..128, clamping what lies outside: 0.5 gives 64, and 1.5 gives 128.
int MixerVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }
}  // namespace

// The pointer in self_ is cleared as well, so a callback that holds the shared pointer at that
// moment sees null and not a destroyed device.
MixerAudio::~MixerAudio() {
  Close();
  *self_ = nullptr;
}

bool MixerAudio::Open(std::string& reason) {
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      reason = SDL_GetError();
      return false;
    }
    // Remembers that the audio subsystem was started here, so only then do the failure paths and
    // Close shut it down.
    subsystem_ = true;
  }
  // Every sound is Ogg Vorbis: the one decoder the mixer needs (libvorbisfile on the desktop,
  // stb_vorbis in the browser build).
  if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0) {
    reason = std::string("SDL_mixer cannot decode Ogg Vorbis (") + Mix_GetError() + ")";
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
    return false;
  }
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    reason = Mix_GetError();
    Mix_Quit();
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
    return false;
  }
  open_ = true;
  int n = Mix_AllocateChannels(kStartChannels);
  // The vector's size is the number of mixer channels; FreeChannel relies on that and grows both
  // together.
  channelVoice_.assign(static_cast<size_t>(std::max(n, 0)), 0);
  return true;
}

void MixerAudio::Close() {
  if (!open_) return;
  Mix_HaltMusic();
  if (music_) Mix_FreeMusic(music_);
  music_ = nullptr;
  musicFile_.clear();
  musicVoice_ = 0;
  // -1 means all channels, so nothing is sounding any more when the chunks are freed.
  Mix_HaltChannel(-1);
  for (auto& [file, chunk] : chunks_)
    if (chunk) Mix_FreeChunk(chunk);
  chunks_.clear();
  for (auto& [path, chunk] : madeChunks_)
    if (chunk) Mix_FreeChunk(chunk);
  madeChunks_.clear();
  waiting_.clear();
  voiceChannel_.clear();
  channelVoice_.clear();
  Mix_CloseAudio();
  Mix_Quit();
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  open_ = subsystem_ = false;
}

Mix_Chunk* MixerAudio::Chunk(const std::string& file) {
  auto it = chunks_.find(file);
  if (it != chunks_.end()) return it->second;
  Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
  if (!chunk) Log::Write("Sound cannot be loaded: " + file + " (" + Mix_GetError() + "); it stays silent.");
  // A failed load is cached as null too, so a bad file is tried and logged once and PlayChunk then
  // returns 0 for it.
  chunks_.emplace(file, chunk);
  return chunk;
}

Mix_Chunk* MixerAudio::MadeChunk(const std::string& path, const MadeSound& sound) {
  auto it = madeChunks_.find(path);
  if (it != madeChunks_.end()) return it->second;
  Mix_Chunk* chunk = nullptr;
  int rate = 0, channels = 0;
  Uint16 format = 0;
  SDL_AudioCVT cvt;
  // SDL_BuildAudioCVT returns 0 when the formats already match and 1 when a conversion is needed,
  // so only a negative result is a failure.
  if (Mix_QuerySpec(&rate, &format, &channels) &&
      SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(sound.channels), sound.rate, format,
                        static_cast<Uint8>(channels), rate) >= 0) {
    const size_t bytes = sound.frames * static_cast<size_t>(sound.channels) * sizeof(int16_t);
    cvt.len = static_cast<int>(bytes);
    // SDL converts in place, so the buffer needs room for the largest stage, len_mult times the
    // input. One second of 16-bit mono at 22050 Hz is 44100 bytes and grows to about 176400 as
    // 16-bit stereo at 44100 Hz.
    cvt.buf = static_cast<Uint8*>(SDL_malloc(bytes * static_cast<size_t>(cvt.len_mult)));
    if (cvt.buf) {
      SDL_memcpy(cvt.buf, sound.samples, bytes);
      if (!cvt.needed || SDL_ConvertAudio(&cvt) == 0) {
        // The chunk points at this buffer without copying it, so the buffer is freed here only
        // when no chunk was made.
        chunk = Mix_QuickLoad_RAW(cvt.buf, static_cast<Uint32>(cvt.needed ? cvt.len_cvt : cvt.len));
        if (chunk) chunk->allocated = 1;  // the mixer frees the samples with the chunk
      }
      if (!chunk) SDL_free(cvt.buf);
    }
  }
  if (!chunk) Log::Write("Sound cannot be played: " + path + " (" + SDL_GetError() + "); it stays silent.");
  madeChunks_.emplace(path, chunk);
  return chunk;
}

int MixerAudio::PlayMade(const AudioClip& clip, float volume, bool loop) {
  AssetMaker* maker = assetMaker();
  MadeSound sound;
  if (maker->Sound(clip.path, sound)) return PlayChunk(MadeChunk(clip.path, sound), clip.name, volume, loop, NextVoice());
  // Not made yet: the voice counts as playing and starts once the sound is ready.
  const int id = NextVoice();
  // Stored before WhenReady is called, so that StartWaiting finds the entry however soon the
  // callback comes.
  waiting_[id] = {clip.path, clip.name, volume, loop};
  // The callback holds a weak pointer, so it neither keeps the device's state alive nor touches a
  // device that is gone.
  std::weak_ptr<MixerAudio*> self = self_;
  maker->WhenReady(clip.path, [self, id] {
    if (auto alive = self.lock(); alive && *alive) (*alive)->StartWaiting(id);
  });
  return id;
}

void MixerAudio::StartWaiting(int voice) {
  auto it = waiting_.find(voice);
  // Stop and Close remove waiting entries, so a voice stopped before its sound was ready never
  // starts.
  if (it == waiting_.end() || !open_) return;
  // Copied because the erase below destroys the entry. It carries the latest volume, as SetVolume
  // updates waiting voices too.
  const Waiting w = it->second;
  waiting_.erase(it);
  MadeSound sound;
  AssetMaker* maker = assetMaker();
  if (maker && maker->Sound(w.path, sound)) PlayChunk(MadeChunk(w.path, sound), w.name, w.volume, w.loop, voice);
}

int MixerAudio::FreeChannel() {
  for (size_t ch = 0; ch < channelVoice_.size(); ++ch)
    if (!Mix_Playing(static_cast<int>(ch))) return static_cast<int>(ch);
  // Every channel sounds: make more, up to a limit past which a new sound is dropped.
  int have = static_cast<int>(channelVoice_.size());
  if (have >= kMaxChannels) return -1;
  // Doubles the channels, 32 to 64 to 128 to 256. The old count is then the index of the first new
  // channel, which is what gets returned.
  int now = Mix_AllocateChannels(std::min(kMaxChannels, have * 2));
  if (now <= have) return -1;
  channelVoice_.resize(static_cast<size_t>(now), 0);
  return have;
}

// Also cleans up: the mapping of a voice found to have ended is erased here, so calling this can
// change voiceChannel_.
int MixerAudio::ChannelOf(int voice) {
  auto it = voiceChannel_.find(voice);
  if (it == voiceChannel_.end()) return -1;
  int ch = it->second;
  // A voice has ended when its channel went quiet or a later voice took the channel.
  if (channelVoice_[static_cast<size_t>(ch)] != voice || !Mix_Playing(ch)) {
    voiceChannel_.erase(it);
    return -1;
  }
  return ch;
}

int MixerAudio::PlayMusic(const AudioClip& clip, float volume) {
  // The open stream is kept when the same file is asked for again; only another file replaces it.
  if (music_ && musicFile_ != clip.file) {
    Mix_HaltMusic();
    Mix_FreeMusic(music_);
    music_ = nullptr;
  }
  if (!music_) {
    music_ = Mix_LoadMUS(clip.file.c_str());
    if (!music_) {
      Log::Write("Sound cannot be loaded: " + clip.file + " (" + Mix_GetError() + "); it stays silent.");
      musicFile_.clear();
      return 0;
    }
    musicFile_ = clip.file;
  }
  Mix_VolumeMusic(MixerVolume(volume));
  // -1: the stream seeks back to its first sample at the end, inside the same buffer fill.
  if (Mix_PlayMusic(music_, -1) != 0) {
    Log::Write("Sound cannot be played: " + clip.name + " (" + Mix_GetError() + ").");
    return 0;
  }
  int id = NextVoice();
  musicVoice_ = id;
  return id;
}

int MixerAudio::NextVoice() {
  // Voice ids are positive; 0 means "nothing plays".
  int id = nextVoice_++;
  if (nextVoice_ <= 0) nextVoice_ = 1;
  return id;
}

// Returns the voice id, or 0 when nothing was started. Made sounds are tested first, so even a
// looping one plays from memory and leaves the music stream alone.
int MixerAudio::Play(const AudioClip& clip, float volume, bool loop) {
  if (!open_) return 0;
  double seconds = 0;
  if (AssetMaker* maker = assetMaker(); maker && maker->MakesSound(clip.path, seconds)) return PlayMade(clip, volume, loop);
  // One loop at a time streams (the mixer has one music stream); a second loop plays from
  // memory like an effect.
  if (loop && (!musicVoice_ || !Mix_PlayingMusic())) return PlayMusic(clip, volume);
  return PlayChunk(Chunk(clip.file), clip.name, volume, loop, NextVoice());
}

int MixerAudio::PlayChunk(Mix_Chunk* chunk, const std::string& name, float volume, bool loop, int id) {
  if (!chunk) return 0;
  int ch = FreeChannel();
  if (ch < 0) return 0;
  // Volume first: the channel is idle, so no sample of this sound plays at the old volume.
  Mix_Volume(ch, MixerVolume(volume));
  if (Mix_PlayChannel(ch, chunk, loop ? -1 : 0) < 0) {
    Log::Write("Sound cannot be played: " + name + " (" + Mix_GetError() + ").");
    return 0;
  }
  // The channel's last voice may have ended without anyone asking about it; its mapping is removed
  // here so that voiceChannel_ does not collect dead ids.
  int previous = channelVoice_[static_cast<size_t>(ch)];
  if (previous) voiceChannel_.erase(previous);
  channelVoice_[static_cast<size_t>(ch)] = id;
  voiceChannel_[id] = ch;
  return id;
}

bool MixerAudio::IsPlaying(int voice) {
  if (!open_ || voice <= 0) return false;
  if (waiting_.count(voice)) return true;
  // musicVoice_ can stay set after the stream has ended, so the mixer itself is asked.
  if (voice == musicVoice_) return Mix_PlayingMusic() != 0;
  return ChannelOf(voice) >= 0;
}

void MixerAudio::SetVolume(int voice, float volume) {
  if (open_ && voice > 0 && voice == musicVoice_) {
    Mix_VolumeMusic(MixerVolume(volume));
    return;
  }
  if (auto w = waiting_.find(voice); w != waiting_.end()) {
    w->second.volume = volume;
    return;
  }
  int ch = open_ ? ChannelOf(voice) : -1;
  if (ch >= 0) Mix_Volume(ch, MixerVolume(volume));
}

void MixerAudio::Stop(int voice) {
  if (open_ && voice > 0 && voice == musicVoice_) {
    Mix_HaltMusic();
    // Gives up the stream so the next loop can take it. music_ stays loaded, which spares a new
    // load if the same file is played again.
    musicVoice_ = 0;
    return;
  }
  if (waiting_.erase(voice)) return;
  int ch = open_ ? ChannelOf(voice) : -1;
  if (ch < 0) return;
  Mix_HaltChannel(ch);
  // Both directions are cleared together, so the channel no longer names a voice that was stopped.
  channelVoice_[static_cast<size_t>(ch)] = 0;
  voiceChannel_.erase(voice);
}

}  // namespace sf
