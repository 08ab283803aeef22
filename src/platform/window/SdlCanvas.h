#pragma once
// The window's drawing surface, shared by the desktop and the browser backends: the SDL window,
// its SDL renderer and our Renderer on top of them, which draws the scene straight onto the
// window at its pixel size (the reference canvas scaled to fit, the background filling the bars
// on the long sides). Pictures are drawn apart, at 1080 x 1920.
#include <SDL.h>

#include <string>

#include "platform/sdl/Renderer.h"

namespace sf {

class SdlCanvas {
 public:
  /// How the SDL renderer is made and what the player reads when it cannot be.
  struct Setup {
    /// SDL_RENDERER_* flags to ask for; SDL_RENDERER_TARGETTEXTURE is always added.
    Uint32 rendererFlags = SDL_RENDERER_ACCELERATED;
    /// With none to be had for those flags, log it and draw in software.
    bool softwareFallback = false;
    /// The start of the error when there is no SDL renderer: "<noRenderer> (SDL: <reason>)."
    const char* noRenderer = "";
    /// The same when the SDL renderer cannot lay the canvas out on the window.
    const char* cannotDraw = "";
    /// A frame that would draw what the window shows already is neither drawn nor presented.
    bool skipStillFrames = false;
  };

  SdlCanvas() = default;
  ~SdlCanvas() { Close(); }
  SdlCanvas(const SdlCanvas&) = delete;
  SdlCanvas& operator=(const SdlCanvas&) = delete;

  /// Takes `window` over (made by the backend, not null; destroyed in Close, also when this
  /// fails) and makes its SDL renderer and the Renderer on it. False with a message for the
  /// player.
  bool Open(SDL_Window* window, const Setup& setup, std::string& error);
  /// Frame phase 7: the scene goes onto the window's backbuffer. `now` is the backend's clock.
  /// With still frames skipped, a frame that would draw the picture the window shows already
  /// (nothing moved, faded, changed or came in) is not drawn.
  void Render(double now);
  /// The window's size changed: the canvas is laid out again on the window's real pixels now
  /// (not at the next resize), the next frame is drawn whatever it shows, and the new size is
  /// logged.
  void Resized();
  /// Shows the frame (drawing it first if this frame's render phase did not). False when there
  /// was nothing new to show and nothing was presented.
  bool Present();
  /// The next frame is drawn and presented whatever it shows (input came, the window changed).
  void Invalidate() { dirty_ = true; }
  /// Draws the scene as it is now at 1080 x 1920 into a texture made for the picture, and
  /// encodes a rectangle of it as PNG. False with the reason when it cannot.
  bool ReadPng(Rect canvasRect, std::vector<uint8_t>& png, std::string& error);
  /// Frees the Renderer's textures, then the SDL renderer and the window. Safe to call twice.
  void Close();

  /// True when the SDL renderer waits for the display's refresh on Present.
  bool vsync() const;
  /// True once Render has drawn a frame.
  bool rendered() const { return rendered_; }

  Renderer& renderer() { return renderer_; }
  SDL_Window* window() const { return window_; }
  SDL_Renderer* sdl() const { return sdl_; }

 private:
  bool MakeLayer(int w, int h);
  void DropLayer();

  Renderer renderer_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  bool rendered_ = false;
  bool drawnSincePresent_ = false;
  bool skipStill_ = false;
  bool still_ = false;   // this frame shows what the window shows: nothing to present
  bool dirty_ = true;
  uint64_t shown_ = 0;   // the digest of the picture the window shows
  double shownAt_ = 0;
  // The last frame drawn, draw by draw, and the textures' changes it was drawn with.
  std::vector<DrawBatch::Drawn> drawn_, frame_;
  uint64_t drawnChanges_ = ~0ull;
  int smallRun_ = 0;  // frames drawn in a row that changed a small part of the last
  // The window's picture kept in a texture while small parts change (layerHolds_: it holds
  // the last frame drawn).
  SDL_Texture* layer_ = nullptr;
  int layerW_ = 0, layerH_ = 0;
  bool layerHolds_ = false;
  bool noLayer_ = false;  // the renderer could not make one
  double lastNow_ = 0;  // the clock of the last Render, for a picture or a frame drawn late
};

}  // namespace sf
