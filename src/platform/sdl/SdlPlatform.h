#pragma once
// The window build's services: the desktop's opener (xdg-open, spawned with an argument
// vector, never through a shell), gamepad rumble, screenshots of the last frame and toasts.
#include <SDL.h>

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/services/Services.h"

namespace sf {

class Renderer;

class SdlPlatform : public Platform {
 public:
  /// `clock` gives the backend's seconds (for the toast's three seconds).
  SdlPlatform(Renderer& renderer, std::function<double()> clock);
  ~SdlPlatform() override;

  /// The renderer and the canvas texture that holds the last rendered frame.
  void Attach(SDL_Renderer* sdl, SDL_Texture* canvas);

  void Open(const std::string& target) override;
  void Vibrate() override;
  bool SaveScreenshot(const std::string& file, Rect canvasRect) override;
  void Toast(const std::string& text) override;

  /// Reads the canvas texture and writes the rectangle as PNG.
  bool WriteCanvas(const std::string& file, Rect canvasRect, std::string& error);

  /// Gamepads come and go while the game runs (SDL's device events).
  void AddGamepad(int deviceIndex);
  void RemoveGamepad(SDL_JoystickID instance);
  void CloseGamepads();
  int gamepadCount() const { return static_cast<int>(pads_.size()); }

  /// Collects openers that have exited, so none is left a zombie; logs the ones that failed.
  void ReapChildren();

 private:
  struct Child {
    pid_t pid;
    std::string target;
  };
  Renderer& renderer_;
  std::function<double()> clock_;
  SDL_Renderer* sdl_ = nullptr;
  SDL_Texture* canvas_ = nullptr;
  std::vector<SDL_GameController*> pads_;
  std::vector<Child> children_;
};

}  // namespace sf
