#include "core/RunCode.h"

#include <cctype>
#include <cstring>

#include "platform/engine/Fnv1a.h"
#include "platform/engine/Random.h"

namespace sf::runcode {
namespace {

constexpr size_t kAlphabetSize = sizeof kAlphabet - 1;

// FNV-1a over the code, then the salt mixed in: the two streams of one code never coincide.
uint64_t Hash(const std::string& code, uint64_t salt) {
  uint64_t h = Fnv1a64(code);
  h ^= salt;
  h *= 0x9e3779b97f4a7c15ull;
  return h ^ (h >> 29);
}

}  // namespace

std::string Check(const std::string& text, std::string& code) {
  code.clear();
  if (text.empty()) return "a run code cannot be empty";
  if (text.size() > kMaxLength)
    return "a run code has at most " + std::to_string(kMaxLength) + " characters, not " + std::to_string(text.size());
  std::string upper;
  for (unsigned char c : text) {
    const char u = static_cast<char>(std::toupper(c));
    if (c < 0x80 && std::isalnum(c) && std::strchr(kAlphabet, u)) {
      upper += u;
      continue;
    }
    std::string shown = c >= 0x20 && c < 0x7f ? std::string(1, static_cast<char>(c)) : "\\x" + std::to_string(c);
    return "a run code holds only the digits 2-9 and the letters A-Z but I, L, O and U; '" + shown +
           "' is not one of them";
  }
  code = upper;
  return "";
}

std::string Draw(RandomStream& stream) {
  std::string code;
  for (int i = 0; i < kDrawnLength; ++i) code += kAlphabet[stream.Range(0, static_cast<int>(kAlphabetSize))];
  return code;
}

uint64_t StairSeed(const std::string& code) { return Hash(code, 0x57a125ull); }
uint64_t ChanceSeed(const std::string& code) { return Hash(code, 0xc4a9ceull); }

}  // namespace sf::runcode

namespace sf {
namespace {
uint64_t g_stairSeed = 0;
}

void StairSides::Seed(uint64_t seed) { g_stairSeed = seed; }

int StairSides::At(int64_t depth) {
  // One draw of a stream seeded by the code and the depth together.
  RandomStream stream(g_stairSeed ^ (static_cast<uint64_t>(depth) * 0x9e3779b97f4a7c15ull));
  return stream.Range(0, 2);
}

}  // namespace sf
