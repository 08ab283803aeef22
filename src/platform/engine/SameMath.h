#pragma once
// The few functions of the C library that the game's simulation needs, written out here with
// nothing but IEEE arithmetic (+, -, *, / and the exact helpers floor, ldexp, ilogb, copysign),
// so that they give the same bits in the desktop build and in the page: the two C libraries
// (glibc, emscripten's musl) round some sin and cos results differently in the last bit. The
// project builds with -ffp-contract=off, so no multiply-add is fused behind these either.
// Accurate to about 1 ulp of a float (better in double), which is all the game asks of them.
namespace sf::same {

/// sin and cos of `x` radians.
double Sin(double x);
double Cos(double x);
float Sin(float x);
float Cos(float x);
/// The remainder of x / y with the sign of x, exact (as fmod is): NaN when y is 0 or x is not
/// finite.
double Fmod(double x, double y);
float Fmod(float x, float y);

}  // namespace sf::same
