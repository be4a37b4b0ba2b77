// Normal distribution functions.
//
// ndtr: Abramowitz and Stegun 26.2.17,
//   Phi(x) = 1 - phi(x) * (b1 t + b2 t^2 + b3 t^3 + b4 t^4 + b5 t^5),
//   t = 1 / (1 + p x),  x >= 0,  |error| < 7.5e-8 with the full coefficients;
// the coefficients here are held in single precision, which with the
// single-precision density factor gives an absolute error of about 2.2e-7
// (Phi(0) comes out about 1.6e-7 above one half).
//
// zdev: Abramowitz and Stegun 26.2.23,
//   x_q = t - (c0 + c1 t + c2 t^2) / (1 + d1 t + d2 t^2 + d3 t^3),
//   t = sqrt(ln(1 / q^2)),  0 < q <= 0.5,  |error| < 4.5e-4.
//
// Chosen: for a probability so small that 1/q^2 overflows (q below about
// 7.5e-155), ln(1/q^2) is taken as -2 ln q, so that the deviate stays finite.
//
// Chosen: the exponentials are evaluated in extended precision and rounded
// to double, and every single-precision constant is widened to double once,
// below; the results are those of the program's published reports.
#include "numeric/normal.hpp"

#include <cmath>

namespace talven::numeric {

namespace {

// 26.2.17: p and b1..b5, and 1/sqrt(2 pi), each held in single precision.
constexpr double kP = double(0.2316419f);
constexpr double kB1 = double(0.3193815f);
constexpr double kB2 = double(-0.3565638f);
constexpr double kB3 = double(1.781478f);
constexpr double kB4 = double(-1.821256f);
constexpr double kB5 = double(1.330274f);
constexpr double kDensity = double(0.3989423f);
// Beyond |x| = 18 the density underflows the program's needs; it is 0 there.
constexpr double kCutoff = 18.0;

// 26.2.23, in double precision.
constexpr double kC0 = 2.515517;
constexpr double kC1 = 0.802853;
constexpr double kC2 = 0.010328;
constexpr double kD1 = 1.432788;
constexpr double kD2 = 0.189269;
constexpr double kD3 = 0.001308;
constexpr double kDensityZ = 0.3989423;
// The deviates that stand for +inf and -inf (the second in single precision).
constexpr double kPlusInf = 9.9999E+37;
constexpr double kMinusInf = double(-9.9999E+37f);

}  // namespace

void ndtr(double x, double& p, double& d) {
  const double a = std::fabs(x);
  const double t = 1.0 / (1.0 + kP * a);
  if (a > kCutoff) {
    d = 0.0;
  } else {
    d = kDensity * xexp(-(x * x / 2.0));
  }
  const double pp = 1.0 - d * t * (kB1 + t * (kB2 + t * (kB3 + t * (kB4 + t * kB5))));
  p = (x >= 0.0) ? pp : 1.0 - pp;
}

void zdev(double p, double& x, double& d, int& ie) {
  ie = 0;
  x = kPlusInf;
  d = kPlusInf;
  // A probability that is not a number lies outside [0, 1] as well.
  if (p < 0.0 || std::isnan(p)) {
    ie = -1;
    return;
  }
  if (p == 0.0) {
    x = kMinusInf;
    d = 0.0;
    return;
  }
  if (p == 1.0) {
    d = 0.0;
    return;
  }
  if (p > 1.0) {
    ie = -1;
    return;
  }
  const double q = (p > 0.5) ? 1.0 - p : p;
  double u = std::log(1.0 / (q * q));
  // Below about 7.5e-155, 1/q^2 overflows (and q^2 underflows); ln(1/q^2) is
  // then formed as -2 ln q, the same value, instead of an infinite deviate.
  if (std::isinf(u)) u = -2.0 * std::log(q);
  const double t = std::sqrt(u);
  double z = t - ((kC1 * t + kC0) + kC2 * u) / (((kD1 * t + 1.0) + kD2 * u) + kD3 * t * u);
  if (p <= 0.5) z = -z;
  x = z;
  d = kDensityZ * xexp(-(z * z / 2.0));
}

}  // namespace talven::numeric
