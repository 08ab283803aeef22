#pragma once
// What every SDL backend (the window, the page) has in common: SDL's video brought up and taken
// down, the canvas drawn on, the mixer or (without a sound device) silence, the input
// translation, the device clock on the system's UTC clock, and the frame's real delta. A
// backend holds one, opens its window on it, and runs its frames through it.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/audio/SilentAudio.h"
#include "platform/window/SdlAudio.h"
#include "platform/window/SdlCanvas.h"
#include "platform/window/SdlInput.h"

namespace sf {

class Platform;

class SdlBase {
 public:
  /// `clock` is the backend's clock in seconds (for the silent device and the frame's drawing);
  /// it must keep working until Close.
  explicit SdlBase(std::function<double()> clock);
  ~SdlBase() { Close(); }
  SdlBase(const SdlBase&) = delete;
  SdlBase& operator=(const SdlBase&) = delete;

  /// SDL's video. False with "<failure> (SDL: <reason>)." for the player.
  bool InitVideo(const char* failure, std::string& error);
  /// Once the canvas is open: sound through the mixer, or silence with one log line
  /// ("<noSound> (<reason>); the game runs silent."), `platform` installed for the game, and
  /// the device clock on the system's UTC clock.
  void Install(Platform* platform, const char* noSound);
  /// The engine's delta for a frame starting at `now` (real seconds): a 60th of a second on the
  /// first frame and after `restart` (the clock was away), else the time since the last frame,
  /// never over a tenth of a second.
  float Delta(double now, bool restart = false);
  /// The engine's frame with `delta` (its render phase drawing on the canvas), then the
  /// present. True when a picture was presented (a still screen presents nothing new).
  bool RunFrame(float delta, const std::function<void()>& beforePresent = nullptr);
  /// Takes down what Install put up, then the canvas, the sound and SDL. Safe to call twice.
  void Close();

  SdlCanvas& canvas() { return canvas_; }
  SdlInput& input() { return input_; }
  /// Frames begun so far (calls to Delta).
  uint64_t frames() const { return frames_; }

 private:
  std::function<double()> clock_;
  SdlCanvas canvas_;
  MixerAudio mixer_;
  SilentAudio silent_;
  SdlInput input_;
  Platform* platform_ = nullptr;
  bool initialised_ = false;
  bool ownsClock_ = false;
  double last_ = 0;
  uint64_t frames_ = 0;
};

}  // namespace sf
