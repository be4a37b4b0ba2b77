// Categorisation of case lists: candidate boundaries, their selection,
// cutpoints, fractions, category counts and directions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "numeric/sorted_values.hpp"
#include "prep/prep.hpp"
#include "prep_fixture.hpp"

namespace talven::prep {
namespace {

using testing::Fixture;
using testing::kNone;

constexpr double kEps = 1e-12;

std::vector<double> seq(double from, double to, double step = 1) {
  std::vector<double> v;
  for (double x = from; x <= to + 1e-9; x += step) v.push_back(x);
  return v;
}

std::vector<double> cutpoints(const State& st, int k) {
  std::vector<double> z;
  for (int j = 1; j <= st.blk1.kat(k) - 1; ++j) z.push_back(st.prep.op.zz(k, j));
  return z;
}

std::vector<double> row(const Mat<double, 2, 22>& m, int k, int n) {
  std::vector<double> r;
  for (int j = 1; j <= n; ++j) r.push_back(m(k, j));
  return r;
}

// Counts per category of condition 1 (one condition: row 1 of vv or ww).
std::vector<int> counts1(const Mat<int, 22, 22>& m, int n) {
  std::vector<int> r;
  for (int j = 1; j <= n; ++j) r.push_back(m(1, j));
  return r;
}

void expect_near(const std::vector<double>& got, const std::vector<double>& want,
                 const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], kEps) << what << " " << i;
}

// ---- one condition, every cutpoint known ----------------------------------

struct OneCase {
  const char* name;
  char type, dir;
  std::vector<double> neg, pos;
  std::vector<double> zz;  // reported cutpoints
  int ksn;
  std::vector<double> fpf, tpf;  // entries 1 .. kat
  std::vector<int> vv, ww;       // category counts 1 .. kat
};

TEST(Catgrz, OneConditionCutpointsFractionsAndCounts) {
  const OneCase cases[] = {
      {"ratings 1..5, direction N", 'D', 'N', {1, 1, 1, 2, 2, 3, 4}, {2, 3, 4, 4, 5, 5, 5},
       {1.5, 2.5, 3.5, 4.5}, 5,
       {1, 4. / 7, 2. / 7, 1. / 7, 0}, {1, 1, 6. / 7, 5. / 7, 3. / 7},
       {3, 2, 1, 1, 0}, {0, 1, 1, 2, 3}},
      // The same ratings on a scale whose category 1 is the most positive:
      // held negated, found at -4.5 .. -1.5, reported in the units entered.
      {"ratings 1..5, direction 1", 'D', '1', {5, 5, 5, 4, 4, 3, 2}, {4, 3, 2, 2, 1, 1, 1},
       {4.5, 3.5, 2.5, 1.5}, 1,
       {1, 4. / 7, 2. / 7, 1. / 7, 0}, {1, 1, 6. / 7, 5. / 7, 3. / 7},
       {3, 2, 1, 1, 0}, {0, 1, 1, 2, 3}},
      {"continuous 1 2 4 / 3 5 6", 'C', 'L', {1, 2, 4}, {3, 5, 6},
       {2.5, 3.5, 4.5}, 4,
       {1, 1. / 3, 1. / 3, 0}, {1, 1, 2. / 3, 2. / 3},
       {2, 0, 1, 0}, {0, 1, 0, 2}},
      {"continuous, direction S", 'C', 'S', {-1, -2, -4}, {-3, -5, -6},
       {-2.5, -3.5, -4.5}, 1,
       {1, 1. / 3, 1. / 3, 0}, {1, 1, 2. / 3, 2. / 3},
       {2, 0, 1, 0}, {0, 1, 0, 2}},
      {"complete separation", 'C', 'L', {1, 2, 3}, {7, 8, 9},
       {5}, 2, {1, 0}, {1, 1}, {3, 0}, {0, 3}},
      // A tie of both truth states is a run of its own: no cutpoint inside it.
      {"tie across groups", 'C', 'L', {1, 2, 5}, {5, 8, 9},
       {3.5, 6.5}, 3, {1, 1. / 3, 0}, {1, 1, 2. / 3}, {2, 1, 0}, {0, 1, 2}},
  };
  for (const auto& c : cases) {
    Fixture fx;
    fx.one(c.type, c.dir, c.neg, c.pos);
    catgrz(fx.st, fx.st.key, fx.st.actn, fx.st.actsn);
    const int kat = int(c.zz.size()) + 1;
    ASSERT_EQ(fx.st.blk1.kat(1), kat) << c.name;
    expect_near(cutpoints(fx.st, 1), c.zz, c.name);
    EXPECT_EQ(fx.st.blk1.ksn(1), c.ksn) << c.name;
    expect_near(row(fx.st.blk2.fpf, 1, kat + 1), [&] { auto f = c.fpf; f.push_back(0); return f; }(),
                c.name);
    expect_near(row(fx.st.blk2.tpf, 1, kat + 1), [&] { auto f = c.tpf; f.push_back(0); return f; }(),
                c.name);
    EXPECT_EQ(counts1(fx.st.blk1.vv, kat), c.vv) << c.name;
    EXPECT_EQ(counts1(fx.st.blk1.ww, kat), c.ww) << c.name;
    EXPECT_EQ(fx.st.blk1.vv(1, kat + 1), 0) << c.name;
    // A data set held negated is negated once only.
    EXPECT_EQ(fx.st.key(1), Fixture::sign(c.dir) < 0 ? 0 : 1) << c.name;
    EXPECT_EQ(fx.out(), "") << c.name;
  }
}

