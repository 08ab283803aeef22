/*
 * Turns part of a renderer's current target into PNG bytes in memory. ReadTargetPng clamps the
 * rectangle, copies its pixels into a temporary RGB surface and passes that to EncodePng, which
 * gives SDL_image a stream whose writes land in the caller's vector. A failure at any step returns
 * false with the reason in `error`.
 */
#include "platform/sdl/PictureWriter.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "platform/sdl/DrawBatch.h"
#include "platform/services/Services.h"

namespace sf {

namespace {

// An SDL stream that appends everything written to it to a byte vector.
size_t SDLCALL AppendToVector(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(rw->hidden.unknown.data1);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size * count);
  // SDL counts objects here, not bytes; fewer than `count` would be taken as a failed write.
  return count;
}
int SDLCALL CloseVectorStream(SDL_RWops* rw) {
  // Frees the stream alone; the vector belongs to the caller.
  SDL_FreeRW(rw);
  return 0;
}
// A write-only stream: it cannot tell its size, seek or be read.
Sint64 SDLCALL NoSize(SDL_RWops*) { return -1; }
Sint64 SDLCALL NoSeek(SDL_RWops*, Sint64, int) { return -1; }
size_t SDLCALL NoRead(SDL_RWops*, void*, size_t, size_t) { return 0; }

}  // namespace

bool EncodePng(SDL_Surface* surface, std::vector<uint8_t>& png, std::string& error) {
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) {
    error = std::string("no memory for the picture (") + SDL_GetError() + ")";
    return false;
  }
  // SDL_AllocRW leaves every member but the type unset.
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->size = NoSize;
  rw->seek = NoSeek;
  rw->read = NoRead;
  rw->write = AppendToVector;
  rw->close = CloseVectorStream;
  rw->hidden.unknown.data1 = &png;
  // The 1 has SDL_image close the stream, so `rw` must not be used or freed after this.
  if (IMG_SavePNG_RW(surface, rw, 1) != 0) {
    error = std::string("the picture cannot be encoded (") + IMG_GetError() + ")";
    return false;
  }
  return true;
}

bool ReadTargetPng(SDL_Renderer* sdl, Rect canvasRect, std::vector<uint8_t>& png, std::string& error) {
  if (!sdl) {
    error = "nothing has been drawn";
    return false;
  }
  // Rounded outwards so that partly covered pixels are kept: x 10.4 with w 5.2 gives 10 to 16, six
  // pixels. A rectangle past the right edge collapses to x0 = x1 = 1080 and is refused below.
  int x0 = std::clamp(static_cast<int>(std::floor(canvasRect.x)), 0, Screen::width);
  int y0 = std::clamp(static_cast<int>(std::floor(canvasRect.y)), 0, Screen::height);
  int x1 = std::clamp(static_cast<int>(std::ceil(canvasRect.x + canvasRect.w)), 0, Screen::width);
  int y1 = std::clamp(static_cast<int>(std::ceil(canvasRect.y + canvasRect.h)), 0, Screen::height);
  if (x1 <= x0 || y1 <= y0) {
    error = "the rectangle lies outside the screen";
    return false;
  }
  SDL_Rect rect{x0, y0, x1 - x0, y1 - y0};
  NoLogicalSize pixels(sdl);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, rect.w, rect.h, 24, SDL_PIXELFORMAT_RGB24);
  if (!s) {
    error = std::string("no memory for the picture (") + SDL_GetError() + ")";
    return false;
  }
  bool ok = SDL_RenderReadPixels(sdl, &rect, SDL_PIXELFORMAT_RGB24, s->pixels, s->pitch) == 0;
  if (!ok) error = std::string("the frame cannot be read (") + SDL_GetError() + ")";
  // EncodePng appends, so bytes from an earlier picture must go first.
  png.clear();
  if (ok && !EncodePng(s, png, error)) ok = false;
  SDL_FreeSurface(s);
  return ok;
}

}  // namespace sf
