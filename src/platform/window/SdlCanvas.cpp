#include "platform/window/SdlCanvas.h"

#include <algorithm>
#include <string>

#include "platform/engine/Log.h"
#include "platform/services/Services.h"

namespace sf {

namespace {
// A still screen is drawn again this often anyway, in case the window lost its picture unseen.
constexpr double kStillRefresh = 1.0;
}  // namespace

bool SdlCanvas::Open(SDL_Window* window, const Setup& setup, std::string& error) {
  window_ = window;
  skipStill_ = setup.skipStillFrames;
  sdl_ = SDL_CreateRenderer(window_, -1, setup.rendererFlags | SDL_RENDERER_TARGETTEXTURE);
  if (!sdl_ && setup.softwareFallback) {
    Log::Write(std::string("No accelerated renderer (") + SDL_GetError() + "); drawing in software.");
    sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  }
  if (!sdl_) {
    error = std::string(setup.noRenderer) + " (SDL: " + SDL_GetError() + ").";
    return false;
  }
  // The reference canvas as SDL sees it: mouse positions arrive on the canvas, the letterbox
  // taken out. The renderer draws at the window's pixels itself (it sets this aside meanwhile).
  if (SDL_RenderSetLogicalSize(sdl_, Screen::width, Screen::height) != 0) {
    error = std::string(setup.cannotDraw) + " (SDL: " + SDL_GetError() + ").";
    return false;
  }
  return renderer_.Open(sdl_, error);
}

void SdlCanvas::Render(double now) {
  lastNow_ = now;
  SDL_SetRenderTarget(sdl_, nullptr);
  // The scale the slow motions step by in the frames to come (whole pixels of this window).
  int ow = 0, oh = 0;
  if (SDL_GetRendererOutputSize(sdl_, &ow, &oh) == 0 && ow > 0 && oh > 0)
    Screen::SetPixelScale(std::min(static_cast<float>(ow) / Screen::width, static_cast<float>(oh) / Screen::height));
  rendered_ = true;
  drawnSincePresent_ = true;
  still_ = false;
  if (!skipStill_) {
    renderer_.Draw(now);
    return;
  }
  // What the frame would draw, compared with what the window shows: the same, and nothing
  // else asked for a picture, it is left as it is (time and sound go on all the same).
  const uint64_t digest = renderer_.Signature(now);
  if (!dirty_ && digest == shown_ && now - shownAt_ < kStillRefresh) {
    still_ = true;
    return;
  }
  const uint64_t changes = renderer_.textureChanges();
  // This frame's draws as the digest found them (drawing may record pieces of its own).
  frame_.assign(renderer_.recorded().begin(), renderer_.recorded().end());
  SDL_Rect part{0, 0, 0, 0};
  const bool small = !dirty_ && changes == drawnChanges_ && ChangedPart(drawn_, frame_, part) &&
                     static_cast<int64_t>(part.w) * part.h * 3 <= static_cast<int64_t>(ow) * oh;
  shown_ = digest;
  shownAt_ = now;
  dirty_ = false;
  smallRun_ = small ? smallRun_ + 1 : 0;
  if (smallRun_ >= 2 && (layerHolds_ || MakeLayer(ow, oh))) {
    // A small part changed, again: the picture is kept in a texture of the window's size, only
    // that part of it is drawn again, and the whole is copied to the window. A float or a
    // pulse then costs its own few pixels and one copy, not the screen's every layer.
    SDL_SetRenderTarget(sdl_, layer_);
    if (!layerHolds_) renderer_.Draw(now);
    else if (part.w > 0 && part.h > 0) renderer_.DrawWithin(now, part);
    SDL_SetRenderTarget(sdl_, nullptr);
    layerHolds_ = true;
    NoLogicalSize pixels(sdl_);
    SDL_RenderCopy(sdl_, layer_, nullptr, nullptr);
  } else {
    layerHolds_ = false;
    renderer_.Draw(now);
  }
  // A texture changed while the frame was drawn: the next one is drawn whole.
  drawn_.swap(frame_);
  drawnChanges_ = renderer_.textureChanges() == changes ? changes : ~0ull;
}

bool SdlCanvas::MakeLayer(int w, int h) {
  if (layer_ && layerW_ == w && layerH_ == h) return true;
  DropLayer();
  if (noLayer_) return false;
  layer_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!layer_) {
    // Every frame is drawn whole then, as it was before there was a kept picture.
    Log::Write(std::string("No texture to keep the window's picture in (") + SDL_GetError() +
               "); still screens are drawn whole.");
    noLayer_ = true;
    return false;
  }
  layerW_ = w;
  layerH_ = h;
  // Copied one to one and whole onto the window.
  SDL_SetTextureBlendMode(layer_, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(layer_, SDL_ScaleModeNearest);
  renderer_.SetWindowLayer(layer_);
  return true;
}

void SdlCanvas::DropLayer() {
  renderer_.SetWindowLayer(nullptr);
  if (layer_) SDL_DestroyTexture(layer_);
  layer_ = nullptr;
  layerHolds_ = false;
}

void SdlCanvas::Resized() {
  if (!sdl_ || !window_) return;
  // SDL lays the logical canvas out again from the renderer's output size as it is now; the
  // renderer reads that size at every frame.
  SDL_RenderSetLogicalSize(sdl_, Screen::width, Screen::height);
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window_, &w, &h);
  SDL_GetRendererOutputSize(sdl_, &pw, &ph);
  Log::Write("Window: " + std::to_string(w) + " x " + std::to_string(h) + " (" + std::to_string(pw) + " x " +
             std::to_string(ph) + " pixels)");
  drawnSincePresent_ = false;  // the next Present draws the frame for the new size
  dirty_ = true;               // even if the scene is still: the window is not
}

bool SdlCanvas::Present() {
  // A frame whose render phase did not run still shows the scene, not a stale backbuffer.
  if (!drawnSincePresent_) Render(lastNow_);
  drawnSincePresent_ = false;
  if (still_) return false;
  SDL_RenderPresent(sdl_);
  return true;
}

bool SdlCanvas::ReadPng(Rect canvasRect, std::vector<uint8_t>& png, std::string& error) {
  if (!sdl_) {
    error = "no frame has been drawn";
    return false;
  }
  // The picture is the scene as it is now, drawn once at the canvas's own size into a texture
  // that lives only for this call.
  SDL_Texture* target =
      SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, Screen::width, Screen::height);
  if (!target) {
    error = std::string("no memory for the picture (SDL: ") + SDL_GetError() + ")";
    return false;
  }
  SDL_Texture* before = SDL_GetRenderTarget(sdl_);
  SDL_SetRenderTarget(sdl_, target);
  renderer_.Draw(lastNow_);
  bool ok = renderer_.ReadPng(canvasRect, png, error);
  SDL_SetRenderTarget(sdl_, before);
  SDL_DestroyTexture(target);
  return ok;
}

void SdlCanvas::Close() {
  DropLayer();
  renderer_.Close();
  if (sdl_) SDL_DestroyRenderer(sdl_);
  if (window_) SDL_DestroyWindow(window_);
  sdl_ = nullptr;
  window_ = nullptr;
}

bool SdlCanvas::vsync() const {
  SDL_RendererInfo info;
  return sdl_ && SDL_GetRendererInfo(sdl_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
}

}  // namespace sf
