#pragma once
// The one UTF-8 decoder, strict, for the texts the fonts draw and the answers the automation
// writes alike: a character is a well-formed sequence of one to four bytes; a stray continuation
// byte, a sequence cut short, an overlong form (C0 80), a surrogate (ED A0 80) or a code point
// past U+10FFFF (F4 90 80 80, F5 ...) is no character, and each of its bytes stands for U+FFFD.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sf {

/// The length (1 to 4) of the well-formed sequence at s[i], or 0 when no character starts there.
size_t Utf8Length(std::string_view s, size_t i);

/// The code point at s[i], with `i` moved past it; U+FFFD, and `i` moved one byte, when no
/// character starts there.
uint32_t NextCodePoint(std::string_view s, size_t& i);

}  // namespace sf
