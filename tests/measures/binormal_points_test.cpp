// Tests of the points read off the binormal curve (their delta-method
// intervals against a gradient taken by finite differences in long double)
// and of the simultaneous band: its multiplier against Boost.Math's
// chi-square quantile, and the band as the envelope of the lines a' + b' q
// whose (a', b') lie on the confidence ellipse, found by walking the ellipse.
#include "measures/binormal_points.hpp"

#include <gtest/gtest.h>

#include <boost/math/distributions/chi_squared.hpp>
#include <cmath>
#include <numbers>

#include "../numeric/reference.hpp"
#include "measures/precise_normal.hpp"

namespace talven::measures {
namespace {

namespace ref = numeric::reference;
using LD = long double;

struct Fit {
  double a, b;
  Cov2 cov;
};
// Fits with the correlations of (a, b) a real fit gives: positive, negative,
// none, and a small b.
const Fit kFits[] = {{1.656782, 0.713002, {0.0432, 0.0114, 0.0165}},
                     {0.9, 1.3, {0.021, -0.006, 0.019}},
                     {2.2, 1.0, {0.05, 0.0, 0.03}},
                     {0.4, 0.25, {0.012, 0.003, 0.004}}};

// The standard deviation of g(a, b) by the delta method with a central
// difference gradient.
template <class G>
LD delta_sd(const Fit& f, G g) {
  const LD h = 1e-6L;
  const LD ga = (g(f.a + h, f.b) - g(f.a - h, f.b)) / (2 * h);
  const LD gb = (g(f.a, f.b + h) - g(f.a, f.b - h)) / (2 * h);
  return std::sqrt(ga * ga * f.cov.aa + 2 * ga * gb * f.cov.ab + gb * gb * f.cov.bb);
}

TEST(BinormalPoints, TpfAtFpfAndItsProbitInterval) {
  for (const Fit& f : kFits) {
    for (const double fpf : {0.01, 0.1, 0.25, 0.5, 0.9}) {
      SCOPED_TRACE(::testing::Message() << f.a << ' ' << f.b << " at " << fpf);
      const auto r = binormal_tpf_at_fpf(f.a, f.b, f.cov, fpf);
      ASSERT_TRUE(r && r->ci95);
      const LD q = ref::Phi_inv(fpf);
      const auto probit_tpf = [&](LD a, LD b) { return a + b * q; };
      EXPECT_NEAR(r->value, double(ref::Phi(probit_tpf(f.a, f.b))), 1e-14);
      const LD sd = delta_sd(f, probit_tpf);
      EXPECT_NEAR(r->ci95->lower, double(ref::Phi(probit_tpf(f.a, f.b) - LD(kZ95) * sd)), 1e-9);
      EXPECT_NEAR(r->ci95->upper, double(ref::Phi(probit_tpf(f.a, f.b) + LD(kZ95) * sd)), 1e-9);
      EXPECT_LT(r->ci95->lower, r->value);
      EXPECT_GT(r->ci95->upper, r->value);
    }
  }
}

TEST(BinormalPoints, FpfAtTpfInvertsTheCurveWithItsOwnInterval) {
  for (const Fit& f : kFits) {
    for (const double tpf : {0.05, 0.5, 0.8, 0.95, 0.999}) {
      SCOPED_TRACE(::testing::Message() << f.a << ' ' << f.b << " at " << tpf);
      const auto r = binormal_fpf_at_tpf(f.a, f.b, f.cov, tpf);
      ASSERT_TRUE(r && r->ci95);
      // Read back: the TPF at the FPF found is the TPF given (unless that
      // FPF is 1 to double precision, as on the flattest curve at 0.999).
      if (r->value < 1) {
        const auto back = binormal_tpf_at_fpf(f.a, f.b, f.cov, r->value);
        ASSERT_TRUE(back);
        EXPECT_NEAR(back->value, tpf, 1e-12);
      }
      const LD y = ref::Phi_inv(tpf);
      const auto probit_fpf = [&](LD a, LD b) { return (y - a) / b; };
      const LD sd = delta_sd(f, probit_fpf);
      EXPECT_NEAR(r->ci95->lower, double(ref::Phi(probit_fpf(f.a, f.b) - LD(kZ95) * sd)), 1e-9);
      EXPECT_NEAR(r->ci95->upper, double(ref::Phi(probit_fpf(f.a, f.b) + LD(kZ95) * sd)), 1e-9);
    }
  }
}

TEST(BinormalPoints, NothingOutsideTheOpenUnitIntervalOrForAnUnusableFit) {
  const Cov2 cov{0.01, 0, 0.01};
  struct Case {
    double a, b, at;
  } const cases[] = {{1, 1, 0.0}, {1, 1, 1.0}, {1, 1, -0.2}, {1, 1, NAN}, {NAN, 1, 0.5}, {1, 0, 0.5}, {1, -1, 0.5}};
  for (const Case& c : cases) {
    EXPECT_FALSE(binormal_tpf_at_fpf(c.a, c.b, cov, c.at));
    EXPECT_FALSE(binormal_fpf_at_tpf(c.a, c.b, cov, c.at));
  }
  // A covariance that is not a number gives the point without an interval.
  const auto r = binormal_tpf_at_fpf(1, 1, {NAN, 0, 0.01}, 0.3);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->ci95);
}

TEST(SimultaneousBand, MultiplierIsTheRootOfTheChiSquareQuantileWithTwoDf) {
  const boost::math::chi_squared chi2(2);
  for (const double level : {0.9, 0.95, 0.99}) {
    EXPECT_NEAR(band_multiplier(BandKind::Simultaneous, level), std::sqrt(boost::math::quantile(chi2, level)), 1e-12);
    EXPECT_NEAR(band_multiplier(BandKind::Pointwise, level), double(ref::Phi_inv(0.5L + level / 2)), 1e-12);
  }
  EXPECT_NEAR(band_multiplier(BandKind::Simultaneous), 2.4477468306808, 1e-12);
  EXPECT_DOUBLE_EQ(band_multiplier(BandKind::Pointwise), kZ95);
}

// Working and Hotelling: the upper edge of the band at q is the largest
// a' + b' q over the ellipse (theta - theta_hat)' C^-1 (theta - theta_hat)
// = k^2, walked as theta_hat + k L (cos t, sin t) with C = L L' (Cholesky).
TEST(SimultaneousBand, IsTheEnvelopeOfTheLinesOfTheConfidenceEllipse) {
  const LD k2 = -2 * std::log(0.05L);
  for (const Fit& f : kFits) {
    const LD l11 = std::sqrt(LD(f.cov.aa)), l21 = f.cov.ab / l11, l22 = std::sqrt(f.cov.bb - l21 * l21);
    for (const double fpf : {0.02, 0.2, 0.5, 0.8}) {
      SCOPED_TRACE(::testing::Message() << f.a << ' ' << f.b << " at " << fpf);
      const LD q = ref::Phi_inv(fpf);
      LD hi = -1e9, lo = 1e9;
      for (int i = 0; i < 200000; ++i) {
        const LD t = 2 * std::numbers::pi_v<LD> * i / 200000;
        const LD da = std::sqrt(k2) * l11 * std::cos(t);
        const LD db = std::sqrt(k2) * (l21 * std::cos(t) + l22 * std::sin(t));
        const LD y = (f.a + da) + (f.b + db) * q;
        hi = std::max(hi, y);
        lo = std::min(lo, y);
      }
      const Interval band = binormal_band(f.a, f.b, f.cov, fpf, BandKind::Simultaneous);
      EXPECT_NEAR(band.upper, double(ref::Phi(hi)), 1e-8);
      EXPECT_NEAR(band.lower, double(ref::Phi(lo)), 1e-8);
      // Wider than the pointwise band, which holds each point alone.
      const Interval pointwise = binormal_band(f.a, f.b, f.cov, fpf, BandKind::Pointwise);
      EXPECT_LT(band.lower, pointwise.lower);
      EXPECT_GT(band.upper, pointwise.upper);
      EXPECT_NEAR(pointwise.upper, binormal_tpf_at_fpf(f.a, f.b, f.cov, fpf)->ci95->upper, 1e-15);
    }
  }
  const Interval ends[] = {binormal_band(1, 1, {0.1, 0, 0.1}, 0.0, BandKind::Simultaneous),
                           binormal_band(1, 1, {0.1, 0, 0.1}, 1.0, BandKind::Simultaneous)};
  EXPECT_EQ(ends[0].lower, 0.0);
  EXPECT_EQ(ends[0].upper, 0.0);
  EXPECT_EQ(ends[1].lower, 1.0);
  EXPECT_EQ(ends[1].upper, 1.0);
}

}  // namespace
}  // namespace talven::measures
