#include "platform/sdl/DrawBatch.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/engine/Fnv1a.h"
#include "platform/sdl/PaintCounter.h"

namespace sf {
namespace {
constexpr double kPi = 3.14159265358979323846;
}  // namespace

void DrawBatch::Open(SDL_Renderer* sdl) {
  r_ = sdl;
  SDL_RendererInfo info;
  const bool software =
      SDL_GetRendererInfo(sdl, &info) != 0 || !info.name || std::string_view(info.name) == "software";
  // STAIRFALL_BATCH=0 draws each call as it comes everywhere, for measuring the difference.
  const char* batch = SDL_getenv("STAIRFALL_BATCH");
  batching_ = !software && !(batch && SDL_strcmp(batch, "0") == 0);
  verts_.reserve(4096);
  indices_.reserve(6144);
}

int DrawBatch::Begin(SDL_Texture* tex, bool opaque, int verts) {
  if (tex != tex_ || opaque != opaque_ || verts_.size() + static_cast<size_t>(verts) > 65536) {
    Flush();
    tex_ = tex;
    opaque_ = opaque;
  }
  return static_cast<int>(verts_.size());
}

void DrawBatch::Quad(SDL_Texture* tex, bool opaque, const SDL_FPoint (&at)[4], float u0, float v0, float u1,
                     float v1, SDL_Color c) {
  const int first = Begin(tex, opaque, 4);
  verts_.push_back({at[0], c, {u0, v0}});
  verts_.push_back({at[1], c, {u1, v0}});
  verts_.push_back({at[2], c, {u1, v1}});
  verts_.push_back({at[3], c, {u0, v1}});
  indices_.insert(indices_.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
}

namespace {
// The corners of `dst` turned `angleDeg` clockwise on the target (y down) about its middle, as
// SDL turns a copy.
void Corners(const SDL_FRect& dst, double angleDeg, SDL_FPoint (&at)[4]) {
  at[0] = {dst.x, dst.y};
  at[1] = {dst.x + dst.w, dst.y};
  at[2] = {dst.x + dst.w, dst.y + dst.h};
  at[3] = {dst.x, dst.y + dst.h};
  if (angleDeg == 0) return;
  const float cx = dst.x + dst.w * 0.5f, cy = dst.y + dst.h * 0.5f;
  const float ca = static_cast<float>(std::cos(angleDeg * kPi / 180.0)), sa = static_cast<float>(std::sin(angleDeg * kPi / 180.0));
  for (SDL_FPoint& p : at) {
    const float x = p.x - cx, y = p.y - cy;
    p = {cx + x * ca - y * sa, cy + x * sa + y * ca};
  }
}
}  // namespace

namespace {
// The target pixels a draw over these points may paint: the whole pixels around them and one
// more each way.
SDL_Rect BoxOf(const SDL_FPoint* at, size_t n) {
  float x0 = at[0].x, y0 = at[0].y, x1 = x0, y1 = y0;
  for (size_t i = 1; i < n; ++i) {
    x0 = std::min(x0, at[i].x);
    x1 = std::max(x1, at[i].x);
    y0 = std::min(y0, at[i].y);
    y1 = std::max(y1, at[i].y);
  }
  const int l = static_cast<int>(std::floor(x0)) - 1, t = static_cast<int>(std::floor(y0)) - 1;
  const int r = static_cast<int>(std::ceil(x1)) + 1, b = static_cast<int>(std::ceil(y1)) + 1;
  return SDL_Rect{l, t, r - l, b - t};
}

SDL_Rect BoxOf(const SDL_FRect& f) {
  const SDL_FPoint at[2] = {{f.x, f.y}, {f.x + f.w, f.y + f.h}};
  return BoxOf(at, 2);
}

constexpr SDL_Rect kEverywhere{-(1 << 20), -(1 << 20), 1 << 21, 1 << 21};
}  // namespace

bool DrawBatch::Start(const SDL_Rect& box, bool uncut) {
  if (recording_) {
    SDL_Rect paints{0, 0, 0, 0};
    if (!clipOn_ || SDL_IntersectRect(&box, &clip_, &paints)) paints = clipOn_ ? paints : box;
    drawn_.push_back({0, paints, uncut && !batching_});
    frameDigest_ = digest_;
    digest_ = 1469598103934665603ull;
    MixValue(clipOn_);
    if (clipOn_) MixValue(clip_);
    return true;
  }
  if (!bounded_) return true;
  SDL_Rect limit = bound_;
  if (clipOn_ && !SDL_IntersectRect(&clip_, &bound_, &limit)) return false;
  return SDL_HasIntersection(&box, &limit) == SDL_TRUE;
}

void DrawBatch::End() {
  const uint64_t own = digest_;
  drawn_.back().digest = own;
  digest_ = Fnv1a(frameDigest_).Add(&own, sizeof(own)).value();
}

void DrawBatch::CountQuad(const SDL_FRect& dst, double angleDeg, uint8_t alpha) {
  SDL_FPoint at[4];
  Corners(dst, angleDeg, at);
  paints_->Quad(at, alpha);
}

void DrawBatch::Copy(SDL_Texture* tex, const SDL_Rect* src, const SDL_FRect& dst, SDL_Color c, double angleDeg,
                     int flip) {
  SDL_FPoint at[4];
  Corners(dst, angleDeg, at);
  int sw = 0, sh = 0;
  if (src) {
    sw = src->w;
    sh = src->h;
  } else {
    SDL_QueryTexture(tex, nullptr, nullptr, &sw, &sh);
  }
  // One to one onto whole pixels: SDL copies the pixels a clip leaves as they are.
  const bool oneToOne = angleDeg == 0 && flip == 0 && dst.w == static_cast<float>(sw) &&
                        dst.h == static_cast<float>(sh) && dst.x == std::floor(dst.x) && dst.y == std::floor(dst.y);
  if (!Start(BoxOf(at, 4), !oneToOne)) return;
  if (recording_) {
    MixValue(tex);
    if (src) MixValue(*src);
    MixValue(dst);
    MixValue(c);
    MixValue(angleDeg);
    MixValue(flip);
    End();
    return;
  }
  if (paints_) CountQuad(dst, angleDeg, c.a);
  if (!batching_) {
    SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(tex, c.a);
    ++calls_;
    if (angleDeg == 0 && flip == 0) SDL_RenderCopyF(r_, tex, src, &dst);
    else SDL_RenderCopyExF(r_, tex, src, &dst, angleDeg, nullptr, static_cast<SDL_RendererFlip>(flip));
    return;
  }
  int tw = 0, th = 0;
  if (SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th) != 0 || tw <= 0 || th <= 0) return;
  const SDL_Rect all{0, 0, tw, th};
  const SDL_Rect& s = src ? *src : all;
  float u0 = static_cast<float>(s.x) / static_cast<float>(tw), u1 = static_cast<float>(s.x + s.w) / static_cast<float>(tw);
  float v0 = static_cast<float>(s.y) / static_cast<float>(th), v1 = static_cast<float>(s.y + s.h) / static_cast<float>(th);
  if (flip & SDL_FLIP_HORIZONTAL) std::swap(u0, u1);
  if (flip & SDL_FLIP_VERTICAL) std::swap(v0, v1);
  Quad(tex, false, at, u0, v0, u1, v1, c);
}

void DrawBatch::Copy(SDL_Texture* tex, const SDL_Rect& src, const SDL_Rect& dst, SDL_Color c) {
  if (recording_) {
    Start(SDL_Rect{dst.x - 1, dst.y - 1, dst.w + 2, dst.h + 2}, dst.w != src.w || dst.h != src.h);
    MixValue(tex);
    MixValue(src);
    MixValue(dst);
    MixValue(c);
    End();
    return;
  }
  if (!batching_) {
    if (!Start(SDL_Rect{dst.x - 1, dst.y - 1, dst.w + 2, dst.h + 2})) return;
    if (paints_)
      CountQuad(SDL_FRect{static_cast<float>(dst.x), static_cast<float>(dst.y), static_cast<float>(dst.w), static_cast<float>(dst.h)}, 0, c.a);
    SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(tex, c.a);
    ++calls_;
    SDL_RenderCopy(r_, tex, &src, &dst);
    return;
  }
  const SDL_FRect f{static_cast<float>(dst.x), static_cast<float>(dst.y), static_cast<float>(dst.w),
                    static_cast<float>(dst.h)};
  Copy(tex, &src, f, c);
}

void DrawBatch::Fill(const SDL_FRect& box, SDL_Color c) {
  if (!Start(BoxOf(box))) return;
  if (recording_) {
    MixValue(box);
    MixValue(c);
    End();
    return;
  }
  if (paints_) CountQuad(box, 0, c.a);
  if (!batching_) {
    SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
    if (c.a == 255) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);  // the same pixels, no blending
    ++calls_;
    SDL_RenderFillRectF(r_, &box);
    if (c.a == 255) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    return;
  }
  // An opaque fill that starts a run or follows opaque ones is written without blending (the
  // same pixels, less work: the background). Any other fill joins the copies around it, drawn
  // from white pixels on their texture (blending an opaque colour writes the colour itself).
  const SDL_FPoint at[4] = {{box.x, box.y}, {box.x + box.w, box.y}, {box.x + box.w, box.y + box.h}, {box.x, box.y + box.h}};
  const bool opaqueRun = c.a == 255 && (indices_.empty() || (tex_ == nullptr && opaque_));
  SDL_FPoint uv{0, 0};
  SDL_Texture* white = opaqueRun ? nullptr : WhiteFor(uv);
  if (white) Quad(white, false, at, uv.x, uv.y, uv.x, uv.y, c);
  else Quad(nullptr, c.a == 255, at, 0, 0, 0, 0, c);
}

