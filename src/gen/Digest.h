#pragma once
// One line per made asset, "<kind> <name> <shape> <digest>", the same in the desktop's tools
// and in the page: the page's browser test sets its lines against the desktop build's, so that
// a sample or a pixel that came out differently shows as the asset it belongs to. The digest
// is 64-bit FNV-1a over the bytes (16-bit samples little-endian; RGBA pixels row by row).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/engine/Fnv1a.h"

namespace sfgen {

// The game's FNV-1a (platform/engine/Fnv1a.h) over the asset's bytes.
class Fnv64 {
 public:
  void Add(const std::vector<uint8_t>& bytes) { h_.Add(bytes.data(), bytes.size()); }
  void Add(const std::vector<int16_t>& samples) {
    for (int16_t s : samples) {
      const auto u = static_cast<uint16_t>(s);
      h_.Add(static_cast<uint8_t>(u & 0xff)).Add(static_cast<uint8_t>(u >> 8));
    }
  }
  std::string Hex() const {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h_.value()));
    return text;
  }

 private:
  sf::Fnv1a h_;
};

/// "sprite player 256x256 0123456789abcdef"
inline std::string SpriteDigestLine(const std::string& name, int w, int h, const std::vector<uint8_t>& rgba) {
  Fnv64 f;
  f.Add(rgba);
  return "sprite " + name + " " + std::to_string(w) + "x" + std::to_string(h) + " " + f.Hex();
}

/// "sound Music/bgm 2x1058400 0123456789abcdef" (channels x frames)
inline std::string SoundDigestLine(const std::string& path, int channels, const std::vector<int16_t>& pcm) {
  Fnv64 f;
  f.Add(pcm);
  return "sound " + path + " " + std::to_string(channels) + "x" + std::to_string(pcm.size() / static_cast<size_t>(channels)) +
         " " + f.Hex();
}

}  // namespace sfgen
