#pragma once
// A PNG read into RGB24, for the benchmarks that compare or count pictures. Null when it cannot
// be read (IMG_GetError says why); the caller frees it.
#include <SDL.h>
#include <SDL_image.h>

namespace bench {

inline SDL_Surface* LoadRgb(const char* file) {
  SDL_Surface* s = IMG_Load(file);
  if (!s) return nullptr;
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB24, 0);
  SDL_FreeSurface(s);
  return rgb;
}

}  // namespace bench
