// spritegen: draws every sprite of Stairfall with our own code (src/gen/Sprites.cpp) and
// writes them as PNG files.
//
//   spritegen <outdir> [<app icon dir>] [--digests FILE]
//
// The application icons go to the second folder at the sizes a desktop's icon theme and a web
// app manifest ask for. --digests FILE writes one line per sprite of its pixels
// (src/gen/Digest.h), which the page's test sets against the sprites the page draws with the
// same code. SDL is only used to write the PNG files.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gen/Digest.h"
#include "gen/Sprites.h"

namespace {

// The application icon at the sizes a desktop's icon theme and a web app manifest ask for.
const int kAppIconSizes[] = {48, 64, 128, 192, 256, 512};

bool SavePng(const sfgen::Picture& p, const std::string& path) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, p.w, p.h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return false;
  SDL_LockSurface(s);
  for (int y = 0; y < p.h; ++y)
    std::copy_n(p.rgba.data() + size_t(y) * size_t(p.w) * 4u, size_t(p.w) * 4u,
                static_cast<uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch));
  SDL_UnlockSurface(s);
  const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

bool MakeFolder(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) std::fprintf(stderr, "spritegen: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> folders;
  std::string digests;
  bool usage = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--digests" && i + 1 < argc) digests = argv[++i];
    else if (!arg.empty() && arg[0] != '-' && folders.size() < 2) folders.push_back(arg);
    else usage = true;
  }
  if (usage || folders.empty()) {
    std::fprintf(stderr, "usage: %s <outdir> [<app icon dir>] [--digests FILE]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out = folders[0];
  if (!MakeFolder(out)) return 1;
  int failed = 0, written = 0;
  std::string lines;
  for (const sfgen::SpriteInfo& s : sfgen::SpriteList()) {
    sfgen::Picture p;
    sfgen::DrawSprite(s.name, p);
    const std::string path = (out / (std::string(s.name) + ".png")).string();
    if (SavePng(p, path)) {
      ++written;
    } else {
      std::fprintf(stderr, "spritegen: cannot write %s: %s\n", path.c_str(), SDL_GetError());
      ++failed;
    }
    lines += sfgen::SpriteDigestLine(s.name, p.w, p.h, p.rgba) + "\n";
  }
  std::printf("spritegen: %d sprites written to %s\n", written, out.c_str());
  // The icons stay out of the game's assets: the desktop installs them, the page links them.
  if (folders.size() == 2) {
    const std::filesystem::path icons = folders[1];
    if (!MakeFolder(icons)) return 1;
    for (int size : kAppIconSizes) {
      const std::string path = (icons / ("icon-" + std::to_string(size) + ".png")).string();
      if (!SavePng(sfgen::DrawAppIcon(size), path)) {
        std::fprintf(stderr, "spritegen: cannot write %s: %s\n", path.c_str(), SDL_GetError());
        ++failed;
      }
    }
  }
  if (!digests.empty()) {
    std::FILE* f = std::fopen(digests.c_str(), "wb");
    const bool ok = f && std::fwrite(lines.data(), 1, lines.size(), f) == lines.size();
    if (!(f && std::fclose(f) == 0 && ok)) {
      std::fprintf(stderr, "spritegen: cannot write %s\n", digests.c_str());
      ++failed;
    }
  }
  return failed ? 1 : 0;
}