TEST(Catgrz, NegatedDataAreNotNegatedTwice) {
  Fixture fx;
  fx.one('C', 'S', {-1, -2, -4}, {-3, -5, -6});
  catgrz(fx.st, fx.st.key, fx.st.actn, fx.st.actsn);
  EXPECT_EQ(fx.st.actn(1, 1), 1.0);
  catgrz(fx.st, fx.st.key, fx.st.actn, fx.st.actsn);  // the next pair's run
  EXPECT_EQ(fx.st.actn(1, 1), 1.0);
  expect_near(cutpoints(fx.st, 1), {-2.5, -3.5, -4.5}, "second run");
}

// ---- the candidates of ranks ------------------------------------------------

TEST(Ranks, CandidatesOfTheContinuousExample) {
  struct Case {
    int recat;
    std::vector<double> z, sumf;
  };
  const Case cases[] = {
      // Runs collapsed: the first candidate slides from 5.5 to 4.5, then 3.5
      // and 2.5 open; the walk stops once every positive lies above.
      {1, {4.5, 3.5, 2.5}, {2. / 3, 1, 4. / 3}},
      // Every boundary kept, fractions starting just above 0.
      {0,
       {5.5, 4.5, 3.5, 2.5, 1.5},
       {1. / 3 + double(1e-7f), 2. / 3 + double(1e-7f), 1. / 3 + 2. / 3, 1. / 3 + 1,
        2. / 3 + 1}},
  };
  for (const auto& c : cases) {
    Fixture fx;
    auto& v = fx.st.prep.cat.v;
    const double val[] = {1, 2, 3, 4, 5, 6}, state[] = {-1, -1, 1, -1, 1, 1};
    v.assign(6, 0);
    for (int i = 1; i <= 6; ++i) {
      v(1, i) = val[i - 1];
      v(2, i) = state[i - 1];
    }
    int nr = 0;
    ranks(fx.st, nr, c.recat, 3, 3);
    ASSERT_EQ(nr, int(c.z.size())) << c.recat;
    for (int i = 1; i <= nr; ++i) {
      EXPECT_EQ(fx.st.prep.cat.z(i), c.z[size_t(i - 1)]) << c.recat << " " << i;
      EXPECT_NEAR(fx.st.prep.cat.sumf(1, i), c.sumf[size_t(i - 1)], 1e-15) << c.recat << " " << i;
      EXPECT_EQ(fx.st.prep.cat.sumf(2, i), -1.0);
    }
  }
}

