// The one UTF-8 decoder: well-formed sequences of one to four bytes are characters; every byte of
// anything else (overlong forms, surrogates, code points past U+10FFFF, stray or missing
// continuation bytes) stands for U+FFFD, so the fonts and the answers read a text alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/FieldWriter.h"
#include "platform/engine/Utf8.h"

namespace sf {
namespace {

std::vector<uint32_t> Decode(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) out.push_back(NextCodePoint(s, i));
  return out;
}

TEST(Utf8, DecodesWellFormedTextAndReplacesEachByteOfTheRest) {
  constexpr uint32_t R = 0xFFFD;
  const struct {
    const char* what;
    std::string bytes;
    std::vector<uint32_t> want;
  } cases[] = {
      {"ASCII", "A1", {0x41, 0x31}},
      {"two bytes", "\xC3\xA9", {0xE9}},
      {"three bytes", "\xE2\x82\xAC", {0x20AC}},
      {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
      {"the last code point", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
      {"the last before the surrogates", "\xED\x9F\xBF", {0xD7FF}},
      {"an overlong NUL", std::string("\xC0\x80", 2), {R, R}},
      {"an overlong two-byte form", "\xC1\xBF", {R, R}},
      {"an overlong three-byte form", "\xE0\x80\x80", {R, R, R}},
      {"an overlong four-byte form", "\xF0\x80\x80\x80", {R, R, R, R}},
      {"a surrogate", "\xED\xA0\x80", {R, R, R}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
      {"a lead byte past F4", "\xF5\x80\x80\x80", {R, R, R, R}},
      {"a stray continuation byte", "\x80" "A", {R, 0x41}},
      {"a sequence cut short by the end", "\xE2\x82", {R, R}},
      {"a sequence cut short by a letter", "\xC3" "A", {R, 0x41}},
      {"a byte that is never UTF-8", "\xFF", {R}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.want) << c.what;
    // The answers keep a character as it is and write each replaced byte as \ufffd.
    size_t replaced = 0;
    for (uint32_t cp : c.want) replaced += cp == R ? 1 : 0;
    const std::string quoted = FieldWriter::Quote(c.bytes);
    size_t found = 0;
    for (size_t at = quoted.find("\\ufffd"); at != std::string::npos; at = quoted.find("\\ufffd", at + 1)) ++found;
    EXPECT_EQ(found, replaced) << c.what << ": " << quoted;
  }
}

}  // namespace
}  // namespace sf
