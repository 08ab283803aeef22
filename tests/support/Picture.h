#pragma once
// A picture read back from disk (a screenshot, a shared picture) as RGB, probed pixel by pixel or
// by the share of a rectangle of the reference canvas that has a colour.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/ui/Widgets.h"

namespace sf::test {

struct Rgb {
  int r, g, b;
};

class Picture {
 public:
  explicit Picture(const std::string& file) {
    if (SDL_Surface* loaded = IMG_Load(file.c_str())) {
      s_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
      SDL_FreeSurface(loaded);
    }
  }
  ~Picture() {
    if (s_) SDL_FreeSurface(s_);
  }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  bool ok() const { return s_ != nullptr; }
  int w() const { return s_->w; }
  int h() const { return s_->h; }
  Rgb At(int x, int y) const {
    const auto* p = static_cast<const unsigned char*>(s_->pixels) + y * s_->pitch + x * 3;
    return {p[0], p[1], p[2]};
  }

  /// The share of the pixels inside a rectangle of the reference canvas that lie within
  /// `tolerance` (per channel, 0..255) of `c`.
  double ShareNear(Rect r, Color c, int tolerance = 12) const {
    const float sx = static_cast<float>(s_->w) / kCanvasWidth, sy = static_cast<float>(s_->h) / kCanvasHeight;
    const int x0 = std::max(0, static_cast<int>(r.x * sx)), x1 = std::min(s_->w, static_cast<int>((r.x + r.w) * sx));
    const int y0 = std::max(0, static_cast<int>(r.y * sy)), y1 = std::min(s_->h, static_cast<int>((r.y + r.h) * sy));
    const int want[3] = {Channel(c.r), Channel(c.g), Channel(c.b)};
    long near = 0, all = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const Rgb p = At(x, y);
        near += std::abs(p.r - want[0]) <= tolerance && std::abs(p.g - want[1]) <= tolerance &&
                        std::abs(p.b - want[2]) <= tolerance
                    ? 1
                    : 0;
        ++all;
      }
    return all ? static_cast<double>(near) / static_cast<double>(all) : 0.0;
  }

 private:
  static int Channel(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
  SDL_Surface* s_ = nullptr;
};

}  // namespace sf::test
