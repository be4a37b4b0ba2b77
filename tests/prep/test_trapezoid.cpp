// Trapezoidal (Wilcoxon) area and its standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "prep/prep.hpp"
#include "prep_fixture.hpp"

namespace talven::prep {
namespace {

using testing::Fixture;
using testing::kNone;

// Hanley and McNeil's standard error, written out independently.
double hanley_mcneil(double a, double m, double n) {
  const double q1 = a / (2 - a), q2 = 2 * a * a / (1 + a);
  return std::sqrt((a * (1 - a) + (n - 1) * (q1 - a * a) + (m - 1) * (q2 - a * a)) / (m * n));
}

struct AreaCase {
  const char* name;
  char dir;
  std::vector<double> neg, pos;
  double area;
};

TEST(Trarea, AreaAndStandardErrorOfOneCondition) {
  const AreaCase cases[] = {
      {"complete separation", 'L', {1, 2, 3}, {4, 5, 6, 7}, 1.0},
      {"all values equal", 'L', {2, 2, 2}, {2, 2}, 0.5},
      {"1 3 / 2 3", 'L', {1, 3}, {2, 3}, 0.625},
      {"perverse separation", 'L', {5, 6}, {1, 2, 3}, 0.0},
      // Small values positive: the area of the negated data.
      {"direction S", 'S', {4, 5, 6}, {1, 2, 5}, 7.5 / 9},
  };
  for (const auto& c : cases) {
    Fixture fx;
    fx.one('C', c.dir, c.neg, c.pos);
    catgrz(fx.st, fx.st.key, fx.st.actn, fx.st.actsn);  // negates direction S
    const double m = double(c.neg.size()), n = double(c.pos.size());
    trarea(fx.st, int(m), int(n), fx.st.actn, fx.st.actsn, 1);
    EXPECT_DOUBLE_EQ(fx.st.prep.tra.trapa(1), c.area) << c.name;
    EXPECT_DOUBLE_EQ(fx.st.prep.tra.vtrapa(1), hanley_mcneil(c.area, m, n)) << c.name;
  }
  // Complete separation: Q1 = Q2 = 1, standard error exactly 0.
  Fixture fx;
  fx.one('C', 'L', {1, 2}, {3, 4});
  trarea(fx.st, 2, 2, fx.st.actn, fx.st.actsn, 1);
  EXPECT_EQ(fx.st.prep.tra.vtrapa(1), 0.0);
}

TEST(Trarea, NotComputed) {
  struct Case {
    const char* name;
    std::vector<double> neg, pos;
    int mn, ms;
  };
  const Case cases[] = {
      {"rating data: counts 0", {1, 2}, {2, 3}, 0, 0},
      {"no actually-negative case", {}, {1, 2}, 0, 2},
      {"no actually-positive case", {1, 2}, {}, 2, 0},
  };
  for (const auto& c : cases) {
    Fixture fx;
    fx.one('C', 'L', c.neg, c.pos);
    fx.st.prep.tra.trapa(2) = 0.75;
    trarea(fx.st, c.mn, c.ms, fx.st.actn, fx.st.actsn, 1);
    EXPECT_EQ(fx.st.prep.tra.trapa(1), 214748364.0) << c.name;
    EXPECT_EQ(fx.st.prep.tra.vtrapa(1), 214748364.0) << c.name;
    EXPECT_EQ(fx.st.prep.tra.trapa(2), 0.75) << c.name;
  }
  // Paired cases exist, but this condition's negatives all lack a value.
  Fixture fx;
  fx.two('C', 'L', 'C', 'L', {kNone, kNone}, {1, 2}, {3, 4}, {3, 4});
  trarea(fx.st, 2, 2, fx.st.actn, fx.st.actsn, 1);
  EXPECT_EQ(fx.st.prep.tra.trapa(1), 214748364.0);
  trarea(fx.st, 2, 2, fx.st.actn, fx.st.actsn, 2);
  EXPECT_EQ(fx.st.prep.tra.trapa(2), 1.0);
}

TEST(Trarea, MissingValuesTakePartInNoPair) {
  Fixture fx;
  // Condition 2: negatives 1 3 (a third without a value), positives 2 3
  // (a third without a value): the pairs of 1 3 / 2 3 only.
  fx.two('C', 'L', 'C', 'L', {5, 6, 7}, {1, 3, kNone}, {8, 9, 10}, {2, kNone, 3});
  trarea(fx.st, 2, 2, fx.st.actn, fx.st.actsn, 2);
  EXPECT_DOUBLE_EQ(fx.st.prep.tra.trapa(2), 0.625);
  EXPECT_DOUBLE_EQ(fx.st.prep.tra.vtrapa(2), hanley_mcneil(0.625, 2, 2));
  trarea(fx.st, 2, 2, fx.st.actn, fx.st.actsn, 1);
  EXPECT_DOUBLE_EQ(fx.st.prep.tra.trapa(1), 1.0);  // 5 6 / 8 10
}

// W as the pairs define it: every negative against every positive.
double pairwise_w(const State& st, int s) {
  const int mnt = int(st.blk2.emn(1) + st.blk2.emn(2) + st.blk2.emn(3));
  const int mst = int(st.blk2.ems(1) + st.blk2.ems(2) + st.blk2.ems(3));
  auto missing = [&](int g, int c, double x) {
    return st.prep.xind.cind(g, c) != 0 && std::fabs(x) == kMissing;
  };
  double w = 0;
  for (int i = 1; i <= mnt; ++i) {
    for (int j = 1; j <= mst; ++j) {
      const double x = st.actn(s, i), y = st.actsn(s, j);
      if (missing(1, i, x) || missing(2, j, y)) continue;
      if (x < y) w = w + 1;
      if (x == y) w = w + 0.5;
    }
  }
  return w;
}

// The present values of condition k's data set in group g.
std::vector<double> present(const State& st, int g, int k) {
  const int s = st.tstor.tindx(k);
  const int cases = g == 1 ? int(st.blk2.emn(1) + st.blk2.emn(2) + st.blk2.emn(3))
                           : int(st.blk2.ems(1) + st.blk2.ems(2) + st.blk2.ems(3));
  std::vector<double> v;
  for (int c = 1; c <= cases; ++c) {
    const double x = g == 1 ? st.actn(s, c) : st.actsn(s, c);
    if (!(st.prep.xind.cind(g, c) != 0 && std::fabs(x) == kMissing)) v.push_back(x);
  }
  return v;
}

TEST(Trarea, EqualToThePairwiseCountOnRandomData) {
  struct Case {
    int nneg, npos, levels;
    double missing;  // chance of a missing value
    unsigned seed;
  };
  const Case cases[] = {
      {200, 150, 5, 0.2, 1u},    // many ties
      {500, 700, 40, 0.1, 2u},
      {300, 300, 1000, 0.3, 3u},
      {1, 400, 3, 0.0, 4u},
      {257, 3, 2, 0.5, 5u},
  };
  for (const auto& c : cases) {
    std::mt19937 gen(c.seed);
    std::uniform_int_distribution<int> level(0, c.levels - 1);
    std::bernoulli_distribution absent(c.missing);
    auto draw = [&](int n, double shift, int cond) {
      std::vector<double> v;
      for (int i = 0; i < n; ++i) {
        // Never both values of a case missing; negative values and halves too.
        const bool gone = absent(gen) && (cond == 1 || i % 2 == 0);
        v.push_back(gone ? kNone : (level(gen) + shift) / 2.0 - 3);
      }
      return v;
    };
    Fixture fx;
    const auto n1 = draw(c.nneg, 0, 1), p1 = draw(c.npos, 1.5, 1);
    auto n2 = draw(c.nneg, 0, 2), p2 = draw(c.npos, 0.5, 2);
    // A case keeps at least one value.
    for (size_t i = 0; i < n1.size(); ++i)
      if (std::isnan(n1[i]) && std::isnan(n2[i])) n2[i] = 0;
    for (size_t i = 0; i < p1.size(); ++i)
      if (std::isnan(p1[i]) && std::isnan(p2[i])) p2[i] = 0;
    fx.two('C', 'L', 'C', 'L', n1, n2, p1, p2);
    for (int k = 1; k <= 2; ++k) {
      const double m = fx.st.blk2.emn(1) + fx.st.blk2.emn(k + 1);
      const double n = fx.st.blk2.ems(1) + fx.st.blk2.ems(k + 1);
      trarea(fx.st, 1, 1, fx.st.actn, fx.st.actsn, k);
      if (m == 0 || n == 0) {  // every value of a group missing
        EXPECT_EQ(fx.st.prep.tra.trapa(k), kNoArea) << c.seed << " condition " << k;
        continue;
      }
      const double a = pairwise_w(fx.st, k) / (m * n);
      EXPECT_EQ(fx.st.prep.tra.trapa(k), a) << c.seed << " condition " << k;  // to the last bit
      EXPECT_EQ(fx.st.prep.tra.vtrapa(k), hanley_mcneil(a, m, n)) << c.seed << " condition " << k;
    }
  }
}

// After the categorisation the areas take the Wilcoxon counts it found while
// it had the values sorted; a value changed after it is counted afresh.
// Both conditions, one of them negated by its direction, with missing values.
TEST(Trarea, CountsOfTheCategorisationHoldUntilTheValuesChange) {
  for (const unsigned seed : {11u, 12u, 13u}) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> level(0, 30);
    std::bernoulli_distribution absent(0.15);
    auto draw = [&](int n, double shift, bool may_miss) {
      std::vector<double> v;
      for (int i = 0; i < n; ++i)
        v.push_back(may_miss && absent(gen) ? kNone : (level(gen) + shift) / 4.0 - 2);
      return v;
    };
    Fixture fx;
    fx.two('C', 'L', 'C', 'S', draw(300, 0, true), draw(300, 0, false), draw(250, 6, false),
           draw(250, -6, true));
    catgrz(fx.st, fx.st.key, fx.st.actn, fx.st.actsn);
    auto check = [&](const char* when) {
      for (int k = 1; k <= 2; ++k) {
        const double m = fx.st.blk2.emn(1) + fx.st.blk2.emn(k + 1);
        const double n = fx.st.blk2.ems(1) + fx.st.blk2.ems(k + 1);
        trarea(fx.st, 1, 1, fx.st.actn, fx.st.actsn, k);
        EXPECT_EQ(fx.st.prep.tra.trapa(k), pairwise_w(fx.st, k) / (m * n))
            << when << ", seed " << seed << ", condition " << k;
      }
    };
    EXPECT_TRUE(fx.st.prep.tra.counted(1).valid);
    EXPECT_TRUE(fx.st.prep.tra.counted(2).valid);
    // The groups kept for the empirical measures: each condition's present
    // values (negated where the direction says), sorted and folded.
    for (int k = 1; k <= 2; ++k) {
      const WilcoxonCounts* kept = counted_values(fx.st, k, fx.st.actn, fx.st.actsn);
      ASSERT_TRUE(kept) << k;
      for (int g = 1; g <= 2; ++g) {
        const FoldedGroup& f = g == 1 ? kept->negatives : kept->positives;
        std::vector<double> want = present(fx.st, g, k);
        std::sort(want.begin(), want.end());
        EXPECT_EQ(f.total, want.size());
        std::vector<double> distinct;
        std::vector<size_t> below;
        for (size_t i = 0; i < want.size(); ++i) {
          if (i > 0 && want[i] == want[i - 1]) continue;
          distinct.push_back(want[i]);
          below.push_back(i);
        }
        below.push_back(want.size());
        EXPECT_EQ(f.distinct, distinct) << "condition " << k << " group " << g;
        EXPECT_EQ(f.below, below) << "condition " << k << " group " << g;  // levels: ties in every group
      }
    }
    check("after the categorisation");
    fx.st.actsn(1, 7) = -50;  // a positive value of condition 1 below every negative
    fx.st.actn(2, 3) = 50;    // a negative value of condition 2 above every positive
    EXPECT_FALSE(counted_values(fx.st, 1, fx.st.actn, fx.st.actsn));
    EXPECT_FALSE(counted_values(fx.st, 2, fx.st.actn, fx.st.actsn));
    check("after changed values");
    release_sorted_groups(fx.st);
    EXPECT_TRUE(fx.st.prep.tra.counted(1).negatives.distinct.empty());
    EXPECT_TRUE(fx.st.prep.tra.counted(2).positives.distinct.empty());
  }
  // A group that does not fold to half its values is not kept (its counts
  // are); the other group of the condition is.
  Fixture fx;
  fx.one('C', 'L', {0.1, 0.2, 0.3, 0.4, 0.4}, {1, 1, 1, 2, 2, 2});
  catgrz(fx.st, fx.st.key, fx.st.actn, fx.st.actsn);
  const WilcoxonCounts* kept = counted_values(fx.st, 1, fx.st.actn, fx.st.actsn);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->negatives.total, 0u);
  EXPECT_TRUE(kept->negatives.distinct.empty());
  EXPECT_EQ(kept->positives.total, 6u);
  EXPECT_EQ(kept->positives.distinct, (std::vector<double>{1, 2}));
  EXPECT_EQ(kept->positives.below, (std::vector<size_t>{0, 3, 6}));
}

}  // namespace
}  // namespace talven::prep
