// Measures beyond the classical report; see measures_record.hpp.
#include "pipeline/measures_record.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "measures/empirical.hpp"
#include "measures/partial_area.hpp"
#include "measures/youden.hpp"
#include "numeric/normal.hpp"
#include "prep/prep.hpp"

namespace talven::pipeline {

namespace {

bool missing(const State& st, int g, int c, double x) {
  const auto& cind = st.prep.xind.cind;
  return c <= cind.cols() && cind(g, c) != 0 && std::fabs(x) == kMissing;
}

bool matrix_form(const State& st) { return st.prf.prefs(6) == 'M'; }
bool continuous(const State& st, int c) { return (c == 1 ? st.prf.prefs(4) : st.prf.prefs(9)) != 'D'; }

// Calls take(v1, has1, v2, has2) for every case of group g (1 negative,
// 2 positive) of the pair about to be fitted: its test results, larger
// values indicating actually-positive cases (data held negated as the
// categorisation holds them; ratings as their stored category numbers), and
// whether each is present (a missing result is not).
template <class Take>
void visit_cases(const State& st, int g, const Take& take) {
  const int nc = std::min(st.tstor.itests, 2);
  if (matrix_form(st)) {
    // Cell (j, i) holds the cases of category i for condition 1 and j for
    // condition 2; category kat + 1 stands for a missing result.
    const int k1 = st.blk1.kat(1), k2 = nc == 2 ? st.blk1.kat(2) : 0;
    const auto& m = g == 1 ? st.blk1.vv : st.blk1.ww;
    for (int i = 1; i <= k1 + (nc == 2 ? 1 : 0); ++i) {
      for (int j = 1; j <= std::max(k2 + 1, 1); ++j) {
        const int count = m(j, i);
        for (int n = 0; n < count; ++n) take(double(i), i <= k1, double(j), nc == 2 && j <= k2);
      }
    }
    return;
  }
  const auto& b2 = st.blk2;
  const int cases = g == 1 ? int(b2.emn(1) + b2.emn(2) + b2.emn(3)) : int(b2.ems(1) + b2.ems(2) + b2.ems(3));
  const auto& values = g == 1 ? st.actn : st.actsn;
  for (int i = 1; i <= cases; ++i) {
    double v[2] = {0, 0};
    bool has[2] = {false, false};
    for (int c = 1; c <= nc; ++c) {
      v[c - 1] = values(st.tstor.tindx(c), i);
      has[c - 1] = !missing(st, g, i, v[c - 1]);
    }
    take(v[0], has[0], v[1], has[1]);
  }
}

// One group's cases of the pair: how many have each condition's result, and
// how many have both.
struct GroupCount {
  std::size_t all = 0, both = 0;
  std::size_t has[2] = {0, 0};
};

// Each condition's groups sorted and folded: the categorisation's, which it
// kept for these very values (case lists whose arrays are unchanged), or
// else sorted here, once (rating matrices).
struct ConditionGroups {
  measures::SortedGroup negatives, positives;
  std::optional<measures::SortedValues> own_negatives, own_positives;
  bool usable = false;  // both groups have cases, every value finite
};

bool finite(std::span<const double> v) {
  return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

measures::SortedGroup view_of(const FoldedGroup& f) { return {f.distinct, f.below, f.total}; }

void set_usable(ConditionGroups& cg) {
  cg.usable = cg.negatives.total > 0 && cg.positives.total > 0 && finite(cg.negatives.distinct) &&
              finite(cg.positives.distinct);
}

// The groups the categorisation kept for each condition; false when it kept
// none for some condition (rating matrices, a group that did not fold, or
// case arrays changed since).
bool kept_groups(const State& st, int nc, ConditionGroups (&groups)[2]) {
  if (matrix_form(st)) return false;
  for (int c = 0; c < nc; ++c) {
    const WilcoxonCounts* kept = prep::counted_values(st, c + 1, st.actn, st.actsn);
    if (!kept || kept->negatives.total == 0 || kept->positives.total == 0) return false;
    groups[c].negatives = view_of(kept->negatives);
    groups[c].positives = view_of(kept->positives);
    set_usable(groups[c]);
  }
  return true;
}

// Each condition's groups sorted here from the cases, once (rating
// matrices, groups the categorisation did not keep, changed case arrays).
void sort_groups(const State& st, int nc, const GroupCount (&count)[2], ConditionGroups (&groups)[2]) {
  for (int c = 0; c < nc; ++c) {
    ConditionGroups& cg = groups[c];
    for (int g = 1; g <= 2; ++g) {
      std::vector<double> values;
      values.reserve(count[g - 1].has[c]);
      visit_cases(st, g, [&](double v1, bool h1, double v2, bool h2) {
        if (c == 0 ? h1 : h2) values.push_back(c == 0 ? v1 : v2);
      });
      prep::sort_values(values);
      auto& own = g == 1 ? cg.own_negatives : cg.own_positives;
      own = measures::SortedValues::of_sorted(std::move(values));
      (g == 1 ? cg.negatives : cg.positives) = own->view();
    }
    set_usable(cg);
  }
}

void count_cases(const State& st, GroupCount (&count)[2]) {
  for (int g = 1; g <= 2; ++g) {
    GroupCount& n = count[g - 1];
    n = GroupCount();
    visit_cases(st, g, [&](double, bool h1, double, bool h2) {
      ++n.all;
      n.has[0] += h1;
      n.has[1] += h2;
      n.both += h1 && h2;
    });
  }
}

// Each case of a usable condition placed among the other group, in the
// order of the cases, and the cases counted on the way.
void place_cases(const State& st, int nc, const ConditionGroups (&groups)[2], GroupCount (&count)[2],
                 std::array<measures::Placements, 2>& placed) {
  std::optional<measures::PlacementTable> table[2];
  for (int c = 0; c < nc; ++c) {
    if (!groups[c].usable) continue;
    table[c].emplace(groups[c].negatives, groups[c].positives);
    placed[size_t(c)].negative.reserve(groups[c].negatives.total);
    placed[size_t(c)].positive.reserve(groups[c].positives.total);
  }
  for (int g = 1; g <= 2; ++g) {
    GroupCount& n = count[g - 1];
    n = GroupCount();
    const auto place = [&](int c, double v) {
      auto& to = g == 1 ? placed[size_t(c)].negative : placed[size_t(c)].positive;
      to.push_back(g == 1 ? table[c]->negative(v) : table[c]->positive(v));
    };
    visit_cases(st, g, [&](double v1, bool h1, double v2, bool h2) {
      ++n.all;
      n.has[0] += h1;
      n.has[1] += h2;
      n.both += h1 && h2;
      if (h1 && table[0]) place(0, v1);
      if (h2 && table[1]) place(1, v2);
    });
  }
}

double upper_tail(double x) {
  double p = 0, d = 0;
  numeric::ndtr(x, p, d);
  return 1.0 - p;
}

results::Difference difference_of(const measures::Difference& d) {
  results::Difference r{d.difference, d.se, d.z, d.p_two_sided, std::nullopt};
  if (d.ci95) r.ci95 = results::Interval{d.ci95->lower, d.ci95->upper};
  return r;
}

std::optional<results::Interval> interval_of(const std::optional<measures::Interval>& i) {
  if (!i) return std::nullopt;
  return results::Interval{i->lower, i->upper};
}

void add_condition(results::Condition& k, const State& st, int c, const EmpiricalMeasures& empirical,
                   const std::optional<Band>& band) {
  const auto& vcov = st.est.scoring.blk4.vcov;
  const double a = st.blk7.ai(c), b = st.blk7.bi(c);
  if (c <= 2 && empirical.areas[size_t(c - 1)]) k.empirical = *empirical.areas[size_t(c - 1)];

  if (band) {
    const measures::Cov2 cov{vcov(2 * c - 1, 2 * c - 1), vcov(2 * c - 1, 2 * c), vcov(2 * c, 2 * c)};
    const auto p = measures::binormal_partial_area_estimate(a, b, cov, band->f1, band->f2);
    k.partial_area = results::PartialArea{p.f1, p.f2, p.area, p.se, interval_of(p.area_ci95),
                                          p.standardized, interval_of(p.standardized_ci95)};
  }

  // The cuts of continuous data and the fitted bounds of the same category
  // boundaries: zz(c, m) and ut(c, m + 1), m = 1 ... kat - 1.
  std::vector<double> bounds, cuts;
  const int kat = st.blk1.kat(c);
  if (continuous(st, c)) {
    k.positive_above = st.key(st.tstor.tindx(c)) > 0;
    for (int m = 1; m <= kat - 1; ++m) {
      bounds.push_back(st.blk7.ut(c, m + 1));
      cuts.push_back(st.prep.op.zz(c, m));
    }
    // Operating point j (j = kat ... 2, increasing FPF) counts the cases
    // beyond cut j - 1.
    for (int j = kat; j >= 2; --j) {
      const double u = st.blk7.ut(c, j);
      k.thresholds.push_back({st.prep.op.zz(c, j - 1),
                              {st.blk2.fpf(c, j), st.blk2.tpf(c, j)},
                              {upper_tail(u), upper_tail(b * u - a)}});
    }
  }

  if (const auto y = measures::youden_optimum(a, b)) {
    results::Youden r{y->fpf, y->tpf, y->index, std::nullopt, std::nullopt};
    if (const auto t = measures::threshold_at(y->bound, bounds, cuts)) {
      r.threshold = t->value;
      r.between = results::Interval{t->below, t->above};
    }
    k.youden = r;
  }
}

}  // namespace

EmpiricalMeasures empirical_measures(const State& st, const std::optional<Band>& band) {
  EmpiricalMeasures em;
  const int nc = std::min(st.tstor.itests, 2);
  if (nc < 1) return em;
  // The groups the categorisation kept, when they are these cases' (the
  // cases counted while they are placed must be the groups' values);
  // otherwise the groups sorted here.
  ConditionGroups groups[2];
  GroupCount count[2];
  std::array<measures::Placements, 2> placed;
  bool placed_all = false;
  if (kept_groups(st, nc, groups)) {
    place_cases(st, nc, groups, count, placed);
    placed_all = true;
    for (int c = 0; c < nc; ++c)
      placed_all = placed_all && count[0].has[c] == groups[c].negatives.total &&
                   count[1].has[c] == groups[c].positives.total;
  }
  if (!placed_all) {
    for (auto& cg : groups) cg = ConditionGroups();
    placed = {};
    count_cases(st, count);
    sort_groups(st, nc, count, groups);
    place_cases(st, nc, groups, count, placed);
  }

  // DeLong's test when every case has both results: the conditions' own
  // placements, which give the conditions' areas as well.
  const bool all_paired = nc == 2 && count[0].both == count[0].all && count[1].both == count[1].all;
  std::optional<measures::DeLongTest> t;
  if (all_paired && groups[0].usable && groups[1].usable) t = measures::delong_test(placed[0], placed[1]);

  for (int c = 0; c < nc; ++c) {
    if (!groups[c].usable) continue;
    measures::EmpiricalArea e;
    if (t) {
      e.negatives = t->negatives;
      e.positives = t->positives;
      e.area = c == 0 ? t->area_1 : t->area_2;
      e.se_hanley_mcneil = measures::hanley_mcneil_se(e.area, double(e.negatives), double(e.positives));
      e.se_delong = c == 0 ? t->se_1 : t->se_2;
    } else {
      e = measures::empirical_area(placed[size_t(c)]);
    }
    results::EmpiricalArea r;
    r.negatives = long(e.negatives);
    r.positives = long(e.positives);
    r.area = e.area;
    r.se_hanley_mcneil = e.se_hanley_mcneil;
    r.se_delong = e.se_delong;
    if (band) {
      r.partial_area = measures::empirical_partial_area(groups[c].negatives, groups[c].positives, band->f1, band->f2);
      r.partial_standardized = measures::mcclish_index(*r.partial_area, band->f1, band->f2);
    }
    em.areas[size_t(c)] = r;
  }
  if (nc != 2) return em;

  // DeLong's test on the cases with both results: when every case has both,
  // the conditions' own placements; otherwise those among the paired cases,
  // placed anew.
  if (!all_paired) {
    placed = {};
    std::array<std::vector<double>, 2> negative, positive;
    for (int g = 1; g <= 2; ++g) {
      auto& lists = g == 1 ? negative : positive;
      for (auto& l : lists) l.reserve(count[g - 1].both);
      visit_cases(st, g, [&](double v1, bool h1, double v2, bool h2) {
        if (h1 && h2) {
          lists[0].push_back(v1);
          lists[1].push_back(v2);
        }
      });
    }
    t = measures::delong_test(negative[0], negative[1], positive[0], positive[1]);
  }
  if (t)
    em.delong = results::DeLong{long(t->negatives), long(t->positives), t->area_1, t->area_2, t->se_1,
                                t->se_2, t->correlation, difference_of(t->difference)};
  return em;
}

void add_measures(results::Analysis& an, const State& st, const EmpiricalMeasures& empirical,
                  const std::optional<Band>& band) {
  const bool paired = an.design == results::Design::Paired || an.design == results::Design::PartiallyPaired;
  if (an.status != results::Status::Ok) {
    // No fitted curve, but the empirical areas and DeLong's test need none.
    const std::size_t nc = std::min<std::size_t>(an.descriptions.size(), empirical.areas.size());
    for (std::size_t c = 0; c < nc; ++c) an.empirical.push_back(empirical.areas[c]);
    if (paired) an.delong = empirical.delong;
    return;
  }
  const int nc = int(an.conditions.size());
  for (int c = 1; c <= nc; ++c) add_condition(an.conditions[size_t(c - 1)], st, c, empirical, band);
  if (nc != 2) return;

  const auto& vcov = st.est.scoring.blk4.vcov;
  results::CovarianceAB cov{};
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) cov[size_t(i - 1)][size_t(j - 1)] = vcov(i, j);
  an.cov_ab = cov;
  if (band) {
    an.partial_area_difference = difference_of(measures::binormal_partial_area_difference(
        st.blk7.ai(1), st.blk7.bi(1), st.blk7.ai(2), st.blk7.bi(2), cov, band->f1, band->f2));
  }
  if (paired) an.delong = empirical.delong;
}

}  // namespace talven::pipeline
