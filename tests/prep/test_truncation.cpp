// Merging of adjacent categories during the estimation, and the cumulative
// fractions from category counts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "prep/prep.hpp"
#include "prep_fixture.hpp"

namespace talven::prep {
namespace {

using testing::Fixture;

// Two unpaired conditions given by their category counts, as the run driver
// holds them after collapsing: cutpoints j (condition 1) and 10 + j
// (condition 2).
struct Counts {
  std::vector<int> neg1, pos1, neg2, pos2;
};

void setup(Fixture& fx, const Counts& c) {
  auto& st = fx.st;
  auto& b1 = st.blk1;
  st.tstor.itests = 2;
  st.tstor.tindx(1) = 1;
  st.tstor.tindx(2) = 2;
  st.blkind.indcrv = 1;
  b1.kat(1) = int(c.neg1.size());
  b1.kat(2) = int(c.neg2.size());
  b1.ksn(1) = b1.kat(1);
  b1.ksn(2) = b1.kat(2);
  for (int i = 1; i <= b1.kat(1); ++i) {
    b1.vv(b1.kat(2) + 1, i) = c.neg1[size_t(i - 1)];
    b1.ww(b1.kat(2) + 1, i) = c.pos1[size_t(i - 1)];
  }
  for (int j = 1; j <= b1.kat(2); ++j) {
    b1.vv(j, b1.kat(1) + 1) = c.neg2[size_t(j - 1)];
    b1.ww(j, b1.kat(1) + 1) = c.pos2[size_t(j - 1)];
  }
  auto total = [](const std::vector<int>& v) { return double(std::accumulate(v.begin(), v.end(), 0)); };
  st.blk2.emn(2) = total(c.neg1);
  st.blk2.emn(3) = total(c.neg2);
  st.blk2.ems(2) = total(c.pos1);
  st.blk2.ems(3) = total(c.pos2);
  for (int j = 1; j < b1.kat(1); ++j) st.prep.op.zz(1, j) = j;
  for (int j = 1; j < b1.kat(2); ++j) st.prep.op.zz(2, j) = 10 + j;
  clapse(st);
  tpffpf(st);
}

std::vector<int> counts(const Fixture& fx, int k, bool positives) {
  std::vector<int> r;
  for (int j = 1; j <= fx.st.blk1.kat(k); ++j)
    r.push_back(positives ? fx.st.blk2.sums(k, j) : fx.st.blk2.sumn(k, j));
  return r;
}

std::vector<double> cuts(const Fixture& fx, int k) {
  std::vector<double> r;
  for (int j = 1; j < fx.st.blk1.kat(k); ++j) r.push_back(fx.st.prep.op.zz(k, j));
  return r;
}

const std::string kRestart = " Restarting with collapsed data\r\n";

TEST(Trunct, MergesTheCandidateThatMovesTheCurveLeast) {
  // Condition 2's candidates are far apart, so condition 1's decide.
  const std::vector<int> neg2 = {10, 10, 10, 10}, pos2 = {5, 10, 10, 15};
  struct Case {
    const char* name;
    int ix, iy;
    std::vector<int> neg1, pos1;
    int k;                          // the condition merged
    std::vector<int> neg_after;     // its negatives per category
    std::vector<double> cut_after;  // its cutpoints
    std::string out;
  };
  const Case cases[] = {
      // ix = 3 of five: c = 3 (points 3 and 2) against c = 4 (points 4 and 5).
      {"ix 3, points 3 and 2 nearer", 3, 2, {10, 10, 1, 10, 10}, {2, 3, 1, 10, 20},
       1, {10, 11, 10, 10}, {1, 3, 4}, " Collapsing data for condition 1\r\n" + kRestart},
      {"ix 3, points 4 and 5 nearer", 3, 2, {10, 10, 10, 1, 10}, {2, 3, 10, 1, 20},
       1, {10, 10, 11, 10}, {1, 2, 4}, " Collapsing data for condition 1\r\n" + kRestart},
      // A two-category condition 1 cannot be merged; condition 2's candidate
      // around its top category, ranked last, is merged.
      {"the last candidate", 1, 4, {1, 40}, {1, 35},
       2, {10, 10, 20}, {11, 12},
       " Collapsing condition 1 data would cause degene\r\n"
       " Collapsing data for condition 2\r\n" + kRestart},
  };
  for (const auto& c : cases) {
    Fixture fx;
    setup(fx, {c.neg1, c.pos1, neg2, pos2});
    const int kat_before = fx.st.blk1.kat(c.k);
    int iu = 0;
    trunct(fx.st, c.ix, c.iy, iu);
    EXPECT_EQ(iu, 1) << c.name;
    EXPECT_EQ(fx.out(), c.out) << c.name;
    EXPECT_EQ(fx.st.blk1.kat(c.k), kat_before - 1) << c.name;
    EXPECT_EQ(fx.st.blk1.nn(c.k), kat_before) << c.name;
    EXPECT_EQ(counts(fx, c.k, false), c.neg_after) << c.name;
    EXPECT_EQ(cuts(fx, c.k), c.cut_after) << c.name;
    // The fractions follow the merged counts.
    const double tot = c.k == 1 ? fx.st.blk2.emn(2) : fx.st.blk2.emn(3);
    double above = 0;
    for (int j = fx.st.blk1.kat(c.k); j >= 1; --j) {
      above += c.neg_after[size_t(j - 1)];
      EXPECT_DOUBLE_EQ(fx.st.blk2.fpf(c.k, j), above / tot) << c.name << " " << j;
    }
    EXPECT_EQ(fx.st.blk2.fpf(c.k, fx.st.blk1.nn(c.k)), 0.0) << c.name;
    // The cases without a value for the merged condition moved along.
    const int other = 3 - c.k;
    int missing = 0;
    for (int j = 1; j <= fx.st.blk1.kat(other); ++j)
      missing += c.k == 1 ? fx.st.blk1.vv(j, fx.st.blk1.kat(1) + 1)
                          : fx.st.blk1.vv(fx.st.blk1.kat(2) + 1, j);
    EXPECT_EQ(missing, c.k == 1 ? 40 : std::accumulate(c.neg1.begin(), c.neg1.end(), 0)) << c.name;
  }
}

TEST(Trunct, EveryCandidateWouldMakeTheDataDegenerate) {
  Fixture fx;
  // Two categories each: any merge leaves one.  Condition 2's single
  // operating point lies nearer its corner, so it is tried first.
  setup(fx, {{5, 5}, {2, 8}, {1, 9}, {1, 9}});
  const auto vv = fx.st.blk1.vv;
  int iu = 0;
  trunct(fx.st, 1, 2, iu);
  EXPECT_EQ(iu, 2);
  EXPECT_EQ(fx.out(),
            " Collapsing condition 2 data would cause degene\r\n"
            " Collapsing condition 1 data would cause degene\r\n");
  EXPECT_EQ(fx.st.blk1.kat(1), 2);
  EXPECT_EQ(fx.st.blk1.kat(2), 2);
  EXPECT_EQ(fx.st.blk1.vv.a, vv.a);
}

TEST(Trunct, MessagesGoToTheOutputFileToo) {
  Fixture fx;
  const std::string path = ::testing::TempDir() + "talven_trunct_report.txt";
  fx.st.sys.out3.open(path, std::ios::binary);
  fx.st.io.nout = 3;
  setup(fx, {{1, 40}, {1, 35}, {10, 10, 10, 10}, {5, 10, 10, 15}});
  int iu = 0;
  trunct(fx.st, 1, 4, iu);
  fx.st.sys.out3.close();
  std::ifstream in(path, std::ios::binary);
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(file, fx.out());
  EXPECT_EQ(fx.out().substr(fx.out().size() - kRestart.size()), kRestart);
  std::remove(path.c_str());
}

TEST(Tpffpf, CumulativeFractionsFromTheTopCategory) {
  struct Case {
    std::vector<int> sumn;
    double total;
    std::vector<double> fpf;  // 1 .. kat + 1
  };
  const Case cases[] = {
      {{3, 0, 5, 2}, 10, {1.0, 0.7, 0.7, 0.2, 0}},
      {{0, 0, 4}, 4, {1, 1, 1, 0}},
      // No actually-negative case: no fractions, nothing divided by zero.
      {{0, 0, 0}, 0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    Fixture fx;
    fx.one('D', 'N', {}, {});
    const int kat = int(c.sumn.size());
    fx.st.blk1.kat(1) = kat;
    fx.st.blk1.nn(1) = kat + 1;
    for (int j = 1; j <= kat; ++j) {
      fx.st.blk2.sumn(1, j) = c.sumn[size_t(j - 1)];
      fx.st.blk2.sums(1, j) = 1;
    }
    for (int j = 1; j <= 22; ++j) fx.st.blk2.fpf(1, j) = fx.st.blk2.tpf(1, j) = 9;
    fx.st.blk2.emn(1) = c.total / 2;
    fx.st.blk2.emn(2) = c.total / 2;
    fx.st.blk2.ems(2) = kat;
    tpffpf(fx.st);
    for (int j = 1; j <= 22; ++j) {
      const double want = j <= kat + 1 ? c.fpf[size_t(j - 1)] : 0;
      EXPECT_DOUBLE_EQ(fx.st.blk2.fpf(1, j), want) << j;
      EXPECT_DOUBLE_EQ(fx.st.blk2.tpf(1, j), j <= kat ? double(kat - j + 1) / kat : 0) << j;
    }
  }
}

TEST(Sort3, SelectionOrderAmongEqualDistances) {
  Mat<double, 3, 4> f;
  const double key[] = {2, 1, 2, 1};
  for (int i = 1; i <= 4; ++i) {
    f(1, i) = key[i - 1];
    f(2, i) = i;       // the candidate's tag
    f(3, i) = -i;
  }
  sort3(4, f);
  // The first minimum found is swapped to the front each time: 2 (b), then 4
  // (d), then of the remaining 3 (c) and 1 (a, moved back by the first swap)
  // the first found.
  const int want[] = {2, 4, 3, 1};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(f(2, i), want[i - 1]) << i;
    EXPECT_EQ(f(3, i), -want[i - 1]) << i;
    EXPECT_EQ(f(1, i), key[want[i - 1] - 1]) << i;
  }
  Mat<double, 3, 4> g = f;
  sort3(1, g);
  EXPECT_EQ(g.a, f.a);
}

TEST(Cmpct, DropsTheOperatingPointOfTheMergedBoundary) {
  Mat<double, 2, 22> fpf, tpf, fpf2, tpf2;
  const double f[] = {1, .8, .6, .3, .1, 0}, t[] = {1, .9, .8, .7, .4, 0};
  for (int j = 1; j <= 6; ++j) {
    fpf(2, j) = f[j - 1];
    tpf(2, j) = t[j - 1];
  }
  fpf2.fill(5);
  tpf2.fill(5);
  cmpct(3, 5, fpf, tpf, fpf2, tpf2, 2);
  const double wf[] = {1, .8, .3, .1, 0}, wt[] = {1, .9, .7, .4, 0};
  for (int j = 1; j <= 22; ++j) {
    EXPECT_EQ(fpf2(1, j), j <= 5 ? wf[j - 1] : 0) << j;
    EXPECT_EQ(tpf2(1, j), j <= 5 ? wt[j - 1] : 0) << j;
    EXPECT_EQ(fpf2(2, j), 0);
  }
}

TEST(Dist, EuclideanDistanceBetweenOperatingPoints) {
  Fixture fx;
  fx.st.blk2.fpf(2, 1) = 1;
  fx.st.blk2.tpf(2, 1) = 1;
  fx.st.blk2.fpf(2, 2) = 0.7;
  fx.st.blk2.tpf(2, 2) = 0.6;
  EXPECT_DOUBLE_EQ(dist(fx.st, 2, 1, 2), 0.5);
  EXPECT_DOUBLE_EQ(dist(fx.st, 2, 2, 1), 0.5);
  EXPECT_DOUBLE_EQ(dist(fx.st, 2, 2, 3), std::sqrt(0.49 + 0.36));
  EXPECT_EQ(dist(fx.st, 1, 1, 2), 0.0);
}

}  // namespace
}  // namespace talven::prep