void DrawBatch::Fill(const SDL_Rect& box, SDL_Color c) {
  Fill(SDL_FRect{static_cast<float>(box.x), static_cast<float>(box.y), static_cast<float>(box.w),
                 static_cast<float>(box.h)},
       c);
}

void DrawBatch::FillAround(const SDL_Rect& box, const SDL_Rect* hole, SDL_Color c) {
  SDL_Rect cut;
  if (!hole || !SDL_IntersectRect(&box, hole, &cut)) {
    Fill(box, c);
    return;
  }
  // Above, below, then left and right of the hole on its rows.
  if (cut.y > box.y) Fill(SDL_Rect{box.x, box.y, box.w, cut.y - box.y}, c);
  if (cut.y + cut.h < box.y + box.h) Fill(SDL_Rect{box.x, cut.y + cut.h, box.w, box.y + box.h - cut.y - cut.h}, c);
  if (cut.x > box.x) Fill(SDL_Rect{box.x, cut.y, cut.x - box.x, cut.h}, c);
  if (cut.x + cut.w < box.x + box.w) Fill(SDL_Rect{cut.x + cut.w, cut.y, box.x + box.w - cut.x - cut.w, cut.h}, c);
}

void DrawBatch::Triangles(const std::vector<SDL_Vertex>& verts, const std::vector<int>& indices, bool opaque) {
  if (verts.empty()) return;
  scratchPoints_.clear();
  for (const SDL_Vertex& v : verts) scratchPoints_.push_back(v.position);
  if (!Start(BoxOf(scratchPoints_.data(), scratchPoints_.size()))) return;
  if (recording_) {
    Mix(verts.data(), verts.size() * sizeof(SDL_Vertex));
    Mix(indices.data(), indices.size() * sizeof(int));
    MixValue(opaque);
    End();
    return;
  }
  if (paints_) paints_->Triangles(verts.data(), indices.data(), static_cast<int>(indices.size()));
  if (!batching_) {
    ++calls_;
    if (opaque) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    SDL_RenderGeometry(r_, nullptr, verts.data(), static_cast<int>(verts.size()), indices.data(),
                       static_cast<int>(indices.size()));
    if (opaque) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    return;
  }
  SDL_FPoint uv{0, 0};
  SDL_Texture* white = opaque ? nullptr : WhiteFor(uv);
  const int first = Begin(white, opaque, static_cast<int>(verts.size()));
  verts_.insert(verts_.end(), verts.begin(), verts.end());
  if (white)
    for (size_t i = static_cast<size_t>(first); i < verts_.size(); ++i) verts_[i].tex_coord = uv;
  for (int i : indices) indices_.push_back(first + i);
}

