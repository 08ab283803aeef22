#include "platform/sdl/GlyphAtlas.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/engine/Utf8.h"
#include "platform/sdl/DrawBatch.h"
#include "platform/sdl/StillLayer.h"

namespace sf {

namespace {
// UTF-8 of `cp` into `out` (room for four bytes and a NUL); false for no code point.
bool EncodeUtf8(uint32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x110000) {
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    return false;
  }
  return cp != 0;
}
}  // namespace

void GlyphAtlas::PageSize(TTF_Font* font, int& w, int& h) {
  // At most four rows of about eight glyphs: the digits and the few letters shown with them.
  const int line = std::max(8, TTF_FontHeight(font));
  w = std::clamp(line * 5, 128, 2048);
  h = std::clamp(line * 4 + 4, 64, 1024);
}

bool GlyphAtlas::NewPage(int w, int h) {
  if (batch_) {
    batch_->Flush();  // copies waiting from the old page are drawn first
    batch_->Changed();
  }
  if (tex_) NoteTexturesReused();
  if (tex_) SDL_DestroyTexture(tex_);
  tex_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  pageW_ = pageH_ = 0;
  Clear();
  if (!tex_) return false;
  pageW_ = w;
  pageH_ = h;
  SDL_SetTextureBlendMode(tex_, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex_, SDL_ScaleModeLinear);  // a text scaling with its widget
  // A clear page: copies take whole glyph cells, and their margins must be transparent.
  std::vector<uint32_t> clear(static_cast<size_t>(w) * static_cast<size_t>(h), 0x00FFFFFFu);
  SDL_UpdateTexture(tex_, nullptr, clear.data(), w * 4);
  return true;
}

void GlyphAtlas::Open(SDL_Renderer* sdl, TTF_Font* font, DrawBatch* batch) {
  Close();
  r_ = sdl;
  font_ = font;
  batch_ = batch;
}

void GlyphAtlas::Close() {
  if (batch_ && tex_) batch_->Flush();
  if (tex_) {
    SDL_DestroyTexture(tex_);
    NoteTexturesReused();
  }
  tex_ = nullptr;
  glyphs_.clear();
  pageW_ = pageH_ = penX_ = penY_ = rowH_ = 0;
}

void GlyphAtlas::Clear() {
  // The glyphs written from here on take the places of the old ones: a frame drawn with the
  // same copies as before looks different.
  if (batch_) batch_->Changed();
  NoteTexturesReused();
  ++generation_;
  glyphs_.clear();
  penX_ = penY_ = rowH_ = 0;
}

const GlyphAtlas::Glyph* GlyphAtlas::Get(uint32_t ch) {
  auto it = glyphs_.find(ch);
  if (it != glyphs_.end()) return &it->second;
  if (!r_ || !font_) return nullptr;

  int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
  if (TTF_GlyphMetrics32(font_, ch, &minx, &maxx, &miny, &maxy, &advance) != 0) return nullptr;
  const SDL_Color white{255, 255, 255, 255};
  SDL_Surface* s = TTF_RenderGlyph32_Blended(font_, ch, white);
  if (!s) return nullptr;
  if (shared_) {
    // On the shared pages, with a border of its edge pixels (a scaled glyph reads them).
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!argb) return nullptr;
    TexturePages::Place place;
    const bool put = shared_->Put(argb->pixels, argb->pitch, argb->w, argb->h, place);
    SDL_FreeSurface(argb);
    if (!put) return nullptr;
    if (batch_) batch_->Changed();
    Glyph g;
    g.tex = place.tex;
    g.src = place.rect;
    g.shift = std::min(0, minx);
    g.advance64 = Advance64(ch, advance);
    return &glyphs_.emplace(ch, g).first->second;
  }
  int maxW = 0, maxH = 0;
  PageSize(font_, maxW, maxH);
  // The first page has half the rows; when it fills up it is made again at its full size.
  if (!tex_ && !NewPage(maxW, maxH / 2)) {
    SDL_FreeSurface(s);
    return nullptr;
  }
  if (s->w > pageW_ || s->h > maxH) {
    SDL_FreeSurface(s);
    return nullptr;
  }
  // Shelf packing, a pixel apart; a full page starts over (what the frame needs is re-made).
  if (penX_ + s->w > pageW_) {
    penX_ = 0;
    penY_ += rowH_ + 1;
    rowH_ = 0;
  }
  if (penY_ + s->h > pageH_) {
    if (pageH_ < maxH) {
      if (!NewPage(maxW, maxH)) {
        SDL_FreeSurface(s);
        return nullptr;
      }
    } else {
      Clear();
    }
  }
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  if (!argb) return nullptr;
  SDL_Rect at{penX_, penY_, argb->w, argb->h};
  // Written where no copy reads yet (the places of a cleared page's glyphs were given up in
  // Clear, which counts as the change).
  if (batch_) batch_->Flush();  // a cleared page's old copies may still wait
  const bool ok = SDL_UpdateTexture(tex_, &at, argb->pixels, argb->pitch) == 0;
  SDL_FreeSurface(argb);
  if (!ok) return nullptr;
  penX_ += at.w + 1;
  rowH_ = std::max(rowH_, at.h);

  // A one-glyph rendering starts its bitmap at the pen, or at the left bearing when that is
  // negative; in a line the pen moves on by the advance.
  Glyph g;
  g.tex = tex_;
  g.src = at;
  g.shift = std::min(0, minx);
  g.advance64 = Advance64(ch, advance);
  return &glyphs_.emplace(ch, g).first->second;
}

int GlyphAtlas::Advance64(uint32_t ch, int advance) const {
  // A line is laid out on fractional advances; the glyph's own is an integer. The fraction is
  // read from the width of 65 glyphs in a row against one.
  int advance64 = advance * 64;
  char one[5] = {0};
  if (EncodeUtf8(ch, one)) {
    std::string row;
    for (int k = 0; k < 65; ++k) row += one;
    int w1 = 0, w65 = 0, h = 0;
    if (TTF_SizeUTF8(font_, one, &w1, &h) == 0 && TTF_SizeUTF8(font_, row.c_str(), &w65, &h) == 0 && w65 > w1)
      advance64 = w65 - w1;
  }
  return advance64;
}

bool GlyphAtlas::Layout(std::string_view text, std::vector<Quad>& out, int& width) {
  const size_t first = out.size();
  // Twice at most: when the page fills up while the line is laid out, the glyphs placed before
  // are gone; the second pass starts on a fresh page, which holds any one line.
  for (int pass = 0; pass < 2; ++pass) {
    out.resize(first);
    const uint32_t generation = generation_;
    int pen = 0, right = 0, start = 0;
    uint32_t prev = 0;
    bool ok = true;
    for (size_t i = 0; i < text.size() && ok;) {
      const uint32_t ch = NextCodePoint(text, i);
      const Glyph* g = Get(ch);
      if (!g) {
        ok = false;
        break;
      }
      if (prev) pen += 64 * TTF_GetFontKerningSizeGlyphs32(font_, prev, ch);
      if (out.size() == first) start = -g->shift;  // a first glyph reaching left of the pen
      const int x = start + pen / 64 + g->shift;
      out.push_back({g->tex, g->src, x, 0});
      pen += g->advance64;
      right = std::max({right, x + g->src.w, start + pen / 64});
      prev = ch;
    }
    if (!ok) break;
    if (generation == generation_) {
      width = right;
      return true;
    }
  }
  out.resize(first);
  return false;
}

}  // namespace sf
