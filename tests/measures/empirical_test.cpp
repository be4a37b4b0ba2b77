// Tests of the empirical areas: the trapezoidal area, the placements and
// DeLong's variance and test against brute-force pair counts, Hanley and
// McNeil's published CT figures, and the empirical partial area against a
// curve built and integrated by other means.
#include "measures/empirical.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace talven::measures {
namespace {

using Values = std::vector<double>;

// ---------------------------------------------------------------- references

double psi(double positive, double negative) {
  return positive > negative ? 1.0 : positive == negative ? 0.5 : 0.0;
}

// Every (negative, positive) pair counted.
double pair_count_area(const Values& neg, const Values& pos) {
  double w = 0;
  for (const double y : neg)
    for (const double x : pos) w += psi(x, y);
  return w / double(neg.size() * pos.size());
}

// DeLong et al. (1988): the placements by double loops, then S10, S01 and
// their covariances for two conditions on the same cases, written out.
struct BruteDeLong {
  double a1, a2, var1, var2, cov12;
};
BruteDeLong brute_delong(const Values& n1, const Values& n2, const Values& p1, const Values& p2) {
  const size_t m = n1.size(), n = p1.size();
  Values v10_1(n), v10_2(n), v01_1(m), v01_2(m);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < m; ++j) {
      v10_1[i] += psi(p1[i], n1[j]) / double(m);
      v10_2[i] += psi(p2[i], n2[j]) / double(m);
      v01_1[j] += psi(p1[i], n1[j]) / double(n);
      v01_2[j] += psi(p2[i], n2[j]) / double(n);
    }
  const double a1 = pair_count_area(n1, p1), a2 = pair_count_area(n2, p2);
  double s10[2][2] = {}, s01[2][2] = {};
  for (size_t i = 0; i < n; ++i) {
    const double d[2] = {v10_1[i] - a1, v10_2[i] - a2};
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) s10[r][c] += d[r] * d[c] / double(n - 1);
  }
  for (size_t j = 0; j < m; ++j) {
    const double d[2] = {v01_1[j] - a1, v01_2[j] - a2};
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) s01[r][c] += d[r] * d[c] / double(m - 1);
  }
  return {a1, a2, s10[0][0] / double(n) + s01[0][0] / double(m),
          s10[1][1] / double(n) + s01[1][1] / double(m), s10[0][1] / double(n) + s01[0][1] / double(m)};
}

// A small deterministic generator (Knuth's MMIX constants) for fixtures.
struct Lcg {
  std::uint64_t s;
  double uniform() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return double(s >> 11) / 9007199254740992.0;
  }
  // Roughly normal, rounded to one decimal so that ties occur.
  double rounded_normal(double mean) {
    double t = 0;
    for (int i = 0; i < 12; ++i) t += uniform();
    return std::round((mean + t - 6.0) * 10.0) / 10.0;
  }
};

// Hanley and McNeil (1982), CT ratings 1 (definitely normal) to 5.
const Values kCtNegativeCounts = {33, 6, 6, 11, 2};
const Values kCtPositiveCounts = {3, 2, 2, 11, 33};

struct Data {
  const char* what;
  Values neg, pos;
};
std::vector<Data> fixtures() {
  Lcg g{12345};
  Data ties{"continuous with ties", {}, {}};
  for (int i = 0; i < 37; ++i) ties.neg.push_back(g.rounded_normal(0.0));
  for (int i = 0; i < 29; ++i) ties.pos.push_back(g.rounded_normal(0.8));
  return {
      {"two and two, one tie", {1, 3}, {2, 3}},
      {"CT ratings", ratings_from_counts(kCtNegativeCounts), ratings_from_counts(kCtPositiveCounts)},
      ties,
      {"complete separation", {0.1, 0.4, 0.2}, {0.5, 0.9}},
      {"all equal", {2, 2, 2}, {2, 2}},
      {"reversed", {5, 6, 7}, {1, 2, 3, 4}},
  };
}

// ---------------------------------------------------------------- tests

