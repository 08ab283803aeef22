/*
 * Turns a recording's bytes into text that can sit in a link, six bits per character, and back.
 * ShareQuery builds on Encode, while Decode reverses it through ValueOf, whose ranges must mirror
 * the order of kDigits. No state is kept between calls.
 */
#include "run/GhostLink.h"

namespace sf::ghostlink {
namespace {

constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int ValueOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

}  // namespace

std::string Encode(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    for (int k = 18; k >= 0; k -= 6) out += kDigits[(v >> k) & 63];
  }
  // One byte left over gives two characters and two give three, with the spare low bits zero: a
  // lone 0xFF becomes "_w".
  if (bytes.size() - i == 1) {
    const uint32_t v = uint32_t{bytes[i]} << 16;
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
  } else if (bytes.size() - i == 2) {
    const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
  }
  return out;
}

std::string Decode(const std::string& text, std::vector<uint8_t>& bytes) {
  bytes.clear();
  std::string body = text;
  while (!body.empty() && body.back() == '=') body.pop_back();
  if (body.empty()) return "the link carries no run";
  // A lone character after the groups of four holds 6 bits, too few for a byte.
  if (body.size() % 4 == 1) return "the link's run is cut short (not base64url)";
  bytes.reserve(body.size() * 3 / 4);
  uint32_t acc = 0;
  int bits = 0;
  for (char c : body) {
    const int v = ValueOf(c);
    if (v < 0) {
      // Drops the bytes read so far, so a refusal leaves the output empty.
      bytes.clear();
      return "the link's run is not base64url (it holds '" +
             (c >= 0x21 && c < 0x7f ? std::string(1, c) : std::string("a byte that is not text")) + "')";
    }
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    // Bits still waiting at the end are dropped: "_w" gives 12 bits, one byte 0xFF and 4 spare.
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<uint8_t>(acc >> bits));
      acc &= (1u << bits) - 1;
    }
  }
  return "";
}

std::string ShareQuery(const std::string& code, std::span<const uint8_t> recording) {
  if (code.empty()) return "";
  const std::string query = "?run=" + code;
  // Spares encoding a recording far too long. This size counts padding, so the exact length is
  // checked below: 1537 bytes pass here but encode to 2050 characters.
  if (recording.empty() || (recording.size() + 2) / 3 * 4 > kMaxEncoded + 4) return query;
  const std::string ghost = Encode(recording);
  return ghost.size() <= kMaxEncoded ? query + "#ghost=" + ghost : query;
}

}  // namespace sf::ghostlink
