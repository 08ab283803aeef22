#pragma once
// Strict number reading for flags and automation commands: the whole text must be the number,
// so "7x", "1e3", " 5" or "0x10" are refused instead of read as something else.
#include <cstdint>
#include <cstdlib>
#include <string>

namespace sf {

/// Digits only (no sign): 0 up to 2^53.
inline bool ParseWholeNumber(const std::string& text, uint64_t& out) {
  if (text.empty() || text.size() > 16) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > (uint64_t{1} << 53)) return false;
  out = v;
  return true;
}

/// A plain decimal: digits with at most one '.', a leading '-' only when `allowNegative`.
inline bool ParseDecimal(const std::string& text, double& out, bool allowNegative = false) {
  size_t i = 0;
  if (allowNegative && !text.empty() && text[0] == '-') i = 1;
  bool digits = false, dot = false;
  for (size_t k = i; k < text.size(); ++k) {
    char c = text[k];
    if (c >= '0' && c <= '9') digits = true;
    else if (c == '.' && !dot) dot = true;
    else return false;
  }
  if (!digits || text.size() - i > 40) return false;
  out = std::strtod(text.c_str(), nullptr);
  return true;
}

}  // namespace sf
