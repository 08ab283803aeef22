#pragma once
// The sprites' textures, loaded from the asset root by name on first use and kept (or taken
// from the asset maker, which draws them in the page): on an accelerated renderer placed
// together on a few texture pages (so that the world's sprites are drawn in a batch or two), on
// SDL's software renderer each on its own with the pictures scaled ahead: a picture drawn at
// one size frame after frame is scaled once, into a slot of a few pages kept for the purpose
// (a slot freed by a size no longer drawn takes the next), and then copied one to one.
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
    int page;  // -1 until the size is drawn in kSteadyFrames frames in a row
    SDL_Rect slot;
    int w, h;
    uint64_t firstSeen, lastUsed;
  };
  // The pages of scaled copies: shelves of slots, each shelf of one height.
  struct Slot {
    int x, w;
    bool used;
  };
  struct Shelf {
    int y, h;
    std::vector<Slot> slots;  // left to right; what lies past the last is free
    int end() const { return slots.empty() ? 0 : slots.back().x + slots.back().w; }
  };
  struct ScaledPage {
    SDL_Texture* tex = nullptr;
    std::vector<Shelf> shelves;
    int penY = 0;  // where the next shelf starts
  };
  /// `tex` scaled to w x h once, for a software renderer: false to draw it the usual way, else
  /// `page` and `src` get where the copy is.
  bool Prescaled(SDL_Texture* tex, int w, int h, SDL_Texture*& page, SDL_Rect& src);
  void DropScaled(Scaled& sc);
  /// Drops the copy drawn longest ago, not in this frame (false: none).
  bool DropOldest();
  /// A free w x h slot on the pages (false: none, even with the copies not drawn in this frame
  /// gone).
  bool Place(int w, int h, int& page, SDL_Rect& slot);
  bool PlaceOn(ScaledPage& page, int w, int h, SDL_Rect& slot);
  void Free(int page, const SDL_Rect& slot);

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
  std::vector<ScaledPage> scaledPages_;
  size_t scaledCount_ = 0;
};

}  // namespace sf
