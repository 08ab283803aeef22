/*
 * Makes each listed sprite and the one music track in memory, a piece at a time, and keeps the
 * results for whoever asks. Work() picks the next piece: sprites that Image() put off, then music
 * steps, then the remaining sprites in list order. Image() can also make a sprite on the spot,
 * while Sound() only hands out music that is already complete. All of them share failed_: once
 * Fail() sets it, no further piece is made and finished() turns true, so loops waiting on it end.
 */
#include "platform/web/PageAssets.h"

#include <exception>
#include <new>
#include <utility>

#include "gen/Digest.h"
#include "platform/engine/Log.h"

namespace sf {

const std::string& PageAssets::MusicPath() {
  static const std::string path = "Sound/Music/bgm";
  return path;
}

PageAssets::PageAssets(Drawer draw) : draw_(std::move(draw)) {
  for (const sfgen::SpriteInfo& s : sfgen::SpriteList()) {
    // The application's icon is the page's own file (icon.png); the game never draws it.
    if (std::string(s.name) != "icon") sprites_.push_back({s.name, false, {}});
  }
}

PageAssets::~PageAssets() = default;

PageAssets::Sprite* PageAssets::Find(const std::string& name) {
  for (Sprite& s : sprites_)
    if (s.name == name) return &s;
  return nullptr;
}

const PageAssets::Sprite* PageAssets::Find(const std::string& name) const {
  for (const Sprite& s : sprites_)
    if (s.name == name) return &s;
  return nullptr;
}

// Setting failed_ before anything else means only the first failure is reported. Waiting music
// callbacks are dropped without being called.
void PageAssets::Fail(const char* what, const std::string& name, const char* why) noexcept {
  if (failed_) return;
  failed_ = true;
  musicWaiters_.clear();
  // Out of memory, even the sentence may not fit: then a fixed one.
  std::string message;
  try {
    message = std::string("The game could not make ") + what + (name.empty() ? "" : " '" + name + "'") + " (" + why +
              "). Reload the page.";
    Log::Write(message);
  } catch (...) {
    // Reached when logging throws too, so a sentence already built gives way to the fixed one.
    message.clear();
  }
  try {
    if (onFailure) onFailure(message.empty() ? "The game ran out of memory making its pictures and music. Reload the page."
                                             : message.c_str());
  } catch (...) {
  }
}

bool PageAssets::Make(Sprite& s) {
  if (s.made) return true;
  if (failed_) return false;
  try {
    // The pixels must fill the picture exactly at four bytes each: 64 by 32 needs 8192 bytes.
    if (!draw_(s.name, s.picture) || s.picture.w <= 0 || s.picture.h <= 0 ||
        s.picture.rgba.size() != static_cast<size_t>(s.picture.w) * static_cast<size_t>(s.picture.h) * 4u) {
      Fail("its picture", s.name, "the drawing came out empty");
      return false;
    }
  } catch (const std::bad_alloc&) {
    Fail("its picture", s.name, "out of memory");
    return false;
  } catch (const std::exception& e) {
    Fail("its picture", s.name, e.what());
    return false;
  }
  s.made = true;
  return true;
}

void PageAssets::StepMusic() {
  if (musicMade_ || failed_) return;
  try {
    if (!music_) music_ = std::make_unique<sfgen::MusicMaker>();
    music_->Step();
    if (!music_->done()) return;
    musicPcm_ = sfgen::ToPcm16(music_->Take());
    music_.reset();
  } catch (const std::bad_alloc&) {
    music_.reset();
    Fail("its music", "", "out of memory");
    return;
  } catch (const std::exception& e) {
    music_.reset();
    Fail("its music", "", e.what());
    return;
  }
  // Set once the samples are stored and before the waiters run, so a waiter that calls Sound()
  // gets them and one that calls WhenReady() is answered at once.
  musicMade_ = true;
  // A waiter may play the music, and so ask for more waiting: take the list first.
  std::vector<std::function<void()>> waiters;
  waiters.swap(musicWaiters_);
  for (auto& ready : waiters) ready();
}

void PageAssets::Work(double budgetSeconds, const std::function<double()>& clock) {
  const double end = clock() + budgetSeconds;
  do {
    if (finished()) return;
    if (!first_.empty()) {
      Sprite* s = Find(first_.front());
      first_.erase(first_.begin());
      if (s) Make(*s);
      // In a do-while, continue jumps to the clock test, so the budget is checked after each
      // piece. A piece is never cut short, so the last one may overrun.
      continue;
    }
    if (!musicMade_) {
      StepMusic();
      continue;
    }
    for (Sprite& s : sprites_) {
      if (!s.made) {
        Make(s);
        break;
      }
    }
  } while (clock() < end);
}

bool PageAssets::finished() const {
  if (failed_) return true;
  if (!musicMade_) return false;
  for (const Sprite& s : sprites_)
    if (!s.made) return false;
  return true;
}

// The clock stands still at 0, so Work() returns only when finished. After a failure the lines
// cover just what was made before it.
std::string PageAssets::Digests() {
  while (!finished()) Work(1e9, [] { return 0.0; });
  std::string lines;
  for (const Sprite& s : sprites_)
    if (s.made) lines += sfgen::SpriteDigestLine(s.name, s.picture.w, s.picture.h, s.picture.rgba) + "\n";
  if (musicMade_) lines += sfgen::SoundDigestLine(MusicPath(), 2, musicPcm_) + "\n";
  return lines;
}

bool PageAssets::MakesImage(const std::string& name) const { return Find(name) != nullptr; }

AssetMaker::State PageAssets::Image(const std::string& name, MadeImage& out) {
  Sprite* s = Find(name);
  if (!s || failed_) return State::Failed;
  if (!s->made && defer_) {
    bool asked = false;
    for (const std::string& f : first_) asked = asked || f == name;
    if (!asked) first_.push_back(name);
    return State::NotYet;
  }
  if (!Make(*s)) return State::Failed;
  // The pixels are lent, not copied: they stay in sprites_, which does not grow after
  // construction, and a made sprite is not drawn again.
  out = {s->picture.w, s->picture.h, s->picture.rgba.data()};
  return State::Ready;
}

bool PageAssets::MakesSound(const std::string& path, double& seconds) const {
  if (path != MusicPath()) return false;
  seconds = static_cast<double>(sfgen::MusicFrames()) / sfgen::kSampleRate;
  return true;
}

bool PageAssets::Sound(const std::string& path, MadeSound& out) {
  if (path != MusicPath() || !musicMade_) return false;
  // Left and right samples share one array, so 6 samples count as 3 frames.
  out = {2, sfgen::kSampleRate, musicPcm_.data(), musicPcm_.size() / 2};
  return true;
}

void PageAssets::WhenReady(const std::string& path, std::function<void()> ready) {
  if (path != MusicPath() || failed_) return;
  if (musicMade_) ready();
  else musicWaiters_.push_back(std::move(ready));
}

}  // namespace sf