void DrawBatch::AddWhite(SDL_Texture* tex, SDL_FPoint uv) {
  Forget(tex);
  whites_.push_back({tex, uv});
}

void DrawBatch::Forget(SDL_Texture* tex) {
  for (size_t i = 0; i < whites_.size(); ++i)
    if (whites_[i].first == tex) {
      whites_.erase(whites_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

SDL_Texture* DrawBatch::WhiteFor(SDL_FPoint& uv) const {
  if (whites_.empty()) return nullptr;
  if (!indices_.empty() && tex_ == nullptr) return nullptr;  // an untextured run waits: join it
  for (const auto& [tex, at] : whites_)
    if (tex == tex_) {
      uv = at;
      return tex;
    }
  uv = whites_.back().second;
  return whites_.back().first;
}

void DrawBatch::Flush() {
  if (recording_) return;
  if (indices_.empty()) {
    verts_.clear();
    return;
  }
  // Untextured triangles take the renderer's blend mode; textured ones their texture's.
  SDL_SetRenderDrawBlendMode(r_, opaque_ ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  ++calls_;
  SDL_RenderGeometry(r_, tex_, verts_.data(), static_cast<int>(verts_.size()), indices_.data(),
                     static_cast<int>(indices_.size()));
  verts_.clear();
  indices_.clear();
}

void DrawBatch::Clip(const SDL_Rect* rect) {
  clipOn_ = rect != nullptr;
  if (rect) clip_ = *rect;
  if (recording_) {
    if (rect) MixValue(*rect);
    MixValue(rect != nullptr);
    return;
  }
  Flush();
  if (paints_) paints_->SetClip(rect);
  ApplyClip(rect);
}

void DrawBatch::ApplyClip(const SDL_Rect* rect) {
  if (!bounded_) {
    SDL_RenderSetClipRect(r_, rect);
    return;
  }
  // A clip wholly outside the bound leaves every draw out (Start), whatever SDL is given.
  SDL_Rect within = bound_;
  if (rect && !SDL_IntersectRect(rect, &bound_, &within)) within = bound_;
  SDL_RenderSetClipRect(r_, &within);
}

void DrawBatch::Bound(const SDL_Rect* rect) {
  Flush();
  bounded_ = rect != nullptr;
  if (rect) bound_ = *rect;
  ApplyClip(clipOn_ ? &clip_ : nullptr);
}

void DrawBatch::Clear(SDL_Color c) {
  if (recording_) {
    Start(kEverywhere);
    MixValue(c);
    End();
    return;
  }
  if (bounded_) {
    // Only the bound is painted again: filled, the clip set aside as a clear sets it aside.
    const bool on = clipOn_;
    const SDL_Rect was = clip_;
    Clip(nullptr);
    Fill(bound_, SDL_Color{c.r, c.g, c.b, 255});
    Flush();
    if (on) Clip(&was);
    return;
  }
  Flush();
  if (paints_) {
    // A clear paints the whole target, the clip aside.
    paints_->SetClip(nullptr);
    const float w = static_cast<float>(paints_->w()), h = static_cast<float>(paints_->h());
    const SDL_FPoint all[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    paints_->Quad(all, c.a);
    SDL_Rect clip;
    if (SDL_RenderIsClipEnabled(r_)) {
      SDL_RenderGetClipRect(r_, &clip);
      paints_->SetClip(&clip);
    }
  }
  SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
  ++calls_;
  SDL_RenderClear(r_);
}

void DrawBatch::BeginRecord() {
  drawn_.clear();
  clipOn_ = false;
  Flush();
  recording_ = true;
  digest_ = 1469598103934665603ull;
}

uint64_t DrawBatch::EndRecord(bool withChanges) {
  if (withChanges) MixValue(changes_);
  recording_ = false;
  return digest_;
}

void DrawBatch::Mix(const void* bytes, size_t n) {
  // FNV-1a over the bytes: cheap, and any change of a coordinate, colour or texture shows.
  digest_ = Fnv1a(digest_).Add(bytes, n).value();
}

bool ChangedPart(const std::vector<DrawBatch::Drawn>& before, const std::vector<DrawBatch::Drawn>& now,
                 SDL_Rect& part) {
  if (now.size() != before.size()) return false;
  part = SDL_Rect{0, 0, 0, 0};
  bool any = false;
  for (size_t i = 0; i < now.size(); ++i) {
    if (now[i].digest == before[i].digest) continue;
    // Whatever the draw painted before and paints now.
    for (const SDL_Rect* box : {&now[i].box, &before[i].box}) {
      if (box->w <= 0 || box->h <= 0) continue;
      if (!any) part = *box;
      else SDL_UnionRect(&part, box, &part);
      any = true;
    }
  }
  // A draw that must not be cut and that the part cuts is taken in whole, until none is.
  for (bool grew = any; grew;) {
    grew = false;
    for (const DrawBatch::Drawn& d : now) {
      SDL_Rect both;
      if (!d.uncut || !SDL_IntersectRect(&d.box, &part, &both)) continue;
      if (both.w == d.box.w && both.h == d.box.h) continue;
      SDL_UnionRect(&part, &d.box, &part);
      grew = true;
    }
  }
  return true;
}

}  // namespace sf
