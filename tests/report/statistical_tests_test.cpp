// The tests on two fitted curves and the model terms of the bivariate
// binormal model, checked against independent computations: exact Phi,
// finite-difference gradients for the delta method, a 2 x 2 inverse for the
// chi-square statistic and quadrature for the bivariate normal cells.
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
  const double h = 1e-5;
  ga = (az_exact(a + h, b) - az_exact(a - h, b)) / (2 * h);
  gb = (az_exact(a, b + h) - az_exact(a, b - h)) / (2 * h);
}

// A positive definite covariance of (a1, b1, a2, b2).
void fill_vcov(State& st) {
  const double v[4][4] = {{0.040, 0.012, 0.015, 0.004},
                          {0.012, 0.030, 0.005, 0.009},
                          {0.015, 0.005, 0.050, 0.010},
                          {0.004, 0.009, 0.010, 0.025}};
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) st.est.scoring.blk4.vcov(i, j) = v[i - 1][j - 1];
}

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

TEST_P(TwoConditions, AreasAndTheChosenTestFollowTheDeltaMethod) {
  const TwoCase& k = GetParam();
  ReportState rs;
  State& st = rs.st;
  st.tstor.itests = 2;
  st.blk1.kat(1) = st.blk1.kat(2) = 5;
  st.blk1.ksn(1) = st.blk1.ksn(2) = 5;
  st.blk1.tcode = k.tcode;
  st.blk1.fp = k.fp;
  st.blk7.ai(1) = k.a1;
  st.blk7.bi(1) = k.b1;
  st.blk7.ai(2) = k.a2;
  st.blk7.bi(2) = k.b2;
  fill_vcov(st);
  const auto& V = st.est.scoring.blk4.vcov;
  test(st);

  double g[4];
  az_gradient(k.a1, k.b1, g[0], g[1]);
  az_gradient(k.a2, k.b2, g[2], g[3]);
  double v1 = 0, v2 = 0, c12 = 0;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      v1 += g[i] * g[j] * V(i + 1, j + 1);
      v2 += g[2 + i] * g[2 + j] * V(3 + i, 3 + j);
      c12 += g[i] * g[2 + j] * V(i + 1, 3 + j);
    }
  const auto& b8 = st.blk8;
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
    EXPECT_NEAR(b8.plevel, std::exp(-x2 / 2), 1e-12);
  } else if (k.tcode == 2) {
    const double z = (b8.az(1) - b8.az(2)) / std::sqrt(v1 + v2 - 2 * c12);
    EXPECT_NEAR(b8.zstat, z, 2e-5 * std::fabs(z) + 1e-6);
    const double p = Phi(z);
    EXPECT_NEAR(b8.zlevel, p < 0.5 ? 2 * p : 2 * (1 - p), 2e-6);
  } else {
    // Probit TPFs at FPF = fp: x_k = z b_k - a_k, gradient (-1, z).
    double z = 0, d = 0;
    int ie = 0;
    numeric::zdev(1 - k.fp, z, d, ie);
    const double gt[4] = {-1, z, 1, -z};
    double s2 = 0;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) s2 += gt[i] * gt[j] * V(i + 1, j + 1);
    const double x1 = z * k.b1 - k.a1, x2 = z * k.b2 - k.a2;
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
      double up[4], dn[4];
      for (int j = 0; j < 4; ++j) up[j] = dn[j] = est[j];
      up[i] += 1e-5;
      dn[i] -= 1e-5;
      gd[i] = (diff(up) - diff(dn)) / 2e-5;
    }
    double vd = 0;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) vd += gd[i] * gd[j] * V(i + 1, j + 1);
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
  st.blk8.covaz = 7;
  st.blk8.rarea = 8;
  st.blk8.xstat = 9;
  st.blk8.az(2) = 10;
  test(st);
  double ga = 0, gb = 0;
  az_gradient(1.3, 0.8, ga, gb);
  const auto& V = st.est.scoring.blk4.vcov;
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
      EXPECT_EQ(st.blk8.zlevel, 2 * (1 - p0));
      EXPECT_LT(st.blk8.zlevel, 1.0);
    }
  }
}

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
    st.blk7.r = 0.4;
    st.blk7.rho = -0.3;
    test(st);
    EXPECT_EQ(st.blk7.r, c.negated ? -0.4 : 0.4) << c.ksn1 << " " << c.ksn2;
    EXPECT_EQ(st.blk7.rho, c.negated ? 0.3 : -0.3);
  }
}

