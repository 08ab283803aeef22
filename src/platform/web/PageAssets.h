#pragma once
// What the page makes instead of downloading: every sprite and the music, by the generators the
// desktop's build-time tools run (src/gen/). The first frame holds no sprite back for drawing
// (DeferImages: the renderer leaves out what is not made yet, while the page's loading cover
// fades); after it, Work() makes a slice at a time between frames: first the sprites the first
// screen asked for, then the music, then the rest. A sprite asked for later that is not made yet
// is made at once. Making fails only for want of memory; then onFailure hears why, once, and
// nothing more is made.
//
// Pure C++ (no browser calls): the page links it, and the desktop's tests run it too.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gen/Sounds.h"
#include "gen/Sprites.h"
#include "platform/engine/MadeAssets.h"

namespace sf {

class PageAssets : public AssetMaker {
 public:
  /// Draws one sprite by name (sfgen::DrawSprite; a test passes one that fails).
  using Drawer = std::function<bool(const std::string& name, sfgen::Picture& out)>;
  explicit PageAssets(Drawer draw = sfgen::DrawSprite);
  ~PageAssets() override;

  /// The resource path of the music ("Sound/Music/bgm").
  static const std::string& MusicPath();

  /// Told once, when making an asset failed, what went wrong (a sentence for the player).
  std::function<void(const char* why)> onFailure;

  /// While on, a sprite that is not made yet is not made when asked for (NotYet) but first after.
  void DeferImages(bool on) { defer_ = on; }

  /// Makes the next pieces until `budgetSeconds` have passed on `clock` (at least one piece).
  void Work(double budgetSeconds, const std::function<double()>& clock);
  /// Every asset made (or making failed).
  bool finished() const;
  bool failed() const { return failed_; }
  /// One line per made asset (src/gen/Digest.h), every asset made first.
  std::string Digests();

  bool MakesImage(const std::string& name) const override;
  State Image(const std::string& name, MadeImage& out) override;
  bool MakesSound(const std::string& path, double& seconds) const override;
  bool Sound(const std::string& path, MadeSound& out) override;
  void WhenReady(const std::string& path, std::function<void()> ready) override;

 private:
  struct Sprite {
    std::string name;
    bool made = false;
    sfgen::Picture picture;
  };
  Sprite* Find(const std::string& name);
  const Sprite* Find(const std::string& name) const;
  bool Make(Sprite& s);
  void StepMusic();
  void Fail(const char* what, const std::string& name, const char* why) noexcept;

  Drawer draw_;
  std::vector<Sprite> sprites_;
  std::unique_ptr<sfgen::MusicMaker> music_;
  std::vector<int16_t> musicPcm_;
  bool musicMade_ = false;
  std::vector<std::function<void()>> musicWaiters_;
  bool failed_ = false;
  bool defer_ = false;
  std::vector<std::string> first_;  // the sprites held back, in the order asked for
};

}  // namespace sf