TEST(Sort, MovesEachValueWithItsTruthState) {
  WorkArray<double, 2> f;
  const double val[] = {3, -1, 2, 2, 7, 0.5}, state[] = {1, -1, 1, -1, 1, -1};
  f.assign(7, 99);
  for (int i = 1; i <= 6; ++i) {
    f(1, i) = val[i - 1];
    f(2, i) = state[i - 1];
  }
  sort(6, f);
  for (int i = 1; i < 6; ++i) EXPECT_LE(f(1, i), f(1, i + 1));
  for (int i = 1; i <= 6; ++i) {
    const double x = f(1, i);
    const double want = x == -1 || x == 0.5 ? -1 : x == 2 ? f(2, i) : 1;
    EXPECT_EQ(f(2, i), want) << x;
  }
  EXPECT_EQ(f(1, 7), 99);  // beyond num: untouched
  int twos = 0;
  for (int i = 1; i <= 6; ++i) twos += f(1, i) == 2 ? int(f(2, i)) : 0;
  EXPECT_EQ(twos, 0);  // the two 2s kept their states +1 and -1
}

// The radix sort of long lists against the comparison sort: lists either
// side of the length where the radix sort takes over, values of both signs,
// zeros of both signs, many ties, denormals, the largest finite values and
// the missing-value code; lists whose values share their high digits (the
// skipped passes); lists of few distinct values (sorted by counting them),
// with as many distinct values as the count takes and one more, and with
// the distinct values coming only after many ties (the count given up late).
TEST(SortValues, OrdersLikeTheComparisonSort) {
  std::mt19937_64 gen(4711);
  std::normal_distribution<double> z(0.0, 1.0);
  std::uniform_int_distribution<int> pick(0, 9);
  const double specials[] = {0.0, -0.0, 5e-324, -5e-324, 1.7976931348623157e308,
                             -1.7976931348623157e308, kMissing, -kMissing, 1.0, -1.0};
  for (const size_t n : {size_t(0), size_t(1), size_t(2047), size_t(2048), size_t(2049),
                         size_t(50000)}) {
    for (int shape = 0; shape < 6; ++shape) {
      std::vector<double> v(n);
      for (size_t i = 0; i < n; ++i) {
        double& x = v[i];
        switch (shape) {
          case 0: x = std::round(100 * z(gen)) / 100; break;             // two decimals, ties
          case 1: x = pick(gen) == 0 ? specials[pick(gen)] : z(gen) * 1e6; break;
          case 2: x = 1000.0 + double(pick(gen)) / 8; break;            // shared high digits
          case 3: x = double((i * 7919) % 2048) / 3 - 300; break;       // 2048 distinct values
          case 4: x = double((i * 7919) % 2049) / 3 - 300; break;       // 2049
          default: x = i < n * 4 / 5 ? specials[pick(gen)] : z(gen); break;  // distinct at the end
        }
      }
      std::vector<double> want = v;
      std::sort(want.begin(), want.end());
      sort_values(v);
      ASSERT_EQ(v.size(), want.size());
      for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(v[i], want[i]) << "n " << n << " shape " << shape << " at " << i;
      // The same multiset: each value kept with its sign of zero.
      const auto negzeros = [](const std::vector<double>& a) {
        return std::count_if(a.begin(), a.end(), [](double x) { return x == 0 && std::signbit(x); });
      };
      EXPECT_EQ(negzeros(v), negzeros(want));
    }
  }
}

// ---- selection ---------------------------------------------------------------

