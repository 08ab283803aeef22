#include "platform/sdl/OffscreenPictures.h"

#include <SDL.h>

#include "platform/engine/Log.h"
#include "platform/sdl/PaintCounter.h"
#include "platform/sdl/PictureWriter.h"
#include "platform/sdl/Renderer.h"
#include "platform/services/Services.h"

namespace sf {

struct OffscreenPictures::Surface {
  Renderer renderer;
  SDL_Surface* surface = nullptr;
  SDL_Renderer* sdl = nullptr;
  // STAIRFALL_OVERDRAW=1 (or =batched): each picture shows how many times each pixel was
  // painted instead.
  bool overdraw = false;
  PaintCounter paints;

  ~Surface() {
    // Reverse order of Ensure: the Renderer closes while its SDL renderer still exists, and the
    // surface goes last because the software renderer draws into it.
    renderer.Close();
    if (sdl) SDL_DestroyRenderer(sdl);
    if (surface) SDL_FreeSurface(surface);
  }

  /// Made on the first picture: a run that takes none needs none.
  bool Ensure(std::string& error) {
    if (sdl) return true;
    surface = SDL_CreateRGBSurfaceWithFormat(0, Screen::width, Screen::height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
      error = std::string("no memory for the picture (") + SDL_GetError() + ")";
      return false;
    }
    sdl = SDL_CreateSoftwareRenderer(surface);
    if (!sdl) {
      error = std::string("no software renderer (") + SDL_GetError() + ")";
      SDL_FreeSurface(surface);
      surface = nullptr;
      return false;
    }
    // Pictures without the font still show everything else; the renderer logs it once.
    std::string ignored;
    renderer.Open(sdl, ignored, false);
    // =batched: the draws of a renderer that batches (the window's on OpenGL, the page's).
    const char* env = SDL_getenv("STAIRFALL_OVERDRAW");
    overdraw = env && (SDL_strcmp(env, "1") == 0 || SDL_strcmp(env, "batched") == 0);
    if (overdraw) renderer.CountPaints(&paints);
    if (overdraw && SDL_strcmp(env, "batched") == 0) renderer.SetBatching(true);
    return true;
  }
};

OffscreenPictures::OffscreenPictures() : surface_(std::make_unique<Surface>()) {}
OffscreenPictures::~OffscreenPictures() = default;

bool OffscreenPictures::ReadPng(Rect canvasRect, double now, std::vector<uint8_t>& png, std::string& error) {
  if (!surface_->Ensure(error)) return false;
  if (surface_->overdraw) surface_->paints.Reset(Screen::width, Screen::height);
  surface_->renderer.Draw(now);
  if (!surface_->overdraw) return surface_->renderer.ReadPng(canvasRect, png, error);
  // The counts of the whole canvas as a picture (the rectangle asked for is ignored).
  SDL_Surface* picture = surface_->paints.Picture();
  if (!picture) {
    error = std::string("no memory for the picture (") + SDL_GetError() + ")";
    return false;
  }
  Log::Write("Overdraw: " + std::to_string(surface_->paints.emptyDraws()) + " draws painted no pixel, " +
             std::to_string(surface_->paints.invisibleDraws()) + " were fully transparent.");
  png.clear();
  const bool ok = EncodePng(picture, png, error);
  SDL_FreeSurface(picture);
  return ok;
}

void OffscreenPictures::ShowToast(const std::string& text, double now) { surface_->renderer.ShowToast(text, now); }

}  // namespace sf
