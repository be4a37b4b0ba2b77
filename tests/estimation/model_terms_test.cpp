// The model terms of the bivariate binormal model, checked against
// independent computations: exact Phi from erfc and Simpson's rule for the
// bivariate normal cells of the paired table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "estimation/scoring.hpp"

namespace talven::estimation {
namespace {

// The erfc form stays accurate far into the lower tail, where 1 + erf would cancel to zero.
double Phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }
double phi_density(double x) { return std::exp(-0.5 * x * x) / std::sqrt(2.0 * M_PI); }

// Phi2(h, k; r) by Simpson's rule on Phi((k - r x)/sqrt(1 - r^2)) phi(x).
double phi2(double h, double k, double r) {
  // The normal mass below -9 is about 1e-19, so the integral may start there; an upper limit at or
  // below it, such as the -40 used for minus infinity, gives 0.
  const double lo = -9;
  if (h <= lo) return 0;
  const int n = 4000;
  const double step = (h - lo) / n;
  double s = 0;
  for (int i = 0; i <= n; ++i) {
    const double x = lo + i * step;
    // Needs |r| < 1, since the conditional standard deviation is the divisor.
    const double f = phi_density(x) * Phi((k - r * x) / std::sqrt(1 - r * r));
    // Simpson weights run 1, 4, 2, ..., 4, 1, which requires an even n.
    s += f * ((i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2));
  }
  return s * step / 3;
}

// Correlations given to trms and those it must leave in the state: 0 becomes the float value of
// 1e-5, and 1.2 and -1.5 become plus and minus the float value of 0.9999.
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
    auto owner = std::make_unique<State>();
    State& st = *owner;
    auto& kat = st.blk1.kat;
    auto& nn = st.blk1.nn;
    kat(1) = 3;
    kat(2) = 4;
    // Each condition has one more boundary than categories, the two infinite ends included.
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
        // The count tables take condition 2 first, but the cell probabilities below take condition
        // 1 first.
        st.blk1.vv(j, i) = i + 2 * j;
        st.blk1.ww(j, i) = 3 * i + j;
      }
    auto& c3 = st.est.scoring.ctn3;
    // The cumulative probability at the upper corner, both bounds infinite, is 1.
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
      // Cutoffs on the scale of the positives: T(1, 2) = 0.9 * -0.4 - 1.1 = -1.46.
      return st.blk7.bi(k) * st.blk7.ut(k, i) - st.blk7.ai(k);
    };
    double sr = 0, sp = 0, loglik = 0;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 4; ++j) {
        // At 0.9999 the conditional standard deviation is about 0.014, close to the Simpson step
        // of 49/4000, so the reference is too coarse there. Only the first case compares single
        // cells.
        if (std::fabs(r) < 0.999 && std::fabs(rho) < 0.999) {
          // Rectangle probability by inclusion and exclusion of the four corners.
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
    // Raising all twelve cells to the floor adds at most about 1.2e-6, well within this tolerance.
    EXPECT_NEAR(sr, 1.0, 1e-5);
    EXPECT_NEAR(sp, 1.0, 1e-5);
    EXPECT_NEAR(st.est.mle_ret.funlik, loglik, 1e-9 * std::fabs(loglik));

    // Conditional values and densities at an interior pair of bounds.
    const double t12 = T(1, 2), t23 = T(2, 3);
    EXPECT_NEAR(b3.tx(1, 1), t12, 1e-15);
    // The stored densities leave out the constant factor 1/sqrt(2 pi).
    EXPECT_NEAR(b3.texpx(2, 3), std::exp(-t23 * t23 / 2), 1e-15);
    // Planes 1 and 3 hold the negatives, with the conditioning bound numbered one lower than its
    // boundary: (1, 1, 3) is U(2, 3) given U(1, 2). Planes 2 and 4 hold the positives and use
    // boundary numbers for both.
    EXPECT_NEAR(b3.fxyc(1, 1, 3), Phi((U(2, 3) - r * U(1, 2)) / std::sqrt(1 - r * r)), 3e-7);
    EXPECT_NEAR(b3.fxyc(3, 3, 2), Phi((U(1, 3) - r * U(2, 3)) / std::sqrt(1 - r * r)), 3e-7);
    EXPECT_NEAR(b3.fxyc(2, 2, 3), Phi((t23 - rho * t12) / std::sqrt(1 - rho * rho)), 3e-7);
    EXPECT_NEAR(b3.fxyc(4, 2, 3), Phi((t12 - rho * t23) / std::sqrt(1 - rho * rho)), 3e-7);
    const double e = std::exp(-(t12 * t12 + t23 * t23 - 2 * rho * t12 * t23) / (2 * (1 - rho * rho)));
    EXPECT_NEAR(b3.densxy(2, 2, 3), e, 1e-12);
  }
}

TEST(Trms, LaterPassesLeaveTheCellsAndTheLikelihood) {
  auto owner = std::make_unique<State>();
  State& st = *owner;
  st.blk1.kat = {{3, 3}};
  st.blk1.nn = {{4, 4}};
  st.blk7.ut(1, 2) = st.blk7.ut(2, 2) = -0.3;
  st.blk7.ut(1, 3) = st.blk7.ut(2, 3) = 0.5;
  st.blk7.ai = {{1, 1}};
  st.blk7.bi = {{1, 1}};
  st.blk7.r = 0.2;
  st.blk7.rho = 0.3;
  auto& c3 = st.est.scoring.ctn3;
  // Arbitrary marker values that a recomputation would overwrite.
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
}  // namespace talven::estimation
