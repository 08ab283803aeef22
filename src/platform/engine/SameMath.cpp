#include "platform/engine/SameMath.h"

#include <cmath>
#include <limits>

namespace sf::same {
namespace {

// pi/2 in three parts (Cody and Waite): k * each part is exact for the k a game asks about
// (|k| below 2^20), so the reduced angle keeps its precision.
constexpr double kPio2Hi = 1.57079632673412561417e+00;
constexpr double kPio2Mid = 6.07710050650619224932e-11;
constexpr double kPio2Lo = 2.02226624879595063154e-21;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;

// Taylor series on |r| <= pi/4, Horner's order, the coefficients 1/n! as decimal literals.
double SinPoly(double r) {
  const double z = r * r;
  return r + r * z *
                 (-1.66666666666666666667e-01 +
                  z * (8.33333333333333333333e-03 +
                       z * (-1.98412698412698412698e-04 +
                            z * (2.75573192239858906526e-06 +
                                 z * (-2.50521083854417187751e-08 +
                                      z * (1.60590438368216145994e-10 + z * -7.64716373181981647590e-13))))));
}
double CosPoly(double r) {
  const double z = r * r;
  return 1.0 + z * (-0.5 +
                    z * (4.16666666666666666667e-02 +
                         z * (-1.38888888888888888889e-03 +
                              z * (2.48015873015873015873e-05 +
                                   z * (-2.75573192239858906526e-07 +
                                        z * (2.08767569878680989792e-09 + z * -1.14707455977297247139e-11))))));
}

// x = k * pi/2 + r with |r| <= pi/4; the quadrant k mod 4 and r.
int Reduce(double x, double& r) {
  const double k = std::floor(x * kTwoOverPi + 0.5);
  r = ((x - k * kPio2Hi) - k * kPio2Mid) - k * kPio2Lo;
  const double q = k - 4.0 * std::floor(k / 4.0);
  return static_cast<int>(q);
}

// Past this the reduction above loses the angle; a game's angles never get there.
constexpr double kLargest = 1e6;

}  // namespace

double Sin(double x) {
  if (!std::isfinite(x) || std::fabs(x) > kLargest) return std::numeric_limits<double>::quiet_NaN();
  double r;
  switch (Reduce(x, r)) {
    case 0: return SinPoly(r);
    case 1: return CosPoly(r);
    case 2: return -SinPoly(r);
    default: return -CosPoly(r);
  }
}

double Cos(double x) {
  if (!std::isfinite(x) || std::fabs(x) > kLargest) return std::numeric_limits<double>::quiet_NaN();
  double r;
  switch (Reduce(x, r)) {
    case 0: return CosPoly(r);
    case 1: return -SinPoly(r);
    case 2: return -CosPoly(r);
    default: return SinPoly(r);
  }
}

float Sin(float x) { return static_cast<float>(Sin(static_cast<double>(x))); }
float Cos(float x) { return static_cast<float>(Cos(static_cast<double>(x))); }

double Fmod(double x, double y) {
  if (!std::isfinite(x) || std::isnan(y) || y == 0) return std::numeric_limits<double>::quiet_NaN();
  double ax = std::fabs(x);
  const double ay = std::fabs(y);
  if (std::isinf(ay) || ax < ay) return x;
  // Long division in binary: take off y scaled to just below what is left. Each subtraction is
  // of two numbers within a factor of two of each other, so it is exact.
  while (ax >= ay) {
    double t = std::ldexp(ay, std::ilogb(ax) - std::ilogb(ay));
    if (t > ax) t = std::ldexp(t, -1);
    ax -= t;
  }
  return std::copysign(ax, x);
}

float Fmod(float x, float y) { return static_cast<float>(Fmod(static_cast<double>(x), static_cast<double>(y))); }

}  // namespace sf::same
