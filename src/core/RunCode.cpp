#include "core/RunCode.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/engine/Fnv1a.h"
#include "platform/engine/Random.h"

namespace sf::runcode {
namespace {

// Leaves out the terminating zero, so a draw picks among the 30 real characters.
constexpr size_t kAlphabetSize = sizeof kAlphabet - 1;

// FNV-1a over the code, then the salt mixed in: the two streams of one code never coincide.
uint64_t Hash(const std::string& code, uint64_t salt) {
  uint64_t h = Fnv1a64(code);
  h ^= salt;
  h *= 0x9e3779b97f4a7c15ull;
  return h ^ (h >> 29);
}

// The value of each character of the alphabet (its place in it), -1 for any other byte.
int ValueOf(char c) {
  const char* at = c ? std::strchr(kAlphabet, c) : nullptr;
  return at ? static_cast<int>(at - kAlphabet) : -1;
}

// The characters weighed by their place from the end (the last weighs `weightOfLast`), mod 31.
// The weights are all different and none is a multiple of 31, a prime: a character changed for
// another one, or two neighbours swapped, always changes the sum.
int Weighed(const std::string& chars, size_t weightOfLast) {
  int sum = 0;
  size_t weight = weightOfLast + chars.size() - 1;
  for (char c : chars) sum = (sum + static_cast<int>(weight-- % 31) * ValueOf(c)) % 31;
  return sum;
}

// Whether the code's last character checks the others. The length counts too, so that a
// dropped character is caught as often as chance allows (30 times in 31).
bool Checks(const std::string& code) { return code.size() >= 2 && (code.size() + Weighed(code, 1)) % 31 == 0; }

// The character at the start of `text` as the player typed it: itself when it can be shown,
// U+XXXX for a control or an invisible one, the byte in hex when it starts no UTF-8 character.
std::string Shown(const std::string& text, size_t at) {
  const unsigned char c = static_cast<unsigned char>(text[at]);
  const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  uint32_t cp = n == 1 ? c : c & (0x7Fu >> n);
  bool whole = n > 0 && at + n <= text.size();
  for (size_t k = 1; whole && k < n; ++k) {
    const unsigned char d = static_cast<unsigned char>(text[at + k]);
    whole = (d & 0xC0) == 0x80;
    cp = (cp << 6) | (d & 0x3F);
  }
  static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (!whole || cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "the byte 0x%02X", c);
    return hex;
  }
  const bool hidden = cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0xAD || (cp >= 0x200B && cp <= 0x200F) ||
                      (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF ||
                      (cp >= 0xFFF9 && cp <= 0xFFFB) || (cp & 0xFFFE) == 0xFFFE;
  if (hidden) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
    return name;
  }
  return "'" + text.substr(at, n) + "'";
}

// The characters: "" and the code in capitals, or what is wrong.
std::string CheckCharacters(const std::string& text, std::string& code) {
  code.clear();
  if (text.empty()) return "a run code cannot be empty";
  std::string upper;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const char u = static_cast<char>(std::toupper(c));
    if (c < 0x80 && std::isalnum(c) && ValueOf(u) >= 0) {
      upper += u;
      continue;
    }
    return "a run code holds only the digits 2-9 and the letters A-Z but I, L, O and U; " + Shown(text, i) +
           " is not one of them";
  }
  if (upper.size() > kMaxLength)
    return "a run code has at most " + std::to_string(kMaxLength) + " characters, not " + std::to_string(upper.size());
  code = upper;
  return "";
}

}  // namespace

char CheckCharacter(const std::string& body) {
  // The check character weighs 1: its value is what brings the sum to a multiple of 31.
  const int value = (62 - static_cast<int>((body.size() + 1) % 31) - Weighed(body, 2)) % 31;
  return value < static_cast<int>(kAlphabetSize) ? kAlphabet[value] : '\0';
}

std::string Check(const std::string& text, std::string& code) {
  std::string upper;
  if (std::string why = CheckCharacters(text, upper); !why.empty()) return why;
  if (!Checks(upper)) return kTypo;
  code = upper;
  return "";
}

std::string CheckRecorded(const std::string& text, std::string& code) { return CheckCharacters(text, code); }

std::string Draw(RandomStream& stream) {
  for (;;) {
    std::string code;
    for (int i = 0; i < kDrawnLength; ++i) code += kAlphabet[stream.Range(0, static_cast<int>(kAlphabetSize))];
    if (const char check = CheckCharacter(code)) return code + check;
  }
}

uint64_t StairSeed(const std::string& code) { return Hash(code, 0x57a125ull); }
uint64_t ChanceSeed(const std::string& code) { return Hash(code, 0xc4a9ceull); }

}  // namespace sf::runcode

namespace sf {
namespace {
uint64_t g_stairSeed = 0;
}

void StairSides::Seed(uint64_t seed) { g_stairSeed = seed; }

// A fresh stream per call makes the answer depend on seed and depth alone, not on the order or
// number of calls.
int StairSides::At(int64_t depth) {
  // One draw of a stream seeded by the code and the depth together.
  RandomStream stream(g_stairSeed ^ (static_cast<uint64_t>(depth) * 0x9e3779b97f4a7c15ull));
  return stream.Range(0, 2);
}

}  // namespace sf
