#include "platform/sdl/SpriteTextures.h"

#include <SDL_image.h>

#include <string_view>
#include <utility>

#include "platform/audio/Audio.h"
#include "platform/engine/Log.h"
#include "platform/engine/MadeAssets.h"
#include "platform/sdl/StillLayer.h"

namespace sf {
namespace {
// Pictures scaled ahead for the software renderer: at most this many copies, on at most this
// many pages of kScaledPage x kScaledPage (1 MB each), made as they are first needed and kept
// (a picture drawn larger than a page is scaled as it is copied).
constexpr size_t kMaxScaled = 96;
constexpr size_t kMaxScaledPages = 16;
constexpr int kScaledPage = 512;
// Shelves are this many rows apart in height: a copy goes on a shelf of its height rounded up.
constexpr int kShelfStep = 8;
// Frames in a row (after the first) a picture is drawn at one size before it is scaled ahead.
constexpr uint64_t kSteadyFrames = 1;
}  // namespace

void SpriteTextures::Open(SDL_Renderer* sdl, DrawBatch* batch) {
  r_ = sdl;
  batch_ = batch;
  // The sprites are scaled as they are drawn, so filtered; on pages of their own kind.
  pages_.Open(sdl, batch, 1024, SDL_ScaleModeLinear);
  SDL_RendererInfo info;
  software_ = SDL_GetRendererInfo(sdl, &info) == 0 && info.name && std::string_view(info.name) == "software";
}

void SpriteTextures::Close() {
  scaled_.clear();
  scaledCount_ = 0;
  for (ScaledPage& page : scaledPages_)
    if (page.tex) SDL_DestroyTexture(page.tex);
  scaledPages_.clear();
  for (SDL_Texture* tex : owned_) SDL_DestroyTexture(tex);
  if (!owned_.empty()) NoteTexturesReused();
  owned_.clear();
  sprites_.clear();
  paged_.clear();
  pages_.Close();
  r_ = nullptr;
}

void SpriteTextures::SetSharedPages(TexturePages* shared) {
  shared_ = shared;
  if (shared_)
    shared_->OnReset([this] {
      for (const std::string& name : paged_) sprites_.erase(name);
      paged_.clear();
    });
}

const SpriteTextures::Sprite SpriteTextures::kNotMadeYet{};

const SpriteTextures::Sprite* SpriteTextures::Get(const std::string& name) {
  auto it = sprites_.find(name);
  if (it == sprites_.end()) {
    Sprite st;
    std::string file = Resources::assetRoot() + "/sprites/" + name + ".png";
    AssetMaker* maker = assetMaker();
    MadeImage made;
    SDL_Surface* loaded = nullptr;
    if (maker && maker->MakesImage(name)) {
      // Drawn by the program itself (the page): no file to read.
      file = "the made sprite '" + name + "'";
      const AssetMaker::State state = maker->Image(name, made);
      if (state == AssetMaker::State::NotYet) return &kNotMadeYet;
      if (state == AssetMaker::State::Ready)
        loaded = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(made.rgba), made.w, made.h, 32, made.w * 4,
                                                    SDL_PIXELFORMAT_RGBA32);
    } else {
      loaded = IMG_Load(file.c_str());
    }
    if (loaded) {
      st.w = loaded->w;
      st.h = loaded->h;
      st.src = {0, 0, st.w, st.h};
      if (batch_->batching()) {
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        if (argb) {
          // The decoded file is not needed once converted (a picture is up to megabytes).
          SDL_FreeSurface(loaded);
          loaded = nullptr;
          TexturePages::Place place;
          TexturePages& pages = shared_ ? *shared_ : pages_;
          if (pages.Put(argb->pixels, argb->pitch, argb->w, argb->h, place)) {
            st.tex = place.tex;
            st.src = place.rect;
            if (shared_) paged_.push_back(name);
          }
          if (!st.tex) std::swap(loaded, argb);  // for a texture of its own
          SDL_FreeSurface(argb);
        }
      }
      if (!st.tex && loaded) {
        batch_->Changed();
        st.tex = SDL_CreateTextureFromSurface(r_, loaded);
        if (st.tex) SDL_SetTextureBlendMode(st.tex, SDL_BLENDMODE_BLEND);
        if (st.tex) SDL_SetTextureScaleMode(st.tex, SDL_ScaleModeLinear);  // drawn at any size
        if (st.tex) owned_.push_back(st.tex);
      }
      SDL_FreeSurface(loaded);
    }
    if (!st.tex) Log::Write("Sprite not found: " + file + " (a plain box is drawn instead).");
    it = sprites_.emplace(name, st).first;
  }
  return it->second.tex ? &it->second : nullptr;
}

