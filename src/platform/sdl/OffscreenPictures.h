#pragma once
// Pictures of the scene without a window: the shared renderer draws into a software renderer on a
// 1080 x 1920 surface, which needs no video driver (it works with no DISPLAY), and encodes PNG.
// The header holds no SDL type, so a backend without SDL (the headless one) can use it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace sf {

class OffscreenPictures {
 public:
  OffscreenPictures();
  ~OffscreenPictures();
  OffscreenPictures(const OffscreenPictures&) = delete;
  OffscreenPictures& operator=(const OffscreenPictures&) = delete;

  /// Draws the scene as it is now (`now` is the backend's clock, for the toast) and encodes a
  /// rectangle of the canvas as PNG into `png`. False with the reason when it cannot.
  bool ReadPng(Rect canvasRect, double now, std::vector<uint8_t>& png, std::string& error);
  /// Shows `text` in the pictures taken until a few seconds after `now`.
  void ShowToast(const std::string& text, double now);

 private:
  struct Surface;
  std::unique_ptr<Surface> surface_;
};

}  // namespace sf
