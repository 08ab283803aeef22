#pragma once
// Every drawing call the renderer makes goes through here: copies of (parts of) textures, filled
// rectangles and untextured triangles, all in the target's pixels. On an accelerated renderer
// they are gathered into triangles, one SDL_RenderGeometry call for each run of draws from the
// same texture (untextured ones being a run of their own, opaque fills another, written without
// blending): the order of the draws is kept, so the picture is the same. SDL's software renderer draws each one as it comes (there every call
// costs its pixels, not a call). It counts the calls that reach SDL, for the benchmark's draw
// calls per frame.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace sf {

class PaintCounter;

/// Where the reference canvas lies on the target: `s` target pixels per canvas pixel, the
/// canvas's top left at (ox, oy); the target is w x h.
struct PixelSpace {
  float s = 1, ox = 0, oy = 0;
  int w = 0, h = 0;
  float X(float canvasX) const { return ox + canvasX * s; }
  float Y(float canvasY) const { return oy + canvasY * s; }
};

// SDL's logical size (the window keeps one so that mouse positions arrive on the canvas) would
// scale the drawing a second time: off while the renderer draws or reads, then back on.
class NoLogicalSize {
 public:
  explicit NoLogicalSize(SDL_Renderer* r) : r_(r) {
    SDL_RenderGetLogicalSize(r_, &w_, &h_);
    if (w_ > 0 && h_ > 0) SDL_RenderSetLogicalSize(r_, 0, 0);
  }
  ~NoLogicalSize() {
    if (w_ > 0 && h_ > 0) SDL_RenderSetLogicalSize(r_, w_, h_);
  }
  NoLogicalSize(const NoLogicalSize&) = delete;
  NoLogicalSize& operator=(const NoLogicalSize&) = delete;

 private:
  SDL_Renderer* r_;
  int w_ = 0, h_ = 0;
};

class DrawBatch {
 public:
  /// Binds to `sdl`; batching on an accelerated renderer. `batch` forces it on or off.
  void Open(SDL_Renderer* sdl);
  void SetBatching(bool on) { batching_ = on; }
  bool batching() const { return batching_; }
  SDL_Renderer* sdl() const { return r_; }

  /// `src` of `tex` (null: all of it) onto `dst`, tinted by `c`, turned `angleDeg` clockwise
  /// about the middle of `dst` and flipped by SDL_RendererFlip bits `flip`.
  void Copy(SDL_Texture* tex, const SDL_Rect* src, const SDL_FRect& dst, SDL_Color c, double angleDeg = 0,
            int flip = 0);
  /// The same onto whole pixels.
  void Copy(SDL_Texture* tex, const SDL_Rect& src, const SDL_Rect& dst, SDL_Color c);
  /// A rectangle of one colour; an opaque one is written without blending.
  void Fill(const SDL_FRect& box, SDL_Color c);
  void Fill(const SDL_Rect& box, SDL_Color c);
  /// The same less the rectangle `hole` (null: none), under which the fill would not show: at
  /// most four fills around it.
  void FillAround(const SDL_Rect& box, const SDL_Rect* hole, SDL_Color c);
  /// Untextured triangles, coloured per vertex, blended (`opaque`: written without blending).
  void Triangles(const std::vector<SDL_Vertex>& verts, const std::vector<int>& indices, bool opaque = false);
  /// Sends what is waiting; before anything else draws on the target or changes its clip.
  void Flush();
  /// The clip rectangle in the target's pixels (null: none).
  void Clip(const SDL_Rect* rect);
  /// The whole target in one colour (the clip aside).
  void Clear(SDL_Color c);

  /// Draws nothing from here to EndRecord: what would be drawn goes into a 64-bit digest, so
  /// that a frame can be compared with the last one shown without drawing it.
  void BeginRecord();
  /// The digest of what was recorded, with every texture change made so far (`withChanges`
  /// off: of the calls alone).
  uint64_t EndRecord(bool withChanges = true);
  bool recording() const { return recording_; }
  /// A texture was made, filled or changed: a frame drawing the same calls may look different.
  void Changed() { ++changes_; }

  /// `tex` has a block of white pixels around `uv` (its own 0..1 coordinates): on an
  /// accelerated renderer fills and untextured triangles are drawn from it, in the same batch
  /// as the copies from that texture around them. Forgotten with Forget.
  void AddWhite(SDL_Texture* tex, SDL_FPoint uv);
  void Forget(SDL_Texture* tex);

  /// Every draw from here on also adds to `counter`'s paints (null: none), as it is sent.
  void SetPaintCounter(PaintCounter* counter) { paints_ = counter; }

  /// Calls that reached SDL since the last ResetCount.
  uint32_t calls() const { return calls_; }
  void ResetCount() { calls_ = 0; }

 private:
  /// Room for `verts` more vertices drawn from `tex`; the index of the first.
  int Begin(SDL_Texture* tex, bool opaque, int verts);
  void Quad(SDL_Texture* tex, bool opaque, const SDL_FPoint (&at)[4], float u0, float v0, float u1, float v1,
            SDL_Color c);

  /// The texture (and where on it) a fill or untextured triangles join: the waiting run's when
  /// it has white, else the last texture with white; null when none or when an untextured run
  /// is waiting (it is joined as it is).
  SDL_Texture* WhiteFor(SDL_FPoint& uv) const;
  void CountQuad(const SDL_FRect& dst, double angleDeg, uint8_t alpha);
  void Mix(const void* bytes, size_t n);
  template <typename T>
  void MixValue(const T& v) {
    Mix(&v, sizeof(v));
  }

  SDL_Renderer* r_ = nullptr;
  bool batching_ = false;
  bool recording_ = false;
  uint64_t digest_ = 0;
  uint64_t changes_ = 0;
  SDL_Texture* tex_ = nullptr;  // of the waiting run
  bool opaque_ = false;         // the waiting run is opaque fills, written without blending
  std::vector<SDL_Vertex> verts_;
  std::vector<int> indices_;
  std::vector<std::pair<SDL_Texture*, SDL_FPoint>> whites_;
  std::vector<SDL_Vertex> scratch_;
  uint32_t calls_ = 0;
  PaintCounter* paints_ = nullptr;
};

}  // namespace sf
