#pragma once
// Sound: clips found by resource path, played through audio sources on a backend's device.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Object.h"

namespace sf {

/// The format every sound ships in (Ogg Vorbis).
inline constexpr const char* kClipExtension = ".ogg";

/// A sound resource: "Sound/SE/se_yes" is assets/Sound/SE/se_yes.ogg.
struct AudioClip {
  std::string path;   // resource path, without extension
  std::string name;   // last part of the path ("se_yes")
  std::string file;   // file on disk
  float length = 0;   // seconds
};

/// What a backend plays sounds with. The window uses SDL_mixer; headless plays nothing.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  /// Starts a clip; returns a voice id (>0) or 0 when it cannot play.
  virtual int Play(const AudioClip& clip, float volume, bool loop) = 0;
  virtual bool IsPlaying(int voice) = 0;
  virtual void SetVolume(int voice, float volume) = 0;
  virtual void Stop(int voice) = 0;
};

class Resources {
 public:
  /// Root folder of the assets (holds Sound/, sprites/, fonts/).
  static void SetAssetRoot(const std::string& dir);
  static const std::string& assetRoot();
  /// The clip at a resource path, loaded once and cached; null (and one log line) if missing
  /// or damaged.
  static std::shared_ptr<AudioClip> LoadClip(const std::string& resourcePath);
  /// The device sounds go to; the headless backend's device records and plays nothing.
  static void SetAudioDevice(AudioDevice* device);
  static AudioDevice* audioDevice();
};

/// One play of a clip, as the automation interface reports it.
struct SoundRecord {
  std::string name;
  float volume;
  uint64_t frame;
};
/// How many of the newest plays are kept between two TakeSoundRecords calls.
inline constexpr size_t kSoundRecordCapacity = 10000;
/// Plays since the last call, oldest first: the newest kSoundRecordCapacity of them.
std::vector<SoundRecord> TakeSoundRecords();

/// Plays clips on the object. Volume 0..1.
class AudioSource : public Component {
 public:
  const char* TypeName() const override { return "AudioSource"; }
  std::shared_ptr<AudioClip> clip;
  bool loop = false;
  float volume() const { return volume_; }
  void SetVolume(float v);
  void Play();
  void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1.0f);
  bool isPlaying() const;
  void Stop();
  void OnDestroy() override;
  void Inspect(FieldWriter& out) const override;

 private:
  float volume_ = 1;
  int voice_ = 0;               // the voice of Play()
  std::vector<int> oneShots_;   // voices of PlayOneShot still sounding
};

}  // namespace sf
