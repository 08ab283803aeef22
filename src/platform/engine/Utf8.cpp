/*
 * Classifies the lead byte to get a sequence's length and the range of its second byte; decoding
 * then needs only that length to gather the bits.
 */
#include "platform/engine/Utf8.h"

namespace sf {

size_t Utf8Length(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // Must come before the later bytes are read, or a sequence cut short would read past the text.
  if (i + n > s.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (size_t k = 2; k < n; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return n;
}

uint32_t NextCodePoint(std::string_view s, size_t& i) {
  const size_t n = Utf8Length(s, i);
  if (n == 0) {
    ++i;
    return 0xFFFD;
  }
  const unsigned char c = static_cast<unsigned char>(s[i]);
  // The mask keeps the lead byte's payload: for E2 82 AC, n is 3, E2 & 0F gives 2, and the loop
  // makes 0x82, then 0x20AC.
  uint32_t cp = n == 1 ? c : static_cast<uint32_t>(c & (0x7F >> n));
  for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += n;
  return cp;
}

}  // namespace sf
