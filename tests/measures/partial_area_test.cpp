// Tests of the binormal partial area: the published values of Hanley and
// McNeil's CT data, the closed form against quadrature of the fitted curve,
// its gradient and the delta-method standard error against finite
// differences, McClish's index and its interval, and the difference of two
// conditions' partial areas.
#include "measures/partial_area.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "../numeric/reference.hpp"
#include "measures/precise_normal.hpp"

namespace talven::measures {
namespace {

namespace ref = numeric::reference;
using LD = long double;

// Hanley and McNeil (1982), the CT ratings of 109 cases: the binormal fit.
constexpr double kA = 1.656782, kB = 0.713002;

TEST(BinormalPartialArea, HanleyMcNeilReferenceValues) {
  struct Case {
    double f2, area, standardized;
  } const cases[] = {{0.1, 0.065320, 0.8175}, {0.2, 0.147134, 0.8531}};
  for (const auto& c : cases) {
    const double area = binormal_partial_area(kA, kB, 0.0, c.f2);
    EXPECT_NEAR(area, c.area, 5e-7) << c.f2;
    EXPECT_NEAR(mcclish_index(area, 0.0, c.f2), c.standardized, 5e-5) << c.f2;
  }
}

// The fitted curve integrated numerically: TPF = Phi(a + b z) against
// dFPF = phi(z) dz, in long double Gauss-Legendre quadrature over the
// deviates of the band (+-12 standing for the infinite ends).
LD quadrature(double a, double b, double f1, double f2) {
  const LD z1 = f1 == 0 ? -12.0L : ref::Phi_inv(f1);
  const LD z2 = f2 == 1 ? 12.0L : ref::Phi_inv(f2);
  const auto f = [&](LD z) { return ref::Phi(a + b * z) * ref::phi(z); };
  return ref::gl20().integrate(f, z1, z2, 200);
}

struct Band {
  double a, b, f1, f2;
};
const Band kBands[] = {
    {kA, kB, 0.0, 0.1},  {kA, kB, 0.0, 0.2},  {0.5, 1.4, 0.1, 0.35}, {2.5, 0.4, 0.0, 1.0},
    {-0.3, 1.0, 0.6, 0.9}, {1.0, 3.0, 0.02, 0.05}, {3.2, 0.15, 0.8, 1.0}, {0.0, 1.0, 0.2, 0.7},
};

TEST(BinormalPartialArea, ClosedFormMatchesQuadratureOfTheCurve) {
  for (const auto& c : kBands) {
    SCOPED_TRACE(::testing::Message() << c.a << ' ' << c.b << ' ' << c.f1 << ' ' << c.f2);
    EXPECT_NEAR(binormal_partial_area(c.a, c.b, c.f1, c.f2), double(quadrature(c.a, c.b, c.f1, c.f2)),
                1e-13);
  }
  // The chance line encloses (f2^2 - f1^2) / 2; the whole band is Az.
  EXPECT_NEAR(binormal_partial_area(0.0, 1.0, 0.2, 0.7), (0.49 - 0.04) / 2, 1e-15);
  EXPECT_NEAR(binormal_partial_area(1.2, 0.8, 0.0, 1.0), Phi(1.2 / std::hypot(1.0, 0.8)), 1e-15);
}

std::array<double, 2> finite_difference_gradient(double a, double b, double f1, double f2) {
  const double h = 1e-5;
  return {(binormal_partial_area(a + h, b, f1, f2) - binormal_partial_area(a - h, b, f1, f2)) / (2 * h),
          (binormal_partial_area(a, b + h, f1, f2) - binormal_partial_area(a, b - h, f1, f2)) / (2 * h)};
}

TEST(BinormalPartialArea, GradientMatchesFiniteDifferences) {
  for (const auto& c : kBands) {
    SCOPED_TRACE(::testing::Message() << c.a << ' ' << c.b << ' ' << c.f1 << ' ' << c.f2);
    const auto g = binormal_partial_area_gradient(c.a, c.b, c.f1, c.f2);
    const auto fd = finite_difference_gradient(c.a, c.b, c.f1, c.f2);
    EXPECT_NEAR(g[0], fd[0], 1e-9);
    EXPECT_NEAR(g[1], fd[1], 1e-9);
  }
  // Over the whole band, the derivatives of Az = Phi(a / s), s^2 = 1 + b^2.
  const double a = 1.1, b = 0.6, s = std::hypot(1.0, b);
  const auto g = binormal_partial_area_gradient(a, b, 0.0, 1.0);
  EXPECT_NEAR(g[0], phi(a / s) / s, 1e-15);
  EXPECT_NEAR(g[1], -phi(a / s) * a * b / (s * s * s), 1e-15);
}

TEST(BinormalPartialArea, DeltaMethodStandardErrorAndInterval) {
  const Cov2 covs[] = {{0.04, -0.01, 0.02}, {0.0004, 0.0001, 0.0003}, {100.0, 20.0, 50.0}};
  for (const auto& c : kBands) {
    for (const auto& cov : covs) {
      SCOPED_TRACE(::testing::Message() << c.a << ' ' << c.b << ' ' << c.f1 << ' ' << c.f2 << " var a "
                                        << cov.aa);
      const PartialArea e = binormal_partial_area_estimate(c.a, c.b, cov, c.f1, c.f2);
      const auto g = finite_difference_gradient(c.a, c.b, c.f1, c.f2);
      const double var = g[0] * g[0] * cov.aa + 2 * g[0] * g[1] * cov.ab + g[1] * g[1] * cov.bb;
      EXPECT_NEAR(e.se, std::sqrt(var), 1e-8 * (1 + std::sqrt(var)));
      EXPECT_DOUBLE_EQ(e.area, binormal_partial_area(c.a, c.b, c.f1, c.f2));
      EXPECT_DOUBLE_EQ(e.standardized, mcclish_index(e.area, c.f1, c.f2));
      ASSERT_TRUE(e.area_ci95 && e.standardized_ci95);
      // Inside the range the partial area can take (reaching its ends only
      // by rounding, for a huge variance), around the estimate.
      EXPECT_GE(e.area_ci95->lower, 0.0);
      EXPECT_LE(e.area_ci95->upper, c.f2 - c.f1);
      EXPECT_LE(e.area_ci95->lower, e.area);
      EXPECT_GE(e.area_ci95->upper, e.area);
      EXPECT_LE(e.standardized_ci95->upper, 1.0);
      EXPECT_DOUBLE_EQ(e.standardized_ci95->lower, mcclish_index(e.area_ci95->lower, c.f1, c.f2));
      EXPECT_DOUBLE_EQ(e.standardized_ci95->upper, mcclish_index(e.area_ci95->upper, c.f1, c.f2));
      // A small standard error gives, to first order, estimate +- 1.96 se.
      if (cov.aa < 0.001) {
        EXPECT_NEAR((e.area_ci95->upper - e.area_ci95->lower) / 2, kZ95 * e.se, 0.02 * kZ95 * e.se);
      }
    }
  }
}

TEST(BinormalPartialArea, McClishIndexEnds) {
  const double f1 = 0.05, f2 = 0.3;
  EXPECT_NEAR(mcclish_index((f2 * f2 - f1 * f1) / 2, f1, f2), 0.5, 1e-15);  // chance
  EXPECT_NEAR(mcclish_index(f2 - f1, f1, f2), 1.0, 1e-15);                  // perfect
  EXPECT_NEAR(mcclish_index(0.81, 0.0, 1.0), 0.81, 1e-15);                  // whole area unchanged
}

TEST(BinormalPartialArea, DifferenceOfTwoConditions) {
  const double a1 = 1.6, b1 = 0.7, a2 = 1.1, b2 = 0.9, f1 = 0.0, f2 = 0.2;
  // A joint covariance of a paired fit, and the same without the cross terms.
  const Cov4 paired = {{{0.050, -0.010, 0.020, -0.004},
                        {-0.010, 0.030, -0.003, 0.012},
                        {0.020, -0.003, 0.045, -0.008},
                        {-0.004, 0.012, -0.008, 0.028}}};
  Cov4 unpaired = paired;
  for (int i = 0; i < 2; ++i)
    for (int j = 2; j < 4; ++j) unpaired[size_t(i)][size_t(j)] = unpaired[size_t(j)][size_t(i)] = 0;

  const auto g1 = finite_difference_gradient(a1, b1, f1, f2);
  const auto g2 = finite_difference_gradient(a2, b2, f1, f2);
  const double g[4] = {g1[0], g1[1], -g2[0], -g2[1]};
  const Cov4* const covs[] = {&paired, &unpaired};
  for (const Cov4* cov : covs) {
    double var = 0;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) var += g[i] * (*cov)[size_t(i)][size_t(j)] * g[j];
    const Difference d = binormal_partial_area_difference(a1, b1, a2, b2, *cov, f1, f2);
    EXPECT_NEAR(d.difference, double(quadrature(a1, b1, f1, f2) - quadrature(a2, b2, f1, f2)), 1e-13);
    EXPECT_NEAR(d.se, std::sqrt(var), 1e-9);
    ASSERT_TRUE(d.z && d.p_two_sided && d.ci95);
    EXPECT_NEAR(*d.z, d.difference / d.se, 1e-12);
    EXPECT_NEAR(*d.p_two_sided, double(std::erfc(std::fabs(LD(*d.z)) / std::sqrt(2.0L))), 1e-15);
    EXPECT_NEAR(d.ci95->lower, d.difference - 1.959963984540054 * d.se, 1e-15);
    EXPECT_NEAR(d.ci95->upper, d.difference + 1.959963984540054 * d.se, 1e-15);
  }
  // Independent samples: the variances of the two partial areas add.
  const PartialArea e1 = binormal_partial_area_estimate(a1, b1, {0.050, -0.010, 0.030}, f1, f2);
  const PartialArea e2 = binormal_partial_area_estimate(a2, b2, {0.045, -0.008, 0.028}, f1, f2);
  EXPECT_NEAR(binormal_partial_area_difference(a1, b1, a2, b2, unpaired, f1, f2).se,
              std::hypot(e1.se, e2.se), 1e-15);
  // The same curve twice, perfectly correlated: no difference and no test.
  const Cov4 same = {{{0.05, 0.01, 0.05, 0.01}, {0.01, 0.03, 0.01, 0.03},
                      {0.05, 0.01, 0.05, 0.01}, {0.01, 0.03, 0.01, 0.03}}};
  const Difference none = binormal_partial_area_difference(a1, b1, a1, b1, same, f1, f2);
  EXPECT_EQ(none.difference, 0.0);
  EXPECT_NEAR(none.se, 0.0, 1e-9);
  EXPECT_TRUE(!none.z || *none.z == 0.0);
}

TEST(BinormalPartialArea, ValidBands) {
  EXPECT_TRUE(valid_band(0.0, 1.0));
  EXPECT_TRUE(valid_band(0.1, 0.2));
  EXPECT_FALSE(valid_band(0.2, 0.2));
  EXPECT_FALSE(valid_band(0.3, 0.2));
  EXPECT_FALSE(valid_band(-0.1, 0.2));
  EXPECT_FALSE(valid_band(0.1, 1.5));
  EXPECT_FALSE(valid_band(std::nan(""), 0.5));
}

}  // namespace
}  // namespace talven::measures
