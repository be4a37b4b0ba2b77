// Tests of the figures read off the empirical curve and their bootstrap:
//  - a small study worked by hand as pROC states its results (its roc,
//    coords, ci.auc), the values written in;
//  - the reading rules against a brute force that counts the cases at every
//    threshold, over random studies with ties;
//  - the bootstrap interval against the exact bootstrap distribution of a
//    small study (every resample enumerated with its multinomial
//    probability), within Monte Carlo error;
//  - the same interval for any number of threads and any order of the
//    cases, another for another seed;
//  - pROC's figures for a study with ties, written in.
#include "measures/empirical_points.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <vector>

#include "measures/precise_normal.hpp"

namespace talven::measures {
namespace {

using Values = std::vector<double>;

// Worked by hand: controls 0.1 ... 0.5, cases 0.3, 0.45, 0.6, 0.7.  The
// curve: (0,0) (0,.25) (0,.5) (.2,.5) (.2,.75) (.4,.75) (.6,1) (.8,1) (1,1).
// AUC = 16.5 / 20 = 0.825; DeLong: V10 = (.5, .8, 1, 1), S10 = .1675 / 3;
// V01 = (1, 1, .875, .75, .5), S01 = .175 / 4; var = S10/4 + S01/5 =
// 109/4800.  pROC: ci.auc 0.5296-1 (the upper end cut at 1); coords at
// specificity 0.8: sensitivity 0.75 (the top of the step at FPF 0.2), at
// 0.5: 0.875, at 0.9: 0.5; "best" (Youden): threshold 0.425, specificity
// 0.8, sensitivity 0.75.
const Values kControls = {0.1, 0.2, 0.3, 0.4, 0.5};
const Values kCases = {0.3, 0.45, 0.6, 0.7};

TEST(EmpiricalPoints, AStudyWorkedByHandAsPROCGivesIt) {
  const auto area = empirical_area(kControls, kCases);
  ASSERT_TRUE(area && area->se_delong);
  EXPECT_DOUBLE_EQ(area->area, 0.825);
  EXPECT_NEAR(*area->se_delong, std::sqrt(109.0 / 4800.0), 1e-15);
  const auto ci = empirical_area_interval(area->area, *area->se_delong);
  ASSERT_TRUE(ci);
  EXPECT_NEAR(ci->lower, 0.825 - 1.959963984540054 * std::sqrt(109.0 / 4800.0), 1e-15);
  EXPECT_NEAR(ci->lower, 0.5296, 5e-5);
  EXPECT_EQ(ci->upper, 1.0);

  BootstrapOptions o;
  // The FPFs of the specificities as a user's 1 - s makes them in double
  // (1 - 0.8 is 0.19999999999999996): still the points at FPF 1/5.
  o.fpfs = {1 - 0.8, 1 - 0.5, 1 - 0.9, 0.0, 1.0};
  o.tpfs = {0.75, 0.6, 0.0, 1.0};
  o.replicates = 0;
  const auto r = empirical_reads(kControls, kCases, o);
  ASSERT_TRUE(r);
  const double tpf[] = {0.75, 0.875, 0.5, 0.5, 1.0};
  for (size_t i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(r->tpf_at_fpf[i].value, tpf[i]) << i;
  // At sensitivity .75 the best specificity is .8; .6 lies on the step from
  // (0, .5) to (.2, .5) ... (.2, .75): FPF .2; 0 at (0, 0); 1 first at .6.
  const double fpf[] = {0.2, 0.2, 0.0, 0.6};
  for (size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(r->fpf_at_tpf[i].value, fpf[i]) << i;
  EXPECT_FALSE(r->tpf_at_fpf[0].ci95);
  ASSERT_TRUE(r->youden);
  EXPECT_DOUBLE_EQ(r->youden->threshold, 0.425);
  EXPECT_DOUBLE_EQ(r->youden->fpf, 0.2);
  EXPECT_DOUBLE_EQ(r->youden->tpf, 0.75);
  EXPECT_DOUBLE_EQ(r->youden->index, 0.55);
}

// ---------------------------------------------------------- brute force

struct Point {
  double fpf, tpf, threshold;
};
// Every threshold: +inf, then each distinct value (cases at or above it
// positive), the fractions counted case by case.
std::vector<Point> brute_points(const Values& neg, const Values& pos) {
  Values t(neg);
  t.insert(t.end(), pos.begin(), pos.end());
  std::sort(t.begin(), t.end(), std::greater<>());
  t.erase(std::unique(t.begin(), t.end()), t.end());
  std::vector<Point> p{{0, 0, INFINITY}};
  for (size_t k = 0; k < t.size(); ++k) {
    double a = 0, b = 0;
    for (double v : neg) a += v >= t[k];
    for (double v : pos) b += v >= t[k];
    p.push_back({a / double(neg.size()), b / double(pos.size()), k + 1 < t.size() ? (t[k] + t[k + 1]) / 2 : -INFINITY});
  }
  return p;
}
// A fraction within 1e-12 of a point's is that point's (1 - 0.8 is the
// FPF 1/5).
bool same(double a, double b) { return std::fabs(a - b) <= 1e-12; }
double brute_tpf_at(const std::vector<Point>& p, double f) {
  double best = -1;
  for (const Point& x : p)
    if (same(x.fpf, f)) best = std::max(best, x.tpf);
  if (best >= 0) return best;
  for (size_t k = 1; k < p.size(); ++k)
    if (p[k - 1].fpf < f && f < p[k].fpf) return p[k - 1].tpf + (p[k].tpf - p[k - 1].tpf) * (f - p[k - 1].fpf) / (p[k].fpf - p[k - 1].fpf);
  return NAN;
}
double brute_fpf_at(const std::vector<Point>& p, double t) {
  double best = 2;
  for (const Point& x : p)
    if (same(x.tpf, t)) best = std::min(best, x.fpf);
  if (best <= 1) return best;
  for (size_t k = 1; k < p.size(); ++k)
    if (p[k - 1].tpf < t && t < p[k].tpf) return p[k - 1].fpf + (p[k].fpf - p[k - 1].fpf) * (t - p[k - 1].tpf) / (p[k].tpf - p[k - 1].tpf);
  return NAN;
}
Point brute_youden(const std::vector<Point>& p) {
  Point best{0, 0, 0};
  double j = 0;
  for (const Point& x : p)
    if (x.tpf - x.fpf > j) j = x.tpf - x.fpf, best = x;
  return best;
}

TEST(EmpiricalPoints, ReadingRulesAgreeWithCountingAtEveryThreshold) {
  std::mt19937 gen(7);
  for (int trial = 0; trial < 60; ++trial) {
    // Ratings on few levels (many ties) and finer values alike.
    const int levels = trial % 2 ? 5 : 1000;
    std::uniform_int_distribution<int> size(1, 25), level(0, levels - 1);
    Values neg(size_t(size(gen))), pos(size_t(size(gen)));
    for (double& v : neg) v = level(gen);
    for (double& v : pos) v = level(gen) + (trial % 3);
    const auto p = brute_points(neg, pos);
    BootstrapOptions o;
    o.replicates = 0;
    // Every observed FPF and TPF, and points between them.
    for (const Point& x : p) o.fpfs.push_back(x.fpf), o.tpfs.push_back(x.tpf);
    for (double f = 0.013; f < 1; f += 0.087) o.fpfs.push_back(f), o.tpfs.push_back(f);
    const auto r = empirical_reads(neg, pos, o);
    ASSERT_TRUE(r);
    for (size_t i = 0; i < o.fpfs.size(); ++i)
      EXPECT_NEAR(r->tpf_at_fpf[i].value, brute_tpf_at(p, o.fpfs[i]), 1e-15) << trial << " FPF " << o.fpfs[i];
    for (size_t i = 0; i < o.tpfs.size(); ++i)
      EXPECT_NEAR(r->fpf_at_tpf[i].value, brute_fpf_at(p, o.tpfs[i]), 1e-15) << trial << " TPF " << o.tpfs[i];
    const Point y = brute_youden(p);
    if (y.tpf - y.fpf > 0) {
      ASSERT_TRUE(r->youden) << trial;
      EXPECT_EQ(r->youden->threshold, y.threshold) << trial;
      EXPECT_EQ(r->youden->fpf, y.fpf) << trial;
      EXPECT_EQ(r->youden->tpf, y.tpf) << trial;
      const auto alone = empirical_youden(neg, pos);
      ASSERT_TRUE(alone);
      EXPECT_EQ(alone->threshold, y.threshold);
    } else {
      EXPECT_FALSE(r->youden) << trial;
    }
  }
}

// ---------------------------------------------------------- the bootstrap

// Every way of drawing k of the values with replacement, as counts per
// value with its multinomial probability.
void compositions(int k, int parts, std::vector<int>& c, const std::function<void(const std::vector<int>&)>& f) {
  if (parts == 1) {
    c.push_back(k);
    f(c);
    c.pop_back();
    return;
  }
  for (int i = 0; i <= k; ++i) {
    c.push_back(i);
    compositions(k - i, parts - 1, c, f);
    c.pop_back();
  }
}
double multinomial(const std::vector<int>& c) {
  int n = 0;
  double lp = 0;
  for (int x : c) n += x, lp -= std::lgamma(x + 1.0);
  lp += std::lgamma(n + 1.0) - n * std::log(double(c.size()));
  return std::exp(lp);
}
Values expand(const Values& v, const std::vector<int>& c) {
  Values out;
  for (size_t i = 0; i < v.size(); ++i) out.insert(out.end(), size_t(c[i]), v[i]);
  return out;
}

// The exact bootstrap distribution of a figure of the worked study.
std::map<double, double> exact_distribution(const std::function<double(const std::vector<Point>&)>& figure) {
  std::map<double, double> dist;
  std::vector<int> cn, cp;
  compositions(5, 5, cn, [&](const std::vector<int>& a) {
    const double pa = multinomial(a);
    compositions(4, 4, cp, [&](const std::vector<int>& b) {
      dist[figure(brute_points(expand(kControls, a), expand(kCases, b)))] += pa * multinomial(b);
    });
  });
  return dist;
}

// An interval end e made of the replicates' q-quantile: the exact
// distribution's mass below e is at most q, and at or below it at least q,
// both within Monte Carlo error.
void expect_quantile(const std::map<double, double>& dist, double e, double q, double tol) {
  double below = 0, at_or_below = 0;
  for (const auto& [v, p] : dist) {
    if (v < e - 1e-12) below += p;
    if (v <= e + 1e-12) at_or_below += p;
  }
  EXPECT_LE(below, q + tol) << "end " << e;
  EXPECT_GE(at_or_below, q - tol) << "end " << e;
}

TEST(EmpiricalPoints, BootstrapIntervalsAreTheQuantilesOfTheExactBootstrap) {
  BootstrapOptions o;
  o.fpfs = {0.2, 0.5};
  o.tpfs = {0.6};
  o.replicates = 20000;
  o.seed = 2024;
  const auto r = empirical_reads(kControls, kCases, o);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->replicates, 20000);
  const double tol = 4 * std::sqrt(0.025 * 0.975 / 20000);  // four standard errors of a proportion
  const struct {
    std::function<double(const std::vector<Point>&)> figure;
    std::optional<Interval> ci;
  } figures[] = {
      {[](const auto& p) { return brute_tpf_at(p, 0.2); }, r->tpf_at_fpf[0].ci95},
      {[](const auto& p) { return brute_tpf_at(p, 0.5); }, r->tpf_at_fpf[1].ci95},
      {[](const auto& p) { return brute_fpf_at(p, 0.6); }, r->fpf_at_tpf[0].ci95},
      {[](const auto& p) { return brute_youden(p).tpf - brute_youden(p).fpf; }, r->youden_index_ci95},
  };
  for (const auto& f : figures) {
    ASSERT_TRUE(f.ci);
    const auto dist = exact_distribution(f.figure);
    expect_quantile(dist, f.ci->lower, 0.025, tol);
    expect_quantile(dist, f.ci->upper, 0.975, tol);
  }
  // Youden's threshold: over the resamples that have an optimum.
  ASSERT_TRUE(r->youden_threshold_ci95);
  EXPECT_GT(r->youden_replicates, 19000);
  EXPECT_LE(r->youden_threshold_ci95->lower, 0.425);
  EXPECT_GE(r->youden_threshold_ci95->upper, 0.425);
}

TEST(EmpiricalPoints, SameIntervalsForAnyThreadCountOthersForAnotherSeed) {
  std::mt19937 gen(11);
  std::normal_distribution<double> z;
  Values neg(300), pos(200);
  for (double& v : neg) v = z(gen);
  for (double& v : pos) v = z(gen) + 1.1;
  BootstrapOptions o;
  o.fpfs = {0.1, 0.3};
  o.tpfs = {0.9};
  o.replicates = 500;
  o.seed = 42;
  auto ends = [&](int threads, std::uint64_t seed) {
    o.threads = threads;
    o.seed = seed;
    const auto r = empirical_reads(neg, pos, o);
    return std::vector<double>{r->tpf_at_fpf[0].ci95->lower, r->tpf_at_fpf[0].ci95->upper,
                               r->tpf_at_fpf[1].ci95->lower, r->fpf_at_tpf[0].ci95->upper,
                               r->youden_threshold_ci95->lower, r->youden_threshold_ci95->upper};
  };
  const auto one = ends(1, 42);
  EXPECT_EQ(one, ends(3, 42));
  EXPECT_EQ(one, ends(8, 42));
  // Nor on the order the cases are listed in.
  const Values neg_kept = neg, pos_kept = pos;
  std::shuffle(neg.begin(), neg.end(), gen);
  std::shuffle(pos.begin(), pos.end(), gen);
  EXPECT_EQ(one, ends(2, 42));
  neg = neg_kept;
  pos = pos_kept;
  const auto other = ends(1, 43);
  int differ = 0;
  for (size_t i = 0; i < one.size(); ++i) differ += one[i] != other[i];
  EXPECT_GE(differ, 4);
  // A wide sample's interval holds its point.
  const auto r = empirical_reads(neg, pos, o);
  EXPECT_LE(r->tpf_at_fpf[0].ci95->lower, r->tpf_at_fpf[0].value);
  EXPECT_GE(r->tpf_at_fpf[0].ci95->upper, r->tpf_at_fpf[0].value);
}

// -------------------------------------------------- pROC's own figures

// 20 controls and 15 cases with ties within and across the groups.  The
// reference values are pROC 1.18.0's, obtained once in R (R is not needed
// by the tests):
//   library(pROC); r <- roc(controls = neg, cases = pos, direction = "<")
//   ci.auc(r, method = "delong")
//   coords(r, x = c(0.9, 0.8, 0.75, 0.5, 0.33), input = "specificity", ret = "sensitivity")
//   coords(r, x = c(0.6, 0.5, 0.8), input = "sensitivity", ret = "specificity")
//   coords(r, x = "best", best.method = "youden", ret = c("threshold", "specificity", "sensitivity"))
//   set.seed(s); ci.coords(r, x = c(0.9, 0.8, 0.5), input = "specificity", ret = "sensitivity",
//                          boot.n = 20000, boot.stratified = TRUE)      # s = 1, 2, 3
//   set.seed(s); ci.coords(r, x = c(0.6, 0.5), input = "sensitivity", ret = "specificity",
//                          boot.n = 20000, boot.stratified = TRUE)      # s = 1, 2
const Values kProcControls = {-0.8, -0.2, 1.4, 0.3, 0.2, 0.7, -1.1, 0.9, 1.1, -0.1,
                              3.1,  -0.1, 0.0, 0.4, 1.0, 1.6, -1.8, -1.3, 1.4, -0.3};
const Values kProcCases = {0.8, 1.1, 3.2, 1.5, 0.3, -0.4, -0.3, 0.5, -0.3, -0.6, 2.2, 2.0, 0.4, 3.1, 1.8};

TEST(EmpiricalPoints, AgreeWithPROC) {
  const auto area = empirical_area(kProcControls, kProcCases);
  ASSERT_TRUE(area && area->se_delong);
  EXPECT_NEAR(area->area, 0.64666666666667005, 1e-14);
  const auto ci = empirical_area_interval(area->area, *area->se_delong);
  ASSERT_TRUE(ci);
  EXPECT_NEAR(ci->lower, 0.45386070932310002, 1e-12);
  EXPECT_NEAR(ci->upper, 0.83947262401023004, 1e-12);

  // The figures at the specificities and sensitivities, exactly; their
  // bootstrap intervals within Monte Carlo error.
  const struct {
    double specificity, sensitivity;
    std::optional<Interval> proc;  // pROC's interval, where it was bootstrapped
  } at_specificity[] = {
      {0.9, 0.4, Interval{1.0 / 15, 10.0 / 15}}, {0.8, 0.4, Interval{3.0 / 15, 11.0 / 15}},
      {0.75, 7.0 / 15, std::nullopt},            {0.5, 11.0 / 15, Interval{5.5 / 15, 14.0 / 15}},
      {0.33, 11.0 / 15, std::nullopt},
  };
  const struct {
    double sensitivity, specificity;
    std::optional<Interval> proc;
  } at_sensitivity[] = {// seed 1; seed 2 gives 0.3 for the lower end at sensitivity 0.5
                        {0.6, 0.6, Interval{0.18333333333333, 0.95}},
                        {0.5, 0.65, Interval{0.325, 1.0}},
                        // no point of the curve has sensitivity 0.8: between two
                        {0.8, 0.225, std::nullopt}};
  BootstrapOptions o;
  for (const auto& x : at_specificity) o.fpfs.push_back(1 - x.specificity);
  for (const auto& x : at_sensitivity) o.tpfs.push_back(x.sensitivity);
  o.replicates = 20000;
  o.seed = 30;
  const auto r = empirical_reads(kProcControls, kProcCases, o);
  ASSERT_TRUE(r);
  // An end of a percentile interval at 20000 resamples moves by one step of
  // the curve's fractions (1/15 of sensitivity, 1/20 of specificity) from
  // one seed to another where the bootstrap distribution has a jump near
  // the quantile: pROC's own seeds give 5/15 to 6/15 for the lower end at
  // specificity 0.5 (written in: their middle), 0.3 to 0.325 for the lower
  // specificity at sensitivity 0.5.  That step is the Monte Carlo error
  // allowed.
  for (size_t i = 0; i < std::size(at_specificity); ++i) {
    const auto& x = at_specificity[i];
    SCOPED_TRACE(x.specificity);
    EXPECT_NEAR(r->tpf_at_fpf[i].value, x.sensitivity, 1e-15);
    if (!x.proc) continue;
    ASSERT_TRUE(r->tpf_at_fpf[i].ci95);
    EXPECT_NEAR(r->tpf_at_fpf[i].ci95->lower, x.proc->lower, 1.0 / 15 + 1e-9);
    EXPECT_NEAR(r->tpf_at_fpf[i].ci95->upper, x.proc->upper, 1.0 / 15 + 1e-9);
  }
  for (size_t i = 0; i < std::size(at_sensitivity); ++i) {
    const auto& x = at_sensitivity[i];
    SCOPED_TRACE(x.sensitivity);
    EXPECT_NEAR(1 - r->fpf_at_tpf[i].value, x.specificity, 1e-15);
    if (!x.proc) continue;
    ASSERT_TRUE(r->fpf_at_tpf[i].ci95);
    EXPECT_NEAR(1 - r->fpf_at_tpf[i].ci95->upper, x.proc->lower, 1.0 / 20 + 1e-9);
    EXPECT_NEAR(1 - r->fpf_at_tpf[i].ci95->lower, x.proc->upper, 1.0 / 20 + 1e-9);
  }
  // Youden's optimum ("best"): threshold 1.45, specificity 0.9, sensitivity 0.4.
  ASSERT_TRUE(r->youden);
  EXPECT_DOUBLE_EQ(r->youden->threshold, 1.45);
  EXPECT_NEAR(r->youden->fpf, 0.1, 1e-15);
  EXPECT_NEAR(r->youden->tpf, 0.4, 1e-15);
}

TEST(EmpiricalPoints, RefusesWhatCannotBeRead) {
  BootstrapOptions o;
  o.replicates = 10;
  EXPECT_FALSE(empirical_reads({}, kCases, o));
  EXPECT_FALSE(empirical_reads(kControls, Values{1.0, NAN}, o));
  o.fpfs = {1.5};
  EXPECT_THROW(empirical_reads(kControls, kCases, o), std::invalid_argument);
  o.fpfs = {};
  o.tpfs = {NAN};
  EXPECT_THROW(empirical_reads(kControls, kCases, o), std::invalid_argument);
  o.tpfs = {};
  o.replicates = -1;
  EXPECT_THROW(empirical_reads(kControls, kCases, o), std::invalid_argument);
  // No point above the chance line: no optimum, and no interval for it.
  o.replicates = 50;
  const auto r = empirical_reads(Values{5, 6}, Values{1, 2}, o);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->youden);
  EXPECT_FALSE(r->youden_threshold_ci95);
  EXPECT_EQ(r->youden_replicates, 0);
  EXPECT_FALSE(empirical_area_interval(0.5, NAN));
  const auto clipped = empirical_area_interval(0.02, 0.05);
  EXPECT_EQ(clipped->lower, 0.0);
}

TEST(EmpiricalPoints, QuantileOfTypeSevenAsR) {
  // R: quantile(c(1, 2, 4, 8), c(0.025, 0.5, 0.975), type = 7) =
  // 1.075, 3.000, 7.700.
  const Values v = {1, 2, 4, 8};
  EXPECT_DOUBLE_EQ(quantile_type7(v, 0.025), 1.075);
  EXPECT_DOUBLE_EQ(quantile_type7(v, 0.5), 3.0);
  EXPECT_DOUBLE_EQ(quantile_type7(v, 0.975), 7.7);
  const Values inf = {-INFINITY, -INFINITY, 0.5};
  EXPECT_EQ(quantile_type7(inf, 0.025), -INFINITY);
}

}  // namespace
}  // namespace talven::measures
