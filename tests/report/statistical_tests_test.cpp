// The tests on two fitted curves, checked against independent computations:
// exact Phi, finite-difference gradients for the delta method and a 2 x 2
// inverse for the chi-square statistic.
#include <gtest/gtest.h>

#include <cmath>

#include "numeric/normal.hpp"
#include "report/report.hpp"
#include "textio/format.hpp"
#include "report_fixture.hpp"

namespace talven::report {
namespace {

using testing::Phi;
using testing::ReportState;

// Az of the binormal curve, exactly.
double az_exact(double a, double b) { return Phi(a / std::sqrt(1.0 + b * b)); }

// Gradient of Az(a, b) by central differences.
void az_gradient(double a, double b, double& ga, double& gb) {
  // The error of a central difference falls with the square of h, so this step leaves it far below
  // the tolerances used in the tests.
  const double h = 1e-5;
  ga = (az_exact(a + h, b) - az_exact(a - h, b)) / (2 * h);
  gb = (az_exact(a, b + h) - az_exact(a, b - h)) / (2 * h);
}

// A positive definite covariance of (a1, b1, a2, b2).
void fill_vcov(State& st) {
  // The matrix is symmetric. The upper left 2 x 2 block belongs to condition 1, the lower right
  // one to condition 2, and the other two link the conditions.
  const double v[4][4] = {{0.040, 0.012, 0.015, 0.004},
                          {0.012, 0.030, 0.005, 0.009},
                          {0.015, 0.005, 0.050, 0.010},
                          {0.004, 0.009, 0.010, 0.025}};
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) st.est.scoring.blk4.vcov(i, j) = v[i - 1][j - 1];
}

// tcode selects the test: 1 compares (a, b) jointly by chi-square, 2 the areas, 3 the TPFs at the
// FPF given in fp. The value of fp matters for tcode 3 alone.
struct TwoCase {
  double a1, b1, a2, b2;
  int tcode;
  double fp;
};

const TwoCase kTwo[] = {
    {1.20, 0.90, 0.80, 1.10, 1, 0.0},  {1.20, 0.90, 0.80, 1.10, 2, 0.0},
    {1.20, 0.90, 0.80, 1.10, 3, 0.10}, {2.10, 0.60, 1.70, 0.75, 2, 0.0},
    {2.10, 0.60, 1.70, 0.75, 3, 0.30}, {0.40, 1.30, 0.90, 0.95, 1, 0.0},
};

class TwoConditions : public ::testing::TestWithParam<TwoCase> {};

// The areas, their variances and their covariance are checked for each tcode; after that, just the
// statistic that the chosen test fills in.
TEST_P(TwoConditions, AreasAndTheChosenTestFollowTheDeltaMethod) {
  const TwoCase& k = GetParam();
  ReportState rs;
  State& st = rs.st;
  st.tstor.itests = 2;
  st.blk1.kat(1) = st.blk1.kat(2) = 5;
  // Both conditions have ksn equal to kat, so they rate in the same direction and no correlation
  // changes sign.
  st.blk1.ksn(1) = st.blk1.ksn(2) = 5;
  st.blk1.tcode = k.tcode;
  st.blk1.fp = k.fp;
  st.blk7.ai(1) = k.a1;
  st.blk7.bi(1) = k.b1;
  st.blk7.ai(2) = k.a2;
  st.blk7.bi(2) = k.b2;
  fill_vcov(st);
  // A reference and not a copy: the expected values below are computed from the matrix as it
  // stands after test().
  const auto& V = st.est.scoring.blk4.vcov;
  test(st);

  double g[4];
  az_gradient(k.a1, k.b1, g[0], g[1]);
  az_gradient(k.a2, k.b2, g[2], g[3]);
  double v1 = 0, v2 = 0, c12 = 0;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      // g[0..1] goes with rows 1 and 2 of V, g[2..3] with rows 3 and 4. For i = 1, j = 0 the
      // covariance term is g[1] * g[2] * V(2, 3).
      v1 += g[i] * g[j] * V(i + 1, j + 1);
      v2 += g[2 + i] * g[2 + j] * V(3 + i, 3 + j);
      c12 += g[i] * g[2 + j] * V(i + 1, 3 + j);
    }
  const auto& b8 = st.blk8;
  // The program's normal distribution is an approximation and the one here is exact, which sets
  // the size of this tolerance.
  EXPECT_NEAR(b8.az(1), az_exact(k.a1, k.b1), 5e-7);
  EXPECT_NEAR(b8.az(2), az_exact(k.a2, k.b2), 5e-7);
  EXPECT_NEAR(b8.vaz(1), v1, 1e-6 * v1 + 1e-10);
  EXPECT_NEAR(b8.vaz(2), v2, 1e-6 * v2 + 1e-10);
  EXPECT_NEAR(b8.covaz, c12, 1e-5 * std::fabs(c12) + 1e-10);
  EXPECT_NEAR(b8.rarea, c12 / std::sqrt(v1 * v2), 1e-5);