TEST(EmpiricalArea, AgreesWithPairCountsAndPlacements) {
  for (const Data& d : fixtures()) {
    SCOPED_TRACE(d.what);
    const auto r = empirical_area(d.neg, d.pos);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->negatives, d.neg.size());
    EXPECT_EQ(r->positives, d.pos.size());
    EXPECT_NEAR(r->area, pair_count_area(d.neg, d.pos), 1e-15);
    const BruteDeLong b = brute_delong(d.neg, d.neg, d.pos, d.pos);
    ASSERT_TRUE(r->se_delong);
    EXPECT_NEAR(*r->se_delong, std::sqrt(b.var1), 1e-15);
    // Each placement is its case's share of the pairs it wins; made from
    // views of the cases or in place of the values, they are the same.
    const Placements p = placements(std::span<const double>(d.neg), std::span<const double>(d.pos));
    const Placements in_place = placements(Values(d.neg), Values(d.pos));
    EXPECT_EQ(in_place.positive, p.positive);
    EXPECT_EQ(in_place.negative, p.negative);
    for (size_t i = 0; i < d.pos.size(); ++i) {
      double w = 0;
      for (const double y : d.neg) w += psi(d.pos[i], y);
      EXPECT_NEAR(p.positive[i], w / double(d.neg.size()), 1e-15);
    }
    for (size_t j = 0; j < d.neg.size(); ++j) {
      double w = 0;
      for (const double x : d.pos) w += psi(x, d.neg[j]);
      EXPECT_NEAR(p.negative[j], w / double(d.pos.size()), 1e-15);
    }
  }
}

TEST(EmpiricalArea, HanleyMcNeilStandardError) {
  // Published for the CT ratings: area 0.893, standard error 0.032.
  const auto ct = empirical_area(ratings_from_counts(kCtNegativeCounts), ratings_from_counts(kCtPositiveCounts));
  ASSERT_TRUE(ct);
  EXPECT_NEAR(ct->area, 0.893, 5e-4);
  EXPECT_NEAR(ct->se_hanley_mcneil, 0.032, 5e-4);
  // The formula written out, and its ends: 0 at complete separation.
  for (const Data& d : fixtures()) {
    SCOPED_TRACE(d.what);
    const auto r = empirical_area(d.neg, d.pos);
    const double a = pair_count_area(d.neg, d.pos), m = double(d.neg.size()), n = double(d.pos.size());
    const double q1 = a / (2 - a), q2 = 2 * a * a / (1 + a);
    const double var = (a * (1 - a) + (n - 1) * (q1 - a * a) + (m - 1) * (q2 - a * a)) / (m * n);
    EXPECT_NEAR(r->se_hanley_mcneil, std::sqrt(std::max(var, 0.0)), 1e-15);
  }
  EXPECT_EQ(empirical_area(Values{0.1, 0.4}, Values{0.5, 0.9})->se_hanley_mcneil, 0.0);
}

TEST(EmpiricalArea, RatingCountsCountedDirectly) {
  // Pairs from the counts: a positive of rating k beats the negatives below
  // k and ties those at k.
  double w = 0, m = 0, n = 0;
  for (size_t k = 0; k < 5; ++k) {
    m += kCtNegativeCounts[k];
    n += kCtPositiveCounts[k];
    for (size_t l = 0; l < 5; ++l)
      w += kCtPositiveCounts[k] * kCtNegativeCounts[l] * (k > l ? 1.0 : k == l ? 0.5 : 0.0);
  }
  const Values neg = ratings_from_counts(kCtNegativeCounts);
  EXPECT_EQ(neg.size(), 58u);
  EXPECT_EQ(ratings_from_counts(kCtPositiveCounts).size(), 51u);
  EXPECT_NEAR(empirical_area(neg, ratings_from_counts(kCtPositiveCounts))->area, w / (m * n), 1e-15);
}

TEST(EmpiricalArea, EmptyGroupsAndBadValues) {
  EXPECT_FALSE(empirical_area(Values{}, Values{1.0}));
  EXPECT_FALSE(empirical_area(Values{1.0}, Values{}));
  EXPECT_FALSE(empirical_area(Values{1.0, std::nan("")}, Values{2.0}));
  // One case in a group: an area and Hanley and McNeil's error, no DeLong.
  const auto one = empirical_area(Values{1.0}, Values{2.0, 0.5});
  ASSERT_TRUE(one);
  EXPECT_EQ(one->area, 0.5);
  EXPECT_FALSE(one->se_delong);
}

