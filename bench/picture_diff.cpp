// Compares two pictures of the same size pixel by pixel, for checking that a change to the
// renderer leaves the screens as they were (bench/screens.sh makes the pictures):
//
//   picture_diff [--tolerance 24] [--allow 0.5] BEFORE.png AFTER.png [BEFORE2.png AFTER2.png ...]
//
// Prints, per pair, the mean difference (0..255, over every channel), the largest, and the share
// of pixels that differ by more than --tolerance in some channel. Exits 1 when a pair differs in
// size, cannot be read, or has more than --allow percent of its pixels beyond the tolerance.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "PictureFile.h"

int main(int argc, char** argv) {
  int tolerance = 24;
  double allow = 0.5;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--tolerance") == 0 && i + 1 < argc) tolerance = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--allow") == 0 && i + 1 < argc) allow = std::atof(argv[++i]);
    else files.push_back(argv[i]);
  }
  if (files.empty() || files.size() % 2 != 0) {
    std::fprintf(stderr, "usage: picture_diff [--tolerance N] [--allow PERCENT] BEFORE AFTER [...]\n");
    return 2;
  }
  int failed = 0;
  std::printf("| picture | mean difference | largest | pixels beyond %d |\n|---|---:|---:|---:|\n", tolerance);
  for (size_t k = 0; k < files.size(); k += 2) {
    SDL_Surface* a = bench::LoadRgb(files[k]);
    SDL_Surface* b = bench::LoadRgb(files[k + 1]);
    if (!a || !b || a->w != b->w || a->h != b->h) {
      std::printf("| %s | unreadable or of another size | | |\n", files[k + 1]);
      ++failed;
    } else {
      double sum = 0;
      int largest = 0;
      long beyond = 0;
      for (int y = 0; y < a->h; ++y) {
        const auto* pa = static_cast<const unsigned char*>(a->pixels) + y * a->pitch;
        const auto* pb = static_cast<const unsigned char*>(b->pixels) + y * b->pitch;
        for (int x = 0; x < a->w; ++x) {
          int worst = 0;
          for (int c = 0; c < 3; ++c) {
            int d = std::abs(pa[x * 3 + c] - pb[x * 3 + c]);
            sum += d;
            if (d > worst) worst = d;
          }
          if (worst > largest) largest = worst;
          if (worst > tolerance) ++beyond;
        }
      }
      const double pixels = static_cast<double>(a->w) * a->h;
      const double share = 100.0 * static_cast<double>(beyond) / pixels;
      std::printf("| %s | %.3f | %d | %.3f %% |\n", files[k + 1], sum / (pixels * 3), largest, share);
      if (share > allow) ++failed;
    }
    if (a) SDL_FreeSurface(a);
    if (b) SDL_FreeSurface(b);
  }
  return failed ? 1 : 0;
}
