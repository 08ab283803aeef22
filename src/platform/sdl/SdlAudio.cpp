#include "platform/sdl/SdlAudio.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Log.h"

namespace sf {
namespace {
constexpr int kStartChannels = 32;
constexpr int kMaxChannels = 256;

// Clamps first, so out-of-range volumes are accepted: 0.5 gives 64 of MIX_MAX_VOLUME's 128, and
// 1.7 gives 128.
int MixerVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }
}  // namespace

MixerAudio::~MixerAudio() { Close(); }

bool MixerAudio::Open(std::string& reason) {
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      reason = SDL_GetError();
      return false;
    }
    // Remembers that the audio subsystem was started here, so that Close and the failure paths
    // below don't shut down one that somebody else started.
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
  // One entry per channel, 0 meaning no voice has it; its size doubles as the channel count in
  // FreeChannel.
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
  Mix_HaltChannel(-1);
  for (auto& [file, chunk] : chunks_)
    if (chunk) Mix_FreeChunk(chunk);
  chunks_.clear();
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
  // A failed load is stored as null too, so a bad file is tried and logged once and then stays
  // silent until Close.
  chunks_.emplace(file, chunk);
  return chunk;
}

int MixerAudio::FreeChannel() {
  for (size_t ch = 0; ch < channelVoice_.size(); ++ch)
    if (!Mix_Playing(static_cast<int>(ch))) return static_cast<int>(ch);
  // Every channel sounds: make more, up to a limit past which a new sound is dropped.
  int have = static_cast<int>(channelVoice_.size());
  if (have >= kMaxChannels) return -1;
  // Doubles the channels, 32 to 64 and so on up to 256; the first new one has the old count as its
  // index, which is returned below.
  int now = Mix_AllocateChannels(std::min(kMaxChannels, have * 2));
  if (now <= have) return -1;
  channelVoice_.resize(static_cast<size_t>(now), 0);
  return have;
}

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
  // A different file replaces the loaded stream; the same file keeps it and just starts over.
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

int MixerAudio::Play(const AudioClip& clip, float volume, bool loop) {
  if (!open_) return 0;
  // One loop at a time streams (the mixer has one music stream); a second loop plays from
  // memory like an effect.
  if (loop && (!musicVoice_ || !Mix_PlayingMusic())) return PlayMusic(clip, volume);
  Mix_Chunk* chunk = Chunk(clip.file);
  if (!chunk) return 0;
  int ch = FreeChannel();
  if (ch < 0) return 0;
  // Volume first: the channel is idle, so no sample of this sound plays at the old volume.
  Mix_Volume(ch, MixerVolume(volume));
  if (Mix_PlayChannel(ch, chunk, loop ? -1 : 0) < 0) {
    Log::Write("Sound cannot be played: " + clip.name + " (" + Mix_GetError() + ").");
    return 0;
  }
  int id = NextVoice();
  int previous = channelVoice_[static_cast<size_t>(ch)];
  if (previous) voiceChannel_.erase(previous);
  channelVoice_[static_cast<size_t>(ch)] = id;
  voiceChannel_[id] = ch;
  return id;
}

bool MixerAudio::IsPlaying(int voice) {
  if (!open_ || voice <= 0) return false;
  if (voice == musicVoice_) return Mix_PlayingMusic() != 0;
  return ChannelOf(voice) >= 0;
}

void MixerAudio::SetVolume(int voice, float volume) {
  if (open_ && voice > 0 && voice == musicVoice_) {
    Mix_VolumeMusic(MixerVolume(volume));
    return;
  }
  int ch = open_ ? ChannelOf(voice) : -1;
  if (ch >= 0) Mix_Volume(ch, MixerVolume(volume));
}

void MixerAudio::Stop(int voice) {
  if (open_ && voice > 0 && voice == musicVoice_) {
    Mix_HaltMusic();
    musicVoice_ = 0;
    return;
  }
  int ch = open_ ? ChannelOf(voice) : -1;
  if (ch < 0) return;
  Mix_HaltChannel(ch);
  channelVoice_[static_cast<size_t>(ch)] = 0;
  voiceChannel_.erase(voice);
}

}  // namespace sf
