#pragma once
// The sprites' textures, loaded from the asset root by name on first use and kept (or taken
// from the asset maker, which draws them in the page): on an accelerated renderer placed
// together on a few texture pages (so that the world's sprites are drawn in a batch or two), on
// SDL's software renderer each on its own with the pictures scaled ahead: a picture drawn at
// one size frame after frame is scaled once and then copied one to one.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/sdl/DrawBatch.h"
#include "platform/sdl/TexturePages.h"

namespace sf {

class SpriteTextures {
 public:
  struct Sprite {
    SDL_Texture* tex = nullptr;  // its own, or a page
    SDL_Rect src{0, 0, 0, 0};   // where it is on `tex`
    int w = 0, h = 0;
  };

  void Open(SDL_Renderer* sdl, DrawBatch* batch);
  void Close();
  /// On a renderer that batches, the sprites go on `shared` (not owned; with the plates and
  /// texts) instead of pages of their own; when those start over, the sprites are loaded again.
  void SetSharedPages(TexturePages* shared);
  /// A new frame: `stamp` grows by one per frame, for the scaled copies' ages.
  void Begin(const PixelSpace& px, uint64_t stamp) {
    px_ = px;
    stamp_ = stamp;
  }

  /// The sprite `name`, or null when it has no picture (logged once); &kNotMadeYet for one the
  /// asset maker (platform/engine/MadeAssets.h) has not made yet: nothing is drawn for it this
  /// frame, and the next asks again.
  const Sprite* Get(const std::string& name);
  static const Sprite kNotMadeYet;
  /// `sprite` at w x h canvas pixels centred on (cx, cy), turned and flipped, tinted by `c`.
  void Draw(const Sprite& sprite, float cx, float cy, float w, float h, float angleDeg, bool flipX, bool flipY,
            SDL_Color c);

 private:
  struct Scaled {
    SDL_Texture* source;
    SDL_Texture* tex;  // null until the size is drawn in kSteadyFrames frames in a row
    int w, h;
    uint64_t firstSeen, lastUsed;
  };
  /// `tex` scaled to w x h once, for a software renderer (null: draw it the usual way).
  SDL_Texture* Prescaled(SDL_Texture* tex, int w, int h);
  void DropScaled(Scaled& sc);

  SDL_Renderer* r_ = nullptr;
  DrawBatch* batch_ = nullptr;
  TexturePages pages_;
  TexturePages* shared_ = nullptr;
  std::vector<std::string> paged_;  // the sprites on the shared pages
  PixelSpace px_;
  uint64_t stamp_ = 0;
  bool software_ = false;  // SDL's software renderer: pictures drawn at a size are scaled ahead
  std::unordered_map<std::string, Sprite> sprites_;
  std::vector<SDL_Texture*> owned_;  // the sprites on textures of their own
  std::unordered_map<uint64_t, Scaled> scaled_;
  size_t scaledPixels_ = 0, scaledCount_ = 0;
};

}  // namespace sf
