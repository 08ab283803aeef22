#pragma once
// A backend owns the loop's devices: it feeds the engine's input, calls Engine::Frame with the
// right clocks, and draws. The SDL one opens a window; the headless one has no devices and a
// fixed 1/60 s frame, and renders offscreen only when a picture is asked for.
#include <memory>
#include <string>

namespace sf {

struct BackendOptions {
  bool headless = false;
  /// Window build: start in fullscreen.
  bool fullscreen = false;
};

class Backend {
 public:
  virtual ~Backend() = default;
  /// Opens the devices (window, renderer, audio, fonts, sprites) and installs the engine's
  /// Platform and AudioDevice. False with a message for the player on a start-up failure
  /// ("no display: try --headless", "asset missing: <file>"). A missing audio device is not a
  /// failure: the game runs silent and logs one line.
  virtual bool Open(std::string& error) = 0;
  /// One frame: window events into the engine's input, Engine::Frame (game and real deltas),
  /// render and present. False once the player closed the window.
  virtual bool Frame() = 0;
  /// Writes what the current frame shows as a PNG (renders it first when headless).
  virtual bool Screenshot(const std::string& file, std::string& error) = 0;
  virtual bool headless() const = 0;
  /// Real seconds since Open (the window's clock; the simulated one when headless).
  virtual double Now() const = 0;
};

std::unique_ptr<Backend> MakeHeadlessBackend(const BackendOptions& options);
std::unique_ptr<Backend> MakeSdlBackend(const BackendOptions& options);

}  // namespace sf
