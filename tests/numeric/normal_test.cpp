// Tests of the normal distribution functions ndtr and zdev: the edge cases
// of the approximations, the formulas with their single-precision
// coefficients, and the accuracy against Phi and Phi^-1 computed in long
// double from erfc.
#include "numeric/normal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "reference.hpp"

namespace talven::numeric {
namespace {

namespace ref = reference;
using LD = long double;

// The coefficients as the program holds them (single-precision values,
// widened), written out as decimal doubles.
constexpr LD kP = 0.23164190351963043L;
constexpr LD kB[5] = {0.3193815052509308L, -0.3565638065338135L, 1.7814780473709106L,
                      -1.8212560415267944L, 1.330273985862732L};
constexpr double kDensity = 0.3989422917366028;

struct NdtrOut {
  double p, d;
};
NdtrOut call_ndtr(double x) {
  NdtrOut o{-1.0, -1.0};
  ndtr(x, o.p, o.d);
  return o;
}

struct ZdevOut {
  double x, d;
  int ie;
};
ZdevOut call_zdev(double p) {
  ZdevOut o{-1.0, -1.0, 99};
  zdev(p, o.x, o.d, o.ie);
  return o;
}

// ---------------------------------------------------------------- ndtr

enum class Density { Zero, Positive, Factor };

struct NdtrCase {
  const char* what;
  double x;
  double p_lo, p_hi;  // p must lie in [p_lo, p_hi]
  Density d;
};

TEST(Ndtr, EdgeCases) {
  const NdtrCase cases[] = {
      {"0: about 1.6e-7 above one half", 0.0, 0.5 + 1.5e-7, 0.5 + 1.7e-7, Density::Factor},
      {"1.96: within 3e-6 above 0.975", 1.96, 0.975, 0.975 + 3e-6, Density::Positive},
      {"-1.96: within 3e-6 below 0.025", -1.96, 0.025 - 3e-6, 0.025, Density::Positive},
      {"18: density still computed", 18.0, 1.0, 1.0, Density::Positive},
      {"-18: density still computed", -18.0, 0.0, 0.0, Density::Positive},
      {"18.000001: beyond the cut-off", 18.000001, 1.0, 1.0, Density::Zero},
      {"-18.000001: beyond the cut-off", -18.000001, 0.0, 0.0, Density::Zero},
      {"huge", 1e300, 1.0, 1.0, Density::Zero},
      {"minus huge", -1e300, 0.0, 0.0, Density::Zero},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const NdtrOut o = call_ndtr(c.x);
    EXPECT_GE(o.p, c.p_lo);
    EXPECT_LE(o.p, c.p_hi);
    switch (c.d) {
      case Density::Zero: EXPECT_EQ(o.d, 0.0); break;
      case Density::Positive: EXPECT_GT(o.d, 0.0); break;
      case Density::Factor: EXPECT_EQ(o.d, kDensity); break;
    }
  }
}

TEST(Ndtr, AtZeroIsOneMinusDensityTimesCoefficientSum) {
  // t = 1 at x = 0: p = 1 - d (b1 + (b2 + (b3 + (b4 + b5)))).
  const double b1 = double(kB[0]), b2 = double(kB[1]), b3 = double(kB[2]),
               b4 = double(kB[3]), b5 = double(kB[4]);
  const double expected = 1.0 - kDensity * 1.0 * (b1 + 1.0 * (b2 + 1.0 * (b3 + 1.0 * (b4 + 1.0 * b5))));
  EXPECT_EQ(call_ndtr(0.0).p, expected);
}

// 26.2.17 re-evaluated in long double with the program's coefficients: a
// coefficient held in double instead of single precision, or another
// density factor, moves p by far more than the tolerance.
TEST(Ndtr, FollowsTheHandbookPolynomialWithSinglePrecisionCoefficients) {
  for (double x = -17.5; x <= 17.5; x += 0.37) {
    SCOPED_TRACE(x);
    const LD a = std::fabs(LD(x));
    const LD t = 1.0L / (1.0L + kP * a);
    const LD d = LD(kDensity) * std::exp(-LD(x) * LD(x) / 2.0L);
    const LD poly = kB[0] + t * (kB[1] + t * (kB[2] + t * (kB[3] + t * kB[4])));
    const LD big = 1.0L - d * t * poly;
    const LD p = x >= 0 ? big : 1.0L - big;
    const NdtrOut o = call_ndtr(x);
    EXPECT_NEAR(o.p, double(p), 2e-15);
    // The density: the exponential in extended precision, rounded to double,
    // times the single-precision factor.
    EXPECT_EQ(o.d, kDensity * double(std::exp(-((long double)(x * x / 2.0)))));
  }
}

TEST(Ndtr, IsSymmetric) {
  // x = 0 has no mirror: -0 counts as x >= 0.
  EXPECT_EQ(call_ndtr(-0.0).p, call_ndtr(0.0).p);
  for (double x = 0.113; x <= 19.0; x += 0.113) {
    SCOPED_TRACE(x);
    const NdtrOut pos = call_ndtr(x), neg = call_ndtr(-x);
    EXPECT_EQ(neg.p, 1.0 - pos.p);
    EXPECT_EQ(neg.d, pos.d);
  }
}

TEST(Ndtr, AccuracyAgainstErfc) {
  double worst = 0.0, at = 0.0;
  for (int i = -40000; i <= 40000; ++i) {
    const double x = i * 0.0005;
    const NdtrOut o = call_ndtr(x);
    const double err = std::fabs(o.p - double(ref::Phi(x)));
    if (err > worst) { worst = err; at = x; }
    if (std::fabs(x) <= 18.0) {
      // Only the single-precision factor 0.3989423 separates d from phi.
      EXPECT_NEAR(o.d, double(ref::phi(x)), 3e-8 * double(ref::phi(x))) << x;
    }
  }
  EXPECT_LE(worst, 2.5e-7) << "largest error at x = " << at;
  EXPECT_GT(worst, 1e-7) << "the approximation's own error should show";
}

// ---------------------------------------------------------------- zdev

constexpr double kPlusInf = 9.9999E+37;
constexpr double kMinusInf = -9.999900296478635E+37;

struct ZdevEnd {
  const char* what;
  double p;
  double x, d;
  int ie;
};

TEST(Phi, IsTheProbabilityOfNdtrWithinItsErrorOfErfc) {
  const double xs[] = {-30.0, -18.5, -6.0, -2.5, -1.0, -1e-3, 0.0, 0.3, 1.96, 4.0, 17.9, 40.0};
  for (double x : xs) {
    double p = -1, d = -1;
    ndtr(x, p, d);
    EXPECT_EQ(Phi(x), p) << x;
    EXPECT_NEAR(Phi(x), double(ref::Phi(x)), 2.5e-7) << x;
  }
}

TEST(Xexp, AgreesWithTheDoubleExponentialToTheLastPlaces) {
  const double xs[] = {-700.0, -50.5, -1.0, -1e-12, 0.0, 0.5, 1.0, 3.75, 700.0};
  for (double x : xs)
    EXPECT_NEAR(xexp(x), std::exp(x), 2 * std::numeric_limits<double>::epsilon() * std::exp(x)) << x;
}

TEST(Zdev, EndsAndInvalidProbabilities) {
  const ZdevEnd cases[] = {
      {"0: minus infinity", 0.0, kMinusInf, 0.0, 0},
      {"1: plus infinity", 1.0, kPlusInf, 0.0, 0},
      {"-0.1: below the interval", -0.1, kPlusInf, kPlusInf, -1},
      {"1.1: above the interval", 1.1, kPlusInf, kPlusInf, -1},
      {"just above 1", std::nextafter(1.0, 2.0), kPlusInf, kPlusInf, -1},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), kPlusInf, kPlusInf, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ZdevOut o = call_zdev(c.p);
    EXPECT_EQ(o.ie, c.ie);
    EXPECT_EQ(o.x, c.x);
    EXPECT_EQ(o.d, c.d);
  }
}

struct ZdevInner {
  const char* what;
  double p;
  double err_lo, err_hi;  // x - Phi^-1(p) must lie in [err_lo, err_hi]
};

TEST(Zdev, ErrorsOfTheApproximation) {
  const ZdevInner cases[] = {
      {"0.975: about 4.3e-4 above", 0.975, 4.0e-4, 4.5e-4},
      {"0.025: the same below", 0.025, -4.5e-4, -4.0e-4},
      {"0.5: about 1e-7 instead of 0", 0.5, 0.5e-7, 2e-7},
      {"1e-160: 1/q^2 still finite", 1e-160, -1e-3, 1e-3},
      {"1e-300: 1/q^2 would overflow", 1e-300, -1e-3, 1e-3},
      {"smallest positive double", std::numeric_limits<double>::denorm_min(), -2e-3, 2e-3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ZdevOut o = call_zdev(c.p);
    EXPECT_EQ(o.ie, 0);
    const double err = o.x - double(ref::Phi_inv(c.p));
    EXPECT_GE(err, c.err_lo);
    EXPECT_LE(err, c.err_hi);
    // d is the density at the deviate returned, not at the exact one.
    EXPECT_EQ(o.d, 0.3989423 * double(std::exp(-((long double)(o.x * o.x / 2.0)))));
  }
}

// 26.2.23 re-evaluated in long double: pins the six coefficients.
TEST(Zdev, FollowsTheHandbookRationalApproximation) {
  for (double p = 0.0005; p < 1.0; p += 0.0123) {
    SCOPED_TRACE(p);
    const LD q = p > 0.5 ? 1.0L - LD(p) : LD(p);
    const LD t = std::sqrt(std::log(1.0L / (q * q)));
    LD z = t - (2.515517L + 0.802853L * t + 0.010328L * t * t) /
                   (1.0L + 1.432788L * t + 0.189269L * t * t + 0.001308L * t * t * t);
    if (p <= 0.5) z = -z;
    EXPECT_NEAR(call_zdev(p).x, double(z), 1e-13);
  }
}

TEST(Zdev, ComplementaryProbabilitiesGiveMirroredDeviates) {
  // k/1024 and 1 - k/1024 are exact, so q is the same on both sides.
  for (int k = 1; k < 512; k += 7) {
    SCOPED_TRACE(k);
    const double p = k / 1024.0;
    const ZdevOut lo = call_zdev(p), hi = call_zdev(1.0 - p);
    EXPECT_EQ(lo.x, -hi.x);
    EXPECT_EQ(lo.d, hi.d);
    EXPECT_LT(lo.x, 0.0);
  }
}

TEST(Zdev, AccuracyAgainstTheExactInverse) {
  double worst = 0.0, at = 0.0;
  for (int i = 1; i < 9990; ++i) {
    const double p = 0.001 + i * 0.0001;
    const ZdevOut o = call_zdev(p);
    ASSERT_EQ(o.ie, 0) << p;
    const double err = std::fabs(o.x - double(ref::Phi_inv(p)));
    if (err > worst) { worst = err; at = p; }
  }
  EXPECT_LE(worst, 4.6e-4) << "largest error at p = " << at;
}

TEST(Zdev, InvertsNdtrWithinTheirCombinedErrors) {
  for (double x = -5.0; x <= 5.0; x += 0.25) {
    SCOPED_TRACE(x);
    const NdtrOut n = call_ndtr(x);
    const ZdevOut z = call_zdev(n.p);
    EXPECT_EQ(z.ie, 0);
    EXPECT_NEAR(z.x, x, 4.6e-4 + 2.5e-7 / double(ref::phi(x)));
  }
}

}  // namespace
}  // namespace talven::numeric