void SpriteTextures::Draw(const Sprite& sprite, float cx, float cy, float w, float h, float angleDeg, bool flipX,
                          bool flipY, SDL_Color c) {
  cx = px_.X(cx);
  cy = px_.Y(cy);
  w *= px_.s;
  h *= px_.s;
  if (software_ && !batch_->recording() && angleDeg == 0 && !flipX && !flipY && sprite.src.x == 0 &&
      sprite.src.y == 0) {
    // SDL's software renderer scales a blended picture through a temporary surface on every
    // copy. A picture drawn at one size frame after frame is scaled once and copied one to
    // one (the same pixels: the same scaling, done ahead).
    const int iw = static_cast<int>(w), ih = static_cast<int>(h);
    SDL_Texture* page = nullptr;
    SDL_Rect src;
    if (Prescaled(sprite.tex, iw, ih, page, src)) {
      batch_->Copy(page, &src, SDL_FRect{cx - w * 0.5f, cy - h * 0.5f, static_cast<float>(iw), static_cast<float>(ih)}, c);
      return;
    }
  }
  const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
  batch_->Copy(sprite.tex, &sprite.src, SDL_FRect{cx - w * 0.5f, cy - h * 0.5f, w, h}, c, angleDeg, flip);
}

void SpriteTextures::DropScaled(Scaled& sc) {
  // Only a size that got its copy holds a slot.
  if (sc.page < 0) return;
  Free(sc.page, sc.slot);
  sc.page = -1;
  --scaledCount_;
}

bool SpriteTextures::PlaceOn(ScaledPage& page, int w, int h, SDL_Rect& out) {
  const int sh = (h + kShelfStep - 1) / kShelfStep * kShelfStep;
  if (w > kScaledPage || sh > kScaledPage) return false;
  for (Shelf& shelf : page.shelves) {
    if (shelf.h != sh) continue;
    for (size_t i = 0; i < shelf.slots.size(); ++i) {
      Slot& slot = shelf.slots[i];
      if (slot.used || slot.w < w) continue;
      if (slot.w > w) shelf.slots.insert(shelf.slots.begin() + static_cast<long>(i) + 1, Slot{slot.x + w, slot.w - w, false});
      shelf.slots[i].w = w;
      shelf.slots[i].used = true;
      out = {shelf.slots[i].x, shelf.y, w, h};
      return true;
    }
    if (kScaledPage - shelf.end() >= w) {
      out = {shelf.end(), shelf.y, w, h};
      shelf.slots.push_back(Slot{out.x, w, true});
      return true;
    }
  }
  // Shelves left empty at the bottom (their sizes no longer drawn) make room for a new one.
  while (!page.shelves.empty() && page.shelves.back().slots.empty()) {
    page.penY = page.shelves.back().y;
    page.shelves.pop_back();
  }
  if (page.penY + sh > kScaledPage) return false;
  page.shelves.push_back(Shelf{page.penY, sh, {Slot{0, w, true}}});
  page.penY += sh;
  out = {0, page.shelves.back().y, w, h};
  return true;
}

void SpriteTextures::Free(int page, const SDL_Rect& at) {
  for (Shelf& shelf : scaledPages_[static_cast<size_t>(page)].shelves) {
    if (shelf.y != at.y) continue;
    for (size_t i = 0; i < shelf.slots.size(); ++i) {
      if (shelf.slots[i].x != at.x) continue;
      shelf.slots[i].used = false;
      // Free neighbours become one slot; free slots at the end are the shelf's free space.
      if (i + 1 < shelf.slots.size() && !shelf.slots[i + 1].used) {
        shelf.slots[i].w += shelf.slots[i + 1].w;
        shelf.slots.erase(shelf.slots.begin() + static_cast<long>(i) + 1);
      }
      if (i > 0 && !shelf.slots[i - 1].used) {
        shelf.slots[i - 1].w += shelf.slots[i].w;
        shelf.slots.erase(shelf.slots.begin() + static_cast<long>(i));
      }
      while (!shelf.slots.empty() && !shelf.slots.back().used) shelf.slots.pop_back();
      return;
    }
  }
}

bool SpriteTextures::Place(int w, int h, int& page, SDL_Rect& slot) {
  for (;;) {
    for (size_t i = 0; i < scaledPages_.size(); ++i) {
      if (PlaceOn(scaledPages_[i], w, h, slot)) {
        page = static_cast<int>(i);
        return true;
      }
    }
    if (scaledPages_.size() < kMaxScaledPages) {
      ScaledPage fresh;
      fresh.tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kScaledPage, kScaledPage);
      if (!fresh.tex) return false;
      SDL_SetTextureBlendMode(fresh.tex, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(fresh.tex, SDL_ScaleModeNearest);  // copied one to one
      scaledPages_.push_back(std::move(fresh));
      continue;
    }
    // All pages in use: the copy drawn longest ago (not in this frame) gives up its slot.
    if (!DropOldest()) return false;
  }
}

