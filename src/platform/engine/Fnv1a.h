#pragma once
// 64-bit FNV-1a, the one hash of the game: run codes seed their staircases with it, the made
// assets' digests (which the page's test sets against the desktop's) are written with it, and
// the renderer keys its caches and its frame digest on it. Its values never change: a code
// played again must lay the same stairs.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sf {

class Fnv1a {
 public:
  static constexpr uint64_t kOffset = 0xcbf29ce484222325ull;
  static constexpr uint64_t kPrime = 0x100000001b3ull;

  /// A hash from the start, or one that goes on from an earlier `value()`.
  constexpr explicit Fnv1a(uint64_t state = kOffset) : h_(state) {}

  constexpr Fnv1a& Add(uint8_t byte) {
    h_ ^= byte;
    h_ *= kPrime;
    return *this;
  }
  constexpr Fnv1a& Add(std::string_view bytes) {
    for (char c : bytes) Add(static_cast<uint8_t>(c));
    return *this;
  }
  Fnv1a& Add(const void* bytes, size_t n) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < n; ++i) Add(b[i]);
    return *this;
  }

  constexpr uint64_t value() const { return h_; }

 private:
  uint64_t h_;
};

/// The hash of `bytes` from the start.
constexpr uint64_t Fnv1a64(std::string_view bytes) { return Fnv1a().Add(bytes).value(); }

}  // namespace sf
