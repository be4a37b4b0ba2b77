// Measures beyond the classical report; see measures_record.hpp.
#include "pipeline/measures_record.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "measures/binormal_points.hpp"
#include "measures/empirical.hpp"
#include "measures/empirical_points.hpp"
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


results::CurveRead read_of(const measures::CurveRead& r) {
  return {r.at, r.value, interval_of(r.ci95)};
}

// The figures read off condition c's empirical curve, on the data's own
// scale: case lists held negated (small values indicating actually-positive
// cases) have their thresholds negated back; category counts give none,
// since their categories may have been merged on reading.
std::optional<results::CurveReads> empirical_reads_of(const State& st, int c, const std::vector<double>& neg,
                                                      const std::vector<double>& pos, const ReadChoice& ch) {
  measures::BootstrapOptions o;
  o.fpfs = ch.fpfs;
  o.tpfs = ch.tpfs;
  o.replicates = ch.replicates;
  o.seed = ch.seed;
  // The data set's own streams: a test read in several analyses of a run
  // (--each, every pair) gets the same intervals in each.
  o.stream = std::uint64_t(st.tstor.tindx(c));
  o.threads = ch.threads;
  const auto r = measures::empirical_reads(neg, pos, o);
  if (!r) return std::nullopt;
  results::CurveReads out;
  out.replicates = r->replicates;
  out.seed = ch.seed;
  for (const auto& x : r->tpf_at_fpf) out.empirical_tpf_at_fpf.push_back({x.at, x.value, interval_of(x.ci95)});
  for (const auto& x : r->fpf_at_tpf) out.empirical_fpf_at_tpf.push_back({x.at, x.value, interval_of(x.ci95)});
  if (r->youden) {
    results::EmpiricalYouden y;
    y.fpf = r->youden->fpf;
    y.tpf = r->youden->tpf;
    y.index = r->youden->index;
    y.fpf_ci95 = interval_of(r->youden_fpf_ci95);
    y.tpf_ci95 = interval_of(r->youden_tpf_ci95);
    y.index_ci95 = interval_of(r->youden_index_ci95);
    if (!matrix_form(st)) {
      const bool above = st.key(st.tstor.tindx(c)) > 0;
      y.threshold = above ? r->youden->threshold : -r->youden->threshold;
      if (const auto t = interval_of(r->youden_threshold_ci95))
        y.threshold_ci95 = above ? *t : results::Interval{-t->upper, -t->lower};
    }
    out.empirical_youden = y;
  }
  return out;
}

// The figures read off condition c's fitted curve (delta method) beside
// those of its empirical curve, and the simultaneous band of the fitted
// curve at the points of its table.
void add_curve_figures(results::Condition& k, const State& st, int c, const EmpiricalMeasures& empirical,
                       const MeasureChoice& choice) {
  const auto& vcov = st.est.scoring.blk4.vcov;
  const double a = st.blk7.ai(c), b = st.blk7.bi(c);
  const measures::Cov2 cov{vcov(2 * c - 1, 2 * c - 1), vcov(2 * c - 1, 2 * c), vcov(2 * c, 2 * c)};
  if (choice.reads) {
    results::CurveReads r;
    if (c <= 2 && empirical.reads[size_t(c - 1)]) r = *empirical.reads[size_t(c - 1)];
    r.seed = choice.reads->seed;
    for (const double f : choice.reads->fpfs) {
      if (const auto x = measures::binormal_tpf_at_fpf(a, b, cov, f)) r.binormal_tpf_at_fpf.push_back(read_of(*x));
      else r.binormal_tpf_at_fpf.push_back({f, f <= 0 ? 0.0 : 1.0, std::nullopt});  // the ends of every curve
    }
    for (const double t : choice.reads->tpfs) {
      if (const auto x = measures::binormal_fpf_at_tpf(a, b, cov, t)) r.binormal_fpf_at_tpf.push_back(read_of(*x));
      else r.binormal_fpf_at_tpf.push_back({t, t <= 0 ? 0.0 : 1.0, std::nullopt});
    }
    k.reads = r;
  }
  if (choice.simultaneous_band) {
    for (const results::CurvePoint& p : k.fitted_curve) {
      const measures::Interval i = measures::binormal_band(a, b, cov, p.fpf, measures::BandKind::Simultaneous);
      k.simultaneous_band.push_back({p.fpf, p.tpf, i.lower, i.upper});
    }
  }
}

// DeLong's interval of each empirical area that has DeLong's standard error.
void add_area_intervals(EmpiricalMeasures& em) {
  for (auto& a : em.areas)
    if (a && a->se_delong)
      if (const auto ci = measures::empirical_area_interval(a->area, *a->se_delong))
        a->ci95_delong = results::Interval{ci->lower, ci->upper};
}

}  // namespace

EmpiricalMeasures empirical_measures(const State& st, const std::optional<Band>& band) {
  return empirical_measures(st, MeasureChoice{band, std::nullopt, false});
}

void add_measures(results::Analysis& an, const State& st, const EmpiricalMeasures& empirical,
                  const std::optional<Band>& band) {
  add_measures(an, st, empirical, MeasureChoice{band, std::nullopt, false});
}

EmpiricalMeasures empirical_measures(const State& st, const MeasureChoice& choice) {
  const std::optional<Band>& band = choice.band;
  EmpiricalMeasures em;
  const int nc = std::min(st.tstor.itests, 2);
  if (nc < 1) return em;
  // The points read off each condition's empirical curve, from its cases'
  // values as the categorisation holds them.
  if (choice.reads) {
    std::array<std::vector<double>, 2> negative, positive;
    for (int g = 1; g <= 2; ++g) {
      auto& lists = g == 1 ? negative : positive;
      visit_cases(st, g, [&](double v1, bool h1, double v2, bool h2) {
        if (h1) lists[0].push_back(v1);
        if (nc == 2 && h2) lists[1].push_back(v2);
      });
    }
    for (int c = 1; c <= nc; ++c)
      em.reads[size_t(c - 1)] =
          empirical_reads_of(st, c, negative[size_t(c - 1)], positive[size_t(c - 1)], *choice.reads);
  }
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
  if (nc != 2) {
    add_area_intervals(em);
    return em;
  }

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
  add_area_intervals(em);
  return em;
}

void add_measures(results::Analysis& an, const State& st, const EmpiricalMeasures& empirical,
                  const MeasureChoice& choice) {
  const std::optional<Band>& band = choice.band;
  const bool paired = an.design == results::Design::Paired || an.design == results::Design::PartiallyPaired;
  if (an.status != results::Status::Ok) {
    // No fitted curve, but the empirical areas and DeLong's test need none.
    const std::size_t nc = std::min<std::size_t>(an.descriptions.size(), empirical.areas.size());
    for (std::size_t c = 0; c < nc; ++c) an.empirical.push_back(empirical.areas[c]);
    if (paired) an.delong = empirical.delong;
    return;
  }
  const int nc = int(an.conditions.size());
  for (int c = 1; c <= nc; ++c) {
    add_condition(an.conditions[size_t(c - 1)], st, c, empirical, band);
    add_curve_figures(an.conditions[size_t(c - 1)], st, c, empirical, choice);
  }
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