// Phi2(h, k; r) by Simpson's rule on Phi((k - r x)/sqrt(1 - r^2)) phi(x).
double phi2(double h, double k, double r) {
  const double lo = -9;
  if (h <= lo) return 0;
  const int n = 4000;
  const double step = (h - lo) / n;
  double s = 0;
  for (int i = 0; i <= n; ++i) {
    const double x = lo + i * step;
    const double f = testing::phi_density(x) * Phi((k - r * x) / std::sqrt(1 - r * r));
    s += f * ((i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2));
  }
  return s * step / 3;
}

struct TermsCase {
  double r, rho;
  double r_after, rho_after;
};

TEST(Trms, FirstPassCellsAreTheBivariateNormalRectangles) {
  const TermsCase cases[] = {
      {0.35, 0.55, 0.35, 0.55},
      {0.0, 1.2, 9.999999747378752e-06, 0.9998999834060669},
      {-1.5, 0.0, -0.9998999834060669, 9.999999747378752e-06},
  };
  for (const auto& tc : cases) {
    ReportState rs;
    State& st = rs.st;
    auto& kat = st.blk1.kat;
    auto& nn = st.blk1.nn;
    kat(1) = 3;
    kat(2) = 4;
    nn(1) = 4;
    nn(2) = 5;
    st.blk7.ai(1) = 1.1;
    st.blk7.bi(1) = 0.9;
    st.blk7.ai(2) = 0.8;
    st.blk7.bi(2) = 1.2;
    const double u1[] = {0, -0.4, 0.6};
    const double u2[] = {0, -0.8, 0.1, 0.9};
    for (int i = 2; i <= 3; ++i) st.blk7.ut(1, i) = u1[i - 1];
    for (int j = 2; j <= 4; ++j) st.blk7.ut(2, j) = u2[j - 1];
    st.blk7.r = tc.r;
    st.blk7.rho = tc.rho;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 4; ++j) {
        st.blk1.vv(j, i) = i + 2 * j;
        st.blk1.ww(j, i) = 3 * i + j;
      }
    auto& c3 = st.est.scoring.ctn3;
    c3.elr(nn(1), nn(2)) = c3.elp(nn(1), nn(2)) = 1;
    st.est.scoring.ctn4.iter = 1;
    trms(st);
    EXPECT_EQ(st.blk7.r, tc.r_after);
    EXPECT_EQ(st.blk7.rho, tc.rho_after);
    const double r = st.blk7.r, rho = st.blk7.rho;
    auto& b3 = st.est.scoring.blk3;
    EXPECT_DOUBLE_EQ(b3.skr, 1 - r * r);
    EXPECT_DOUBLE_EQ(b3.radp, std::sqrt(1 - rho * rho));

    // Bounds including the infinite ends, for the exact cells.
    auto U = [&](int k, int i) {
      if (i == 1) return -40.0;
      if (i == nn(k)) return 40.0;
      return st.blk7.ut(k, i);
    };
    auto T = [&](int k, int i) {
      if (i == 1) return -40.0;
      if (i == nn(k)) return 40.0;
      return st.blk7.bi(k) * st.blk7.ut(k, i) - st.blk7.ai(k);
    };
    double sr = 0, sp = 0, loglik = 0;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 4; ++j) {
        if (std::fabs(r) < 0.999 && std::fabs(rho) < 0.999) {
          const double R = phi2(U(1, i + 1), U(2, j + 1), r) - phi2(U(1, i), U(2, j + 1), r) -
                           phi2(U(1, i + 1), U(2, j), r) + phi2(U(1, i), U(2, j), r);
          const double P = phi2(T(1, i + 1), T(2, j + 1), rho) -
                           phi2(T(1, i), T(2, j + 1), rho) - phi2(T(1, i + 1), T(2, j), rho) +
                           phi2(T(1, i), T(2, j), rho);
          EXPECT_NEAR(c3.cpelr(i, j), std::max(R, 1e-7), 2e-6) << i << "," << j;
          EXPECT_NEAR(c3.cpelp(i, j), std::max(P, 1e-7), 2e-6) << i << "," << j;
        }
        EXPECT_GE(c3.cpelr(i, j), double(1e-7f));
        EXPECT_GE(c3.cpelp(i, j), double(1e-7f));
        sr += c3.cpelr(i, j);
        sp += c3.cpelp(i, j);
        loglik += st.blk1.vv(j, i) * std::log(c3.cpelr(i, j)) +
                  st.blk1.ww(j, i) * std::log(c3.cpelp(i, j));
      }
    EXPECT_NEAR(sr, 1.0, 1e-5);
    EXPECT_NEAR(sp, 1.0, 1e-5);
    EXPECT_NEAR(st.est.mle_ret.funlik, loglik, 1e-9 * std::fabs(loglik));

    // Conditional values and densities at an interior pair of bounds.
    const double t12 = T(1, 2), t23 = T(2, 3);
    EXPECT_NEAR(b3.tx(1, 1), t12, 1e-15);
    EXPECT_NEAR(b3.texpx(2, 3), std::exp(-t23 * t23 / 2), 1e-15);
    EXPECT_NEAR(b3.fxyc(1, 1, 3), Phi((U(2, 3) - r * U(1, 2)) / std::sqrt(1 - r * r)), 3e-7);
    EXPECT_NEAR(b3.fxyc(3, 3, 2), Phi((U(1, 3) - r * U(2, 3)) / std::sqrt(1 - r * r)), 3e-7);
    EXPECT_NEAR(b3.fxyc(2, 2, 3), Phi((t23 - rho * t12) / std::sqrt(1 - rho * rho)), 3e-7);
    EXPECT_NEAR(b3.fxyc(4, 2, 3), Phi((t12 - rho * t23) / std::sqrt(1 - rho * rho)), 3e-7);
    const double e = std::exp(-(t12 * t12 + t23 * t23 - 2 * rho * t12 * t23) / (2 * (1 - rho * rho)));
    EXPECT_NEAR(b3.densxy(2, 2, 3), e, 1e-12);
  }
}

TEST(Trms, LaterPassesLeaveTheCellsAndTheLikelihood) {
  ReportState rs;
  State& st = rs.st;
  st.blk1.kat = {{3, 3}};
  st.blk1.nn = {{4, 4}};
  st.blk7.ut(1, 2) = st.blk7.ut(2, 2) = -0.3;
  st.blk7.ut(1, 3) = st.blk7.ut(2, 3) = 0.5;
  st.blk7.ai = {{1, 1}};
  st.blk7.bi = {{1, 1}};
  st.blk7.r = 0.2;
  st.blk7.rho = 0.3;
  auto& c3 = st.est.scoring.ctn3;
  c3.cpelr(2, 2) = 0.123;
  c3.elr(2, 2) = 0.456;
  st.est.mle_ret.funlik = -42;
  st.est.scoring.ctn4.iter = 2;
  trms(st);
  EXPECT_EQ(c3.cpelr(2, 2), 0.123);
  EXPECT_EQ(c3.elr(2, 2), 0.456);
  EXPECT_EQ(st.est.mle_ret.funlik, -42);
  // The terms themselves are current.
  EXPECT_DOUBLE_EQ(st.est.scoring.blk3.tx(1, 1), -1.3);
}

}  // namespace
}  // namespace talven::report
