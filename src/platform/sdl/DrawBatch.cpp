/*
 * Takes each draw request down one of three paths: hashed into a digest while recording, sent to
 * SDL at once, or appended to a waiting run of vertices and indices. The run shares one texture
 * and one opaque flag; a request that differs in either sends it first, which preserves drawing
 * order. Recording is tested before anything else, so it touches neither SDL nor the counters.
 * Open has to come before any drawing, and a Flush has to follow the last draw, or the final run
 * stays queued.
 */
#include "platform/sdl/DrawBatch.h"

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
  // A renderer that cannot be queried or has no name is treated as software, so it draws call by
  // call.
  const bool software =
      SDL_GetRendererInfo(sdl, &info) != 0 || !info.name || std::string_view(info.name) == "software";
  // STAIRFALL_BATCH=0 draws each call as it comes everywhere, for measuring the difference.
  const char* batch = SDL_getenv("STAIRFALL_BATCH");
  batching_ = !software && !(batch && SDL_strcmp(batch, "0") == 0);
  // Room for 1024 quads, at 4 vertices and 6 indices each.
  verts_.reserve(4096);
  indices_.reserve(6144);
}

// The returned index holds only until the next Begin or Flush, so callers append their vertices
// straight away. The limit splits runs, not single requests: one larger than 65536 vertices still
// goes out whole.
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
  // Two triangles sharing the diagonal from corner 0 to corner 2.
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
    // At 90 degrees a corner at (1, -1) from the middle, top right, moves to (1, 1), bottom right:
    // clockwise because y points down.
    p = {cx + x * ca - y * sa, cy + x * sa + y * ca};
  }
}
}  // namespace

void DrawBatch::CountQuad(const SDL_FRect& dst, double angleDeg, uint8_t alpha) {
  SDL_FPoint at[4];
  Corners(dst, angleDeg, at);
  paints_->Quad(at, alpha);
}

void DrawBatch::Copy(SDL_Texture* tex, const SDL_Rect* src, const SDL_FRect& dst, SDL_Color c, double angleDeg,
                     int flip) {
  if (recording_) {
    MixValue(tex);
    if (src) MixValue(*src);
    MixValue(dst);
    MixValue(c);
    MixValue(angleDeg);
    MixValue(flip);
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
  // Geometry takes texture coordinates from 0 to 1, so the size is needed: x 32 and width 64 on a
  // 256-pixel texture give u from 0.125 to 0.375. A texture whose size is unavailable or empty is
  // skipped.
  int tw = 0, th = 0;
  if (SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th) != 0 || tw <= 0 || th <= 0) return;
  const SDL_Rect all{0, 0, tw, th};
  const SDL_Rect& s = src ? *src : all;
  float u0 = static_cast<float>(s.x) / static_cast<float>(tw), u1 = static_cast<float>(s.x + s.w) / static_cast<float>(tw);
  float v0 = static_cast<float>(s.y) / static_cast<float>(th), v1 = static_cast<float>(s.y + s.h) / static_cast<float>(th);
  // Swapping the ends of the range mirrors the image while the corners stay where they are, so a
  // flip combines with any angle.
  if (flip & SDL_FLIP_HORIZONTAL) std::swap(u0, u1);
  if (flip & SDL_FLIP_VERTICAL) std::swap(v0, v1);
  SDL_FPoint at[4];
  Corners(dst, angleDeg, at);
  Quad(tex, false, at, u0, v0, u1, v1, c);
}

