// Initial estimates: the least-squares line through the operating points in
// normal-deviate space (estm1) and the starting correlations (corcoe).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "estimation/estimation.hpp"
#include "numeric/normal.hpp"

namespace talven::estimation {
namespace {

double deviate(double p) {
  double x = 0, d = 0;
  int ie = 0;
  numeric::zdev(p, x, d, ie);
  return x;
}

struct Estm1Case {
  const char* name;
  std::vector<double> fpf;        // boundaries 1..K+1 (cumulative, from the top)
  std::vector<double> tpf;
  double emn, ems;
  // The fractions the deviates are taken of, after the border fractions
  // have been moved half a case in (boundaries 2..K).
  std::vector<double> fpf_used;
  std::vector<double> tpf_used;
};

const Estm1Case kEstm1Cases[] = {
    {"three categories: two points, exact line",
     {1, 0.6, 0.2, 0}, {1, 0.9, 0.5, 0}, 50, 40, {0.6, 0.2}, {0.9, 0.5}},
    {"five categories, least squares",
     {1, 0.431, 0.328, 0.224, 0.034, 0}, {1, 0.941, 0.902, 0.863, 0.647, 0}, 58, 51,
     {0.431, 0.328, 0.224, 0.034}, {0.941, 0.902, 0.863, 0.647}},
    {"fractions 0 and 1 moved half a case in",
     {1, 1, 0.5, 0, 0}, {1, 1, 1, 0.5, 0}, 20, 25,
     {1 - 0.5 / 20, 0.5, 1 / (2.0 * 20)}, {1 - 1 / (2.0 * 25), 1 - 1 / (2.0 * 25), 0.5}},
    {"fraction 1 within 1e-5 is treated as 1",
     {1, 1 - 4e-6, 0.3, 0}, {1, 0.999999, 0.7, 0}, 10, 10,
     {1 - 0.5 / 10, 0.3}, {1 - 1 / (2.0 * 10), 0.7}},
};

// The estm1 result recomputed independently: deviates of the used
// fractions, pushed 0.1 below a predecessor they do not fall below, then
// the least-squares line in closed form (long double).
void reference(const Estm1Case& c, double& a, double& b, std::vector<double>& u) {
  const int n = int(c.fpf_used.size());
  std::vector<long double> x(n), y(n);
  for (int j = 0; j < n; ++j) {
    x[j] = deviate(c.fpf_used[j]);
    y[j] = deviate(c.tpf_used[j]);
  }
  for (int j = 1; j < n; ++j) {
    if (x[j] >= x[j - 1]) x[j] = double(x[j - 1]) - 0.1;
    if (y[j] >= y[j - 1]) y[j] = double(y[j - 1]) - 0.1;
  }
  long double mx = 0, my = 0;
  for (int j = 0; j < n; ++j) { mx += x[j]; my += y[j]; }
  mx /= n;
  my /= n;
  long double sxy = 0, sxx = 0;
  for (int j = 0; j < n; ++j) {
    sxy += (x[j] - mx) * (y[j] - my);
    sxx += (x[j] - mx) * (x[j] - mx);
  }
  b = double(sxy / sxx);
  a = double(my - (sxy / sxx) * mx);
  u.resize(n);
  for (int j = 0; j < n; ++j) u[j] = double(-x[j]);
}

TEST(Estm1, LineThroughTheOperatingPoints) {
  for (const auto& c : kEstm1Cases) {
    for (int kond = 1; kond <= 2; ++kond) {
      SCOPED_TRACE(testing::Message() << c.name << ", condition " << kond);
      const int kat = int(c.fpf.size()) - 1;
      Mat<double, 2, 22> fpf, tpf, x;
      x.fill(-77);
      for (int i = 1; i <= kat + 1; ++i) {
        fpf(kond, i) = c.fpf[i - 1];
        tpf(kond, i) = c.tpf[i - 1];
      }
      double a = 0, b = 0;
      estm1(a, b, kat, fpf, tpf, x, c.emn, c.ems, kond);

      double ra = 0, rb = 0;
      std::vector<double> ru;
      reference(c, ra, rb, ru);
      EXPECT_NEAR(a, ra, 1e-12);
      EXPECT_NEAR(b, rb, 1e-12);
      for (int j = 1; j <= kat - 1; ++j) {
        EXPECT_NEAR(x(kond, j), ru[j - 1], 1e-12) << "cutoff " << j;
        if (j > 1) {
          EXPECT_GT(x(kond, j), x(kond, j - 1)) << "cutoffs increase";
        }
      }
      // Only the condition's own row is written.
      const int other = 3 - kond;
      for (int j = 1; j <= 22; ++j) EXPECT_EQ(x(other, j), -77);
    }
  }
}

TEST(Estm1, ThreeCategoriesFitBothPointsExactly) {
  const auto& c = kEstm1Cases[0];
  Mat<double, 2, 22> fpf, tpf, x;
  for (int i = 1; i <= 4; ++i) {
    fpf(1, i) = c.fpf[i - 1];
    tpf(1, i) = c.tpf[i - 1];
  }
  double a = 0, b = 0;
  estm1(a, b, 3, fpf, tpf, x, c.emn, c.ems, 1);
  for (int j = 1; j <= 2; ++j) {
    // The curve Phi^-1(TPF) = a + b Phi^-1(FPF) at Phi^-1(FPF) = -u.
    EXPECT_NEAR(a + b * -x(1, j), deviate(c.tpf[j]), 1e-12);
    EXPECT_NEAR(-x(1, j), deviate(c.fpf[j]), 1e-15);
  }
}

TEST(Estm1, TiedOperatingPointsArePushedApart) {
  // Boundaries 2 and 3 have the same FPF and the same TPF; boundary 4 has a
  // larger TPF than boundary 3 (a reversed point).
  Mat<double, 2, 22> fpf, tpf, x;
  const double f[] = {1, 0.5, 0.5, 0.2, 0};
  const double t[] = {1, 0.8, 0.8, 0.9, 0};
  for (int i = 1; i <= 5; ++i) {
    fpf(1, i) = f[i - 1];
    tpf(1, i) = t[i - 1];
  }
  double a = 0, b = 0;
  estm1(a, b, 4, fpf, tpf, x, 30, 30, 1);
  const double x1 = deviate(0.5);
  EXPECT_EQ(x(1, 1), -x1);
  EXPECT_EQ(x(1, 2), -(x1 - 0.1));   // the adjusted deviate is returned
  EXPECT_EQ(x(1, 3), -deviate(0.2));
  // The TPF deviates 0.8, 0.8 - 0.1, then 0.9 pushed below that.
  const double y1 = deviate(0.8), y2 = y1 - 0.1, y3 = y2 - 0.1;
  const double xs[] = {x1, x1 - 0.1, deviate(0.2)};
  const double ys[] = {y1, y2, y3};
  long double mx = 0, my = 0;
  for (int j = 0; j < 3; ++j) { mx += xs[j]; my += ys[j]; }
  mx /= 3;
  my /= 3;
  long double sxy = 0, sxx = 0;
  for (int j = 0; j < 3; ++j) {
    sxy += (xs[j] - mx) * (ys[j] - my);
    sxx += (xs[j] - mx) * (xs[j] - mx);
  }
  EXPECT_NEAR(b, double(sxy / sxx), 1e-12);
  EXPECT_NEAR(a, double(my - sxy / sxx * mx), 1e-12);
}

// --- corcoe -------------------------------------------------------------

struct CorcoeCase {
  const char* name;
  int k1, k2;
  std::vector<std::vector<int>> vv;   // vv[j-1][i-1]: condition 2 category j, condition 1 category i
  std::vector<std::vector<int>> ww;
  double r_expected;                  // NaN: compare with the Pearson reference
  double rho_expected;
};

constexpr double kRef = std::numeric_limits<double>::quiet_NaN();

const CorcoeCase kCorcoeCases[] = {
    {"diagonal tables: perfect correlation", 3, 3,
     {{4, 0, 0}, {0, 6, 0}, {0, 0, 2}}, {{1, 0, 0}, {0, 3, 0}, {0, 0, 9}}, 1, 1},
    {"anti-diagonal: perfect negative correlation", 3, 3,
     {{0, 0, 5}, {0, 5, 0}, {5, 0, 0}}, {{0, 0, 2}, {0, 7, 0}, {3, 0, 0}}, -1, -1},
    {"product tables: no correlation", 3, 4,
     {{1, 2, 3}, {2, 4, 6}, {1, 2, 3}, {3, 6, 9}}, {{2, 1, 1}, {2, 1, 1}, {4, 2, 2}, {2, 1, 1}}, 0, 0},
    {"all negatives in one category of condition 1: starts from 0", 3, 3,
     {{3, 0, 0}, {4, 0, 0}, {1, 0, 0}}, {{1, 2, 0}, {0, 3, 1}, {0, 1, 4}}, 0, kRef},
    {"no paired positives: starts from 0", 4, 3,
     {{5, 1, 0, 0}, {1, 4, 2, 0}, {0, 1, 3, 6}}, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, kRef, 0},
    {"general tables", 4, 5,
     {{7, 3, 1, 0}, {2, 5, 2, 1}, {1, 2, 4, 2}, {0, 1, 2, 3}, {0, 0, 1, 2}},
     {{1, 0, 0, 0}, {2, 1, 1, 0}, {1, 3, 2, 1}, {0, 2, 5, 3}, {0, 1, 2, 8}}, kRef, kRef},
};

// Pearson correlation of the category indices over the cases of a table.
double pearson(const std::vector<std::vector<int>>& t) {
  long double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (size_t j = 0; j < t.size(); ++j) {
    for (size_t i = 0; i < t[j].size(); ++i) {
      const long double c = t[j][i], x = i + 1, y = j + 1;
      n += c; sx += c * x; sy += c * y; sxx += c * x * x; syy += c * y * y; sxy += c * x * y;
    }
  }
  const long double cov = sxy / n - (sx / n) * (sy / n);
  const long double vx = sxx / n - (sx / n) * (sx / n), vy = syy / n - (sy / n) * (sy / n);
  return double(cov / std::sqrt(vx * vy));
}

TEST(Corcoe, CorrelationOfTheCategoryIndices) {
  for (const auto& c : kCorcoeCases) {
    SCOPED_TRACE(c.name);
    auto st = std::make_unique<State>();
    st->blk1.kat(1) = c.k1;
    st->blk1.kat(2) = c.k2;
    double nneg = 0, npos = 0;
    for (int j = 1; j <= c.k2; ++j) {
      for (int i = 1; i <= c.k1; ++i) {
        st->blk1.vv(j, i) = c.vv[j - 1][i - 1];
        st->blk1.ww(j, i) = c.ww[j - 1][i - 1];
        st->blk2.sumn(1, i) += c.vv[j - 1][i - 1];
        st->blk2.sumn(2, j) += c.vv[j - 1][i - 1];
        st->blk2.sums(1, i) += c.ww[j - 1][i - 1];
        st->blk2.sums(2, j) += c.ww[j - 1][i - 1];
        nneg += c.vv[j - 1][i - 1];
        npos += c.ww[j - 1][i - 1];
      }
    }
    // Cases with one result only lie outside the paired table and are not
    // counted.
    st->blk1.vv(c.k2 + 1, 1) = 50;
    st->blk1.ww(1, c.k1 + 1) = 50;
    st->blk2.emn(1) = nneg;
    st->blk2.ems(1) = npos;
    st->blk7.r = 99;
    st->blk7.rho = 99;

    corcoe(*st);

    const double r = std::isnan(c.r_expected) ? pearson(c.vv) : c.r_expected;
    const double rho = std::isnan(c.rho_expected) ? pearson(c.ww) : c.rho_expected;
    EXPECT_NEAR(st->blk7.r, r, 1e-13);
    EXPECT_NEAR(st->blk7.rho, rho, 1e-13);
    EXPECT_TRUE(std::isfinite(st->blk7.r) && std::isfinite(st->blk7.rho));
  }
}

}  // namespace
}  // namespace talven::estimation
