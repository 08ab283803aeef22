/*
 * Counts, in software, how often each pixel of a frame is painted. Reset sizes the grid and starts
 * a frame; each draw is then split into triangles, which all go through one rasteriser that adds
 * to the grid inside the current clip. The number of pixels it reports back decides whether the
 * draw is tallied as empty or, at alpha 0, as invisible. Picture turns the grid into palette
 * colours.
 */
#include "platform/sdl/PaintCounter.h"

#include <algorithm>
#include <cmath>

namespace sf {

// Black for never painted, then blue (once: the aim), green, yellow, orange, red to white.
const uint8_t PaintCounter::kPalette[kTop + 1][3] = {
    {0, 0, 0},       {40, 60, 200},   {40, 170, 70},   {190, 200, 40}, {240, 150, 30},
    {230, 70, 30},   {200, 20, 60},   {170, 20, 130},  {140, 40, 200}, {190, 110, 230},
    {230, 170, 240}, {245, 215, 250}, {255, 255, 255},
};

void PaintCounter::Reset(int w, int h) {
  w_ = std::max(0, w);
  h_ = std::max(0, h);
  counts_.assign(static_cast<size_t>(w_) * static_cast<size_t>(h_), 0);
  empty_ = invisible_ = 0;
  // The clip does not outlive a frame: it must be set again after Reset.
  clipped_ = false;
}

void PaintCounter::SetClip(const SDL_Rect* clip) {
  clipped_ = clip != nullptr;
  if (clip) clip_ = *clip;
}

size_t PaintCounter::Triangle(SDL_FPoint a, SDL_FPoint b, SDL_FPoint c) {
  // Edge functions at pixel centres; one orientation for every triangle, so that an edge two
  // triangles share is counted in one of them only (ties go to edges pointing one way).
  auto edge = [](SDL_FPoint p, SDL_FPoint q, float x, float y) {
    return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
  };
  float area = edge(a, b, c.x, c.y);
  if (area == 0 || !std::isfinite(area)) return 0;
  // Swapping two corners makes the area positive, so inside means all three edge values are
  // positive whichever way the corners ran.
  if (area < 0) std::swap(b, c);
  int x0 = static_cast<int>(std::floor(std::min({a.x, b.x, c.x})));
  int x1 = static_cast<int>(std::ceil(std::max({a.x, b.x, c.x})));
  int y0 = static_cast<int>(std::floor(std::min({a.y, b.y, c.y})));
  int y1 = static_cast<int>(std::ceil(std::max({a.y, b.y, c.y})));
  int cx0 = 0, cy0 = 0, cx1 = w_, cy1 = h_;
  if (clipped_) {
    cx0 = std::max(cx0, clip_.x);
    cy0 = std::max(cy0, clip_.y);
    cx1 = std::min(cx1, clip_.x + clip_.w);
    cy1 = std::min(cy1, clip_.y + clip_.h);
  }
  // The box is kept within the grid, which keeps the row index valid; a clip wholly outside leaves
  // an empty range and no pixel is visited.
  x0 = std::max(x0, cx0);
  y0 = std::max(y0, cy0);
  x1 = std::min(x1, cx1);
  y1 = std::min(y1, cy1);
  // Neighbouring triangles run along a shared edge in opposite directions, so this holds for just
  // one of them. A 2 x 2 square cut along its diagonal counts 1 + 3 pixels, not 6.
  auto owns = [](SDL_FPoint p, SDL_FPoint q) {
    const float dx = q.x - p.x, dy = q.y - p.y;
    return dy > 0 || (dy == 0 && dx < 0);
  };
  const bool oab = owns(a, b), obc = owns(b, c), oca = owns(c, a);
  size_t covered = 0;
  for (int y = y0; y < y1; ++y) {
    const float py = static_cast<float>(y) + 0.5f;
    uint16_t* row = counts_.data() + static_cast<size_t>(y) * static_cast<size_t>(w_);
    for (int x = x0; x < x1; ++x) {
      const float px = static_cast<float>(x) + 0.5f;
      const float e0 = edge(a, b, px, py), e1 = edge(b, c, px, py), e2 = edge(c, a, px, py);
      if ((e0 > 0 || (e0 == 0 && oab)) && (e1 > 0 || (e1 == 0 && obc)) && (e2 > 0 || (e2 == 0 && oca))) {
        // The count stops at 65535 instead of wrapping to 0, which would read as never painted.
        if (row[x] < 0xFFFF) ++row[x];
        ++covered;
      }
    }
  }
  return covered;
}

void PaintCounter::Quad(const SDL_FPoint (&at)[4], uint8_t alpha) {
  if (counts_.empty()) return;
  const size_t covered = Triangle(at[0], at[1], at[2]) + Triangle(at[0], at[2], at[3]);
  if (covered == 0) ++empty_;
  else if (alpha == 0) ++invisible_;
}

void PaintCounter::Triangles(const SDL_Vertex* verts, const int* indices, int count) {
  if (counts_.empty()) return;
  size_t covered = 0;
  uint8_t alpha = 0;
  for (int i = 0; i + 2 < count; i += 3) {
    const SDL_Vertex &a = verts[indices[i]], &b = verts[indices[i + 1]], &c = verts[indices[i + 2]];
    // One vertex with some alpha is enough to keep the whole draw from counting as invisible.
    alpha = std::max({alpha, a.color.a, b.color.a, c.color.a});
    covered += Triangle(a.position, b.position, c.position);
  }
  if (covered == 0) ++empty_;
  else if (alpha == 0) ++invisible_;
}

SDL_Surface* PaintCounter::Picture() const {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, w_), std::max(1, h_), 24, SDL_PIXELFORMAT_RGB24);
  if (!s) return nullptr;
  for (int y = 0; y < h_; ++y) {
    // Rows are stepped by pitch, since SDL may pad them beyond 3 * w_ bytes.
    auto* out = static_cast<uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
    const uint16_t* row = counts_.data() + static_cast<size_t>(y) * static_cast<size_t>(w_);
    for (int x = 0; x < w_; ++x) {
      const uint8_t* c = kPalette[std::min<int>(row[x], kTop)];
      out[3 * x] = c[0];
      out[3 * x + 1] = c[1];
      out[3 * x + 2] = c[2];
    }
  }
  return s;
}

}  // namespace sf