TEST(DeLongTest, AgreesWithBruteForceOnPairedCases) {
  Lcg g{777};
  struct Paired {
    const char* what;
    Values n1, n2, p1, p2;
  };
  Paired continuous{"continuous, correlated, with ties", {}, {}, {}, {}};
  for (int i = 0; i < 41; ++i) {
    const double x = g.rounded_normal(0.0);
    continuous.n1.push_back(x);
    continuous.n2.push_back(std::round((0.6 * x + g.rounded_normal(0.0)) * 10) / 10);
  }
  for (int i = 0; i < 33; ++i) {
    const double x = g.rounded_normal(1.0);
    continuous.p1.push_back(x);
    continuous.p2.push_back(std::round((0.6 * x + g.rounded_normal(0.5)) * 10) / 10);
  }
  // Paired ratings 1..5: the second reader one category off now and then.
  Paired ratings{"paired ratings", ratings_from_counts(kCtNegativeCounts), {},
                 ratings_from_counts(kCtPositiveCounts), {}};
  for (const double r : ratings.n1) ratings.n2.push_back(std::clamp(r + std::floor(g.uniform() * 3) - 1, 1.0, 5.0));
  for (const double r : ratings.p1) ratings.p2.push_back(std::clamp(r + std::floor(g.uniform() * 3) - 1, 1.0, 5.0));

  // Unrounded: no two values alike.
  Paired distinct{"continuous, correlated, no ties", {}, {}, {}, {}};
  for (int i = 0; i < 57; ++i) {
    const double x = g.uniform() + g.uniform();
    distinct.n1.push_back(x);
    distinct.n2.push_back(0.7 * x + g.uniform());
  }
  for (int i = 0; i < 48; ++i) {
    const double x = g.uniform() + g.uniform() + 0.4;
    distinct.p1.push_back(x);
    distinct.p2.push_back(0.7 * x + g.uniform() + 0.3);
  }

  for (const Paired* d : {&continuous, &ratings, &distinct}) {
    SCOPED_TRACE(d->what);
    const auto t = delong_test(d->n1, d->n2, d->p1, d->p2);
    ASSERT_TRUE(t);
    // The test from the conditions' placements made in place is the same.
    const auto from_placements =
        delong_test(placements(Values(d->n1), Values(d->p1)), placements(Values(d->n2), Values(d->p2)));
    ASSERT_TRUE(from_placements);
    EXPECT_EQ(from_placements->se_1, t->se_1);
    EXPECT_EQ(from_placements->se_2, t->se_2);
    EXPECT_EQ(from_placements->correlation, t->correlation);
    EXPECT_EQ(from_placements->difference.se, t->difference.se);
    const BruteDeLong b = brute_delong(d->n1, d->n2, d->p1, d->p2);
    EXPECT_EQ(t->negatives, d->n1.size());
    EXPECT_EQ(t->positives, d->p1.size());
    EXPECT_NEAR(t->area_1, b.a1, 1e-15);
    EXPECT_NEAR(t->area_2, b.a2, 1e-15);
    EXPECT_NEAR(t->se_1, std::sqrt(b.var1), 1e-15);
    EXPECT_NEAR(t->se_2, std::sqrt(b.var2), 1e-15);
    EXPECT_NEAR(t->correlation, b.cov12 / std::sqrt(b.var1 * b.var2), 1e-13);
    EXPECT_GT(t->correlation, 0.2);  // the fixtures are built correlated
    const double se = std::sqrt(b.var1 + b.var2 - 2 * b.cov12);
    EXPECT_NEAR(t->difference.difference, b.a1 - b.a2, 1e-15);
    EXPECT_NEAR(t->difference.se, se, 1e-15);
    ASSERT_TRUE(t->difference.z && t->difference.p_two_sided && t->difference.ci95);
    const double z = (b.a1 - b.a2) / se;
    EXPECT_NEAR(*t->difference.z, z, 1e-12);
    EXPECT_NEAR(*t->difference.p_two_sided, std::erfc(std::fabs(z) / std::sqrt(2.0)), 1e-13);
    EXPECT_NEAR(t->difference.ci95->lower, b.a1 - b.a2 - 1.959963984540054 * se, 1e-15);
    EXPECT_NEAR(t->difference.ci95->upper, b.a1 - b.a2 + 1.959963984540054 * se, 1e-15);
  }
}

TEST(DeLongTest, RefusesUnusableInput) {
  const Values two = {1, 2}, three = {1, 2, 3};
  EXPECT_FALSE(delong_test(Values{1}, Values{1}, two, two));        // one negative case
  EXPECT_FALSE(delong_test(two, three, two, two));                  // lengths differ
  EXPECT_FALSE(delong_test(two, Values{1, INFINITY}, two, two));    // not finite
  // From placements: one positive case, or conditions of unequal cases.
  EXPECT_FALSE(delong_test(placements(Values(two), Values{3}), placements(Values(two), Values{3})));
  EXPECT_FALSE(delong_test(placements(Values(two), Values(three)), placements(Values(three), Values(three))));
  // The same results twice: no difference, no spread, so no z.
  const auto same = delong_test(two, two, three, three);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->difference.difference, 0.0);
  EXPECT_EQ(same->difference.se, 0.0);
  EXPECT_FALSE(same->difference.z);
}

