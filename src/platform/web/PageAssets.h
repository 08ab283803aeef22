#pragma once
// What the page makes instead of downloading: every sprite and the music, by the generators the
// desktop's build-time tools run (tools/gen/). A sprite is drawn when the renderer first asks for
// it (so the first screen draws what it shows first); after the first frame, Work() makes the
// rest a slice at a time between frames, the music first. Making fails only for want of memory;
// then onFailure hears why, once, and nothing more is made.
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
  std::function<void(const std::string& why)> onFailure;

  /// Makes the next pieces until `budgetSeconds` have passed on `clock` (at least one piece).
  void Work(double budgetSeconds, const std::function<double()>& clock);
  /// Every asset made (or making failed).
  bool finished() const;
  bool failed() const { return failed_; }
  /// One line per made asset (tools/gen/Digest.h), every asset made first.
  std::string Digests();

  bool MakesImage(const std::string& name) const override;
  bool Image(const std::string& name, MadeImage& out) override;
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
  void Fail(const std::string& what, const char* why);

  Drawer draw_;
  std::vector<Sprite> sprites_;
  std::unique_ptr<sfgen::MusicMaker> music_;
  std::vector<int16_t> musicPcm_;
  bool musicMade_ = false;
  std::vector<std::function<void()>> musicWaiters_;
  bool failed_ = false;
};

}  // namespace sf
