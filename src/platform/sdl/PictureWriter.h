#pragma once
// Pictures as PNG: a rectangle of the renderer's current target read back and encoded in memory;
// the caller writes the bytes with checked writes (the image library's own file writes do not
// report a full disk).
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace sf {

/// Encodes a surface as PNG into `png`.
bool EncodePng(SDL_Surface* surface, std::vector<uint8_t>& png, std::string& error);
/// Reads a rectangle of `sdl`'s current target (clamped to the canvas) and encodes it as PNG into
/// `png`. The target must be 1080 x 1920, so that its pixels are the canvas's. False with the
/// reason when it cannot.
bool ReadTargetPng(SDL_Renderer* sdl, Rect canvasRect, std::vector<uint8_t>& png, std::string& error);

}  // namespace sf
