#pragma once
// Rounded plates, rings and circles drawn as nine-slice copies of small textures, one per corner
// radius and ring width in output pixels, made on first use and kept. A plate of any size is at
// most nine copies (its middle a rectangle fill), where a fan of triangles would make a software
// renderer blend a temporary surface per triangle.
//
// Everything here is in output pixels; the slices are copied onto whole pixels (a plate whose
// edge falls between pixels has its own texture with the edge half a pixel in), so that they
// meet without a seam on every renderer.
#include <SDL.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/sdl/TexturePages.h"

namespace sf {

class DrawBatch;

class PlateTextures {
 public:
  PlateTextures() = default;
  ~PlateTextures() { Close(); }
  PlateTextures(const PlateTextures&) = delete;
  PlateTextures& operator=(const PlateTextures&) = delete;

  /// Binds to `sdl`, drawing through `batch` (neither owned). Call Close before the SDL
  /// renderer is destroyed.
  void Open(SDL_Renderer* sdl, DrawBatch* batch);
  /// Frees every texture.
  void Close();
  /// A new frame: `stamp` grows by one a frame. `picture`: a frame drawn once (a screenshot),
  /// where every plate is made at once rather than drawn as triangles until it holds.
  void Begin(uint64_t stamp, bool picture) {
    stamp_ = stamp;
    picture_ = picture;
  }
  /// On a renderer that batches, the plates go on `shared` (not owned; filtered, shared with
  /// the texts, so that a plate and the text on it are one batch) instead of pages of their own.
  void SetSharedPages(TexturePages* shared);

  /// Fills the rectangle from (x0, y0) to (x1, y1) with rounded corners of `radius` pixels
  /// (clamped to half the shorter side), antialiased over a pixel across the edge. Edges, radii
  /// and widths are placed to the nearest half pixel. A plate up to a few corners long on a
  /// side has a texture of its own size; a longer one stretches the texture's straight middle.
  /// False when no texture could be made (the caller draws it another way).
  /// What lies in `hole` (null: none) is left out where it can be (it is painted over next).
  bool Fill(float x0, float y0, float x1, float y1, float radius, SDL_Color c, const SDL_Rect* hole = nullptr);
  /// A ring `width` pixels wide just inside the same rectangle.
  bool Stroke(float x0, float y0, float x1, float y1, float radius, float width, SDL_Color c);

  /// The whole pixels that Fill(x0, y0, x1, y1, radius, c) writes as a solid middle (a fill
  /// without blending when `c` is opaque), so that what lies under them cannot show. False when
  /// the plate has no such middle (a short one is one copy of its texture).
  bool SolidMiddle(float x0, float y0, float x1, float y1, float radius, SDL_Rect& out) const;

 private:
  struct Slices {
    SDL_Texture* tex = nullptr;  // its own, or a page
    int x = 0, y = 0;            // where it is on `tex`
    int w = 0, h = 0;
    bool own = false;
  };
  struct Key {
    uint32_t radius2 = 0, width2 = 0;  // in half pixels; width 0: a filled plate
    uint32_t lenX = 0, lenY = 0;       // the texture's size
    uint32_t halves = 0;               // bit 0 left, 1 top, 2 right, 3 bottom edge half a pixel in
  };
  const Slices* Get(const Key& key);
  /// The radius and ring width Draw uses for a plate from (x0, y0) to (x1, y1).
  static void Quantise(float x0, float y0, float x1, float y1, float radius, float width, float& rad, float& wid);
  bool Draw(float x0, float y0, float x1, float y1, float radius, float width, SDL_Color c, const SDL_Rect* hole);

  SDL_Renderer* r_ = nullptr;
  DrawBatch* batch_ = nullptr;
  TexturePages& Pages();
  /// Drops the plates on pages (they are made again as drawn).
  void ForgetPaged();

  /// On a renderer that batches, a plate of a new size is drawn as triangles (in the same
  /// batch) until it has been drawn in a few frames in a row: a plate in motion (a button
  /// pressed in, a panel growing) leaves no texture of each of its sizes on the shared pages.
  bool Steady(uint64_t key);

  TexturePages pages_;  // where the plates go first
  struct Seen {
    uint64_t first, last;
  };
  std::unordered_map<uint64_t, Seen> seen_;
  uint64_t stamp_ = 0;
  bool picture_ = false;
  TexturePages* shared_ = nullptr;
  std::unordered_map<uint64_t, Slices> slices_;
  size_t pixels_ = 0;
  std::vector<uint32_t> scratch_;
};

/// Coverage of the pixel centred at (px, py) by the rounded box [0, w] x [0, h] of corner
/// radius `radius`: 1 inside, 0 outside, a linear ramp over one pixel across the edge.
float RoundBoxCoverage(float px, float py, float w, float h, float radius);

}  // namespace sf
