// Empirical areas, placements and DeLong's test; see empirical.hpp.
#include "measures/empirical.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "numeric/sorted_values.hpp"

namespace talven::measures {

namespace {

// The index of the first value not below v (the number of values when v
// is above them all).  Without branches on the comparisons, whose outcome
// no processor can foresee for cases in no particular order; the two
// places the next step may look at are fetched ahead, so that a search of
// a group larger than the cache waits for memory once a step, not twice
// (Khuong and Morin 2017, Array layouts for comparison-based searching).
std::size_t first_not_below(std::span<const double> values, double v) {
  const double* base = values.data();
  std::size_t n = values.size();
  if (n == 0) return 0;
  while (n > 1) {
    const std::size_t half = n / 2;
    __builtin_prefetch(base + half / 2);
    __builtin_prefetch(base + half + half / 2);
    base = base[half] < v ? base + half : base;
    n -= half;
  }
  return std::size_t(base - values.data()) + std::size_t(*base < v);
}

// The number of values equal to v from index `at` on (the first not below
// v) of a group left unfolded: a few are looked at one by one, a long run
// is measured by a search.
std::size_t equal_from(std::span<const double> values, std::size_t at, double v) {
  std::size_t k = at;
  while (k < values.size() && k < at + 8 && values[k] == v) ++k;
  if (k < at + 8 || k == values.size()) return k - at;
  return std::size_t(std::upper_bound(values.begin() + std::ptrdiff_t(k), values.end(), v) - values.begin()) - at;
}

double mean(const std::vector<double>& v) {
  double s = 0.0;
  for (const double x : v) s += x;
  return s / double(v.size());
}

// Sample covariance (divisor n - 1) of two equally long series.
double covariance(const std::vector<double>& x, double mx,
                  const std::vector<double>& y, double my) {
  double s = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) s += (x[i] - mx) * (y[i] - my);
  return s / double(x.size() - 1);
}

bool all_finite(std::span<const double> v) {
  return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

}  // namespace

double hanley_mcneil_se(double a, double m, double n) {
  const double q1 = a / (2.0 - a);
  const double q2 = 2.0 * a * a / (1.0 + a);
  const double var = (a * (1.0 - a) + (n - 1.0) * (q1 - a * a) + (m - 1.0) * (q2 - a * a)) / (m * n);
  return std::sqrt(std::fmax(var, 0.0));
}

double placement(const SortedGroup& group, double v, int sign) {
  const std::size_t at = first_not_below(group.distinct, v);
  const bool found = at < group.distinct.size() && group.distinct[at] == v;
  const std::size_t below = group.below.empty() ? at : group.below[at];
  const std::size_t equal = !found                ? 0
                            : group.below.empty() ? equal_from(group.distinct, at, v)
                                                  : group.below[at + 1] - group.below[at];
  const std::size_t above = group.total - below - equal;
  return (double(sign > 0 ? below : above) + 0.5 * double(equal)) / double(group.total);
}

SortedValues::SortedValues(std::span<const double> values)
    : distinct_(values.begin(), values.end()), total_(values.size()) {
  std::sort(distinct_.begin(), distinct_.end());
  numeric::fold_sorted(distinct_, below_);
}

SortedValues SortedValues::of_sorted(std::vector<double> sorted) {
  SortedValues s;
  s.total_ = sorted.size();
  s.distinct_ = std::move(sorted);
  numeric::fold_sorted(s.distinct_, s.below_);
  return s;
}

namespace {

// Values that occur, at most, for the hashed table (a quarter of its
// slots): at most 16384 slots of a value and an index, and two placements
// a value, 256 KB.
constexpr std::size_t kMostHashed = 4096;

}  // namespace

PlacementTable::PlacementTable(const SortedGroup& negatives, const SortedGroup& positives)
    : negatives_(negatives), positives_(positives) {
  const std::size_t nd = negatives.distinct.size(), pd = positives.distinct.size();
  // Every value of either group with both placements, walking up both.
  std::size_t i = 0, j = 0;
  while (i < nd || j < pd) {
    if (key_.size() == kMostHashed) {  // too many: searched instead
      key_ = v10_ = v01_ = std::vector<double>();
      return;
    }
    const double v = i == nd   ? positives.distinct[j]
                     : j == pd ? negatives.distinct[i]
                               : std::min(negatives.distinct[i], positives.distinct[j]);
    key_.push_back(v);
    v10_.push_back(placement(negatives, v, +1));
    v01_.push_back(placement(positives, v, -1));
    while (i < nd && negatives.distinct[i] == v) ++i;
    while (j < pd && positives.distinct[j] == v) ++j;
  }
  std::size_t slots = 4;
  shift_ = 62;
  while (slots < 4 * key_.size()) {
    slots *= 2;
    --shift_;
  }
  mask_ = slots - 1;
  at_.assign(slots, 0);
  std::vector<double> keys(slots, 0.0);
  for (std::size_t d = 0; d < key_.size(); ++d) {
    std::size_t h = hash(key_[d]);
    while (at_[h] != 0) h = (h + 1) & mask_;
    at_[h] = std::uint32_t(d + 1);
    keys[h] = key_[d] + 0.0;
  }
  key_.swap(keys);
}

Placements placements(std::vector<double> negatives, std::vector<double> positives) {
  // Both groups are sorted before any value is replaced by its placement.
  const SortedValues neg(negatives), pos(positives);
  const PlacementTable table(neg.view(), pos.view());
  for (double& x : positives) x = table.positive(x);
  for (double& y : negatives) y = table.negative(y);
  return {std::move(positives), std::move(negatives)};
}

Placements placements(std::span<const double> negatives,
                      std::span<const double> positives) {
  return placements(std::vector<double>(negatives.begin(), negatives.end()),
                    std::vector<double>(positives.begin(), positives.end()));
}

std::optional<EmpiricalArea> empirical_area(std::span<const double> negatives,
                                            std::span<const double> positives) {
  if (negatives.empty() || positives.empty() || !all_finite(negatives) || !all_finite(positives))
    return std::nullopt;
  return empirical_area(placements(negatives, positives));
}

EmpiricalArea empirical_area(const Placements& p) {
  EmpiricalArea r;
  r.negatives = p.negative.size();
  r.positives = p.positive.size();
  r.area = mean(p.positive);
  r.se_hanley_mcneil = hanley_mcneil_se(r.area, double(r.negatives), double(r.positives));
  if (r.negatives >= 2 && r.positives >= 2) {
    const double mv = mean(p.negative);
    const double var = covariance(p.positive, r.area, p.positive, r.area) / double(r.positives) +
                       covariance(p.negative, mv, p.negative, mv) / double(r.negatives);
    r.se_delong = std::sqrt(std::fmax(var, 0.0));
  }
  return r;
}

std::optional<DeLongTest> delong_test(std::span<const double> negatives_1,
                                      std::span<const double> negatives_2,
                                      std::span<const double> positives_1,
                                      std::span<const double> positives_2) {
  if (negatives_1.size() != negatives_2.size() || positives_1.size() != positives_2.size() ||
      negatives_1.size() < 2 || positives_1.size() < 2 || !all_finite(negatives_1) ||
      !all_finite(negatives_2) || !all_finite(positives_1) || !all_finite(positives_2))
    return std::nullopt;
  return delong_test(placements(negatives_1, positives_1), placements(negatives_2, positives_2));
}

std::optional<DeLongTest> delong_test(const Placements& p1, const Placements& p2) {
  if (p1.negative.size() != p2.negative.size() || p1.positive.size() != p2.positive.size() ||
      p1.negative.size() < 2 || p1.positive.size() < 2)
    return std::nullopt;
  const double m = double(p1.negative.size());
  const double n = double(p1.positive.size());
  DeLongTest t;
  t.negatives = p1.negative.size();
  t.positives = p1.positive.size();
  t.area_1 = mean(p1.positive);
  t.area_2 = mean(p2.positive);
  const double v1 = mean(p1.negative), v2 = mean(p2.negative);
  // S = S10 / n + S01 / m, entry by entry.
  const auto s = [&](const Placements& x, double ax, double vx, const Placements& y,
                     double ay, double vy) {
    return covariance(x.positive, ax, y.positive, ay) / n +
           covariance(x.negative, vx, y.negative, vy) / m;
  };
  const double s11 = s(p1, t.area_1, v1, p1, t.area_1, v1);
  const double s22 = s(p2, t.area_2, v2, p2, t.area_2, v2);
  const double s12 = s(p1, t.area_1, v1, p2, t.area_2, v2);
  t.se_1 = std::sqrt(std::fmax(s11, 0.0));
  t.se_2 = std::sqrt(std::fmax(s22, 0.0));
  t.correlation = (s11 > 0.0 && s22 > 0.0) ? s12 / std::sqrt(s11 * s22) : 0.0;
  t.difference = difference_test(t.area_1 - t.area_2, std::sqrt(std::fmax(s11 + s22 - 2.0 * s12, 0.0)));
  return t;
}

std::vector<RocPoint> empirical_curve(std::span<const double> negatives,
                                      std::span<const double> positives) {
  if (negatives.empty() || positives.empty() || !all_finite(negatives) || !all_finite(positives))
    return {};
  const SortedValues neg(negatives), pos(positives);
  return empirical_curve(neg.view(), pos.view());
}

std::vector<RocPoint> empirical_curve(const SortedGroup& negatives, const SortedGroup& positives) {
  // The cases at or above a distinct value: those not below it.
  const auto at_or_above = [](const SortedGroup& g, std::size_t d) {
    return g.total - (g.below.empty() ? d : g.below[d]);
  };
  std::vector<RocPoint> curve{{0.0, 0.0}};
  const double m = double(negatives.total), n = double(positives.total);
  // From the largest value down: i, j the distinct values of each group
  // not yet passed.
  std::size_t i = negatives.distinct.size(), j = positives.distinct.size();
  while (i > 0 || j > 0) {
    const double v = i == 0   ? positives.distinct[j - 1]
                     : j == 0 ? negatives.distinct[i - 1]
                              : std::max(negatives.distinct[i - 1], positives.distinct[j - 1]);
    while (i > 0 && negatives.distinct[i - 1] == v) --i;
    while (j > 0 && positives.distinct[j - 1] == v) --j;
    curve.push_back({m > 0 ? double(at_or_above(negatives, i)) / m : 0.0,
                     n > 0 ? double(at_or_above(positives, j)) / n : 0.0});
  }
  return curve;
}

namespace {

// The area under the joined curve over f1 <= FPF <= f2.
double partial_area_of(const std::vector<RocPoint>& c, double f1, double f2) {
  double area = 0.0;
  for (std::size_t k = 1; k < c.size(); ++k) {
    const RocPoint p = c[k - 1], q = c[k];
    if (q.fpf <= p.fpf) continue;  // a vertical step has no width
    const double lo = std::max(p.fpf, f1), hi = std::min(q.fpf, f2);
    if (hi <= lo) continue;
    const auto at = [&](double f) { return p.tpf + (q.tpf - p.tpf) * (f - p.fpf) / (q.fpf - p.fpf); };
    area += (hi - lo) * (at(lo) + at(hi)) / 2.0;
  }
  return area;
}

}  // namespace

double empirical_partial_area(std::span<const double> negatives,
                              std::span<const double> positives, double f1,
                              double f2) {
  return partial_area_of(empirical_curve(negatives, positives), f1, f2);
}

double empirical_partial_area(const SortedGroup& negatives, const SortedGroup& positives,
                              double f1, double f2) {
  return partial_area_of(empirical_curve(negatives, positives), f1, f2);
}

std::vector<double> ratings_from_counts(std::span<const double> counts) {
  std::vector<double> values;
  for (std::size_t k = 0; k < counts.size(); ++k) {
    const long long c = std::llround(std::fmax(counts[k], 0.0));
    values.insert(values.end(), std::size_t(c), double(k + 1));
  }
  return values;
}

}  // namespace talven::measures
