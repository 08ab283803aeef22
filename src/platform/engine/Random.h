#pragma once
#include <cstdint>

namespace sf {

/// The one shared random generator. Its own integer mapping (not the standard library's
/// distributions) so that a seed gives the same draws on every toolchain.
class Random {
 public:
  /// A whole number from `min` up to `maxExclusive` - 1; `min` when the range is empty.
  static int Range(int min, int maxExclusive);
  static void Seed(uint64_t seed);
  /// A fresh seed from the operating system's random source (the browser's crypto source in
  /// the page), below 2^53 so that `--seed` takes it back to replay the same game.
  static uint64_t SystemSeed();
  /// `seed` when one is given, else a SystemSeed(); seeds the generator with it, logs it once
  /// ("Random seed: N") and returns it.
  static uint64_t SeedForLaunch(bool given, uint64_t seed);
};

}  // namespace sf
