/*
 * Draws the scene into a canvas-sized texture, then shows that texture in the window. Open has to
 * succeed before Render fills the texture; Present copies it out, and SavePng reads the same
 * pixels, so a picture needs no redraw.
 */
#include "platform/sdl/SdlCanvas.h"

#include "platform/engine/Log.h"
#include "platform/services/Services.h"

namespace sf {

bool SdlCanvas::Open(SDL_Window* window, const Setup& setup, std::string& error) {
  // Stored before any step can fail, so that Close destroys the window even after a failed Open.
  window_ = window;
  sdl_ = SDL_CreateRenderer(window_, -1, setup.rendererFlags | SDL_RENDERER_TARGETTEXTURE);
  if (!sdl_ && setup.softwareFallback) {
    Log::Write(std::string("No accelerated renderer (") + SDL_GetError() + "); drawing in software.");
    sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  }
  if (!sdl_) {
    error = std::string(setup.noRenderer) + " (SDL: " + SDL_GetError() + ").";
    return false;
  }
  // The reference canvas, scaled to fit the window with bars on the long sides.
  SDL_RenderSetLogicalSize(sdl_, Screen::width, Screen::height);
  texture_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, Screen::width, Screen::height);
  if (!texture_) {
    error = std::string(setup.cannotDraw) + " (SDL: " + SDL_GetError() + ").";
    return false;
  }
  return renderer_.Open(sdl_, error);
}

void SdlCanvas::Render(double now) {
  SDL_SetRenderTarget(sdl_, texture_);
  renderer_.Draw(now);
  SDL_SetRenderTarget(sdl_, nullptr);
  rendered_ = true;
}

void SdlCanvas::Present() {
  SDL_SetRenderDrawColor(sdl_, 12, 12, 16, 255);
  SDL_RenderClear(sdl_);
  // In a 1920 x 1080 window the scale is 1080 / 1920 = 0.5625: the copy is about 608 pixels wide,
  // and the clear colour stays visible as bars left and right.
  SDL_RenderCopy(sdl_, texture_, nullptr, nullptr);
  SDL_RenderPresent(sdl_);
}

bool SdlCanvas::SavePng(const std::string& file, Rect canvasRect, std::string& error) {
  if (!sdl_ || !texture_) {
    error = "no frame has been drawn";
    return false;
  }
  SDL_Texture* before = SDL_GetRenderTarget(sdl_);
  SDL_SetRenderTarget(sdl_, texture_);
  bool ok = renderer_.SavePng(file, canvasRect, error);
  SDL_SetRenderTarget(sdl_, before);
  return ok;
}

void SdlCanvas::Close() {
  // Textures go before the SDL renderer that made them, and that before its window.
  renderer_.Close();
  if (texture_) SDL_DestroyTexture(texture_);
  if (sdl_) SDL_DestroyRenderer(sdl_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  sdl_ = nullptr;
  window_ = nullptr;
}

bool SdlCanvas::vsync() const {
  SDL_RendererInfo info;
  // Asks the renderer itself, since a requested vsync flag may not have been granted.
  return sdl_ && SDL_GetRendererInfo(sdl_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
}

}  // namespace sf
