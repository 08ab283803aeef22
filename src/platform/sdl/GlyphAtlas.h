#pragma once
// Glyphs of one font size (and outline) packed into one texture, for the texts that change while
// the game runs (scores, timers, "+N Coins"): a new number costs a few copies from the atlas,
// not a new texture. Glyphs are white, tinted when drawn, so colour and fading are free.
//
// Bounded: a full page is cleared and refilled with the glyphs in use (a game shows a few dozen
// characters at a size), and the renderer keeps a bounded number of atlases.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/sdl/TexturePages.h"

namespace sf {

class DrawBatch;

class GlyphAtlas {
 public:
  /// One glyph's copy: `src` on the atlas texture to `x` (pixels from the line's start; the
  /// line's top is y = 0).
  struct Quad {
    SDL_Texture* tex;
    SDL_Rect src;
    int x, y;
  };

  GlyphAtlas() = default;
  ~GlyphAtlas() { Close(); }
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;
  // Made in place in the renderer's map, never moved.
  GlyphAtlas(GlyphAtlas&&) = delete;
  GlyphAtlas& operator=(GlyphAtlas&&) = delete;

  /// Binds to `sdl` and `font` (neither owned; both must outlive Close). What `batch` (if any)
  /// has waiting is drawn before the page changes.
  void Open(SDL_Renderer* sdl, TTF_Font* font, DrawBatch* batch = nullptr);
  void Close();
  /// The glyphs go on `shared` (not owned; with the plates and texts, so that a number and
  /// its plate are one batch) instead of a page of this atlas's own. Call Forget when those
  /// pages are emptied.
  void SetSharedPages(TexturePages* shared) { shared_ = shared; }
  void Forget() { Clear(); }

  /// Lays `text` (UTF-8, one line) out as copies from the atlas, appended to `out`, the pen
  /// advancing by the font's advances and kerning. `width` gets the line's width in pixels.
  /// False when a glyph cannot be made (the caller draws the line another way).
  bool Layout(std::string_view text, std::vector<Quad>& out, int& width);

  SDL_Texture* texture() const { return tex_; }  // null on shared pages
  /// Changes whenever the page is cleared: copies laid out before refer to other glyphs.
  uint32_t generation() const { return generation_; }
  /// The largest page an atlas of `font` makes, in pixels (it starts with half the rows).
  static void PageSize(TTF_Font* font, int& w, int& h);
  /// Bytes of the atlas texture (0 before the first glyph).
  size_t bytes() const { return static_cast<size_t>(pageW_) * static_cast<size_t>(pageH_) * 4; }
  uint64_t lastUsed = 0;

 private:
  struct Glyph {
    SDL_Texture* tex = nullptr;
    SDL_Rect src{0, 0, 0, 0};
    int shift = 0;    // where the glyph's bitmap starts, relative to its pen position
    int advance64 = 0;  // in 1/64 pixel
  };
  const Glyph* Get(uint32_t ch);
  int Advance64(uint32_t ch, int advance) const;
  void Clear();
  /// A clear page of w x h in place of the old one (its glyphs gone).
  bool NewPage(int w, int h);

  SDL_Renderer* r_ = nullptr;
  DrawBatch* batch_ = nullptr;
  TexturePages* shared_ = nullptr;
  TTF_Font* font_ = nullptr;
  SDL_Texture* tex_ = nullptr;
  int pageW_ = 0, pageH_ = 0;
  int penX_ = 0, penY_ = 0, rowH_ = 0;  // the shelf being filled
  uint32_t generation_ = 0;
  std::unordered_map<uint32_t, Glyph> glyphs_;
};

}  // namespace sf
