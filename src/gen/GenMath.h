#pragma once
// The sines, exponentials and powers the sound and sprite generators use, written out here
// instead of taken from the C library. The desktop's tools and the page run the same generators
// and must get the same samples and pixels to the last bit; the C libraries of the two (glibc,
// and the musl that emscripten compiles into the page) round some results differently in the
// last place, and a compiler may fold a call with constant arguments at build time with yet
// another rounding. These use only additions, multiplications, divisions, square roots and
// exact scalings by powers of two, which IEEE 754 defines to the bit on every machine, so the
// result is the same wherever they run. (The generators are compiled with -ffp-contract=off,
// so that no compiler fuses a multiply and an add into one rounding.)
//
// Accuracy: within a few units in the last place of a double over the ranges the generators
// use (|x| up to about 1e6 for the sines), far below anything audible or visible.
#include <cmath>

namespace sfgen {

inline constexpr double kPi = 3.14159265358979323846;

namespace detail {

// sin and cos of r on [-pi/4, pi/4] (minimax polynomials of the classic freely available
// kernels).
inline double SinKernel(double r) {
  const double z = r * r;
  const double p = 8.33333333332248946124e-03 +
                   z * (-1.98412698298579493134e-04 +
                        z * (2.75573137070700676789e-06 + z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)));
  return r + r * z * (-1.66666666666666324348e-01 + z * p);
}
inline double CosKernel(double r) {
  const double z = r * r;
  const double p = 4.16666666666666019037e-02 +
                   z * (-1.38888888888741095749e-03 +
                        z * (2.48015872894767294178e-05 +
                             z * (-2.75573143513906633035e-07 + z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11))));
  const double hz = 0.5 * z, w = 1.0 - hz;
  return w + (((1.0 - w) - hz) + z * z * p);
}

// x = n * pi/2 + r with |r| <= pi/4 (pi/2 in three parts of 33 bits each: the products with n
// are exact for |n| below 2^20).
inline double ReduceHalfPi(double x, long& n) {
  const double k = std::nearbyint(x * 6.36619772367581382433e-01);
  n = static_cast<long>(k);
  return ((x - k * 1.57079632673412561417e+00) - k * 6.07710050630396597660e-11) - k * 2.02226624871116645580e-21;
}

}  // namespace detail

inline double Sin(double x) {
  long n = 0;
  const double r = detail::ReduceHalfPi(x, n);
  switch (n & 3) {
    case 0: return detail::SinKernel(r);
    case 1: return detail::CosKernel(r);
    case 2: return -detail::SinKernel(r);
    default: return -detail::CosKernel(r);
  }
}

inline double Cos(double x) {
  long n = 0;
  const double r = detail::ReduceHalfPi(x, n);
  switch (n & 3) {
    case 0: return detail::CosKernel(r);
    case 1: return -detail::SinKernel(r);
    case 2: return -detail::CosKernel(r);
    default: return detail::SinKernel(r);
  }
}

/// e to the x.
inline double Exp(double x) {
  if (x > 709.0) return HUGE_VAL;
  if (x < -745.0) return 0.0;
  // x = k ln 2 + r, |r| <= ln 2 / 2; e^r by its series to the 13th power (the rest is below
  // 1e-17), then scaled by 2^k exactly.
  const double k = std::nearbyint(x * 1.44269504088896338700e+00);
  const double r = (x - k * 6.93147180369123816490e-01) - k * 1.90821492927058770002e-10;
  double sum = 1.0;
  for (int i = 13; i >= 1; --i) sum = 1.0 + sum * r / i;
  return std::ldexp(sum, static_cast<int>(k));
}

/// The natural logarithm of x > 0.
inline double Log(double x) {
  if (!(x > 0.0)) return x == 0.0 ? -HUGE_VAL : NAN;
  int e = 0;
  double m = std::frexp(x, &e);  // x = m 2^e, m in [0.5, 1)
  if (m < 7.07106781186547524401e-01) {
    m *= 2.0;
    --e;
  }
  // log m = 2 atanh(s), s = (m - 1) / (m + 1), |s| <= 0.172.
  const double s = (m - 1.0) / (m + 1.0), s2 = s * s;
  double sum = 0.0;
  for (int i = 29; i >= 3; i -= 2) sum = (1.0 / i + sum) * s2;
  const double logM = 2.0 * s * (1.0 + sum);
  return e * 6.93147180369123816490e-01 + (e * 1.90821492927058770002e-10 + logM);
}

/// x to the y, for x > 0 (all the generators ask).
inline double Pow(double x, double y) { return Exp(y * Log(x)); }

/// The angle of (x, y) in (-pi, pi].
inline double Atan2(double y, double x) {
  const double ax = std::fabs(x), ay = std::fabs(y);
  if (ax == 0.0 && ay == 0.0) return std::signbit(x) ? (std::signbit(y) ? -kPi : kPi) : (std::signbit(y) ? -0.0 : 0.0);
  // atan of t in [0, 1], halving the angle twice (atan t = 2 atan(t / (1 + sqrt(1 + t^2))))
  // to below 0.2, then its series.
  const bool swap = ay > ax;
  double t = swap ? ax / ay : ay / ax;
  t = t / (1.0 + std::sqrt(1.0 + t * t));
  t = t / (1.0 + std::sqrt(1.0 + t * t));
  const double t2 = t * t;
  double sum = 0.0;
  for (int i = 31; i >= 3; i -= 2) sum = ((i % 4 == 1 ? 1.0 : -1.0) / i + sum) * t2;
  double a = 4.0 * t * (1.0 + sum);
  if (swap) a = 0.5 * kPi - a;
  if (std::signbit(x)) a = kPi - a;
  return std::signbit(y) ? -a : a;
}

}  // namespace sfgen
