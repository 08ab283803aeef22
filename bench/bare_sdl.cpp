// The floor under the window build's frame: a bare SDL program that opens the window the game
// opens (same size rule, same renderer flags and fallback, same pacing) and only clears and
// presents it (its colour changing with each key pressed, for bench/latency). Frame times go to
// STAIRFALL_FRAMETIMES in the game's format, so bench/window_frames compares the two line by
// line.
//
//   bare_sdl [--frames N]     (default 3000)
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

uint64_t MonotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1'000'000'000ULL + static_cast<uint64_t>(t.tv_nsec);
}

}  // namespace

int main(int argc, char** argv) {
  long frames = 3000;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--frames") == 0) frames = std::atol(argv[i + 1]);

  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bare_sdl: %s\n", SDL_GetError());
    return 1;
  }
  // The game's window: portrait, about 80 % of the usable height, never wider than the screen.
  int h = 960, w = 540;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0) {
    h = std::max(480, usable.h * 8 / 10);
    w = h * 9 / 16;
    if (w > usable.w * 9 / 10) {
      w = std::max(270, usable.w * 9 / 10);
      h = w * 16 / 9;
    }
  }
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) {
    std::fprintf(stderr, "bare_sdl: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Renderer* renderer =
      SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  if (!renderer) {
    std::fprintf(stderr, "bare_sdl: %s\n", SDL_GetError());
    return 1;
  }
  SDL_RendererInfo info;
  bool vsync = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  std::fprintf(stderr, "bare_sdl: %dx%d, renderer %s%s\n", w, h, info.name, vsync ? ", vsync" : "");

  std::vector<uint64_t> times;
  times.reserve(static_cast<size_t>(3 * frames));
  uint64_t keys = 0;
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  bool quit = false;
  for (long f = 0; f < frames && !quit; ++f) {
    const uint64_t start = MonotonicNs();
    const Uint64 counter = SDL_GetPerformanceCounter();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) quit = true;
      if (e.type == SDL_KEYDOWN && !e.key.repeat) ++keys;
    }
    SDL_SetRenderDrawColor(renderer, static_cast<Uint8>(12 + (keys % 2) * 100), 12, 16, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    times.push_back(start);
    times.push_back(MonotonicNs());
    times.push_back(keys);
    // The game's pacing: about 60 frames a second without vsync.
    const double minFrame = vsync ? 1.0 / 240.0 : 1.0 / 60.0;
    const double spent = static_cast<double>(SDL_GetPerformanceCounter() - counter) / freq;
    if (spent < minFrame) SDL_Delay(static_cast<Uint32>((minFrame - spent) * 1000.0));
  }

  if (const char* file = std::getenv("STAIRFALL_FRAMETIMES"); file && *file) {
    if (std::FILE* out = std::fopen(file, "w")) {
      // One clear a frame: one draw call.
      for (size_t i = 0; i + 2 < times.size(); i += 3)
        std::fprintf(out, "%llu %llu 1 %llu\n", static_cast<unsigned long long>(times[i]),
                     static_cast<unsigned long long>(times[i + 1]), static_cast<unsigned long long>(times[i + 2]));
      std::fclose(out);
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