  if (k.tcode == 1) {
    // d' S^-1 d with S the covariance of (a1 - a2, b1 - b2).
    const double va = V(1, 1) + V(3, 3) - 2 * V(1, 3);
    const double vb = V(2, 2) + V(4, 4) - 2 * V(2, 4);
    const double cab = V(1, 2) + V(3, 4) - V(1, 4) - V(2, 3);
    const double da = k.a1 - k.a2, db = k.b1 - k.b2;
    const double det = va * vb - cab * cab;
    const double x2 = (vb * da * da - 2 * cab * da * db + va * db * db) / det;
    EXPECT_NEAR(b8.xstat, x2, 1e-9 * x2);
    // The upper tail of chi-square with two degrees of freedom is exactly exp(-x / 2), about 0.079
    // in the first case.
    EXPECT_NEAR(b8.plevel, std::exp(-x2 / 2), 1e-12);
  } else if (k.tcode == 2) {
    const double z = (b8.az(1) - b8.az(2)) / std::sqrt(v1 + v2 - 2 * c12);
    EXPECT_NEAR(b8.zstat, z, 2e-5 * std::fabs(z) + 1e-6);
    const double p = Phi(z);
    // A two-sided level: twice the smaller tail, whichever sign z has.
    EXPECT_NEAR(b8.zlevel, p < 0.5 ? 2 * p : 2 * (1 - p), 2e-6);
  } else {
    // Probit TPFs at FPF = fp: x_k = z b_k - a_k, gradient (-1, z).
    double z = 0, d = 0;
    int ie = 0;
    // z is the deviate with Phi(z) = 1 - fp, about 1.28 for fp = 0.10. It comes from the program's
    // own routine, so the statistic below can be held to 1e-12.
    numeric::zdev(1 - k.fp, z, d, ie);
    const double gt[4] = {-1, z, 1, -z};
    double s2 = 0;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) s2 += gt[i] * gt[j] * V(i + 1, j + 1);
    const double x1 = z * k.b1 - k.a1, x2 = z * k.b2 - k.a2;
    // For a = 1.2, 0.8 and b = 0.9, 1.1 at fp = 0.10, x1 is about -0.05 and x2 about 0.61, so the
    // statistic is near -2.22. It is negative when TPF(1) is the larger.
    const double stat = (x1 - x2) / std::sqrt(s2);
    EXPECT_NEAR(b8.tpstat, stat, 1e-12 + 1e-12 * std::fabs(stat));
    EXPECT_NEAR(b8.tps, std::sqrt(s2), 1e-12);
    const double p = Phi(stat);
    EXPECT_NEAR(b8.tplevl, p < 0.5 ? 2 * p : 2 * (1 - p), 2e-6);
    // The interval of TPF(2) - TPF(1), TPF(k) = Phi(a_k - z b_k): the delta
    // method with the gradient of the difference by central differences.
    auto diff = [&](const double p[4]) { return Phi(p[2] - z * p[3]) - Phi(p[0] - z * p[1]); };
    const double est[4] = {k.a1, k.b1, k.a2, k.b2};
    double gd[4];
    for (int i = 0; i < 4; ++i) {
      // Moves one parameter at a time and leaves the other three at their estimates.
      double up[4], dn[4];
      for (int j = 0; j < 4; ++j) up[j] = dn[j] = est[j];
      up[i] += 1e-5;
      dn[i] -= 1e-5;
      gd[i] = (diff(up) - diff(dn)) / 2e-5;
    }
    double vd = 0;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) vd += gd[i] * gd[j] * V(i + 1, j + 1);
    // 1.96 standard errors on each side make a 95% interval. It is symmetric about the difference
    // of the TPFs and not transformed from the probit scale.
    const double half = 1.96 * std::sqrt(vd);
    const double mid = diff(est);
    EXPECT_NEAR(b8.tpup, mid + half, 2e-6);
    EXPECT_NEAR(b8.tplow, mid - half, 2e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TwoConditions, ::testing::ValuesIn(kTwo));

