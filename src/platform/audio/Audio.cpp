/*
 * Loads sound clips by resource path and plays them through whichever AudioDevice is set. LoadClip
 * tries the cache, then the sounds the program makes itself, then the Ogg file, which it checks
 * and measures. An AudioSource hands its clip to the device and keeps the voice ids it gets back.
 * A play is recorded before the device is looked at, so the records fill even without one. Root,
 * device, cache and records are shared by all sources, and the root must be set before a path is
 * first loaded, since the result is cached.
 */
#include "platform/audio/Audio.h"

#include <algorithm>
#include <map>

#include "platform/audio/OggInfo.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/MadeAssets.h"
#include "platform/engine/RingBuffer.h"

namespace sf {
namespace {
std::string g_root = "assets";
AudioDevice* g_device = nullptr;
// Built on first use, so static initialisation in another file cannot reach it before it exists.
RingBuffer<SoundRecord>& Records() {
  static RingBuffer<SoundRecord> records(kSoundRecordCapacity);
  return records;
}
std::map<std::string, std::shared_ptr<AudioClip>>& Cache() {
  static std::map<std::string, std::shared_ptr<AudioClip>> cache;
  return cache;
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
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path becomes
  // the name.
  clip->name = resourcePath.substr(resourcePath.find_last_of('/') + 1);
  clip->file = g_root + "/" + resourcePath + kClipExtension;
  // A sound the program makes itself (the page's music) has no file to read.
  double madeSeconds = 0;
  if (AssetMaker* maker = assetMaker(); maker && maker->MakesSound(resourcePath, madeSeconds)) {
    clip->length = static_cast<float>(madeSeconds);
    cache[resourcePath] = clip;
    return clip;
  }
  const OggInfo info = ReadOggInfo(clip->file);
  if (info.ok()) {
    clip->length = static_cast<float>(info.seconds());
  } else {
    // Start-up checks every sound the game ships; this is for a clip outside that list.
    Log::Write("Sound clip cannot be used: " + clip->file + " (" + info.error + "); the sound is skipped.");
    clip = nullptr;
  }
  // A failed clip is cached as null too, so later calls neither read the file nor log again.
  cache[resourcePath] = clip;
  return clip;
}

void Resources::SetAudioDevice(AudioDevice* device) { g_device = device; }
AudioDevice* Resources::audioDevice() { return g_device; }

std::vector<SoundRecord> TakeSoundRecords() { return Records().Take(); }

void AudioSource::SetVolume(float v) {
  volume_ = v;
  // Only the voice of Play follows the change; one-shots already sounding keep the volume they
  // started with.
  if (g_device && voice_) g_device->SetVolume(voice_, v);
}

void AudioSource::Play() {
  if (!clip) return;
  // voice_ holds a single id, so starting again without stopping would lose the only handle on the
  // old voice.
  Stop();
  Record(*clip, volume_);
  if (g_device) voice_ = g_device->Play(*clip, volume_, loop);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale) {
  if (!c) return;
  float v = volume_ * volumeScale;
  Record(*c, v);
  if (!g_device) return;
  // Finished voices are dropped at each new one-shot, which keeps the list from growing with every
  // effect played.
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

// Leaves one-shots running, so isPlaying can still be true afterwards.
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
