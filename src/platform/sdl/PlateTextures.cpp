#include "platform/sdl/PlateTextures.h"

#include <algorithm>
#include <cmath>

#include "platform/sdl/DrawBatch.h"
#include "platform/sdl/StillLayer.h"

namespace sf {
namespace {
// Beyond either bound every texture is dropped; the plates in use are made again as drawn.
constexpr size_t kMaxTextures = 160;
constexpr size_t kMaxPixels = 4u << 20;
constexpr int kMaxCorner = 1024;
}  // namespace

float RoundBoxCoverage(float px, float py, float w, float h, float radius) {
  // Signed distance to the rounded box, negative inside; the edge is a one-pixel ramp.
  const float hw = w * 0.5f, hh = h * 0.5f;
  const float r = std::clamp(radius, 0.0f, std::min(hw, hh));
  const float qx = std::fabs(px - hw) - (hw - r);
  const float qy = std::fabs(py - hh) - (hh - r);
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  const float d = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
  return std::clamp(0.5f - d, 0.0f, 1.0f);
}

void PlateTextures::Open(SDL_Renderer* sdl, DrawBatch* batch) {
  r_ = sdl;
  batch_ = batch;
  // Slices are copied one to one or stretched along a uniform row or column: no filtering. On
  // every renderer the plates share pages: a plate of a new size (one growing in, a filling
  // bar) is a few pixels written on a page, not a new texture.
  // Pages of 512 x 512 (1 MB): a plate texture is its corners and one straight row and column,
  // rarely more than a few hundred pixels on a side (a larger one gets its own).
  pages_.Open(sdl, batch, 512, SDL_ScaleModeNearest);
}

void PlateTextures::Close() {
  if (batch_) batch_->Flush();  // copies waiting from these textures are drawn first
  if (!slices_.empty()) NoteTexturesReused();
  for (auto& [key, s] : slices_)
    if (s.own) SDL_DestroyTexture(s.tex);
  slices_.clear();
  seen_.clear();
  pages_.Close();
  pixels_ = 0;
  scratch_.clear();
  scratch_.shrink_to_fit();
}

void PlateTextures::SetSharedPages(TexturePages* shared) {
  shared_ = shared;
  // Copied one to one on whole pixels, or stretched along a row or column whose neighbours
  // on the texture are the same (the straight part of the plate): filtered, they read the same.
  if (shared_) shared_->OnReset([this] { ForgetPaged(); });
}

TexturePages& PlateTextures::Pages() { return shared_ && batch_->batching() ? *shared_ : pages_; }

void PlateTextures::ForgetPaged() {
  for (auto it = slices_.begin(); it != slices_.end();) {
    if (it->second.own) {
      ++it;
      continue;
    }
    if (it->second.tex) pixels_ -= static_cast<size_t>(it->second.w) * static_cast<size_t>(it->second.h);
    it = slices_.erase(it);
  }
}

bool PlateTextures::Steady(uint64_t key) {
  constexpr uint64_t kSteadyFrames = 8;
  if (seen_.size() > 1024) {
    // Sizes seen in passing are forgotten.
    for (auto s = seen_.begin(); s != seen_.end();) {
      if (s->second.last + 1 < stamp_) s = seen_.erase(s);
      else ++s;
    }
  }
  auto [it, added] = seen_.try_emplace(key, Seen{stamp_, stamp_});
  Seen& s = it->second;
  if (!added && s.last + 1 < stamp_) s.first = stamp_;  // not drawn in the frame before: anew
  s.last = stamp_;
  if (stamp_ - s.first < kSteadyFrames) return false;
  seen_.erase(it);
  return true;
}

const PlateTextures::Slices* PlateTextures::Get(const Key& k) {
  const uint64_t key = (static_cast<uint64_t>(k.radius2) << 44) | (static_cast<uint64_t>(k.width2) << 32) |
                       (static_cast<uint64_t>(k.lenX) << 20) | (static_cast<uint64_t>(k.lenY) << 8) |
                       static_cast<uint64_t>(k.halves);
  auto it = slices_.find(key);
  if (it != slices_.end()) return it->second.tex ? &it->second : nullptr;
  if (batch_->batching() && !picture_ && !Steady(key)) return nullptr;

  const int tw = k.lenX, th = k.lenY;
  const size_t area = static_cast<size_t>(tw) * static_cast<size_t>(th);
  if (area > kMaxPixels / 4) return nullptr;  // a huge round plate: the caller draws triangles
  if (slices_.size() >= kMaxTextures || pixels_ + area > kMaxPixels) Close();

  // White, the coverage in alpha: the colour comes from the texture's colour and alpha mods.
  // The box starts half a pixel in on the sides whose edge lies between pixels; a ring is the
  // outer box less the inner one, `width` in, its corners `width` smaller.
  const float l = (k.halves & 1) ? 0.5f : 0, t = (k.halves & 2) ? 0.5f : 0;
  const float r = (k.halves & 4) ? 0.5f : 0, b = (k.halves & 8) ? 0.5f : 0;
  const float wd = static_cast<float>(k.width2) * 0.5f, rd = static_cast<float>(k.radius2) * 0.5f;
  const float bw = static_cast<float>(tw) - l - r, bh = static_cast<float>(th) - t - b;
  scratch_.resize(area);
  for (int y = 0; y < th; ++y) {
    for (int x = 0; x < tw; ++x) {
      const float px = static_cast<float>(x) + 0.5f - l, py = static_cast<float>(y) + 0.5f - t;
      float a = RoundBoxCoverage(px, py, bw, bh, rd);
      if (wd > 0) a -= RoundBoxCoverage(px - wd, py - wd, bw - 2 * wd, bh - 2 * wd, std::max(0.0f, rd - wd));
      const uint32_t alpha = static_cast<uint32_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f));
      scratch_[static_cast<size_t>(y) * static_cast<size_t>(tw) + static_cast<size_t>(x)] = (alpha << 24) | 0xFFFFFFu;
    }
  }
  Slices sl;
  TexturePages::Place place;
  if (Pages().Put(scratch_.data(), tw * 4, tw, th, place)) {
    sl.tex = place.tex;
    sl.x = place.rect.x;
    sl.y = place.rect.y;
  } else if ((sl.tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, tw, th))) {
    sl.own = true;
    batch_->Changed();
    SDL_SetTextureBlendMode(sl.tex, SDL_BLENDMODE_BLEND);
    // Slices are copied one to one or stretched along a uniform row or column: no filtering.
    SDL_SetTextureScaleMode(sl.tex, SDL_ScaleModeNearest);
    if (SDL_UpdateTexture(sl.tex, nullptr, scratch_.data(), tw * 4) != 0) {
      SDL_DestroyTexture(sl.tex);
      sl.tex = nullptr;
      sl.own = false;
    }
  }
  if (sl.tex) pixels_ += area;
  sl.w = tw;
  sl.h = th;
  it = slices_.emplace(key, sl).first;
  return it->second.tex ? &it->second : nullptr;
}

