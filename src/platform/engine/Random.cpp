/*
 * Provides repeatable random numbers from two separate streams, the shared one behind
 * Random::Range and the Launch one, each starting from a constant until it is seeded.
 * SeedForLaunch draws a system seed when none is given, seeds both streams and logs the value for
 * replay.
 */
#include "platform/engine/Random.h"

#include <chrono>
#include <exception>
#include <random>
#include <string>

#include "platform/engine/Log.h"

namespace sf {
// Each word gets its own mixed value, so even seed 0 leaves no all-zero state, from which Next
// would return 0 forever.
void RandomStream::Seed(uint64_t seed) {
  for (auto& v : s_) {
    seed += 0x9e3779b97f4a7c15ull;
    uint64_t z = seed;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    v = z ^ (z >> 31);
  }
}

namespace {
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

RandomStream& Shared() {
  static RandomStream g(0x5eedull);
  return g;
}
}  // namespace

uint64_t RandomStream::Next() {
  uint64_t result = Rotl(s_[1] * 5, 7) * 9;
  uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0]; s_[3] ^= s_[1]; s_[1] ^= s_[2]; s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 45);
  return result;
}

int RandomStream::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
  // Rejection sampling keeps every value equally likely.
  uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  // For span 10 the limit is 18446744073709551610, so the top six values, which would favour
  // remainders 0 to 5, are drawn again.
  uint64_t r;
  do { r = Next(); } while (r >= limit);
  return static_cast<int>(min + static_cast<int64_t>(r % span));
}

RandomStream& Random::Launch() {
  static RandomStream g(0x1a0c4ull);
  return g;
}

int Random::Range(int min, int maxExclusive) { return Shared().Range(min, maxExclusive); }

void Random::Seed(uint64_t seed) {
  Shared().Seed(seed);
  Launch().Seed(seed);
}

// Launch keeps its place in its own sequence.
void Random::SeedRun(uint64_t seed) { Shared().Seed(seed); }

uint64_t Random::SystemSeed() {
  uint64_t v = 0;
  try {
    std::random_device source;
    v = (static_cast<uint64_t>(source()) << 32) ^ static_cast<uint64_t>(source());
  } catch (const std::exception&) {
    // No entropy source at all: the clock still makes each launch differ.
    v = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) * 0x9e3779b97f4a7c15ull;
  }
  // Below 2^53, so a double holds the seed exactly.
  return v & ((uint64_t{1} << 53) - 1);
}

uint64_t Random::SeedForLaunch(bool given, uint64_t seed) {
  if (!given) seed = SystemSeed();
  Seed(seed);
  Log::Write("Random seed: " + std::to_string(seed) + (given ? "" : " (--seed " + std::to_string(seed) + " plays this game again)"));
  return seed;
}

}  // namespace sf