TEST(Insert, SelectsInTheWidestGap) {
  struct Case {
    const char* name;
    std::vector<double> sumz;
    std::vector<int> selected;
    int want;  // newly selected, 0 none
  };
  const Case cases[] = {
      {"middle of one gap", {0.1, 0.2, 0.3, 0.4, 0.5}, {1, 5}, 3},
      {"the wider of two gaps", {0.1, 0.15, 0.2, 0.25, 0.5, 0.6, 0.7, 0.9}, {1, 4, 8}, 6},
      {"nearest the balance point", {0.1, 0.12, 0.14, 0.5, 0.9}, {1, 5}, 4},
      {"ends two apart count only when no wider", {0.1, 0.2, 0.3}, {1, 3}, 2},
      {"no room between neighbours", {0.1, 0.2, 0.3}, {1, 2, 3}, 0},
  };
  for (const auto& c : cases) {
    const int nr = int(c.sumz.size());
    WorkArray<double, 2> sumf;
    WorkVec<double> sumz;
    sumf.assign(nr + 1, 0);
    sumz.assign(nr + 1, 0);
    for (int i = 1; i <= nr; ++i) {
      sumz(i) = c.sumz[size_t(i - 1)];
      sumf(1, i) = 2 * sumz(i);
      sumf(2, i) = -1;
    }
    for (int i : c.selected) sumf(2, i) = 1;
    insert(nr, sumf, sumz);
    for (int i = 1; i <= nr; ++i) {
      const bool was = std::count(c.selected.begin(), c.selected.end(), i) > 0;
      EXPECT_EQ(sumf(2, i) >= 0, was || i == c.want) << c.name << " " << i;
    }
  }
}

// Alternating runs of negatives and positives give one candidate per run.
void alternating(std::vector<double>& neg, std::vector<double>& pos, int nneg, int npos) {
  int v = 1;
  while (int(neg.size()) < nneg || int(pos.size()) < npos) {
    if (int(neg.size()) < nneg) neg.push_back(v++);
    if (int(pos.size()) < npos) pos.push_back(v++);
  }
}

TEST(Catgrz, SelectionAimsAtNineOrNineteenCutpoints) {
  struct Case {
    const char* name;
    int conditions, nneg, npos;
    int aimed;  // kk after the selection
  };
  const Case cases[] = {
      {"two conditions, 30 + 30", 2, 30, 30, 9},
      {"one condition, 25 + 15", 1, 25, 15, 19},
      {"one condition, 15 + 15", 1, 15, 15, 9},
      {"one condition, 50 + 50", 1, 50, 50, 19},
  };
  for (const auto& c : cases) {
    Fixture fx;
    std::vector<double> neg, pos;
    alternating(neg, pos, c.nneg, c.npos);
    if (c.conditions == 1)
      fx.one('C', 'L', neg, pos);
    else
      fx.two('C', 'L', 'C', 'L', neg, neg, pos, pos);
    catgrz(fx.st, fx.st.key, fx.st.actn, fx.st.actsn);
    for (int k = 1; k <= c.conditions; ++k) {
      EXPECT_EQ(fx.st.blk1.kk(k), c.aimed) << c.name;
      EXPECT_EQ(fx.st.blk1.kat(k), c.aimed + 1) << c.name;
      const auto z = cutpoints(fx.st, k);
      EXPECT_TRUE(std::is_sorted(z.begin(), z.end())) << c.name;
      EXPECT_EQ(std::adjacent_find(z.begin(), z.end()), z.end()) << c.name;
      // Every case counted once.
      int sn = 0, ss = 0;
      for (int a = 1; a <= 22; ++a)
        for (int b = 1; b <= 22; ++b) {
          sn += fx.st.blk1.vv(a, b);
          ss += fx.st.blk1.ww(a, b);
        }
      EXPECT_EQ(sn, c.nneg) << c.name;
      EXPECT_EQ(ss, c.npos) << c.name;
    }
  }
}

TEST(Catgrz, FewCandidatesAreAllKept) {
  struct Case {
    int nneg, npos;
  };
  // Alternating runs of one case, the lowest a negative: every one of the
  // nneg + npos - 1 boundaries is a candidate.
  const Case cases[] = {{2, 2}, {3, 3}, {5, 4}, {5, 5}};
  for (const auto& c : cases) {
    Fixture fx;
    std::vector<double> neg, pos;
    alternating(neg, pos, c.nneg, c.npos);
    fx.one('C', 'L', neg, pos);
    catgrz(fx.st, fx.st.key, fx.st.actn, fx.st.actsn);
    const int candidates = c.nneg + c.npos - 1;
    EXPECT_EQ(fx.st.blk1.kat(1), candidates + 1) << c.nneg << "+" << c.npos;
    // Each cutpoint lies midway between a negative and the positive above it.
    for (double z : cutpoints(fx.st, 1)) EXPECT_EQ(z - std::floor(z), 0.5);
  }
}

