#include "platform/sdl/TexturePages.h"

#include <algorithm>
#include <utility>

#include "platform/sdl/DrawBatch.h"

namespace sf {

void TexturePages::Close() {
  if (batch_ && !pages_.empty()) batch_->Flush();
  for (Page& p : pages_) {
    if (batch_) batch_->Forget(p.tex);
    if (p.tex) SDL_DestroyTexture(p.tex);
  }
  pages_.clear();
  edge_.clear();
  edge_.shrink_to_fit();
}

size_t TexturePages::pixels() const {
  size_t n = 0;
  for (const Page& p : pages_) n += static_cast<size_t>(p.w) * static_cast<size_t>(p.h);
  return n;
}

void TexturePages::Tick() {
  ++frame_;
  if (growNext_) {
    growNext_ = false;
    Grow();
  }
}

void TexturePages::Forget() {
  if (batch_) batch_->Flush();
  for (auto& forget : users_) forget();
}

void TexturePages::Empty(Page& p) {
  // The white block holds its corner; the rest of the top is free.
  p.sky.clear();
  if (p.white) p.sky.push_back({0, kWhite, kWhite});
  p.sky.push_back({p.white ? kWhite : 0, 0, p.w - (p.white ? kWhite : 0)});
}

void TexturePages::StartOver() {
  if (pages_.empty()) return;
  Forget();
  // The first page is kept and filled again from its top (its white block stays): a texture
  // freed and another made at once would briefly hold both in the driver's memory.
  while (pages_.size() > 1) {
    if (batch_) batch_->Forget(pages_.back().tex);
    SDL_DestroyTexture(pages_.back().tex);
    pages_.pop_back();
  }
  Empty(pages_.front());
  startedAt_ = frame_;
}

bool TexturePages::Grow() {
  if (!growing_ || pages_.size() != 1) return false;
  const Page& first = pages_.front();
  int w = first.w, h = first.h;
  if (h < size_) h = std::min(size_, h * 2);
  else if (w < size_) w = std::min(size_, w * 2);
  else return false;
  // Everything on it goes, and the old texture before the new one is made: the two are never
  // held at once.
  Forget();
  if (batch_) batch_->Forget(first.tex);
  SDL_DestroyTexture(first.tex);
  pages_.clear();
  // A GL driver lets a texture's memory go only once no draw samples it any more: an empty
  // draw without a texture comes between.
  const SDL_Vertex none[3] = {};
  SDL_RenderGeometry(r_, nullptr, none, 3, nullptr, 0);
  SDL_RenderFlush(r_);
  firstW_ = w;
  firstH_ = h;
  return NewPage(w, h);
}

bool TexturePages::NewPage(int w, int h) {
  Page p;
  p.tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!p.tex) return false;
  p.w = w;
  p.h = h;
  SDL_SetTextureBlendMode(p.tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(p.tex, mode_);
  // Not cleared: a copy reads only its own place, and filtering at its edge reads no further
  // than the place's border of repeated edge pixels, so what lies between places never shows.
  if (batch_ && batch_->batching()) {
    // A block of white in the corner, for the fills drawn in the same batches as the copies.
    std::vector<uint32_t> white(kWhite * kWhite, 0xFFFFFFFFu);
    const SDL_Rect at{0, 0, kWhite, kWhite};
    if (SDL_UpdateTexture(p.tex, &at, white.data(), kWhite * 4) == 0) {
      batch_->AddWhite(p.tex, SDL_FPoint{static_cast<float>(kWhite) * 0.5f / static_cast<float>(w),
                                         static_cast<float>(kWhite) * 0.5f / static_cast<float>(h)});
      p.white = true;
    }
  }
  Empty(p);
  if (pages_.empty()) startedAt_ = frame_;
  pages_.push_back(std::move(p));
  return true;
}

bool TexturePages::Find(const Page& p, int bw, int bh, int& x, int& y, size_t& first) const {
  // The skyline: the filled height along the page, left to right, as runs of one height. A
  // picture goes where its top would be highest (then leftmost): resting on the highest run
  // under it.
  bool found = false;
  for (size_t i = 0; i < p.sky.size(); ++i) {
    const int left = p.sky[i].x;
    if (left + bw > p.w) break;
    int top = 0;
    for (size_t j = i; j < p.sky.size() && p.sky[j].x < left + bw; ++j) top = std::max(top, p.sky[j].y);
    if (top + bh > p.h || (found && top >= y)) continue;
    found = true;
    x = left;
    y = top;
    first = i;
  }
  return found;
}

void TexturePages::Take(Page& p, size_t first, int x, int y, int bw, int bh) {
  // The runs under the picture are replaced by one at its bottom; a run it covers in part
  // keeps what sticks out on the right.
  const int right = x + bw;
  size_t last = first;
  while (last < p.sky.size() && p.sky[last].x + p.sky[last].w <= right) ++last;
  if (last < p.sky.size() && p.sky[last].x < right) {
    p.sky[last].w -= right - p.sky[last].x;
    p.sky[last].x = right;
  }
  p.sky.erase(p.sky.begin() + static_cast<std::ptrdiff_t>(first), p.sky.begin() + static_cast<std::ptrdiff_t>(last));
  p.sky.insert(p.sky.begin() + static_cast<std::ptrdiff_t>(first), Run{x, y + bh, bw});
  // Runs of one height side by side are one.
  for (size_t i = 0; i + 1 < p.sky.size();) {
    if (p.sky[i].y == p.sky[i + 1].y) {
      p.sky[i].w += p.sky[i + 1].w;
      p.sky.erase(p.sky.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    } else {
      ++i;
    }
  }
}

bool TexturePages::Put(const void* pixels, int pitch, int w, int h, Place& out) {
  const int bw = w + 2 * kBorder, bh = h + 2 * kBorder;
  if (!r_ || w <= 0 || h <= 0 || bw > size_ || bh > size_) return false;
  Page* page = nullptr;
  int x = 0, y = 0;
  size_t first = 0;
  for (Page& pg : pages_)
    if (Find(pg, bw, bh, x, y, first)) {
      page = &pg;
      break;
    }
  if (!page) {
    // An empty page: the first one made, or the first grown (while it can), or the pages
    // started over when they are as many as they may be, or one more of the largest size.
    // A page that can grow grows when it filled up soon after it was last started over (what
    // a screen draws does not fit on it); otherwise it starts over at its size (what filled it
    // is mostly pictures no longer drawn, such as the texts of a score that went on).
    const bool canGrow = growing_ && pages_.size() == 1 && (pages_.front().w < size_ || pages_.front().h < size_);
    if (pages_.empty()) {
      if (!NewPage(firstW_, firstH_)) return false;
    } else if (canGrow && frame_ - startedAt_ <= kRefillFrames) {
      // It grows at the next frame: the driver holds the page until the frame that draws from
      // it is shown, so a page made larger now would be held beside it. This frame starts over.
      growNext_ = true;
      StartOver();
    } else if (canGrow || (maxPages_ > 0 && pages_.size() >= maxPages_)) {
      StartOver();  // full
    } else if (!NewPage(size_, size_)) {
      return false;
    }
    while (!pages_.empty() && !Find(pages_.back(), bw, bh, x, y, first) && Grow()) {
    }
    if (pages_.empty() || !Find(pages_.back(), bw, bh, x, y, first)) return false;
    page = &pages_.back();
  }
  // The picture straight from the caller's pixels, then its border: the first and last rows
  // and columns once more around it. No copy of the whole picture is made (the largest are
  // megabytes).
  // No flush: the place is new, and no copy waiting from this page reads it (SDL itself sends
  // what it queued from a texture before the texture changes).
  const auto* src = static_cast<const uint8_t*>(pixels);
  auto row = [&](int r) { return reinterpret_cast<const uint32_t*>(src + static_cast<ptrdiff_t>(r) * pitch); };
  const SDL_Rect inner{x + kBorder, y + kBorder, w, h};
  bool ok = SDL_UpdateTexture(page->tex, &inner, pixels, pitch) == 0;
  edge_.resize(static_cast<size_t>(std::max(bw, bh)));
  for (int b = 0; b < kBorder && ok; ++b) {
    // Rows above and below, their corners the corner pixels.
    for (const auto& [at, from] : {std::pair{y + b, row(0)}, std::pair{y + bh - 1 - b, row(h - 1)}}) {
      for (int i = 0; i < bw; ++i) edge_[static_cast<size_t>(i)] = from[std::clamp(i - kBorder, 0, w - 1)];
      const SDL_Rect line{x, at, bw, 1};
      ok = ok && SDL_UpdateTexture(page->tex, &line, edge_.data(), bw * 4) == 0;
    }
    // Columns left and right.
    for (const auto& [at, col] : {std::pair{x + b, 0}, std::pair{x + bw - 1 - b, w - 1}}) {
      for (int i = 0; i < h; ++i) edge_[static_cast<size_t>(i)] = row(i)[col];
      const SDL_Rect line{at, y + kBorder, 1, h};
      ok = ok && SDL_UpdateTexture(page->tex, &line, edge_.data(), 4) == 0;
    }
  }
  if (!ok) return false;
  Take(*page, first, x, y, bw, bh);
  if (batch_) batch_->Changed();
  out.tex = page->tex;
  out.rect = inner;
  return true;
}

}  // namespace sf
