// Tests of the bivariate normal probability mdbnor and Owen's T function
// mdtnf: the edge cases and status codes, identities of Phi2 and T, and a
// grid cross-checked against quadrature in long double (Plackett's identity
// for Phi2, the defining integral for T).
#include "numeric/bivariate_normal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "numeric/normal.hpp"
#include "reference.hpp"

namespace talven::numeric {
namespace {

namespace ref = reference;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kUntouched = 0.123456;  // p on entry, to see it left alone
// 1/(2 pi) to single precision, about 3.6e-8 below the true 0.1591549431. The exact expectations
// for mdtnf are built from it, so the more accurate value would break them.
constexpr double kOneOverTwoPi = 0.15915490686893463;

struct BnorOut {
  double p;
  int ier;
};
// The status starts at -7, which no case expects, so a call that fails to set it is noticed.
BnorOut call_mdbnor(double h, double k, double rho) {
  BnorOut o{kUntouched, -7};
  mdbnor(h, k, rho, o.p, o.ier);
  return o;
}

// ndtr gives its results through two reference arguments; only the first, the probability, is
// wanted here.
double ndtr_p(double x) {
  double p = 0, d = 0;
  ndtr(x, p, d);
  return p;
}

struct OwenOut {
  double t;
  int nnn;
};
// Both outputs start at -1. T lies between -1/4 and 1/4, so a t that was not written fails the
// value checks. An eps of 0 selects the default tolerance.
OwenOut call_mdtnf(double h, double a, double eps = 0.0) {
  OwenOut o{-1.0, -1};
  mdtnf(h, a, eps, o.t, o.nnn);
  return o;
}

// ---------------------------------------------------------------- mdbnor

enum class Expect {
  Near,       // |p - value| <= tol, ier 0
  Exact,      // p == value, ier 0
  Unchanged,  // p left as it was, ier == value
};

// value has two uses: a probability for Near and Exact, the expected status for Unchanged. tol
// counts for Near only.
struct BnorCase {
  const char* what;
  double h, k, rho;
  Expect kind;
  double value;
  double tol;
};

TEST(Mdbnor, EdgeCases) {
  // At the origin the probability is 1/4 + asin(rho)/(2 pi). With rho = 0.5, asin is pi/6, which
  // gives 1/4 + 1/12 = 1/3; with rho = -0.5 it is 1/4 - 1/12 = 1/6.
  const double third = 1.0 / 3.0;
  // The rows that snap lie well past the threshold of 1.193e-7. Phi(-5) squared is about 8e-14 and
  // becomes 0, and Phi(5.5) squared is about 4e-8 short of 1 and becomes 1. Rows with one limit
  // beyond 6.5 take their value from ndtr itself, so exact equality can be asked.
  const BnorCase cases[] = {
      {"origin, independent: 1/4", 0, 0, 0, Expect::Near, 0.25, 3e-7},
      {"origin, rho 0.5: 1/3", 0, 0, 0.5, Expect::Near, third, 3e-7},
      {"origin, rho -0.5: 1/6", 0, 0, -0.5, Expect::Near, 1.0 / 6.0, 3e-7},
      {"h beyond 6.5: Phi(k) whatever rho", 7, 0.3, 0.8, Expect::Exact, ndtr_p(0.3), 0},
      {"k beyond 6.5: Phi(h) whatever rho", -1.2, 7, -0.8, Expect::Exact, ndtr_p(-1.2), 0},
      {"h beyond 6.5, k very low: snapped to 0", 7, -6, 0.2, Expect::Exact, 0.0, 0},
      {"both beyond 6.5: exactly 1", 7, 7, 0.6, Expect::Exact, 1.0, 0},
      {"h below -6.5: exactly 0", -7, 2, 0.6, Expect::Exact, 0.0, 0},
      {"k below -6.5: exactly 0", 2, -7, -0.6, Expect::Exact, 0.0, 0},
      {"6.5 is not beyond: series, close to 1", 6.5, 6.5, 0, Expect::Exact, 1.0, 0},
      {"6.5 with a finite other limit", 6.5, -1, 0.5, Expect::Near,
       double(ref::Phi2(6.5, -1, 0.5)), 1e-6},
      {"below 1.193e-7: exactly 0", -5, -5, 0, Expect::Exact, 0.0, 0},
      {"within 1.193e-7 of 1: exactly 1", 5.5, 5.5, 0, Expect::Exact, 1.0, 0},
      {"k = 0, h < 0: T_k = -1/4 and the -1/2", -1, 0, 0.3, Expect::Near,
       double(ref::Phi2(-1, 0, 0.3)), 1e-6},
      {"k = 0, h > 0: T_k = +1/4", 1, 0, -0.3, Expect::Near, double(ref::Phi2(1, 0, -0.3)), 1e-6},
      {"h = 0, k < 0", 0, -1.5, 0.6, Expect::Near, double(ref::Phi2(0, -1.5, 0.6)), 1e-6},
      {"h = 0, k > 0", 0, 2, -0.2, Expect::Near, double(ref::Phi2(0, 2, -0.2)), 1e-6},
      {"h k < 0: the -1/2", 1.5, -0.5, 0.7, Expect::Near, double(ref::Phi2(1.5, -0.5, 0.7)), 1e-6},
      {"rho just inside the limit", 1, 1, 0.999998, Expect::Near, double(ref::Phi2_conditional(1, 1, 0.999998)),
       1e-6},
      {"rho 0.9999995: 129", 1, 1, 0.9999995, Expect::Unchanged, 129, 0},
      {"rho -0.9999995: 129", 1, 1, -0.9999995, Expect::Unchanged, 129, 0},
      {"rho 1: 129", 0, 0, 1.0, Expect::Unchanged, 129, 0},
      {"h not a number: series fails, 1000", kNaN, 1, 0.3, Expect::Unchanged, 1000, 0},
      {"rho not a number: series fails, 1000", 1, 1, kNaN, Expect::Unchanged, 1000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const BnorOut o = call_mdbnor(c.h, c.k, c.rho);
    switch (c.kind) {
      case Expect::Near:
        EXPECT_EQ(o.ier, 0);
        EXPECT_NEAR(o.p, c.value, c.tol);
        break;
      case Expect::Exact:
        EXPECT_EQ(o.ier, 0);
        EXPECT_EQ(o.p, c.value);
        break;
      // On failure p must keep its entry value, so a caller has to look at ier before using p.
      case Expect::Unchanged:
        EXPECT_EQ(o.ier, int(c.value));
        EXPECT_EQ(o.p, kUntouched);
        break;
    }
  }
  // Ties the named constants to the numbers written out in the table above.
  EXPECT_EQ(kBnorCorrelationTooLarge, 129);
  EXPECT_EQ(kBnorNoConvergence, 1000);
}

// Enters with a failure status left in ier, which a successful call has to overwrite with 0.
TEST(Mdbnor, StatusIsClearedOnSuccess) {
  double p = 0;
  int ier = 129;
  mdbnor(0.5, 0.5, 0.1, p, ier);
  EXPECT_EQ(ier, 0);
}

// The reference itself: Plackett's identity against the conditional form.
TEST(Mdbnor, ReferenceQuadraturesAgree) {
  // Covers both signs of rho up to 0.99 in size. The two references must agree to 1e-12, far
  // closer than the 1e-6 asked of mdbnor, so their own error does not matter in the grid test.
  const double pts[][3] = {{-1, 0.5, 0.3}, {2, -2, -0.9}, {0.75, 0.75, -0.99},
                           {-3, 1, 0.99},  {0, 0, 0.5},   {4, 5, -0.2}};
  for (const auto& q : pts) {
    EXPECT_NEAR(double(ref::Phi2(q[0], q[1], q[2])), double(ref::Phi2_conditional(q[0], q[1], q[2])),
                1e-12)
        << q[0] << " " << q[1] << " " << q[2];
  }
}

TEST(Mdbnor, AccuracyOverAGrid) {
  const double rhos[] = {-0.99, -0.95, -0.9, -0.7, -0.5, -0.3, -0.1, 0.0,
                         0.1,   0.3,   0.5,  0.7,  0.9,  0.95, 0.99};
  double worst = 0.0;
  double wh = 0, wk = 0, wr = 0;
  // Limits from -6 to 6 in steps of 0.5, so the shortcuts beyond 6.5 are not reached. Multiples of
  // 0.5 are exact in binary, so the zero limits are hit exactly. With 15 correlations this makes
  // 25 x 25 x 15 = 9375 points.
  for (int i = -12; i <= 12; ++i) {
    for (int j = -12; j <= 12; ++j) {
      const double h = 0.5 * i, k = 0.5 * j;
      for (double rho : rhos) {
        const BnorOut o = call_mdbnor(h, k, rho);
        ASSERT_EQ(o.ier, 0) << h << " " << k << " " << rho;
        const double err = std::fabs(o.p - double(ref::Phi2(h, k, rho)));
        // Keeps the largest error and where it occurred, so that a failure after the loops names
        // the point. A result that is not a number would not pass this comparison, but the range
        // assertions below stop on it.
        if (err > worst) { worst = err; wh = h; wk = k; wr = rho; }
        ASSERT_GE(o.p, 0.0);
        ASSERT_LE(o.p, 1.0);
      }
    }
  }
  EXPECT_LE(worst, 1e-6) << "largest error at (" << wh << ", " << wk << ", " << wr << ")";
}

TEST(Mdbnor, Identities) {
  const double rhos[] = {-0.8, -0.3, 0.0, 0.4, 0.9};
  for (double h = -3.0; h <= 3.0; h += 0.75) {
    // The steps of 0.7 run from -2.5 to about 2.4 and miss 0, while h does take the value 0
    // exactly.
    for (double k = -2.5; k <= 3.0; k += 0.7) {
      for (double rho : rhos) {
        SCOPED_TRACE(::testing::Message() << h << " " << k << " " << rho);
        // Exchanging the variables may differ only by rounding, hence 1e-15. The other two
        // identities combine separately approximated values and are given wider limits.
        const double p = call_mdbnor(h, k, rho).p;
        // Exchange of the two variables.
        EXPECT_NEAR(p, call_mdbnor(k, h, rho).p, 1e-15);
        // P(X <= h, Y <= k) + P(X <= h, Y > k) = Phi(h), and -Y has correlation -rho.
        EXPECT_NEAR(p + call_mdbnor(h, -k, -rho).p, ndtr_p(h), 1e-6);
        // Independence.
        if (rho == 0.0) {
          EXPECT_NEAR(p, ndtr_p(h) * ndtr_p(k), 5e-7);
        }
      }
    }
  }
}

// ---------------------------------------------------------------- mdtnf

enum class OwenExpect {
  Zero,       // t == 0, nnn == 0
  Exact,      // t == value, nnn == 0
  Near,       // |t - value| <= tol, nnn <= 100
  NoConverge  // nnn > 100
};

struct OwenCase {
  const char* what;
  double h, a, eps;
  OwenExpect kind;
  double value, tol;
};

TEST(Mdtnf, EdgeCases) {
  // The limit T(2, inf) = (1 - Phi(2))/2, about 0.011375, used because a h = 6 exceeds 4. The two
  // arctangents add up to pi/2, so the first term is about 1/4, and 0.238625 is taken from it. The
  // row is compared for exact equality, so shortening the expression could change its last bits
  // and fail the test.
  const double tail2 = (std::atan(3.0) + std::atan(1.0 / 3.0)) * kOneOverTwoPi - (ndtr_p(2.0) - 0.5) * 0.5;
  // T is even in h and odd in a, so h = -2, a = -3 gives -tail2: the product is still 6, and the
  // sign follows a alone.
  const OwenCase cases[] = {
      {"a = 0", 1.3, 0.0, 0, OwenExpect::Zero, 0, 0},
      {"a = 0, h = 0", 0.0, 0.0, 0, OwenExpect::Zero, 0, 0},
      {"a = 0, h large", -20.0, 0.0, 0, OwenExpect::Zero, 0, 0},
      {"h = 0, a = 1: atan(1)/(2 pi)", 0.0, 1.0, 0, OwenExpect::Exact,
       std::atan(1.0) * kOneOverTwoPi, 0},
      {"h = 0, a = 1: one eighth to single precision", 0.0, 1.0, 0, OwenExpect::Near, 0.125, 1e-7},
      {"h = 20: h^2/2 = 200 beyond 174.673", 20.0, 0.1, 0, OwenExpect::Zero, 0, 0},
      {"a h > 4: the limit T(h, inf)", 2.0, 3.0, 0, OwenExpect::Exact, tail2, 0},
      {"a h > 4, a < 0", -2.0, -3.0, 0, OwenExpect::Exact, -tail2, 0},
      {"T(h, 1) = Phi(h)(1 - Phi(h))/2", 0.7, 1.0, 0, OwenExpect::Near,
       double(ref::Phi(0.7) * (1 - ref::Phi(0.7)) / 2), 3e-7},
      {"T(-h, a) = T(h, a)", -1.1, 0.6, 0, OwenExpect::Near, double(ref::owens_t(1.1L, 0.6L)), 3e-7},
      {"T(h, -a) = -T(h, a)", 1.1, -0.6, 0, OwenExpect::Near, -double(ref::owens_t(1.1L, 0.6L)), 3e-7},
      // With the series converged, only the single-precision 1/(2 pi) remains.
      {"a tighter tolerance", 1.1, 0.6, 1e-12, OwenExpect::Near,
       double(ref::owens_t(1.1L, 0.6L) * 2.0L * ref::kPi * kOneOverTwoPi), 1e-14},
      {"a negative tolerance takes the default", 1.1, 0.6, -1.0, OwenExpect::Near,
       double(ref::owens_t(1.1L, 0.6L)), 3e-7},
      {"h not a number", kNaN, 0.6, 0, OwenExpect::NoConverge, 0, 0},
      {"a not a number, h small", 0.5, kNaN, 0, OwenExpect::NoConverge, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const OwenOut o = call_mdtnf(c.h, c.a, c.eps);
    switch (c.kind) {
      case OwenExpect::Zero:
        EXPECT_EQ(o.t, 0.0);
        EXPECT_EQ(o.nnn, 0);
        break;
      case OwenExpect::Exact:
        EXPECT_EQ(o.t, c.value);
        EXPECT_EQ(o.nnn, 0);
        break;
      case OwenExpect::Near:
        EXPECT_LE(o.nnn, 100);
        EXPECT_NEAR(o.t, c.value, c.tol);
        break;
      // Only the count is checked here; t is given no expected value when the series fails.
      case OwenExpect::NoConverge:
        EXPECT_GT(o.nnn, 100);
        break;
    }
  }
}

// Equal counts as well as equal values show that the default stops the series at the same term as
// 1e-6 does.
TEST(Mdtnf, DefaultToleranceIsOneMillionth) {
  const OwenOut dflt = call_mdtnf(1.7, 0.9, 0.0), explicit_eps = call_mdtnf(1.7, 0.9, 1e-6);
  EXPECT_EQ(dflt.t, explicit_eps.t);
  EXPECT_EQ(dflt.nnn, explicit_eps.nnn);
}

TEST(Mdtnf, AccuracyOverAGrid) {
  double worst = 0.0, wh = 0, wa = 0;
  // h runs from 0 to 8, so h^2/2 is at most 32 and the cut-off at 174.673 is not reached.
  for (int i = 0; i <= 32; ++i) {
    const double h = 0.25 * i;
    // Grows by a constant factor, giving 25 values from 0.02 to about 26.9. The products a h thus
    // fall on both sides of 4, and the grid covers the series as well as the limit.
    for (double a = 0.02; a <= 30.0; a *= 1.35) {
      const OwenOut o = call_mdtnf(h, a);
      ASSERT_LE(o.nnn, 100) << h << " " << a;
      const double err = std::fabs(o.t - double(ref::owens_t(h, a, 200)));
      if (err > worst) { worst = err; wh = h; wa = a; }
    }
  }
  // Measured: about 2.8e-7, largest where a h just exceeds 4 and the limit
  // T(h, inf) stands for T(h, a).
  EXPECT_LE(worst, 3e-7) << "largest error at h = " << wh << ", a = " << wa;
}

}  // namespace
}  // namespace talven::numeric
