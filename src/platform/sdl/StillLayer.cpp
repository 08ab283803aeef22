#include "platform/sdl/StillLayer.h"

#include <algorithm>

#include "platform/engine/Fnv1a.h"
#include "platform/sdl/DrawBatch.h"

namespace sf {
namespace {
// Frames an item draws the same before it goes into the layer: a text that
// changes every few frames (a timer) stays out of it, and the layer is not
// drawn again for each change.
constexpr uint64_t kHold = 8;

uint64_t reuses = 0;

bool Overlap(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
}  // namespace

void NoteTexturesReused() { ++reuses; }

void StillLayer::Open(SDL_Renderer* sdl, DrawBatch* batch) {
  r_ = sdl;
  batch_ = batch;
}

void StillLayer::Close() {
  if (target_) SDL_DestroyTexture(target_);
  target_ = nullptr;
  w_ = h_ = 0;
  cached_.clear();
  seen_.clear();
}

void StillLayer::Draw(const std::vector<Item>& items, const std::function<void(size_t)>& draw, const SDL_Rect* clip,
                      uint64_t stamp) {
  int ow = 0, oh = 0;
  if (!r_ || items.empty() || SDL_GetRendererOutputSize(r_, &ow, &oh) != 0 || ow <= 0 || oh <= 0) {
    for (size_t i = 0; i < items.size(); ++i) draw(i);
    return;
  }
  // What each item draws (its calls, drawing nothing), against what it drew
  // before.
  digests_.resize(items.size());
  still_.assign(items.size(), 0);
  for (size_t i = 0; i < items.size(); ++i) {
    batch_->BeginRecord();
    draw(i);
    // The calls alone: a texture made elsewhere (a sprite scaled, a plate of a
    // new size placed) does not change what these draw; textures given to other
    // pictures are seen below.
    digests_[i] = batch_->EndRecord(false);
    Seen& s = seen_[items[i].id];
    if (s.last + 1 < stamp || s.digest != digests_[i]) {
      s.digest = digests_[i];
      s.since = stamp;
    }
    s.last = stamp;
    still_[i] = stamp - s.since >= kHold;
  }
  if (seen_.size() > 4 * items.size() + 64) {
    for (auto it = seen_.begin(); it != seen_.end();) {
      if (it->second.last < stamp)
        it = seen_.erase(it);
      else
        ++it;
    }
  }
  // An item still but over one that changes is drawn after it, as it comes. The layer is
  // kept in areas, the rectangles of still items that overlap merged: each is drawn again
  // only when what lies in it changes, and copied onto the frame.
  const SDL_Rect all{0, 0, ow, oh};
  SDL_Rect view = all;
  if (clip && !SDL_IntersectRect(clip, &all, &view)) view = SDL_Rect{0, 0, 0, 0};
  areas_.clear();
  rects_.assign(items.size(), SDL_Rect{0, 0, 0, 0});
  for (size_t i = 0; i < items.size(); ++i) {
    if (!still_[i]) continue;
    for (size_t j = 0; j < i && still_[i]; ++j)
      if (!still_[j] && Overlap(items[j].bounds, items[i].bounds)) still_[i] = 0;
    if (!still_[i] || !SDL_IntersectRect(&items[i].bounds, &view, &rects_[i])) {
      still_[i] = 0;
      continue;
    }
    areas_.push_back(Area{rects_[i], 0, false});
  }
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t a = 0; a < areas_.size() && !merged; ++a)
      for (size_t b = a + 1; b < areas_.size() && !merged; ++b)
        if (Overlap(areas_[a].rect, areas_[b].rect)) {
          SDL_UnionRect(&areas_[a].rect, &areas_[b].rect, &areas_[a].rect);
          areas_.erase(areas_.begin() + static_cast<long>(b));
          merged = true;
        }
  }
  if (areas_.empty()) {
    for (size_t i = 0; i < items.size(); ++i) draw(i);
    return;
  }
  int needH = 0;
  for (Area& area : areas_) {
    Fnv1a key;
    for (size_t i = 0; i < items.size(); ++i)
      if (still_[i] && Overlap(rects_[i], area.rect))
        key.Add(&items[i].id, sizeof(items[i].id)).Add(&digests_[i], sizeof(digests_[i]));
    key.Add(&area.rect, sizeof(area.rect)).Add(&ow, sizeof(ow)).Add(&view, sizeof(view));
    area.key = key.value();
    needH = std::max(needH, area.rect.y + area.rect.h);
  }
  if (reused_ != reuses || !target_ || w_ != ow || h_ < needH) cached_.clear();
  reused_ = reuses;
  bool ok = true;
  for (Area& area : areas_) {
    area.fresh = std::none_of(cached_.begin(), cached_.end(),
                              [&](const Area& c) { return c.key == area.key && SDL_RectEquals(&c.rect, &area.rect); });
  }
  if (std::any_of(areas_.begin(), areas_.end(), [](const Area& a) { return a.fresh; }))
    ok = Rebuild(items, draw, clip, ow, std::max(needH, h_));
  if (!ok) {
    cached_.clear();
    for (size_t i = 0; i < items.size(); ++i) draw(i);
    return;
  }
  cached_ = areas_;
  for (const Area& area : areas_) batch_->Copy(target_, area.rect, area.rect, SDL_Color{255, 255, 255, 255});
  for (size_t i = 0; i < items.size(); ++i)
    if (!still_[i]) draw(i);
}

bool StillLayer::Rebuild(const std::vector<Item>& items, const std::function<void(size_t)>& draw, const SDL_Rect* clip,
                         int w, int h) {
  if (!target_ || w_ != w || h_ < h) {
    // As wide as the window and as tall as the still items reach (they are mostly at the top).
    if (target_) SDL_DestroyTexture(target_);
    target_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    w_ = w;
    h_ = h;
    if (!target_) {
      w_ = h_ = 0;
      return false;
    }
    SDL_SetTextureBlendMode(target_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(target_, SDL_ScaleModeNearest);
  }
  batch_->Flush();
  SDL_Texture* before = SDL_GetRenderTarget(r_);
  SDL_SetRenderTarget(r_, target_);
  bool ok = true;
  for (const Area& area : areas_) {
    if (!area.fresh || !ok) continue;
    ++rebuilds_;
    // Only this area's items, only in it: the other areas keep what they hold.
    SDL_RenderSetClipRect(r_, &area.rect);
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
    SDL_RenderFillRect(r_, &area.rect);
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    for (size_t i = 0; i < items.size(); ++i)
      if (still_[i] && Overlap(rects_[i], area.rect)) draw(i);
    batch_->Flush();
    // Blended onto a clear layer, each pixel holds its colour times its alpha (and the alpha of
    // everything drawn on it): divided back, the layer blends over the frame as its items would.
    const SDL_Rect& r = area.rect;
    pixels_.resize(static_cast<size_t>(r.w) * static_cast<size_t>(r.h));
    ok = SDL_RenderReadPixels(r_, &r, SDL_PIXELFORMAT_ARGB8888, pixels_.data(), r.w * 4) == 0;
    if (!ok) break;
    for (uint32_t& p : pixels_) {
      const uint32_t a = p >> 24;
      if (a == 255) continue;
      if (a == 0) {
        p = 0;
        continue;
      }
      const auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
      p = (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
    }
    ok = SDL_UpdateTexture(target_, &r, pixels_.data(), r.w * 4) == 0;
  }
  SDL_SetRenderTarget(r_, before);
  SDL_RenderSetClipRect(r_, clip);
  return ok;
}

}  // namespace sf
