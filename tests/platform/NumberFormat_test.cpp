// The game's number texts: the timer's and the shop's seconds ("F1") and the log's seven-digit numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/engine/NumberFormat.h"

namespace sf {
namespace {

TEST(NumberFormat, F1RoundsTheSevenDigitDecimalHalfAwayFromZero) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {9.9f, "9.9"},
      {0.0f, "0.0"},
      // Level 3 and 5 times: 10.15f is 10.1499996..., but its seven digits end in a half.
      {10.15f, "10.2"},
      {10.25f, "10.3"},
      // Exact binary halves go away from zero, not to the even neighbour.
      {0.25f, "0.3"},
      {2.45f, "2.5"},
      {0.35f, "0.4"},
      {0.05f, "0.1"},
      {0.04999f, "0.0"},
      {99.95f, "100.0"},
      {-0.25f, "-0.3"},
      {-0.05f, "-0.1"},
      // A timer just past zero: no "-0.0".
      {-0.0f, "0.0"},
      {-0.0166f, "0.0"},
      {-0.04f, "0.0"},
      {1e-9f, "0.0"},
      // Past seven digits the float's own digits end and zeros follow.
      {1234567.0f, "1234567.0"},
      {12345678.0f, "12345680.0"},
      {std::numeric_limits<float>::infinity(), "Infinity"},
      {-std::numeric_limits<float>::infinity(), "-Infinity"},
      {std::nanf(""), "NaN"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatF1(c.value), c.text) << "value " << c.value;
}

TEST(NumberFormat, G7KeepsSevenSignificantDigitsAndDropsTrailingZeros) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {60.0f, "60"},
      {0.89552236f, "0.8955224"},
      {1.7821782f, "1.782178"},
      // The seventh digit rounds up into the sixth, and a carry all the way through.
      {2.6600986f, "2.660099"},
      {0.0099999998f, "0.01"},
      {1.05f, "1.05"},
      {0.0001f, "0.0001"},
      {-2.5f, "-2.5"},
      {0.0f, "0"},
      {100.0f, "100"},
      {1234567.0f, "1234567"},
      // Past seven digits, or below 0.0001, an exponent.
      {12345678.0f, "1.234568E+07"},
      {1e10f, "1E+10"},
      {0.00001f, "1E-05"},
      {std::numeric_limits<float>::infinity(), "Infinity"},
      {std::nanf(""), "NaN"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatG7(c.value), c.text) << "value " << c.value;
}

}  // namespace
}  // namespace sf
