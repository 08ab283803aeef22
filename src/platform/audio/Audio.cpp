#include "platform/audio/Audio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/RingBuffer.h"

namespace sf {
namespace {
std::string g_root = "assets";
AudioDevice* g_device = nullptr;
RingBuffer<SoundRecord>& Records() {
  static RingBuffer<SoundRecord> records(kSoundRecordCapacity);
  return records;
}
std::map<std::string, std::shared_ptr<AudioClip>>& Cache() {
  static std::map<std::string, std::shared_ptr<AudioClip>> cache;
  return cache;
}

// Length of a PCM WAV file from its header; 0 when it is not one.
float WavLength(const std::string& file) {
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return -1;
  unsigned char hdr[12];
  float length = 0;
  if (std::fread(hdr, 1, 12, f) == 12 && std::memcmp(hdr, "RIFF", 4) == 0 && std::memcmp(hdr + 8, "WAVE", 4) == 0) {
    uint32_t byteRate = 0;
    unsigned char chunk[8];
    while (std::fread(chunk, 1, 8, f) == 8) {
      uint32_t size = chunk[4] | (chunk[5] << 8) | (chunk[6] << 16) | (static_cast<uint32_t>(chunk[7]) << 24);
      if (std::memcmp(chunk, "fmt ", 4) == 0) {
        unsigned char fmt[16];
        if (size < 16 || std::fread(fmt, 1, 16, f) != 16) break;
        byteRate = fmt[8] | (fmt[9] << 8) | (fmt[10] << 16) | (static_cast<uint32_t>(fmt[11]) << 24);
        std::fseek(f, static_cast<long>(size - 16 + (size & 1)), SEEK_CUR);
      } else if (std::memcmp(chunk, "data", 4) == 0) {
        if (byteRate) length = static_cast<float>(size) / static_cast<float>(byteRate);
        break;
      } else {
        std::fseek(f, static_cast<long>(size + (size & 1)), SEEK_CUR);
      }
    }
  }
  std::fclose(f);
  return length;
}

void Record(const AudioClip& clip, float volume) {
  Records().Push({clip.name, volume, Engine::Exists() ? Engine::Get().frame() : 0});
}
}  // namespace

void Resources::SetAssetRoot(const std::string& dir) { g_root = dir; }
const std::string& Resources::assetRoot() { return g_root; }

std::shared_ptr<AudioClip> Resources::LoadClip(const std::string& resourcePath) {
  auto& cache = Cache();
  auto it = cache.find(resourcePath);
  if (it != cache.end()) return it->second;
  auto clip = std::make_shared<AudioClip>();
  clip->path = resourcePath;
  clip->name = resourcePath.substr(resourcePath.find_last_of('/') + 1);
  clip->file = g_root + "/" + resourcePath + ".wav";
  clip->length = WavLength(clip->file);
  if (clip->length < 0) {
    Log::Write("Sound clip not found: " + clip->file + " (the sound is skipped).");
    clip = nullptr;
  }
  cache[resourcePath] = clip;
  return clip;
}

void Resources::SetAudioDevice(AudioDevice* device) { g_device = device; }
AudioDevice* Resources::audioDevice() { return g_device; }

std::vector<SoundRecord> TakeSoundRecords() { return Records().Take(); }

void AudioSource::SetVolume(float v) {
  volume_ = v;
  if (g_device && voice_) g_device->SetVolume(voice_, v);
}

void AudioSource::Play() {
  if (!clip) return;
  Stop();
  Record(*clip, volume_);
  if (g_device) voice_ = g_device->Play(*clip, volume_, loop);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale) {
  if (!c) return;
  float v = volume_ * volumeScale;
  Record(*c, v);
  if (!g_device) return;
  oneShots_.erase(std::remove_if(oneShots_.begin(), oneShots_.end(), [](int id) { return !g_device->IsPlaying(id); }),
                  oneShots_.end());
  if (int id = g_device->Play(*c, v, false)) oneShots_.push_back(id);
}

bool AudioSource::isPlaying() const {
  if (!g_device) return false;
  if (voice_ && g_device->IsPlaying(voice_)) return true;
  for (int id : oneShots_)
    if (g_device->IsPlaying(id)) return true;
  return false;
}

void AudioSource::Stop() {
  if (g_device && voice_) g_device->Stop(voice_);
  voice_ = 0;
}

void AudioSource::OnDestroy() {
  // A source that goes stops what it plays in a loop; one-shot effects may ring out.
  if (loop) Stop();
}

void AudioSource::Inspect(FieldWriter& out) const {
  out.Field("clip", clip ? clip->name : std::string());
  out.Field("volume", volume_);
  out.Field("isPlaying", isPlaying());
}

}  // namespace sf