void DrawBatch::Copy(SDL_Texture* tex, const SDL_Rect& src, const SDL_Rect& dst, SDL_Color c) {
  if (recording_) {
    MixValue(tex);
    MixValue(src);
    MixValue(dst);
    MixValue(c);
    return;
  }
  if (!batching_) {
    // Counted only on this path, because the batched one ends in the other Copy, which counts the
    // quad itself.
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
  if (recording_) {
    MixValue(box);
    MixValue(c);
    return;
  }
  if (paints_) CountQuad(box, 0, c.a);
  if (!batching_) {
    SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
    if (c.a == 255) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);  // the same pixels, no blending
    ++calls_;
    SDL_RenderFillRectF(r_, &box);
    // Translucent fills and triangles sent directly set no blend mode of their own, so blending
    // has to be restored here.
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
  // All four corners use the same white texel, so the vertex colour alone decides what shows.
  if (white) Quad(white, false, at, uv.x, uv.y, uv.x, uv.y, c);
  else Quad(nullptr, c.a == 255, at, 0, 0, 0, 0, c);
}

void DrawBatch::Fill(const SDL_Rect& box, SDL_Color c) {
  Fill(SDL_FRect{static_cast<float>(box.x), static_cast<float>(box.y), static_cast<float>(box.w),
                 static_cast<float>(box.h)},
       c);
}

// For a box of 100 x 100 at (0, 0) and a hole of 40 x 50 at (20, 30), the strips are 100 x 30
// above, 100 x 20 below, 20 x 50 left and 40 x 50 right. They never overlap, so a translucent
// colour is not blended twice. A hole covering the whole box leaves nothing to fill.
void DrawBatch::FillAround(const SDL_Rect& box, const SDL_Rect* hole, SDL_Color c) {
  SDL_Rect cut;
  // The cut is the part of the hole inside the box, which keeps the strips within the box when the
  // hole sticks out.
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
  if (recording_) {
    Mix(verts.data(), verts.size() * sizeof(SDL_Vertex));
    Mix(indices.data(), indices.size() * sizeof(int));
    MixValue(opaque);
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
  // Begin may flush and empty the vectors, so the offset must be taken before anything is
  // appended.
  const int first = Begin(white, opaque, static_cast<int>(verts.size()));
  verts_.insert(verts_.end(), verts.begin(), verts.end());
  if (white)
    for (size_t i = static_cast<size_t>(first); i < verts_.size(); ++i) verts_[i].tex_coord = uv;
  // The caller's indices count from its own first vertex: with 8 vertices already waiting, index 0
  // becomes 8.
  for (int i : indices) indices_.push_back(first + i);
}

void DrawBatch::AddWhite(SDL_Texture* tex, SDL_FPoint uv) {
  // Removing an earlier entry keeps one per texture and moves this one to the back, where WhiteFor
  // looks when the current texture has no white.
  Forget(tex);
  whites_.push_back({tex, uv});
}

// Drops only the white entry. Triangles already waiting on the texture stay queued, so Flush has
// to come before the texture is destroyed.
void DrawBatch::Forget(SDL_Texture* tex) {
  for (size_t i = 0; i < whites_.size(); ++i)
    if (whites_[i].first == tex) {
      whites_.erase(whites_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

// Staying on the current texture avoids splitting the run. `uv` is written only when a texture is
// returned.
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
  // BeginRecord has already emptied the run, so there is nothing to send while recording.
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
  // The texture and opaque flag stay set, so the next draw of the same kind starts a new run
  // without another flush.
  verts_.clear();
  indices_.clear();
}

void DrawBatch::Clip(const SDL_Rect* rect) {
  if (recording_) {
    if (rect) MixValue(*rect);
    MixValue(rect != nullptr);
    return;
  }
  // Waiting draws were requested under the old clip and must reach SDL before it changes.
  Flush();
  if (paints_) paints_->SetClip(rect);
  SDL_RenderSetClipRect(r_, rect);
}

void DrawBatch::Clear(SDL_Color c) {
  if (recording_) {
    MixValue(c);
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
    // The counter's clip was lifted for the clear, so it is put back from the one SDL still holds.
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
  // This has to precede setting recording_, since Flush does nothing while recording and the
  // waiting run would be held back.
  Flush();
  recording_ = true;
  digest_ = 1469598103934665603ull;
}

uint64_t DrawBatch::EndRecord(bool withChanges) {
  // Textures enter the digest as pointers, so new pixels in the same texture would go unnoticed
  // without the change counter.
  if (withChanges) MixValue(changes_);
  recording_ = false;
  return digest_;
}

void DrawBatch::Mix(const void* bytes, size_t n) {
  // FNV-1a over the bytes: cheap, and any change of a coordinate, colour or texture shows.
  digest_ = Fnv1a(digest_).Add(bytes, n).value();
}

}  // namespace sf
