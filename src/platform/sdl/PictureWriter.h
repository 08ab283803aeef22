#pragma once
// Pictures as PNG files: a rectangle of the renderer's current target read back, encoded in
// memory and written by one checked write (the image library's own file writes do not report a
// full disk).
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Widgets.h"

namespace sf {

/// Encodes a surface as PNG into `png`.
bool EncodePng(SDL_Surface* surface, std::vector<uint8_t>& png, std::string& error);
/// Reads a rectangle of `sdl`'s current target (clamped to the canvas) and writes it as PNG. The
/// target must be 1080 x 1920, so that its pixels are the canvas's. False with the reason when
/// any write fails (a full disk), the file then incomplete.
bool SaveTargetPng(SDL_Renderer* sdl, const std::string& file, Rect canvasRect, std::string& error);

}  // namespace sf
