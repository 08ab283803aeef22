#include "platform/engine/NumberFormat.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace sf {

std::string FormatF1(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  // The 7 significant digits as a whole number and a power of ten: |v| = digits x 10^(e - 6).
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6e", std::fabs(static_cast<double>(v)));
  int64_t digits = buf[0] - '0';
  for (int i = 2; i <= 7; ++i) digits = digits * 10 + (buf[i] - '0');
  const int e = std::atoi(buf + 9);
  // Tenths: |v| x 10 = digits x 10^shift.
  const int shift = e - 5;
  std::string text;
  if (shift > 0) {
    // Seven digits and zeros: nothing to round.
    text = std::to_string(digits) + std::string(static_cast<size_t>(shift - 1), '0') + ".0";
  } else {
    int64_t tenths = digits;
    if (shift < 0) {
      if (shift < -7) {
        tenths = 0;
      } else {
        int64_t divisor = 1;
        for (int i = 0; i < -shift; ++i) divisor *= 10;
        tenths = digits / divisor;
        if ((digits % divisor) * 2 >= divisor) ++tenths;  // the half goes away from zero
      }
    }
    if (tenths == 0) return "0.0";
    text = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
  }
  return v < 0 ? "-" + text : text;
}

std::string FormatG7(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
  std::string text = buf;
  for (char& c : text)
    if (c == 'e') c = 'E';
  return text;
}

}  // namespace sf