// ---- ratings with many values ----------------------------------------------

TEST(Catgrz, RatingsWithMoreThanTwentyOneValues) {
  struct Case {
    int values;
    bool message;
  };
  const Case cases[] = {{21, false}, {22, true}, {25, true}};
  for (const auto& c : cases) {
    Fixture fx;
    // Every value held by both groups, more negatives low and more
    // positives high.
    std::vector<double> neg = seq(1, c.values), pos = seq(1, c.values);
    for (int x = 1; x <= c.values / 2; ++x) neg.push_back(x);
    for (int x = c.values / 2 + 2; x <= c.values; ++x) pos.push_back(x);
    fx.one('D', 'N', neg, pos);
    catgrz(fx.st, fx.st.key, fx.st.actn, fx.st.actsn);
    const int kat = fx.st.blk1.kat(1);
    if (!c.message) {
      // 21 distinct ratings keep all 20 boundaries: 21 categories and the
      // missing-value slot 22.
      EXPECT_EQ(fx.out(), "");
      ASSERT_EQ(kat, 21);
      expect_near(cutpoints(fx.st, 1), seq(1.5, 20.5), "21 ratings");
      EXPECT_EQ(fx.st.blk1.vv(1, 21), 1);
      EXPECT_EQ(fx.st.blk1.ww(1, 21), 2);
      EXPECT_EQ(fx.st.blk1.vv(1, 22), 0);
      EXPECT_EQ(fx.st.blk2.fpf(1, 22), 0);
      clapse(fx.st);
      EXPECT_EQ(fx.st.blk1.kat(1), 21);
      EXPECT_EQ(fx.st.blk1.nn(1), 22);
    } else {
      EXPECT_EQ(fx.out().substr(0, 47), " Error: to many categories: CATEGORIZING DATA\r\n") << c.values;
      EXPECT_GE(kat, 2);
      EXPECT_LE(kat, 20) << c.values;
    }
  }
}

TEST(Catgrz, DegenerateRatingsAreCategorisedAgainWithRunsCollapsed) {
  Fixture fx;
  // Every negative below every positive: perfect separation, class 9 with
  // every boundary kept, so the runs are collapsed: one cutpoint.
  fx.one('D', 'N', {1, 2, 3}, {4, 5, 6});
  catgrz(fx.st, fx.st.key, fx.st.actn, fx.st.actsn);
  EXPECT_EQ(fx.out(), " data degeneracy... re-categorizing\r\n");
  expect_near(cutpoints(fx.st, 1), {3.5}, "separated ratings");
}

// ---- missing values and two conditions -------------------------------------

TEST(Catgrz, MissingValuesCountInTheirOwnCategory) {
  Fixture fx;
  // Case 4 of the negatives has no condition-1 value, case 3 of the
  // positives no condition-2 value.
  fx.two('C', 'L', 'C', 'L',
         {1, 2, 4, kNone}, {1, 2, 4, 3},
         {3, 5, 6, 4}, {3, 5, 6, kNone});
  catgrz(fx.st, fx.st.key, fx.st.actn, fx.st.actsn);
  const auto& b1 = fx.st.blk1;
  // Condition 1: negatives 1 2 4 (case 4 missing), positives 3 5 6 4.
  ASSERT_EQ(b1.kat(1), 4);
  expect_near(cutpoints(fx.st, 1), {2.5, 3.5, 4.5}, "condition 1");
  expect_near(row(fx.st.blk2.fpf, 1, 4), {1, 1. / 3, 1. / 3, 0}, "fpf 1");
  // Condition 2: negatives 1 2 4 3, positives 3 5 6 (case 4 missing).
  const auto z2 = cutpoints(fx.st, 2);
  const int kat2 = b1.kat(2);
  // The negative without a condition-1 value: column kat(1) + 1.
  int col_missing = 0;
  for (int a = 1; a <= kat2 + 1; ++a) col_missing += b1.vv(a, b1.kat(1) + 1);
  EXPECT_EQ(col_missing, 1);
  // The positive without a condition-2 value: row kat(2) + 1, in the
  // category of its condition-1 value 4 (between 3.5 and 4.5).
  EXPECT_EQ(b1.ww(kat2 + 1, 3), 1);
  expect_near(z2, {2.5, 3.5, 4.5}, "condition 2");
  int total = 0;
  for (int a = 1; a <= 22; ++a)
    for (int b = 1; b <= 22; ++b) total += b1.vv(a, b) + b1.ww(a, b);
  EXPECT_EQ(total, 8);
  for (double z : z2) EXPECT_TRUE(std::isfinite(z));
}