bool PlateTextures::Fill(float x0, float y0, float x1, float y1, float radius, SDL_Color c, const SDL_Rect* hole) {
  return Draw(x0, y0, x1, y1, radius, 0, c, hole);
}

bool PlateTextures::Stroke(float x0, float y0, float x1, float y1, float radius, float width, SDL_Color c) {
  return Draw(x0, y0, x1, y1, radius, std::max(1.0f, width), c, nullptr);
}

namespace {
// One axis of a plate: its edges on half pixels, the whole pixels it covers, and up to three
// pieces mapping the texture onto them: one to one, a straight column stretched, one to one.
struct Axis {
  bool half0 = false, half1 = false;  // an edge between pixels
  int length = 0;                     // the texture's size along this axis
  int count = 0;
  int src[3] = {0, 0, 0}, srcLen[3] = {0, 0, 0}, dst[3] = {0, 0, 0}, dstLen[3] = {0, 0, 0};
  int stretched = -1;  // the piece that is stretched, if any
};

void Lay(float e0, float e1, float corner, Axis& a) {
  const float q0 = std::round(e0 * 2) * 0.5f, q1 = std::round(e1 * 2) * 0.5f;
  const int i0 = static_cast<int>(std::floor(q0)), i1 = static_cast<int>(std::ceil(q1));
  a.half0 = q0 != static_cast<float>(i0);
  a.half1 = q1 != static_cast<float>(i1);
  const int span = i1 - i0;
  // Pixels whose coverage changes along the axis: the corner (and its one-pixel ramp) at each
  // end. Past those the texture is a straight column, stretched over what is left.
  const int lead = static_cast<int>(std::ceil(corner + (a.half0 ? 0.5f : 0))) + 1;
  const int tail = static_cast<int>(std::ceil(corner + (a.half1 ? 0.5f : 0))) + 1;
  a.count = 0;
  if (span <= lead + tail + 1) {
    // Short: the texture is exactly this size, copied whole.
    a.length = span;
    a.src[0] = 0;
    a.srcLen[0] = a.dstLen[0] = span;
    a.dst[0] = i0;
    a.count = 1;
    a.stretched = -1;
    return;
  }
  a.length = lead + 1 + tail;
  a.src[0] = 0, a.srcLen[0] = lead, a.dst[0] = i0, a.dstLen[0] = lead;
  a.src[1] = lead, a.srcLen[1] = 1, a.dst[1] = i0 + lead, a.dstLen[1] = span - lead - tail;
  a.src[2] = lead + 1, a.srcLen[2] = tail, a.dst[2] = i1 - tail, a.dstLen[2] = tail;
  a.count = 3;
  a.stretched = 1;
}
}  // namespace

