#pragma once
// Sprites and sounds that the program makes itself instead of reading them from the asset folder.
// The page draws its sprites and synthesises its music at start-up (what it downloads is then
// only code, effects and the font); the desktop reads every asset from files and sets no maker.
// The renderer and the sound device ask the maker first, by the names they would load.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace sf {

/// 8-bit RGBA, straight alpha, rows packed; valid while the maker lives.
struct MadeImage {
  int w = 0, h = 0;
  const uint8_t* rgba = nullptr;
};

/// Interleaved 16-bit samples; valid while the maker lives.
struct MadeSound {
  int channels = 0, rate = 0;
  const int16_t* samples = nullptr;
  size_t frames = 0;
};

class AssetMaker {
 public:
  virtual ~AssetMaker() = default;
  /// Whether the sprite `name` ("player", as under sprites/) is made here.
  virtual bool MakesImage(const std::string& name) const = 0;
  enum class State { Ready, NotYet, Failed };
  /// The sprite (Ready), made now if it is not yet, unless the maker holds it back for a moment
  /// (NotYet: draw nothing this frame, ask again the next); Failed when it cannot be made.
  virtual State Image(const std::string& name, MadeImage& out) = 0;
  /// Whether the sound at `path` (a clip's resource path, "Sound/Music/bgm") is made here, and
  /// how long it is.
  virtual bool MakesSound(const std::string& path, double& seconds) const = 0;
  /// The sound once it is made; false while it is still being made, or when making it failed.
  virtual bool Sound(const std::string& path, MadeSound& out) = 0;
  /// Calls `ready` once the sound is made (at once when it is); never when making it failed.
  virtual void WhenReady(const std::string& path, std::function<void()> ready) = 0;
};

/// The maker the renderer and the sound device ask; null (the desktop): every asset is a file.
void SetAssetMaker(AssetMaker* maker);
AssetMaker* assetMaker();

}  // namespace sf