// ---- data the selection or the boundaries cannot handle as they are ---------

TEST(Catgrz, MixedTieAtTheTopOnTheChanceLine) {
  // 20 negatives and 20 positives tied at 100 above negatives at odd and
  // positives at even values: the first candidate has FPF + TPF exactly 1.
  std::vector<double> neg(20, 100.0), pos(20, 100.0);
  for (int i = 0; i < 20; ++i) {
    neg.push_back(2 * i + 1);
    pos.push_back(2 * i + 2);
  }
  Fixture fx;
  fx.one('C', 'L', neg, pos);
  catgrz(fx.st, fx.st.key, fx.st.actn, fx.st.actsn);
  const int kat = fx.st.blk1.kat(1);
  // The selection is made in full: 19 cutpoints, the highest between the
  // tie and the values below it.
  EXPECT_EQ(fx.st.blk1.kk(1), 19);
  ASSERT_EQ(kat, 20);
  const auto z = cutpoints(fx.st, 1);
  EXPECT_EQ(z.back(), 70.0);
  for (double x : z) EXPECT_TRUE(std::isfinite(x));
  EXPECT_TRUE(std::is_sorted(z.begin(), z.end()));
  // The tie at 100 stays whole, in the top category.
  EXPECT_EQ(fx.st.blk1.vv(1, kat), 20);
  EXPECT_EQ(fx.st.blk1.ww(1, kat), 20);
  int sn = 0, ss = 0;
  for (int j = 1; j <= kat; ++j) {
    sn += fx.st.blk1.vv(1, j);
    ss += fx.st.blk1.ww(1, j);
  }
  EXPECT_EQ(sn, 40);
  EXPECT_EQ(ss, 40);
  int iclass = -1, icon = 0;
  Mat<int, 2, 22> iary;
  check(iclass, kat, fx.st.blk2.fpf, fx.st.blk2.tpf, icon, iary, 1);
  EXPECT_EQ(iclass, 0);
}

TEST(Catgrz, NoBoundaryOrNoCaseInAGroupIsDegenerate) {
  struct Case {
    const char* name;
    char type;
    std::vector<double> neg, pos;
  };
  const Case cases[] = {
      {"all test results equal", 'C', {3, 3, 3}, {3, 3}},
      {"all ratings equal", 'D', {2, 2}, {2, 2, 2}},
      {"no actually-positive case", 'C', {1, 2, 3}, {}},
      {"no actually-negative case", 'D', {}, {1, 2, 3}},
      {"no case at all", 'C', {}, {}},
  };
  for (const auto& c : cases) {
    Fixture fx;
    fx.one(c.type, 'L', c.neg, c.pos);
    catgrz(fx.st, fx.st.key, fx.st.actn, fx.st.actsn);
    const int kat = fx.st.blk1.kat(1);
    ASSERT_GE(kat, 1) << c.name;
    for (double x : cutpoints(fx.st, 1)) EXPECT_TRUE(std::isfinite(x)) << c.name;
    for (int j = 1; j <= 22; ++j) {
      EXPECT_TRUE(std::isfinite(fx.st.blk2.fpf(1, j))) << c.name;
      EXPECT_TRUE(std::isfinite(fx.st.blk2.tpf(1, j))) << c.name;
    }
    // As the run driver sees them: collapsed, fractions, check.
    clapse(fx.st);
    tpffpf(fx.st);
    int iclass = 0, icon = 0;
    Mat<int, 2, 22> iary;
    check(iclass, fx.st.blk1.kat(1), fx.st.blk2.fpf, fx.st.blk2.tpf, icon, iary, 1);
    EXPECT_EQ(iclass, 1) << c.name;
  }
}

