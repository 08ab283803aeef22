#include "platform/sdl/PlateTextures.h"

#include <algorithm>
#include <cmath>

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

void PlateTextures::Close() {
  for (auto& [key, s] : slices_)
    if (s.tex) SDL_DestroyTexture(s.tex);
  slices_.clear();
  pixels_ = 0;
  scratch_.clear();
  scratch_.shrink_to_fit();
}

const PlateTextures::Slices* PlateTextures::Get(int radius, int width) {
  const uint32_t key = (static_cast<uint32_t>(radius) << 16) | static_cast<uint32_t>(width);
  auto it = slices_.find(key);
  if (it != slices_.end()) return it->second.tex ? &it->second : nullptr;

  const int corner = std::max(radius, width);
  const int side = 2 * corner + 1;
  const size_t area = static_cast<size_t>(side) * static_cast<size_t>(side);
  if (slices_.size() >= kMaxTextures || pixels_ + area > kMaxPixels) Close();

  // White, the coverage in alpha: the colour comes from the texture's colour and alpha mods.
  // A ring is the outer box less the inner one, `width` in, its corners `width` smaller.
  scratch_.resize(area);
  const float s = static_cast<float>(side), wd = static_cast<float>(width);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      float a = RoundBoxCoverage(px, py, s, s, static_cast<float>(radius));
      if (width > 0)
        a -= RoundBoxCoverage(px - wd, py - wd, s - 2 * wd, s - 2 * wd, std::max(0.0f, static_cast<float>(radius) - wd));
      const uint32_t alpha = static_cast<uint32_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f));
      scratch_[static_cast<size_t>(y) * static_cast<size_t>(side) + static_cast<size_t>(x)] = (alpha << 24) | 0xFFFFFFu;
    }
  }
  Slices sl;
  sl.corner = corner;
  sl.tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, side, side);
  if (sl.tex) {
    SDL_SetTextureBlendMode(sl.tex, SDL_BLENDMODE_BLEND);
    // Slices are copied one to one or stretched along a uniform row or column: no filtering.
    SDL_SetTextureScaleMode(sl.tex, SDL_ScaleModeNearest);
    if (SDL_UpdateTexture(sl.tex, nullptr, scratch_.data(), side * 4) != 0) {
      SDL_DestroyTexture(sl.tex);
      sl.tex = nullptr;
    }
  }
  if (sl.tex) pixels_ += area;
  it = slices_.emplace(key, sl).first;
  return it->second.tex ? &it->second : nullptr;
}

bool PlateTextures::Fill(int x0, int y0, int x1, int y1, int radius, SDL_Color c) {
  return Draw(x0, y0, x1, y1, radius, 0, c);
}

bool PlateTextures::Stroke(int x0, int y0, int x1, int y1, int radius, int width, SDL_Color c) {
  return Draw(x0, y0, x1, y1, radius, std::max(1, width), c);
}

bool PlateTextures::Draw(int x0, int y0, int x1, int y1, int radius, int width, SDL_Color c) {
  if (!r_) return false;
  const int w = x1 - x0, h = y1 - y0;
  if (w <= 0 || h <= 0 || c.a == 0) return true;
  const int half = std::min(w, h) / 2;
  radius = std::clamp(radius, 0, std::min(half, kMaxCorner));
  width = std::clamp(width, 0, std::min(half, kMaxCorner));
  const Slices* sl = Get(radius, width);
  if (!sl) return false;
  const int k = sl->corner;
  SDL_SetTextureColorMod(sl->tex, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(sl->tex, c.a);

  // Columns and rows: the corner's side, the stretched middle, the corner's side.
  const int dx[4] = {x0, x0 + k, x1 - k, x1};
  const int dy[4] = {y0, y0 + k, y1 - k, y1};
  const int sx[4] = {0, k, k + 1, 2 * k + 1};
  for (int row = 0; row < 3; ++row) {
    if (dy[row + 1] <= dy[row]) continue;
    for (int col = 0; col < 3; ++col) {
      if (dx[col + 1] <= dx[col]) continue;
      SDL_Rect dst{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
      if (row == 1 && col == 1) {
        // The middle: solid for a plate, empty for a ring.
        if (width == 0) {
          SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
          SDL_RenderFillRect(r_, &dst);
        }
        continue;
      }
      SDL_Rect src{sx[col], sx[row], sx[col + 1] - sx[col], sx[row + 1] - sx[row]};
      SDL_RenderCopy(r_, sl->tex, &src, &dst);
    }
  }
  return true;
}

}  // namespace sf
