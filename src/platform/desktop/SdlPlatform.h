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
class SdlCanvas;

class SdlPlatform : public Platform {
 public:
  /// `canvas` holds the last rendered frame and draws the toasts; `clock` gives the backend's
  /// seconds (for the toast's three seconds).
  SdlPlatform(SdlCanvas& canvas, std::function<double()> clock);
  ~SdlPlatform() override;

  void Open(const std::string& target) override;
  void Vibrate() override;
  /// Draws the scene at 1080 x 1920 and encodes the rectangle as PNG (SdlCanvas::ReadPng).
  bool ScreenshotPng(Rect canvasRect, std::vector<uint8_t>& png, std::string& error) override;
  void Toast(const std::string& text) override;
  /// A click or touch at canvas (x, y), before the game sees it: on a message that names an
  /// address, it copies the address to the clipboard and puts the message away. True when it
  /// took the click.
  bool ClickOnToast(float x, float y);
  /// Names the saved picture in the log (the message names it on screen); no viewer opens for
  /// it, press after press.
  void Share(const std::string& file, const std::string& message, const std::string& query) override;

  /// Gamepads come and go while the game runs (SDL's device events). A pad without the buttons
  /// the game uses is ignored with one log line.
  void AddGamepad(int deviceIndex);
  /// A joystick SDL has no gamepad mapping for: one log line, and nothing else.
  void NoteJoystick(int deviceIndex);
  /// True when the device was one of the game's pads (it is closed now).
  bool RemoveGamepad(SDL_JoystickID instance);
  void CloseGamepads();
  bool HasGamepad() const override { return !pads_.empty(); }

  /// Collects openers that have exited, so none is left a zombie; a failed one is logged and
  /// its address shown in a message, to be opened by hand.
  void ReapChildren();
  /// Openers started and not collected yet.
  size_t openersRunning() const { return children_.size(); }
  /// The opener program (found on PATH): "xdg-open".
  std::string opener = "xdg-open";

 private:
  struct Child {
    pid_t pid;
    std::string address;  // what the opener was given
  };
  void OpenFailed(const std::string& address, const std::string& why);
  SdlCanvas& canvas_;
  Renderer& renderer_;
  std::function<double()> clock_;
  std::vector<SDL_GameController*> pads_;
  std::vector<Child> children_;
  std::string nextCopy_;  // the address the next message names
  std::string copy_;      // the address the message on screen names, for a click to copy
};

}  // namespace sf
