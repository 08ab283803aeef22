#pragma once
#include <cstdint>

namespace sf {

/// One stream of random numbers (xoshiro256** seeded through splitmix64). Its own integer
/// mapping, not the standard library's distributions, so that a seed gives the same draws on
/// every toolchain.
class RandomStream {
 public:
  explicit RandomStream(uint64_t seed = 0x5eedull) { Seed(seed); }
  void Seed(uint64_t seed);
  /// A whole number from `min` up to `maxExclusive` - 1; `min` when the range is empty.
  int Range(int min, int maxExclusive);
  uint64_t Next();

 private:
  uint64_t s_[4];
};

/// The shared random generator, and the launch's own stream beside it. The launch stream is
/// seeded once (by --seed or the system) and draws nothing but each run's code; every run then
/// seeds the shared generator from its code, so a run plays the same whatever came before it.
class Random {
 public:
  /// A whole number from `min` up to `maxExclusive` - 1; `min` when the range is empty.
  static int Range(int min, int maxExclusive);
  /// A new game: seeds the launch stream and the shared generator.
  static void Seed(uint64_t seed);
  /// A new run: seeds the shared generator only (from the run's code).
  static void SeedRun(uint64_t seed);
  /// A fresh seed from the operating system's random source (the browser's crypto source in
  /// the page), below 2^53 so that `--seed` takes it back to replay the same game.
  static uint64_t SystemSeed();
  /// `seed` when one is given, else a SystemSeed(); seeds the launch stream and the shared
  /// generator with it, logs it once ("Random seed: N") and returns it.
  static uint64_t SeedForLaunch(bool given, uint64_t seed);
  /// The launch's stream (run codes).
  static RandomStream& Launch();
};

}  // namespace sf
