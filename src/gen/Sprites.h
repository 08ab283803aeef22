#pragma once
// Every sprite of the game, drawn by our own code: tools/spritegen.cpp writes them as PNG files
// for the desktop; the page draws them itself with this same code. Standard library only.
#include <cstdint>
#include <string>
#include <vector>

namespace sfgen {

/// 8-bit RGBA with straight (not premultiplied) alpha, rows packed top to bottom.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
};

struct SpriteInfo {
  const char* name;  // the game's name for it, "player" (the desktop's file is player.png)
  int w, h;
};

/// Every sprite, in the order they are listed in tools/README.md.
const std::vector<SpriteInfo>& SpriteList();

/// Draws the sprite of that name; false when there is none.
bool DrawSprite(const std::string& name, Picture& out);

/// The application icon at `size` x `size` (the sprite "icon" at 256).
Picture DrawAppIcon(int size);

}  // namespace sfgen
