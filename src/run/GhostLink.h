#pragma once
// A friend's run to race, as it travels: a recording in a link's fragment
// (`<page>?run=CODE#ghost=<the file, base64url>`, so no server ever sees it), a file given with
// --ghost or dropped on the window. Whatever comes is hostile until read: every refusal is one
// line that says what is wrong.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sf::ghostlink {

/// The longest ghost a link carries, in characters of base64url; a longer run shares its code
/// alone.
inline constexpr size_t kMaxEncoded = 2048;

/// base64url without padding (RFC 4648, section 5).
std::string Encode(std::span<const uint8_t> bytes);
/// Reads base64url (padding taken or not); "" on success, else what is wrong.
std::string Decode(const std::string& text, std::vector<uint8_t>& bytes);
/// The share's query for a run: "?run=CODE#ghost=..." when the recording fits, else "?run=CODE".
std::string ShareQuery(const std::string& code, std::span<const uint8_t> recording);

}  // namespace sf::ghostlink
