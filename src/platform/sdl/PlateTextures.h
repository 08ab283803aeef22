#pragma once
// Rounded plates, rings and circles drawn as nine-slice copies of small textures, one per corner
// radius and ring width in output pixels, made on first use and kept. A plate of any size is at
// most nine copies (its middle a rectangle fill), where a fan of triangles would make a software
// renderer blend a temporary surface per triangle.
//
// Everything here is in output pixels on whole-pixel edges, so that the slices meet without a
// seam on every renderer.
#include <SDL.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace sf {

class PlateTextures {
 public:
  PlateTextures() = default;
  ~PlateTextures() { Close(); }
  PlateTextures(const PlateTextures&) = delete;
  PlateTextures& operator=(const PlateTextures&) = delete;

  /// Binds to `sdl` (not owned). Call Close before the SDL renderer is destroyed.
  void Open(SDL_Renderer* sdl) { r_ = sdl; }
  /// Frees every texture.
  void Close();

  /// Fills the rectangle [x0, x1) x [y0, y1) with rounded corners of `radius` pixels (clamped
  /// to half the shorter side), antialiased over the last pixel. False when no texture could be
  /// made (the caller draws it another way).
  bool Fill(int x0, int y0, int x1, int y1, int radius, SDL_Color c);
  /// A ring `width` pixels wide just inside the same rectangle.
  bool Stroke(int x0, int y0, int x1, int y1, int radius, int width, SDL_Color c);

  /// Textures kept now, and their pixels (bounded: past either bound all are dropped and made
  /// again as they are drawn).
  size_t count() const { return slices_.size(); }
  size_t pixels() const { return pixels_; }

 private:
  struct Slices {
    SDL_Texture* tex = nullptr;
    int corner = 0;  // the corner's side: max(radius, width); the texture is 2 corner + 1 square
  };
  const Slices* Get(int radius, int width);
  bool Draw(int x0, int y0, int x1, int y1, int radius, int width, SDL_Color c);

  SDL_Renderer* r_ = nullptr;
  std::unordered_map<uint32_t, Slices> slices_;
  size_t pixels_ = 0;
  std::vector<uint32_t> scratch_;
};

/// Coverage of the pixel centred at (px, py) by the rounded box [0, w] x [0, h] of corner
/// radius `radius`: 1 inside, 0 outside, a linear ramp over one pixel across the edge.
float RoundBoxCoverage(float px, float py, float w, float h, float radius);

}  // namespace sf