TEST(Catgrz, MoreThanTwentyThousandResults) {
  Fixture fx;
  std::vector<double> neg, pos;
  for (int i = 0; i < 15000; ++i) {
    neg.push_back(i % 997);
    pos.push_back(300 + (i * 7) % 991);
  }
  fx.one('C', 'L', neg, pos);
  catgrz(fx.st, fx.st.key, fx.st.actn, fx.st.actsn);
  EXPECT_EQ(fx.st.blk1.kat(1), 20);
  long sn = 0, ss = 0;
  for (int j = 1; j <= 21; ++j) {
    sn += fx.st.blk1.vv(1, j);
    ss += fx.st.blk1.ww(1, j);
  }
  EXPECT_EQ(sn, 15000);
  EXPECT_EQ(ss, 15000);
}

// The Wilcoxon counts and the folded groups that the categorisation keeps,
// against the pairwise counts and fold_sorted of the sorted values: zeros of
// both signs in both groups (one value, whose sign as the first of its run
// is kept), ties across the groups, groups at the edge of folding (distinct
// values exactly half the values folds, one more does not), an empty group.
TEST(Catgrz, KeptCountsAndFoldedGroupsOfTheSortedValues) {
  struct Case {
    const char* name;
    std::vector<double> neg, pos;
  };
  const Case cases[] = {
      {"zeros of both signs", {-0.0, 0.0, 0.0, -1, -1, 2}, {0.0, -0.0, 1, 1, 2, 2}},
      {"positive zero first", {0.0, -0.0, 3, 3}, {0.0, 0.0, -0.0, 3}},
      {"half distinct folds", {1, 1, 2, 2, 3, 3}, {2, 2, 4, 4}},
      {"more than half does not", {1, 1, 2, 3, 4, 4}, {1, 5, 5, 6, 6, 6, 7}},
      {"no negatives", {}, {1, 1, 2}},
  };
  for (const auto& c : cases) {
    Fixture fx;
    fx.one('C', 'L', c.neg, c.pos);
    catgrz(fx.st, fx.st.key, fx.st.actn, fx.st.actsn);
    const WilcoxonCounts& cc = fx.st.prep.tra.counted(1);
    ASSERT_TRUE(cc.valid) << c.name;
    std::vector<double> sorted[2] = {c.neg, c.pos};
    for (auto& v : sorted) std::stable_sort(v.begin(), v.end());
    std::int64_t wins = 0, ties = 0;
    wilcoxon_counts(sorted[0], sorted[1], wins, ties);
    EXPECT_EQ(cc.wins, wins) << c.name;
    EXPECT_EQ(cc.ties, ties) << c.name;
    for (int g = 0; g < 2; ++g) {
      const FoldedGroup& kept = g == 0 ? cc.negatives : cc.positives;
      std::vector<double> distinct = sorted[g];
      std::vector<size_t> below;
      numeric::fold_sorted(distinct, below);
      if (below.empty()) distinct.clear();  // not folded: not kept
      EXPECT_EQ(kept.below, below) << c.name << " group " << g;
      ASSERT_EQ(kept.distinct.size(), distinct.size()) << c.name << " group " << g;
      for (size_t i = 0; i < distinct.size(); ++i) {
        EXPECT_EQ(kept.distinct[i], distinct[i]) << c.name << " group " << g << " value " << i;
        EXPECT_EQ(std::signbit(kept.distinct[i]), std::signbit(distinct[i])) << c.name << " group " << g;
      }
      EXPECT_EQ(kept.total, below.empty() ? 0 : below.back()) << c.name << " group " << g;
    }
  }
}

// ---- counting cases into categories ----------------------------------------

