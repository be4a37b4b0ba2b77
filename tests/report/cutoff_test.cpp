// The refinement of the initial cutoffs: the score function against a
// numerical derivative of the split log-likelihood, the roots it finds, and
// the searches that cannot close.
#include <gtest/gtest.h>

#include <cmath>

#include "numeric/normal.hpp"
#include "report/report.hpp"
#include "report_fixture.hpp"

namespace talven::report {
namespace {

using testing::Phi;
using testing::ReportState;
using testing::count_of;

// Log-likelihood of the split at t of nj of n negatives and sj of s
// positives at or below the boundary.
double split_loglik(double t, double a, double b, double nj, double n, double sj, double s) {
  const double p = Phi(t), q = Phi(b * t - a);
  return nj * std::log(p) + (n - nj) * std::log(1 - p) + sj * std::log(q) + (s - sj) * std::log(1 - q);
}

void set_counts(State& st, int icond, const std::vector<int>& neg, const std::vector<int>& pos) {
  for (size_t k = 0; k < neg.size(); ++k) {
    st.blk2.sumn(icond, int(k) + 1) = neg[k];
    st.blk2.sums(icond, int(k) + 1) = pos[k];
  }
}

struct HfCase {
  double a, b, t;
};

TEST(Hf, IsTheScoreOfTheSplitDividedByTheDensity) {
  const HfCase cases[] = {{1.2, 0.8, -1.0}, {1.2, 0.8, 0.0}, {1.2, 0.8, 0.7},
                          {0.5, 1.4, 1.5},  {0.3, 1.0, -1.5}, {1.0, 0.6, 1.8}};
  for (const auto& c : cases) {
    ReportState rs;
    State& st = rs.st;
    set_counts(st, 1, {10, 14, 9, 7}, {3, 6, 11, 20});
    Mat<double, 2, 22> tj;
    tj(1, 1) = -1;
    tj(1, 2) = 0;
    tj(1, 3) = 1;
    cutoff(st, c.a, c.b, 4, tj, 1);  // fills the work area
    const auto& h = st.rep.hfcom;
    EXPECT_EQ(h.emn, 40);
    EXPECT_EQ(h.ems, 40);
    EXPECT_EQ(h.sumn(2), 24);
    EXPECT_EQ(h.sums(3), 20);
    for (int j = 1; j <= 3; ++j) {
      const double e = 1e-6;
      const double deriv = (split_loglik(c.t + e, c.a, c.b, h.sumn(j), 40, h.sums(j), 40) -
                            split_loglik(c.t - e, c.a, c.b, h.sumn(j), 40, h.sums(j), 40)) /
                           (2 * e);
      const double expected = deriv / testing::phi_density(c.t);
      EXPECT_NEAR(hf(st, j, c.t), expected, 1e-4 * (1 + std::fabs(expected)))
          << "t=" << c.t << " j=" << j;
    }
  }
}

// Beyond |beta| = 5 the positive part of the score uses the Mills-ratio
// forms of 1/Q and 1/(1 - Q); they must stay close to the exact score there
// (a missing factor exp(-beta^2/2) once made every bound below an empty run
// of actually-positive categories collapse onto a spurious root).
TEST(Hf, PositiveTailFormsFollowTheExactScore) {
  struct Case {
    double a, b, t;
    int j;
  } cases[] = {
      {1.9, 1.39, -2.5, 1},  // beta = -5.375, no positive case at or below
      {1.9, 1.39, -3.5, 2},  // beta = -6.765
      {3.0, 2.5, -1.5, 3},   // beta = -6.75, some positive cases below
      {0.2, 2.0, 2.8, 1},    // beta = 5.4
      {0.2, 2.0, 3.4, 3},    // beta = 6.6, every positive case below
      {0.5, 3.0, 2.2, 2},    // beta = 6.1
  };
  for (const auto& c : cases) {
    ReportState rs;
    State& st = rs.st;
    auto& h = st.rep.hfcom;
    h = Hfcom{};
    h.a0 = c.a;
    h.b0 = c.b;
    const double nj[] = {0, 30, 49, 60}, sj[] = {0, 0, 3, 50};
    h.sumn(c.j) = nj[c.j];
    h.sums(c.j) = sj[c.j];
    h.emn = 306;
    h.ems = 50;
    st.errs.rderr = 0;
    const double beta = c.b * c.t - c.a;
    ASSERT_GT(std::fabs(beta), 5.0);
    const double p = Phi(c.t), q = 0.5 * std::erfc(-beta / std::sqrt(2.0));
    const double exact = nj[c.j] / p - (306 - nj[c.j]) / (1 - p) +
                         c.b * std::exp((c.t * c.t - beta * beta) / 2) * (sj[c.j] / q - (50 - sj[c.j]) / (1 - q));
    EXPECT_NEAR(hf(st, c.j, c.t), exact, 0.02 * std::fabs(exact) + 1e-6) << "a=" << c.a << " b=" << c.b << " t=" << c.t;
  }
}

// Seventeen categories, the lowest four nearly empty of actually-positive
// cases: each lower bound lies where the actually-negative cases put it.
TEST(Cutoff, BoundsBelowARunOfEmptyPositiveCategories) {
  ReportState rs;
  State& st = rs.st;
  const std::vector<int> neg = {30, 19, 11, 21, 35, 28, 56, 2, 15, 12, 40, 3, 7, 10, 5, 4, 8};
  const std::vector<int> pos = {0, 0, 0, 0, 1, 2, 33, 8, 29, 31, 178, 11, 38, 72, 47, 73, 100};
  set_counts(st, 1, neg, pos);
  Mat<double, 2, 22> tj;
  for (int j = 1; j <= 16; ++j) tj(1, j) = -2.0 + 4.0 * (j - 1) / 15.0;
  st.errs.rderr = 0;
  cutoff(st, 1.8958, 1.3902, 17, tj, 1);
  int below = 0;
  for (int j = 1; j <= 4; ++j) {
    below += neg[j - 1];
    double from_negatives = 0, d = 0;
    int ie = 0;
    talven::numeric::zdev(double(below) / 306.0, from_negatives, d, ie);
    EXPECT_NEAR(tj(1, j), from_negatives, 0.1) << "bound " << j;
  }
}

TEST(Hf, FarTailsGiveUnitValuesAndOneNotice) {
  ReportState rs;
  State& st = rs.st;
  st.rep.hfcom = Hfcom{};
  st.rep.hfcom.a0 = 1;
  st.rep.hfcom.b0 = 1;
  st.rep.hfcom.sumn(1) = 5;
  st.rep.hfcom.sums(1) = 2;
  st.rep.hfcom.emn = st.rep.hfcom.ems = 10;
  st.errs.rderr = 0;
  EXPECT_EQ(hf(st, 1, 25.0), -1.0);
  EXPECT_EQ(hf(st, 1, -25.0), 1.0);
  EXPECT_EQ(hf(st, 1, 30.0), -1.0);
  EXPECT_EQ(st.errs.rderr, 1);
  EXPECT_EQ(rs.out(), "*** attempting to correct for divide by zero error ***\r\n");
}

struct CutoffCase {
  int kat;
  double a, b;
  std::vector<int> neg, pos;
};

TEST(Cutoff, EachBoundIsARootOfTheScore) {
  const CutoffCase cases[] = {
      {5, 1.3, 0.9, {12, 8, 6, 3, 1}, {2, 3, 5, 9, 11}},
      {3, 1.0, 1.0, {20, 10, 5}, {4, 10, 21}},
      {6, 2.0, 0.7, {30, 10, 5, 4, 2, 1}, {1, 2, 3, 5, 9, 30}},
      {4, 0.6, 1.3, {9, 9, 8, 4}, {4, 7, 8, 11}},
  };
  for (const auto& c : cases) {
    ReportState rs;
    State& st = rs.st;
    set_counts(st, 2, c.neg, c.pos);
    Mat<double, 2, 22> tj;
    for (int j = 1; j <= c.kat - 1; ++j) tj(2, j) = -1.0 + 2.0 * (j - 1) / (c.kat - 2 > 0 ? c.kat - 2 : 1);
    st.errs.rderr = 0;
    cutoff(st, c.a, c.b, c.kat, tj, 2);
    for (int j = 1; j <= c.kat - 1; ++j) {
      const double t = tj(2, j);
      EXPECT_LT(hf(st, j, t - 0.001) * hf(st, j, t + 0.001), 0) << "kat " << c.kat << " j " << j;
      if (j > 1) {
        EXPECT_LT(tj(2, j - 1), t);
      }
    }
    EXPECT_EQ(count_of(rs.out(), "significance error hf"), 0);
    EXPECT_EQ(tj(1, 1), 0);  // the other condition is untouched
  }
}

TEST(Cutoff, BoundOnWhichBothGroupsAgreeIsTakenAsItStands) {
  ReportState rs;
  State& st = rs.st;
  // Half of each group at or below boundary 2, a = 0 and b = 1: both groups
  // suggest the deviate of one half.
  set_counts(st, 1, {5, 5, 6, 4}, {5, 5, 6, 4});
  Mat<double, 2, 22> tj;
  tj(1, 1) = -1;
  tj(1, 2) = 0;
  tj(1, 3) = 1;
  cutoff(st, 0.0, 1.0, 4, tj, 1);
  double z = 0, d = 0;
  int ie = 0;
  numeric::zdev(0.5, z, d, ie);
  EXPECT_EQ(tj(1, 2), z);
}

TEST(Settj, HalvesABracketUntilNarrowerThanTheTolerance) {
  ReportState rs;
  State& st = rs.st;
  set_counts(st, 1, {10, 10, 10}, {3, 10, 17});
  Mat<double, 2, 22> tj;
  tj(1, 1) = -0.5;
  tj(1, 2) = 0.5;
  cutoff(st, 1.0, 1.0, 3, tj, 1);
  double rll = -3, rul = 3, t = 99;
  ASSERT_LT(hf(st, 1, rll) * hf(st, 1, rul), 0);
  settj(st, rll, rul, 1, t);
  EXPECT_LT(std::fabs(rul - rll), double(0.001f));
  EXPECT_EQ(t, (rul + rll) / 2);
  EXPECT_LT(hf(st, 1, rll) * hf(st, 1, rul), 0);
}

struct NoRootCase {
  double a, b;
};

TEST(Cutoff, AnInnerBracketThatCannotCloseKeepsTheInitialBound) {
  // Every negative above boundary 2 and every positive at or below it: with
  // a negative slope the score is negative everywhere and -1 in both far
  // tails; with a zero slope the positives suggest no finite bound.  The
  // search ends and the bound keeps its initial value.
  const NoRootCase cases[] = {{0.5, -1.0}, {0.0, -0.5}, {1.0, 0.0}};
  for (const auto& c : cases) {
    ReportState rs;
    State& st = rs.st;
    set_counts(st, 1, {0, 0, 5, 10, 15}, {10, 10, 0, 0, 0});
    Mat<double, 2, 22> tj;
    const double init[] = {-1.0, -0.3, 0.3, 1.0};
    for (int j = 1; j <= 4; ++j) tj(1, j) = init[j - 1];
    cutoff(st, c.a, c.b, 5, tj, 1);
    EXPECT_EQ(tj(1, 2), init[1]) << c.b;
  }
}

TEST(Cutoff, OuterSearchThatFindsNoSignChangeEndsWithTheNotice) {
  // All cases in the top category of the positives and the bottom of the
  // negatives, slope negative: the score of the last bound is negative all
  // the way up, where it becomes -1.
  ReportState rs;
  State& st = rs.st;
  set_counts(st, 1, {0, 0, 30}, {30, 0, 0});
  Mat<double, 2, 22> tj;
  tj(1, 1) = -0.5;
  tj(1, 2) = 0.5;
  cutoff(st, 0.0, -1.0, 3, tj, 1);
  EXPECT_GE(count_of(rs.out(), "significance error hf"), 1);
  EXPECT_TRUE(std::isfinite(tj(1, 1)));
  EXPECT_TRUE(std::isfinite(tj(1, 2)));
}

}  // namespace
}  // namespace talven::report
