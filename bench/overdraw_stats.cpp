// Reads the paint-count pictures the game writes with STAIRFALL_OVERDRAW=1 (bench/overdraw.sh)
// back into counts and prints, per picture, how many times a pixel was painted on average, the
// share of pixels painted 0, 1, 2, 3 and 4 or more times, and the most. With --montage OUT the
// pictures are also put side by side at a quarter of their size into one PNG (for docs/).
//
//   overdraw_stats [--montage OUT.png] A.png [B.png ...]
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "PictureFile.h"

#include "platform/sdl/PaintCounter.h"

namespace {

using sf::PaintCounter;

// The count a palette colour stands for; -1 for a colour not in the palette.
int CountOf(const uint8_t* px) {
  for (int i = 0; i <= PaintCounter::kTop; ++i)
    if (px[0] == PaintCounter::kPalette[i][0] && px[1] == PaintCounter::kPalette[i][1] &&
        px[2] == PaintCounter::kPalette[i][2])
      return i;
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* montage = nullptr;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--montage") == 0 && i + 1 < argc) montage = argv[++i];
    else files.push_back(argv[i]);
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: overdraw_stats [--montage OUT.png] A.png [B.png ...]\n");
    return 2;
  }
  constexpr int kShrink = 4;
  std::vector<SDL_Surface*> small;
  int bad = 0;
  std::printf("%-28s %8s %7s %7s %7s %7s %7s %5s\n", "picture", "mean", "0", "1", "2", "3", "4+", "most");
  for (const char* file : files) {
    SDL_Surface* s = bench::LoadRgb(file);
    if (!s) {
      std::fprintf(stderr, "%s: cannot be read (%s)\n", file, IMG_GetError());
      ++bad;
      continue;
    }
    std::vector<size_t> hist(PaintCounter::kTop + 1, 0);
    size_t unknown = 0;
    for (int y = 0; y < s->h; ++y) {
      const auto* row = static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
      for (int x = 0; x < s->w; ++x) {
        const int c = CountOf(row + 3 * x);
        if (c < 0) ++unknown;
        else ++hist[static_cast<size_t>(c)];
      }
    }
    const double n = static_cast<double>(s->w) * static_cast<double>(s->h);
    double sum = 0;
    int most = 0;
    for (size_t c = 0; c < hist.size(); ++c) {
      sum += static_cast<double>(c) * static_cast<double>(hist[c]);
      if (hist[c]) most = static_cast<int>(c);
    }
    double four = 0;
    for (size_t c = 4; c < hist.size(); ++c) four += static_cast<double>(hist[c]);
    std::string name = file;
    if (const size_t slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
    std::printf("%-28s %8.2f %6.1f%% %6.1f%% %6.1f%% %6.1f%% %6.1f%% %4d%s\n", name.c_str(), sum / n,
                100.0 * static_cast<double>(hist[0]) / n, 100.0 * static_cast<double>(hist[1]) / n,
                100.0 * static_cast<double>(hist[2]) / n, 100.0 * static_cast<double>(hist[3]) / n, 100.0 * four / n,
                most, most == PaintCounter::kTop ? "+" : "");
    if (unknown) {
      std::fprintf(stderr, "%s: %zu pixels are not paint counts (not a picture of STAIRFALL_OVERDRAW=1)\n", file, unknown);
      ++bad;
    }
    if (montage) {
      SDL_Surface* q = SDL_CreateRGBSurfaceWithFormat(0, s->w / kShrink, s->h / kShrink, 24, SDL_PIXELFORMAT_RGB24);
      if (q) {
        // The most-painted pixel of each block, so that thin layers stay visible.
        for (int y = 0; y < q->h; ++y)
          for (int x = 0; x < q->w; ++x) {
            int top = 0;
            for (int dy = 0; dy < kShrink; ++dy)
              for (int dx = 0; dx < kShrink; ++dx) {
                const auto* p = static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y * kShrink + dy) * s->pitch +
                                3 * (x * kShrink + dx);
                top = std::max(top, CountOf(p));
              }
            auto* o = static_cast<uint8_t*>(q->pixels) + static_cast<ptrdiff_t>(y) * q->pitch + 3 * x;
            std::memcpy(o, PaintCounter::kPalette[top], 3);
          }
        small.push_back(q);
      }
    }
    SDL_FreeSurface(s);
  }
  if (montage && !small.empty()) {
    // Side by side, 8 pixels apart, with the palette as a strip of squares below.
    constexpr int kGap = 8, kKey = 24;
    int w = kGap, h = 0;
    for (SDL_Surface* q : small) {
      w += q->w + kGap;
      h = std::max(h, q->h);
    }
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h + 2 * kGap + kKey + kGap, 24, SDL_PIXELFORMAT_RGB24);
    if (out) {
      SDL_FillRect(out, nullptr, SDL_MapRGB(out->format, 128, 128, 128));
      int x = kGap;
      for (SDL_Surface* q : small) {
        SDL_Rect at{x, kGap, q->w, q->h};
        SDL_BlitSurface(q, nullptr, out, &at);
        x += q->w + kGap;
      }
      for (int c = 0; c <= PaintCounter::kTop; ++c) {
        SDL_Rect key{kGap + c * (kKey + 4), h + 2 * kGap, kKey, kKey};
        const uint8_t* p = PaintCounter::kPalette[c];
        SDL_FillRect(out, &key, SDL_MapRGB(out->format, p[0], p[1], p[2]));
      }
      if (IMG_SavePNG(out, montage) != 0) {
        std::fprintf(stderr, "%s: cannot be written (%s)\n", montage, IMG_GetError());
        ++bad;
      }
      SDL_FreeSurface(out);
    }
  }
  for (SDL_Surface* q : small) SDL_FreeSurface(q);
  return bad ? 1 : 0;
}
