#pragma once
// Every drawing call the renderer makes goes through here: copies of (parts of) textures, filled
// rectangles and untextured triangles, all in the target's pixels. It counts the calls that
// reach SDL, for the benchmark's draw calls per frame.
#include <SDL.h>

#include <cstdint>
#include <vector>

namespace sf {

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
  void Open(SDL_Renderer* sdl) { r_ = sdl; }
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
  /// Untextured triangles, coloured per vertex, blended.
  void Triangles(const std::vector<SDL_Vertex>& verts, const std::vector<int>& indices);
  /// Sends what is waiting; before anything else draws on the target or changes its clip.
  void Flush() {}
  /// The clip rectangle in the target's pixels (null: none).
  void Clip(const SDL_Rect* rect);

  /// Calls that reached SDL since the last ResetCount.
  uint32_t calls() const { return calls_; }
  void ResetCount() { calls_ = 0; }

 private:
  SDL_Renderer* r_ = nullptr;
  uint32_t calls_ = 0;
};

}  // namespace sf
