// Empirical areas, placements and DeLong's test; see empirical.hpp.
#include "measures/empirical.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace talven::measures {

namespace {

// A group's values sorted and folded into their distinct values, each with
// the number of values below it, so that a value of the other group is
// placed by one binary search among the distinct values.  Results on a
// coarse scale (ratings, or values written to two decimals) have few
// distinct values, whose table stays in the processor's cache however many
// cases there are; a search of the whole sorted group for each case would
// miss it at nearly every step once the group is larger than the cache.
class Ranks {
 public:
  explicit Ranks(std::span<const double> values) : distinct_(values.begin(), values.end()), total_(values.size()) {
    std::sort(distinct_.begin(), distinct_.end());
    std::size_t kinds = 0;
    for (std::size_t k = 0; k < total_; ++k) kinds += (k == 0 || distinct_[k] != distinct_[k - 1]);
    if (kinds == total_) return;  // no ties: the position is the number below
    first_.reserve(kinds + 1);
    std::size_t d = 0;
    for (std::size_t k = 0; k < total_; ++k) {
      if (k != 0 && distinct_[k] == distinct_[k - 1]) continue;
      distinct_[d++] = distinct_[k];
      first_.push_back(k);
    }
    first_.push_back(total_);
    distinct_.resize(kinds);
    distinct_.shrink_to_fit();
  }

  // The share of the group that v beats: below counts 1, equal 1/2; `sign`
  // +1 counts the values below v, -1 those above.
  double placement(double v, int sign) const {
    const std::size_t at = std::size_t(std::lower_bound(distinct_.begin(), distinct_.end(), v) - distinct_.begin());
    const bool found = at < distinct_.size() && distinct_[at] == v;
    const std::size_t below = first_.empty() ? at : first_[at];
    const std::size_t equal = !found ? 0 : first_.empty() ? 1 : first_[at + 1] - first_[at];
    const std::size_t above = total_ - below - equal;
    return (double(sign > 0 ? below : above) + 0.5 * double(equal)) / double(total_);
  }

 private:
  std::vector<double> distinct_;
  std::vector<std::size_t> first_;  // first_[d]: values below distinct value d (none when all are distinct)
  std::size_t total_;
};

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

Placements placements(std::vector<double> negatives, std::vector<double> positives) {
  // Both tables are made before any value is replaced by its placement.
  const Ranks below_positive(negatives);
  const Ranks above_negative(positives);
  for (double& x : positives) x = below_positive.placement(x, +1);
  for (double& y : negatives) y = above_negative.placement(y, -1);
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
  const Placements p = placements(negatives, positives);
  EmpiricalArea r;
  r.negatives = negatives.size();
  r.positives = positives.size();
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
  std::vector<double> neg(negatives.begin(), negatives.end());
  std::vector<double> pos(positives.begin(), positives.end());
  std::sort(neg.begin(), neg.end(), std::greater<>());
  std::sort(pos.begin(), pos.end(), std::greater<>());
  std::vector<RocPoint> curve{{0.0, 0.0}};
  const double m = double(neg.size()), n = double(pos.size());
  std::size_t i = 0, j = 0;  // cases at or above the current threshold
  while (i < neg.size() || j < pos.size()) {
    // The next threshold: the largest value not yet passed.
    const double v = i == neg.size()   ? pos[j]
                     : j == pos.size() ? neg[i]
                                       : std::max(neg[i], pos[j]);
    while (i < neg.size() && neg[i] == v) ++i;
    while (j < pos.size() && pos[j] == v) ++j;
    curve.push_back({m > 0 ? double(i) / m : 0.0, n > 0 ? double(j) / n : 0.0});
  }
  return curve;
}

double empirical_partial_area(std::span<const double> negatives,
                              std::span<const double> positives, double f1,
                              double f2) {
  const std::vector<RocPoint> c = empirical_curve(negatives, positives);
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

std::vector<double> ratings_from_counts(std::span<const double> counts) {
  std::vector<double> values;
  for (std::size_t k = 0; k < counts.size(); ++k) {
    const long long c = std::llround(std::fmax(counts[k], 0.0));
    values.insert(values.end(), std::size_t(c), double(k + 1));
  }
  return values;
}

}  // namespace talven::measures
