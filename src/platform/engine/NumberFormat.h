#pragma once
// Numbers as the game writes them on screen and in its log. One place, so that the timer and the
// boost shop can never show the same seconds differently.
#include <string>

namespace sf {

/// Fixed point with one decimal, the "F1" of the game's texts: the float is first written with
/// 7 significant digits, and that decimal is rounded half away from zero to one decimal, so
/// 10.15f (10.1499996...) shows "10.2" and -0.05f "-0.1". A value that rounds to zero shows
/// "0.0", never "-0.0" (a timer just past zero). NaN and infinities show as words.
std::string FormatF1(float v);

/// A float as the log writes it: seven significant digits, trailing zeros dropped, so
/// 0.89552236f shows "0.8955224", 60 "60" and 1.05f "1.05". Plain decimal from 0.0001 up to
/// 9999999; beyond, an exponent ("1E+10", "1E-05"). NaN and infinities show as words.
std::string FormatG7(float v);

}  // namespace sf