TEST(Convrt, CategoryOfEachValue) {
  struct Case {
    double x;
    bool marked;
    int category;
  };
  const Case cases[] = {
      {-5, false, 1}, {2.5, false, 1}, {2.6, false, 2}, {3.5, false, 2}, {4.5, false, 3},
      {4.51, false, 4}, {1e30, false, 4},
      {kMissing, true, 5},    // missing
      {-kMissing, true, 5},   // missing, held negated
      {kMissing, false, 4},   // the code without the mark is a value
      {3.0, true, 2},         // a mark alone does not make a value missing
  };
  Fixture fx;
  fx.one('C', 'L', {}, {});
  const int n = int(std::size(cases));
  for (int j = 1; j <= n; ++j) {
    fx.st.actsn(1, j) = cases[j - 1].x;
    fx.st.prep.xind.cind(2, j) = cases[j - 1].marked ? 1 : 0;
  }
  Vec<int, 2> k;
  k(1) = 4;
  Mat<double, 2, 22> cut;
  cut(1, 1) = 2.5;
  cut(1, 2) = 3.5;
  cut(1, 3) = 4.5;
  Mat<int, 22, 22> mat;
  mat.fill(7);
  for (int j = 1; j <= n; ++j) {
    convrt(fx.st, j, fx.st.actsn, k, cut, mat, 2);
    int total = 0;
    for (int a = 1; a <= 22; ++a)
      for (int b = 1; b <= 22; ++b) total += mat(a, b);
    EXPECT_EQ(total, j);
  }
  std::vector<int> want(22, 0);
  for (const auto& c : cases) want[size_t(c.category - 1)] += 1;
  for (int b = 1; b <= 22; ++b) EXPECT_EQ(mat(1, b), want[size_t(b - 1)]) << b;
}

// Twenty categories, against the walk up the cutpoints from the second:
// ascending cutpoints (some equal) and cutpoints out of order, values at,
// between and beyond them, and a value that compares with nothing.
TEST(Convrt, CategoriesOfTwentyAgainstTheWalk) {
  std::mt19937_64 gen(2718);
  std::uniform_real_distribution<double> u(-1.0, 20.0);
  for (const bool ascending : {true, false}) {
    Fixture fx;
    fx.one('C', 'L', {}, {});
    Vec<int, 2> k;
    k(1) = 20;
    Mat<double, 2, 22> cut;
    for (int m = 1; m <= 19; ++m) cut(1, m) = m == 7 ? 6.0 : double(m);  // 6 twice
    if (!ascending) std::swap(cut(1, 4), cut(1, 12));
    std::vector<double> xs = {std::nan("")};
    for (int m = 1; m <= 19; ++m) xs.push_back(cut(1, m));
    for (int i = 0; i < 400; ++i) xs.push_back(std::round(u(gen) * 4) / 4);
    const auto walk = [&](double x) {
      if (x <= cut(1, 1)) return 1;
      if (x > cut(1, 19)) return 20;
      int m = 2;
      while (m < 19 && !(x <= cut(1, m))) ++m;
      return m;
    };
    std::vector<int> want(22, 0);
    for (size_t j = 0; j < xs.size(); ++j) {
      fx.st.actsn(1, int(j) + 1) = xs[j];
      want[size_t(walk(xs[j]) - 1)] += 1;
    }
    Mat<int, 22, 22> mat;
    convrt(fx.st, int(xs.size()), fx.st.actsn, k, cut, mat, 2);
    for (int b = 1; b <= 22; ++b) EXPECT_EQ(mat(1, b), want[size_t(b - 1)]) << ascending << " " << b;
  }
}

TEST(Convrt, ConditionWithoutBoundary) {
  Fixture fx;
  fx.one('C', 'L', {1, 2, kMissing}, {});
  fx.st.prep.xind.cind(1, 3) = 1;
  Vec<int, 2> k;
  k(1) = 1;
  Mat<double, 2, 22> cut;
  Mat<int, 22, 22> mat;
  convrt(fx.st, 3, fx.st.actn, k, cut, mat, 1);
  EXPECT_EQ(mat(1, 1), 2);
  EXPECT_EQ(mat(1, 2), 1);
}

}  // namespace
}  // namespace talven::prep
