#pragma once
// How many times each pixel of the target is painted in a frame: every fill, copy and triangle
// the renderer sends adds one to each pixel whose centre it covers (inside the clip), whatever
// its texture's alpha there, which is what a rasteriser pays for it. Draws that paint nothing
// (outside the target or the clip) and draws that are wholly see-through (alpha 0) are counted
// apart: a frame should have neither. The counts are shown as a picture of a fixed palette, one
// colour per count, so that a tool can read the counts back from the PNG.
#include <SDL.h>

#include <cstdint>
#include <vector>

namespace sf {

class PaintCounter {
 public:
  /// Counts from 0 to kTop - 1 have a colour each; kTop and more share the last one.
  static constexpr int kTop = 12;
  /// RGB of each count, 0 (never painted) to kTop (kTop or more times).
  static const uint8_t kPalette[kTop + 1][3];

  /// A new frame on a w x h target: every count back to 0.
  void Reset(int w, int h);
  void SetClip(const SDL_Rect* clip);

  /// A draw of colour alpha `alpha` covering the convex polygon `at` (four corners in order).
  void Quad(const SDL_FPoint (&at)[4], uint8_t alpha);
  /// Triangles given by `indices` into `points` (alpha: the largest of the vertices').
  void Triangles(const SDL_Vertex* verts, const int* indices, int count);

  int w() const { return w_; }
  int h() const { return h_; }
  const std::vector<uint16_t>& counts() const { return counts_; }
  /// Draws that covered no pixel, and draws that were fully transparent, since Reset.
  uint32_t emptyDraws() const { return empty_; }
  uint32_t invisibleDraws() const { return invisible_; }

  /// The counts as a picture (RGB24, the palette above); the caller frees it.
  SDL_Surface* Picture() const;

 private:
  /// Adds one under the triangle a, b, c; the pixels it covered.
  size_t Triangle(SDL_FPoint a, SDL_FPoint b, SDL_FPoint c);

  int w_ = 0, h_ = 0;
  SDL_Rect clip_{0, 0, 0, 0};
  bool clipped_ = false;
  std::vector<uint16_t> counts_;
  uint32_t empty_ = 0, invisible_ = 0;
};

}  // namespace sf