bool SpriteTextures::DropOldest() {
  auto oldest = scaled_.end();
  for (auto s = scaled_.begin(); s != scaled_.end(); ++s)
    if (s->second.page >= 0 && s->second.lastUsed < stamp_ &&
        (oldest == scaled_.end() || s->second.lastUsed < oldest->second.lastUsed))
      oldest = s;
  if (oldest == scaled_.end()) return false;
  DropScaled(oldest->second);
  return true;
}

bool SpriteTextures::Prescaled(SDL_Texture* tex, int w, int h, SDL_Texture*& pageTex, SDL_Rect& src) {
  int tw = 0, th = 0;
  if (w <= 0 || h <= 0 || SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th) != 0) return false;
  if (tw == w && th == h) return false;  // already one to one
  const uint64_t key = (reinterpret_cast<uintptr_t>(tex) * 0x9E3779B97F4A7C15ull) ^
                       (static_cast<uint64_t>(w) << 32) ^ static_cast<uint64_t>(h);
  auto it = scaled_.find(key);
  if (it != scaled_.end() && (it->second.source != tex || it->second.w != w || it->second.h != h)) {
    DropScaled(it->second);
    scaled_.erase(it);
    it = scaled_.end();
  }
  if (it == scaled_.end()) {
    // Seen once: drawn the usual way. A size that is drawn again in each of the next frames
    // (not one step of a size in motion) gets its copy.
    if (scaled_.size() >= 4 * kMaxScaled) {
      // Sizes seen in passing (a picture growing or shrinking) are forgotten.
      for (auto s = scaled_.begin(); s != scaled_.end();) {
        if (s->second.page < 0 && s->second.lastUsed + 1 < stamp_) s = scaled_.erase(s);
        else ++s;
      }
    }
    scaled_.emplace(key, Scaled{tex, -1, SDL_Rect{0, 0, 0, 0}, w, h, stamp_, stamp_});
    return false;
  }
  Scaled& sc = it->second;
  const uint64_t seen = sc.lastUsed;
  sc.lastUsed = stamp_;
  if (sc.page >= 0) {
    pageTex = scaledPages_[static_cast<size_t>(sc.page)].tex;
    src = sc.slot;
    return true;
  }
  // A size counts as still once drawn in kSteadyFrames frames in a row. (Sizes are whole
  // pixels: a slow zoom holds each for a few frames, and more frames here would leave every
  // picture of a zooming run scaled on each copy, which costs the software renderer more than
  // the copies made; a copy is a slot on a page, not a texture.)
  if (seen + 1 < stamp_) sc.firstSeen = stamp_;
  if (stamp_ - sc.firstSeen < kSteadyFrames) return false;
  // Past the bound the copies not drawn in this frame go, oldest first.
  while (scaledCount_ >= kMaxScaled)
    if (!DropOldest()) return false;
  int page = -1;
  SDL_Rect slot;
  if (!Place(w, h, page, slot)) return false;
  SDL_Texture* out = scaledPages_[static_cast<size_t>(page)].tex;
  batch_->Flush();  // what waits is drawn on the frame, not on the page
  SDL_Texture* before = SDL_GetRenderTarget(r_);
  SDL_Rect clip;
  const bool clipped = SDL_RenderIsClipEnabled(r_);
  if (clipped) SDL_RenderGetClipRect(r_, &clip);
  Uint8 cr = 255, cg = 255, cb = 255, ca = 255;
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  SDL_GetTextureColorMod(tex, &cr, &cg, &cb);
  SDL_GetTextureAlphaMod(tex, &ca);
  SDL_GetTextureBlendMode(tex, &mode);
  SDL_SetRenderTarget(r_, out);
  SDL_SetTextureColorMod(tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(tex, 255);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
  // Written whole, without blending: whatever the slot held before is gone.
  const bool ok = SDL_RenderCopy(r_, tex, nullptr, &slot) == 0;
  SDL_SetTextureBlendMode(tex, mode);
  SDL_SetTextureColorMod(tex, cr, cg, cb);
  SDL_SetTextureAlphaMod(tex, ca);
  SDL_SetRenderTarget(r_, before);
  if (clipped) SDL_RenderSetClipRect(r_, &clip);
  if (!ok) {
    Free(page, slot);
    return false;
  }
  // No Changed(): a frame's digest records the sprite's own copy (see Draw), which this copy
  // only draws sooner, so the digests of the frames before and after it are rightly the same.
  sc.page = page;
  sc.slot = slot;
  ++scaledCount_;
  pageTex = out;
  src = slot;
  return true;
}

}  // namespace sf