// The empirical curve built by brute force: every observed value as a
// threshold, the fractions of each group at or above it counted case by
// case, the points sorted.
using Curve = std::vector<std::pair<double, double>>;
Curve brute_curve(const Values& neg, const Values& pos) {
  Curve pts{{0, 0}, {1, 1}};
  Values all = neg;
  all.insert(all.end(), pos.begin(), pos.end());
  for (const double t : all) {
    double fn = 0, tp = 0;
    for (const double y : neg) fn += y >= t;
    for (const double x : pos) tp += x >= t;
    pts.push_back({fn / double(neg.size()), tp / double(pos.size())});
  }
  std::sort(pts.begin(), pts.end());
  return pts;
}

// TPF at FPF f on the joined points; on a vertical step the value does not
// matter to an integral.
double tpf_at(const Curve& pts, double f) {
  for (size_t k = 1; k < pts.size(); ++k)
    if (pts[k].first >= f && pts[k].first > pts[k - 1].first)
      return pts[k - 1].second + (pts[k].second - pts[k - 1].second) * (f - pts[k - 1].first) /
                                     (pts[k].first - pts[k - 1].first);
  return 1.0;
}

TEST(EmpiricalPartialArea, MatchesMidpointIntegrationOfTheBruteForceCurve) {
  const std::pair<double, double> bands[] = {{0.0, 1.0}, {0.0, 0.1}, {0.0, 0.2}, {0.05, 0.33}, {0.5, 1.0}};
  for (const Data& d : fixtures()) {
    const Curve curve = brute_curve(d.neg, d.pos);
    for (const auto& [f1, f2] : bands) {
      SCOPED_TRACE(::testing::Message() << d.what << ' ' << f1 << ' ' << f2);
      const int steps = 20000;
      double integral = 0;
      for (int s = 0; s < steps; ++s)
        integral += tpf_at(curve, f1 + (f2 - f1) * (s + 0.5) / steps) * (f2 - f1) / steps;
      EXPECT_NEAR(empirical_partial_area(d.neg, d.pos, f1, f2), integral, 2e-6);
    }
    EXPECT_NEAR(empirical_partial_area(d.neg, d.pos, 0.0, 1.0), pair_count_area(d.neg, d.pos), 1e-15);
  }
}

// ------------------------------------------- groups kept sorted and folded

// A group as the categorisation keeps it: sorted, then folded.
SortedValues kept(Values v) {
  std::sort(v.begin(), v.end());
  return SortedValues::of_sorted(std::move(v));
}

// Values to place among a group: its own values, the midpoints between its
// neighbours, a value below and one above them all, and both zeros.
Values probes(Values v) {
  std::sort(v.begin(), v.end());
  Values p = v;
  for (size_t k = 1; k < v.size(); ++k) p.push_back((v[k - 1] + v[k]) / 2);
  p.push_back(v.front() - 1);
  p.push_back(v.back() + 1);
  p.push_back(0.0);
  p.push_back(-0.0);
  return p;
}

// A case's placement among a group kept sorted and folded is the count of
// the pairs it wins (1 below, 1/2 equal) over the group's size, to the last
// bit: both are half-integers divided by the same number.
TEST(SortedGroup, PlacementsAreThePairCountsToTheBit) {
  Lcg g{4242};
  Values rounded;
  for (int i = 0; i < 40; ++i) rounded.push_back(g.rounded_normal(0.3));
  const struct {
    const char* what;
    Values group;
  } cases[] = {
      {"one value", {2.5}},
      {"no two alike", {0.3, -1.2, 4.0, 2.2, 1e-300}},
      {"runs of ties", {3, 1, 3, 3, 2, 1, 5, 5}},
      {"few ties, left unfolded", {0.5, 0.1, 0.7, 0.1, 0.9, 0.3, 0.2}},
      {"a long run among distinct values", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}},
      {"all equal", {7, 7, 7, 7}},
      {"zero and minus zero", {0.0, -0.0, 1.0, -0.0, -1.0}},
      {"rounded normals", rounded},
      {"CT ratings", ratings_from_counts(kCtNegativeCounts)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SortedValues folded = kept(c.group);
    const SortedValues unsorted(c.group);  // sorted from a copy: the same table
    const SortedGroup s = folded.view();
    EXPECT_EQ(s.total, c.group.size());
    EXPECT_TRUE(std::ranges::equal(s.distinct, unsorted.view().distinct));
    EXPECT_TRUE(std::ranges::equal(s.below, unsorted.view().below));
    // Folded: distinct values strictly ascending, the counts below each
    // ending with the group's size; left as they were (fewer than half the
    // values would fold away): every value, ascending.
    if (s.below.empty()) {
      EXPECT_EQ(s.distinct.size(), s.total);
      EXPECT_TRUE(std::is_sorted(s.distinct.begin(), s.distinct.end()));
    } else {
      EXPECT_EQ(std::adjacent_find(s.distinct.begin(), s.distinct.end(), std::greater_equal<>()), s.distinct.end());
      EXPECT_EQ(s.below.size(), s.distinct.size() + 1);
      EXPECT_EQ(s.below.back(), s.total);
      EXPECT_LE(2 * s.distinct.size(), s.total);
    }
    // The table of both groups' placements at every value, the group
    // standing for both: each probe placed among it, hashed or searched.
    const PlacementTable table(s, s);
    for (const double v : probes(c.group)) {
      double won = 0, lost = 0;
      for (const double y : c.group) {
        won += psi(v, y);   // v a positive case among these negatives
        lost += psi(y, v);  // v a negative case among these positives
      }
      EXPECT_EQ(placement(s, v, +1), won / double(c.group.size())) << v;
      EXPECT_EQ(placement(s, v, -1), lost / double(c.group.size())) << v;
      EXPECT_EQ(table.positive(v), won / double(c.group.size())) << v;
      EXPECT_EQ(table.negative(v), lost / double(c.group.size())) << v;
    }
  }
}

