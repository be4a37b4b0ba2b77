// Measures beyond the classical report; see measures_record.hpp.
#include "pipeline/measures_record.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "measures/empirical.hpp"
#include "measures/partial_area.hpp"
#include "measures/youden.hpp"
#include "numeric/normal.hpp"

namespace talven::pipeline {

namespace {

bool missing(const State& st, int g, int c, double x) {
  const auto& cind = st.prep.xind.cind;
  return c <= cind.cols() && cind(g, c) != 0 && std::fabs(x) == kMissing;
}

bool matrix_form(const State& st) { return st.prf.prefs(6) == 'M'; }
bool continuous(const State& st, int c) { return (c == 1 ? st.prf.prefs(4) : st.prf.prefs(9)) != 'D'; }

// The test results of the pair about to be fitted, larger values indicating
// actually-positive cases (data held negated as the categorisation holds
// them; ratings as their stored category numbers), missing results left
// out.  Each list is allocated once at its final size; the lists of the
// cases with both results are kept apart only when some case of the group
// lacks one (otherwise they are the conditions' own lists), so that the
// copies cost no more than one value per result.
struct CaseValues {
  std::array<std::vector<double>, 2> negative, positive;  // each condition's cases
  // The cases with results for both conditions, condition 1 and 2 side by
  // side; empty when every case of the group has both.
  std::array<std::vector<double>, 2> paired_negative, paired_positive;
  bool negatives_all_paired = false, positives_all_paired = false;