TEST(Test, OneConditionSetsOnlyItsAreaAndVariance) {
  ReportState rs;
  State& st = rs.st;
  rs.one_condition(5, 1.3, 0.8);
  fill_vcov(st);
  // Marker values that the test could not produce as a correlation or an area; finding them
  // unchanged shows that the results for two conditions were not written.
  st.blk8.covaz = 7;
  st.blk8.rarea = 8;
  st.blk8.xstat = 9;
  st.blk8.az(2) = 10;
  test(st);
  double ga = 0, gb = 0;
  az_gradient(1.3, 0.8, ga, gb);
  const auto& V = st.est.scoring.blk4.vcov;
  // The quadratic form of the gradient with the block of condition 1; the off-diagonal term counts
  // twice by symmetry.
  const double v = ga * ga * V(1, 1) + 2 * ga * gb * V(1, 2) + gb * gb * V(2, 2);
  EXPECT_NEAR(st.blk8.az(1), az_exact(1.3, 0.8), 5e-7);
  EXPECT_NEAR(st.blk8.vaz(1), v, 1e-6 * v);
  EXPECT_EQ(st.blk8.covaz, 7);
  EXPECT_EQ(st.blk8.rarea, 8);
  EXPECT_EQ(st.blk8.xstat, 9);
  EXPECT_EQ(st.blk8.az(2), 10);
  // One empty line on the screen.
  EXPECT_EQ(rs.out(), textio::free_form({}));
}

// Equal parameters make the differences exactly zero, so the statistics are compared without a
// tolerance.
TEST(Test, IdenticalCurvesGiveNoDifference) {
  const int tcodes[] = {1, 2};
  for (int tcode : tcodes) {
    ReportState rs;
    State& st = rs.st;
    st.tstor.itests = 2;
    st.blk1.kat(1) = st.blk1.kat(2) = 4;
    st.blk1.ksn(1) = st.blk1.ksn(2) = 4;
    st.blk1.tcode = tcode;
    st.blk7.ai(1) = st.blk7.ai(2) = 1.1;
    st.blk7.bi(1) = st.blk7.bi(2) = 0.9;
    fill_vcov(st);
    test(st);
    if (tcode == 1) {
      EXPECT_EQ(st.blk8.xstat, 0);
      EXPECT_EQ(st.blk8.plevel, 1);
    } else {
      EXPECT_EQ(st.blk8.zstat, 0);
      double p0 = 0, d = 0;
      numeric::ndtr(0, p0, d);
      // The program's approximation puts Phi(0) slightly above 0.5, so the level comes out just
      // under 1. It is compared with the same routine and not with 1.
      EXPECT_EQ(st.blk8.zlevel, 2 * (1 - p0));
      EXPECT_LT(st.blk8.zlevel, 1.0);
    }
  }
}

// ksn equal to kat means that the highest category is the most positive, ksn 1 that the lowest is.
// The signs turn when the two conditions differ in this.
struct Orientation {
  int ksn1, kat1, ksn2, kat2;
  bool negated;
};

TEST(Test, CorrelationsTurnSignWhenTheConditionsRateInOppositeDirections) {
  const Orientation cases[] = {
      {5, 5, 4, 4, false}, {1, 5, 1, 4, false}, {1, 5, 4, 4, true}, {5, 5, 1, 4, true}};
  for (const auto& c : cases) {
    ReportState rs;
    State& st = rs.st;
    st.tstor.itests = 2;
    st.blk1.tcode = 2;
    st.blk1.ksn(1) = c.ksn1;
    st.blk1.kat(1) = c.kat1;
    st.blk1.ksn(2) = c.ksn2;
    st.blk1.kat(2) = c.kat2;
    st.blk7.ai = {{1, 1}};
    st.blk7.bi = {{1, 1}};
    fill_vcov(st);
    // test() changes r and rho in place, so each case starts from a fresh state. Opposite signs
    // here show that both are negated and not merely made negative.
    st.blk7.r = 0.4;
    st.blk7.rho = -0.3;
    test(st);
    EXPECT_EQ(st.blk7.r, c.negated ? -0.4 : 0.4) << c.ksn1 << " " << c.ksn2;
    EXPECT_EQ(st.blk7.rho, c.negated ? 0.3 : -0.3);
  }
}

}  // namespace
}  // namespace talven::report