// Placements of two groups with more distinct values than the hashed table
// takes (found by searching), and with few enough, against the pairs.
TEST(SortedGroup, PlacementsOfManyDistinctValuesAreThePairCounts) {
  Lcg g{99};
  for (const int per_group : {1000, 3000}) {
    SCOPED_TRACE(per_group);
    Values neg, pos;
    for (int i = 0; i < per_group; ++i) {
      neg.push_back(std::round(g.uniform() * 4e4) / 10);  // a tie now and then
      pos.push_back(std::round((g.uniform() + 0.2) * 4e4) / 10);
    }
    const Placements p = placements(std::span<const double>(neg), std::span<const double>(pos));
    for (size_t i = 0; i < pos.size(); i += 7) {
      double w = 0;
      for (const double y : neg) w += psi(pos[i], y);
      ASSERT_EQ(p.positive[i], w / double(neg.size())) << i;
    }
    for (size_t j = 0; j < neg.size(); j += 7) {
      double w = 0;
      for (const double x : pos) w += psi(x, neg[j]);
      ASSERT_EQ(p.negative[j], w / double(pos.size())) << j;
    }
  }
}

// The curve and the partial areas from the groups kept sorted are those from
// the cases themselves, to the last bit.
TEST(SortedGroup, CurveAndPartialAreasAsFromTheCases) {
  for (const Data& d : fixtures()) {
    SCOPED_TRACE(d.what);
    const SortedValues neg = kept(d.neg), pos = kept(d.pos);
    const std::vector<RocPoint> from_cases = empirical_curve(d.neg, d.pos);
    const std::vector<RocPoint> from_groups = empirical_curve(neg.view(), pos.view());
    ASSERT_EQ(from_groups.size(), from_cases.size());
    for (size_t k = 0; k < from_cases.size(); ++k) {
      EXPECT_EQ(from_groups[k].fpf, from_cases[k].fpf) << k;
      EXPECT_EQ(from_groups[k].tpf, from_cases[k].tpf) << k;
    }
    EXPECT_EQ(from_groups.back().fpf, 1.0);
    EXPECT_EQ(from_groups.back().tpf, 1.0);
    for (const auto& [f1, f2] : {std::pair{0.0, 1.0}, {0.0, 0.2}, {0.05, 0.33}})
      EXPECT_EQ(empirical_partial_area(neg.view(), pos.view(), f1, f2),
                empirical_partial_area(d.neg, d.pos, f1, f2));
    // The area of a condition from its placements among the kept groups.
    Placements p;
    for (const double x : d.pos) p.positive.push_back(placement(neg.view(), x, +1));
    for (const double y : d.neg) p.negative.push_back(placement(pos.view(), y, -1));
    const EmpiricalArea e = empirical_area(p);
    const auto r = empirical_area(d.neg, d.pos);
    EXPECT_EQ(e.area, r->area);
    EXPECT_EQ(e.se_hanley_mcneil, r->se_hanley_mcneil);
    EXPECT_EQ(e.se_delong, r->se_delong);
  }
}

}  // namespace
}  // namespace talven::measures
