#pragma once
// The browser's services: a URL opens in a new tab; a screenshot is shared as a PNG through the
// Web Share API where the browser can share files, and downloaded otherwise; vibration through
// navigator.vibrate where it exists; screenshots and toasts as in the window.
#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/services/Services.h"

namespace sf {

class Renderer;
class SdlCanvas;

class WebPlatform : public Platform {
 public:
  /// `canvas` holds the last rendered frame and draws the toasts; `clock` gives the backend's
  /// seconds (for the toast's three seconds).
  WebPlatform(SdlCanvas& canvas, std::function<double()> clock);

  /// Called before reading the canvas, so that a picture never shows an older frame.
  std::function<void()> beforeRead;

  /// A URL opens in a new tab; a file of the in-memory file system (a path starting with '/')
  /// is handed to the share sheet, or downloaded.
  void Open(const std::string& target) override;
  /// A file goes to the share sheet (or the downloads) with the message and the page's link.
  void Share(const std::string& target, const std::string& message, const std::string& query) override;
  void Vibrate() override;
  /// Draws the scene at 1080 x 1920 and encodes the rectangle as PNG (SdlCanvas::ReadPng).
  bool ScreenshotPng(Rect canvasRect, std::vector<uint8_t>& png, std::string& error) override;
  void Toast(const std::string& text) override;
  /// The page holds a screen wake lock while on (index.html; a browser without one plays on).
  void KeepScreenOn(bool on) override;
  /// The browser's prefers-reduced-motion.
  bool PrefersReducedMotion() const override;

 private:
  SdlCanvas& canvas_;
  Renderer& renderer_;
  std::function<double()> clock_;
  /// What happened to the last file handed over ("shared", "downloaded"), for the toast.
  std::string lastShare_;
};

}  // namespace sf
