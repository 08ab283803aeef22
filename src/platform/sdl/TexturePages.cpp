#include "platform/sdl/TexturePages.h"

#include <algorithm>
#include <cstring>

#include "platform/sdl/DrawBatch.h"

namespace sf {

void TexturePages::Close() {
  if (batch_ && !pages_.empty()) batch_->Flush();
  for (Page& p : pages_) {
    if (batch_) batch_->Forget(p.tex);
    if (p.tex) SDL_DestroyTexture(p.tex);
  }
  pages_.clear();
  scratch_.clear();
  scratch_.shrink_to_fit();
}

void TexturePages::StartOver() {
  if (pages_.empty()) return;
  if (batch_) batch_->Flush();
  for (auto& forget : users_) forget();
  // The first page is kept and filled again from its top (its white block stays): a texture
  // freed and another made at once would briefly hold both in the driver's memory.
  while (pages_.size() > 1) {
    if (batch_) batch_->Forget(pages_.back().tex);
    SDL_DestroyTexture(pages_.back().tex);
    pages_.pop_back();
  }
  Page& first = pages_.front();
  first.shelves.clear();
  first.penY = first.white ? kWhite : 0;
}

bool TexturePages::NewPage() {
  Page p;
  p.tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, size_, size_);
  if (!p.tex) return false;
  SDL_SetTextureBlendMode(p.tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(p.tex, mode_);
  // Not cleared: a copy reads only its own place, and filtering at its edge reads no further
  // than the place's border of repeated edge pixels, so what lies between places never shows.
  if (batch_ && batch_->batching()) {
    // A block of white in the corner, for the fills drawn in the same batches as the copies.
    std::vector<uint32_t> white(kWhite * kWhite, 0xFFFFFFFFu);
    const SDL_Rect at{0, 0, kWhite, kWhite};
    if (SDL_UpdateTexture(p.tex, &at, white.data(), kWhite * 4) == 0) {
      const float mid = static_cast<float>(kWhite) * 0.5f / static_cast<float>(size_);
      batch_->AddWhite(p.tex, SDL_FPoint{mid, mid});
      p.white = true;
      p.penY = kWhite;  // the block's row holds nothing else
    }
  }
  pages_.push_back(p);
  return true;
}

bool TexturePages::Put(const void* pixels, int pitch, int w, int h, Place& out) {
  const int bw = w + 2 * kBorder, bh = h + 2 * kBorder;
  if (!r_ || w <= 0 || h <= 0 || bw > size_ || bh > size_) return false;
  // Shelves of about one height (rounded up to 8 pixels): a picture goes on the first shelf of
  // any page it fits on that is no more than a quarter taller than itself (or 8 pixels), else
  // on a new shelf, else on any shelf with room.
  Page* page = nullptr;
  Shelf* shelf = nullptr;
  const int shelfH = std::min(size_, (bh + 7) / 8 * 8);
  for (int pass = 0; pass < 3 && !page; ++pass) {
    for (Page& pg : pages_) {
      if (pass == 1) {
        if (pg.penY + shelfH <= size_) page = &pg;
      } else {
        for (Shelf& sh : pg.shelves)
          if (sh.h >= bh && sh.x + bw <= size_ && (pass == 2 || sh.h - bh <= std::max(8, bh / 4))) {
            page = &pg;
            shelf = &sh;
            break;
          }
      }
      if (page) break;
    }
  }
  if (!page) {
    if (maxPages_ > 0 && pages_.size() >= maxPages_) StartOver();  // full
    if (!NewPage()) return false;
    page = &pages_.back();
  }
  if (!shelf) {
    page->shelves.push_back({page->penY, shelfH, 0});
    page->penY += shelfH;
    shelf = &page->shelves.back();
  }
  // The picture with its border: the first and last rows and columns once more around it.
  scratch_.resize(static_cast<size_t>(bw) * static_cast<size_t>(bh));
  const auto* src = static_cast<const uint8_t*>(pixels);
  for (int y = 0; y < bh; ++y) {
    const int sy = std::clamp(y - kBorder, 0, h - 1);
    const auto* row = reinterpret_cast<const uint32_t*>(src + static_cast<ptrdiff_t>(sy) * pitch);
    uint32_t* dst = scratch_.data() + static_cast<size_t>(y) * static_cast<size_t>(bw);
    std::memcpy(dst + kBorder, row, static_cast<size_t>(w) * 4);
    for (int b = 0; b < kBorder; ++b) {
      dst[b] = row[0];
      dst[bw - 1 - b] = row[w - 1];
    }
  }
  // No flush: the place is new, and no copy waiting from this page reads it (SDL itself sends
  // what it queued from a texture before the texture changes).
  const SDL_Rect at{shelf->x, shelf->y, bw, bh};
  if (SDL_UpdateTexture(page->tex, &at, scratch_.data(), bw * 4) != 0) return false;
  if (batch_) batch_->Changed();
  out.tex = page->tex;
  out.rect = {at.x + kBorder, at.y + kBorder, w, h};
  shelf->x += bw;
  return true;
}

}  // namespace sf
