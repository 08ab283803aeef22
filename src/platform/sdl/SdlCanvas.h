#pragma once
// The window's drawing surface, shared by the desktop and the browser backends: the SDL window,
// its SDL renderer, the 1080 x 1920 target texture the scene is drawn on (scaled to fit the
// window with bars on the long sides) and our Renderer on top of them.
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
    /// The same when the canvas texture cannot be made.
    const char* cannotDraw = "";
  };

  SdlCanvas() = default;
  ~SdlCanvas() { Close(); }
  SdlCanvas(const SdlCanvas&) = delete;
  SdlCanvas& operator=(const SdlCanvas&) = delete;

  /// Takes `window` over (made by the backend, not null; destroyed in Close, also when this
  /// fails) and makes its SDL renderer, the canvas texture and the Renderer on them. False with
  /// a message for the player.
  bool Open(SDL_Window* window, const Setup& setup, std::string& error);
  /// Frame phase 7: the scene goes onto the canvas texture, which also serves screenshots.
  /// `now` is the backend's clock.
  void Render(double now);
  /// Puts the canvas on the window over the bars' colour and shows it.
  void Present();
  /// Reads a rectangle of the canvas texture (as last rendered) and writes it as PNG. False
  /// with the reason when nothing can be read yet.
  bool SavePng(const std::string& file, Rect canvasRect, std::string& error);
  /// Frees the Renderer's textures, then the texture, the SDL renderer and the window. Safe
  /// to call twice.
  void Close();

  /// True when the SDL renderer waits for the display's refresh on Present.
  bool vsync() const;
  /// True once Render has drawn a frame.
  bool rendered() const { return rendered_; }

  Renderer& renderer() { return renderer_; }
  SDL_Window* window() const { return window_; }
  SDL_Renderer* sdl() const { return sdl_; }
  SDL_Texture* texture() const { return texture_; }

 private:
  Renderer renderer_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool rendered_ = false;
};

}  // namespace sf