  std::span<const double> paired(int g, int c) const {
    const bool all = g == 1 ? negatives_all_paired : positives_all_paired;
    const auto& lists = all ? (g == 1 ? negative : positive) : (g == 1 ? paired_negative : paired_positive);
    return lists[size_t(c)];
  }
};

// Fills cv from `cases(g, take)`, which calls take(v1, has1, v2, has2) for
// every case of group g (1 negative, 2 positive): once to count, once to copy.
template <class Cases>
void fill(CaseValues& cv, int nc, const Cases& cases) {
  for (int g = 1; g <= 2; ++g) {
    std::size_t has[2] = {0, 0}, both = 0, all = 0;
    cases(g, [&](double, bool h1, double, bool h2) {
      ++all;
      has[0] += h1;
      has[1] += h2;
      both += h1 && h2;
    });
    auto& lists = g == 1 ? cv.negative : cv.positive;
    auto& paired = g == 1 ? cv.paired_negative : cv.paired_positive;
    const bool all_paired = nc == 2 && both == all;
    (g == 1 ? cv.negatives_all_paired : cv.positives_all_paired) = all_paired;
    const bool apart = nc == 2 && !all_paired;
    for (int c = 0; c < nc; ++c) {
      lists[size_t(c)].reserve(has[c]);
      if (apart) paired[size_t(c)].reserve(both);
    }
    cases(g, [&](double v1, bool h1, double v2, bool h2) {
      if (h1) lists[0].push_back(v1);
      if (h2) lists[1].push_back(v2);
      if (apart && h1 && h2) {
        paired[0].push_back(v1);
        paired[1].push_back(v2);
      }
    });
  }
}

// Case lists: each group's values of the conditions' data sets.
void from_lists(const State& st, CaseValues& cv) {
  const int nc = std::min(st.tstor.itests, 2);
  const auto& b2 = st.blk2;
  const int groups[2] = {int(b2.emn(1) + b2.emn(2) + b2.emn(3)), int(b2.ems(1) + b2.ems(2) + b2.ems(3))};
  fill(cv, nc, [&](int g, const auto& take) {
    const auto& values = g == 1 ? st.actn : st.actsn;
    for (int i = 1; i <= groups[g - 1]; ++i) {
      double v[2] = {0, 0};
      bool has[2] = {false, false};
      for (int c = 1; c <= nc; ++c) {
        v[c - 1] = values(st.tstor.tindx(c), i);
        has[c - 1] = !missing(st, g, i, v[c - 1]);
      }
      take(v[0], has[0], v[1], has[1]);
    }
  });
}

// Rating matrices: cell (j, i) holds the cases of category i for condition 1
// and j for condition 2; category kat + 1 stands for a missing result.
void from_matrices(const State& st, CaseValues& cv) {
  const int nc = std::min(st.tstor.itests, 2);
  const int k1 = st.blk1.kat(1), k2 = nc == 2 ? st.blk1.kat(2) : 0;
  fill(cv, nc, [&](int g, const auto& take) {
    const auto& m = g == 1 ? st.blk1.vv : st.blk1.ww;
    for (int i = 1; i <= k1 + (nc == 2 ? 1 : 0); ++i) {
      for (int j = 1; j <= std::max(k2 + 1, 1); ++j) {
        const int count = m(j, i);
        for (int n = 0; n < count; ++n) take(double(i), i <= k1, double(j), nc == 2 && j <= k2);
      }
    }
  });
}

CaseValues case_values(const State& st) {
  CaseValues cv;
  if (matrix_form(st)) {
    from_matrices(st, cv);
  } else {
    from_lists(st, cv);
  }
  return cv;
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
  CaseValues cv = case_values(st);
  const int nc = std::min(st.tstor.itests, 2);
  const auto usable = [](const std::vector<double>& v) {
    return v.size() >= 2 && std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
  };
  // Every case with both results: the test's placements are the
  // conditions' own, made in place of the copied values (the partial areas,
  // which need the values, first).
  if (nc == 2 && cv.negatives_all_paired && cv.positives_all_paired && usable(cv.negative[0]) &&
      usable(cv.negative[1]) && usable(cv.positive[0]) && usable(cv.positive[1])) {
    std::array<std::optional<double>, 2> partial;
    if (band)
      for (size_t c = 0; c < 2; ++c)
        partial[c] = measures::empirical_partial_area(cv.negative[c], cv.positive[c], band->f1, band->f2);
    const measures::Placements p1 = measures::placements(std::move(cv.negative[0]), std::move(cv.positive[0]));
    const measures::Placements p2 = measures::placements(std::move(cv.negative[1]), std::move(cv.positive[1]));
    if (const auto t = measures::delong_test(p1, p2)) {
      for (size_t c = 0; c < 2; ++c) {
        results::EmpiricalArea r;
        r.negatives = long(t->negatives);
        r.positives = long(t->positives);
        r.area = c == 0 ? t->area_1 : t->area_2;
        r.se_hanley_mcneil = measures::hanley_mcneil_se(r.area, double(r.negatives), double(r.positives));
        r.se_delong = c == 0 ? t->se_1 : t->se_2;
        if (partial[c]) {
          r.partial_area = partial[c];
          r.partial_standardized = measures::mcclish_index(*partial[c], band->f1, band->f2);
        }
        em.areas[c] = r;
      }
      em.delong = results::DeLong{long(t->negatives), long(t->positives), t->area_1, t->area_2, t->se_1,
                                  t->se_2, t->correlation, difference_of(t->difference)};
    }
    return em;
  }
  for (int c = 1; c <= nc; ++c) {
    const auto& neg = cv.negative[size_t(c - 1)];
    const auto& pos = cv.positive[size_t(c - 1)];
    const auto e = measures::empirical_area(neg, pos);
    if (!e) continue;
    results::EmpiricalArea r;
    r.negatives = long(e->negatives);
    r.positives = long(e->positives);
    r.area = e->area;
    r.se_hanley_mcneil = e->se_hanley_mcneil;
    r.se_delong = e->se_delong;
    if (band) {
      r.partial_area = measures::empirical_partial_area(neg, pos, band->f1, band->f2);
      r.partial_standardized = measures::mcclish_index(*r.partial_area, band->f1, band->f2);
    }
    em.areas[size_t(c - 1)] = r;
  }
  if (nc == 2) {
    if (const auto t = measures::delong_test(cv.paired(1, 0), cv.paired(1, 1), cv.paired(2, 0), cv.paired(2, 1)))
      em.delong = results::DeLong{long(t->negatives), long(t->positives), t->area_1, t->area_2, t->se_1,
                                  t->se_2, t->correlation, difference_of(t->difference)};
  }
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