void PlateTextures::Quantise(float x0, float y0, float x1, float y1, float radius, float width, float& rad,
                             float& wid) {
  // Radii and widths to half pixels, clamped to half the shorter side.
  const float half = std::floor(std::min(std::round((x1 - x0) * 2), std::round((y1 - y0) * 2)) * 0.5f) * 0.5f;
  rad = std::clamp(std::round(radius * 2) * 0.5f, 0.0f, std::min(half, static_cast<float>(kMaxCorner)));
  wid = width > 0 ? std::clamp(std::round(width * 2) * 0.5f, 0.5f, std::max(0.5f, std::min(half, static_cast<float>(kMaxCorner))))
                  : 0.0f;
}

bool PlateTextures::SolidMiddle(float x0, float y0, float x1, float y1, float radius, SDL_Rect& out) const {
  if (x1 - x0 < 0.5f || y1 - y0 < 0.5f) return false;
  float rad = 0, wid = 0;
  Quantise(x0, y0, x1, y1, radius, 0, rad, wid);
  Axis ax, ay;
  Lay(x0, x1, rad, ax);
  Lay(y0, y1, rad, ay);
  if (ax.length > 4 * kMaxCorner || ay.length > 4 * kMaxCorner) return false;
  if (ax.stretched != 1 || ay.stretched != 1 || ax.dstLen[1] <= 0 || ay.dstLen[1] <= 0) return false;
  out = {ax.dst[1], ay.dst[1], ax.dstLen[1], ay.dstLen[1]};
  return true;
}

bool PlateTextures::Draw(float x0, float y0, float x1, float y1, float radius, float width, SDL_Color c,
                         const SDL_Rect* hole) {
  if (!r_ || !batch_) return false;
  if (x1 - x0 < 0.5f || y1 - y0 < 0.5f || c.a == 0) return true;
  float rad = 0, wid = 0;
  Quantise(x0, y0, x1, y1, radius, width, rad, wid);
  const float corner = std::max(rad, wid);
  Axis ax, ay;
  Lay(x0, x1, corner, ax);
  Lay(y0, y1, corner, ay);
  if (ax.length <= 0 || ay.length <= 0) return true;
  if (ax.length > 4 * kMaxCorner || ay.length > 4 * kMaxCorner) return false;
  Key key;
  key.radius2 = static_cast<uint32_t>(std::lround(rad * 2));
  key.width2 = static_cast<uint32_t>(std::lround(wid * 2));
  key.lenX = static_cast<uint32_t>(ax.length);
  key.lenY = static_cast<uint32_t>(ay.length);
  key.halves = (ax.half0 ? 1u : 0u) | (ay.half0 ? 2u : 0u) | (ax.half1 ? 4u : 0u) | (ay.half1 ? 8u : 0u);
  const Slices* sl = Get(key);
  if (!sl) return false;
  for (int row = 0; row < ay.count; ++row) {
    if (ay.dstLen[row] <= 0) continue;
    for (int col = 0; col < ax.count; ++col) {
      if (ax.dstLen[col] <= 0) continue;
      SDL_Rect dst{ax.dst[col], ay.dst[row], ax.dstLen[col], ay.dstLen[row]};
      if (row == ay.stretched && col == ax.stretched) {
        // The middle: solid for a plate (an opaque one written without blending, much cheaper
        // in software), empty for a ring.
        if (wid == 0) batch_->FillAround(dst, hole, c);
        continue;
      }
      if (hole && dst.x >= hole->x && dst.y >= hole->y && dst.x + dst.w <= hole->x + hole->w &&
          dst.y + dst.h <= hole->y + hole->h)
        continue;
      SDL_Rect src{sl->x + ax.src[col], sl->y + ay.src[row], ax.srcLen[col], ay.srcLen[row]};
      batch_->Copy(sl->tex, src, dst, c);
    }
  }
  return true;
}

}  // namespace sf
