// Figures read off the empirical curve and their bootstrap; see
// empirical_points.hpp for the rules and the method.
#include "measures/empirical_points.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

#include "measures/precise_normal.hpp"

namespace talven::measures {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A fraction given within this of a point's FPF (or TPF) is that point's:
// 1 - 0.8 is 0.19999999999999996 in double, and a specificity of 0.8 means
// the FPF 1/5.  The fractions of the curve are counts over at most a few
// million cases, so that two of them are never this close.
constexpr double kSame = 1e-12;

bool all_finite(std::span<const double> v) {
  return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

// SplitMix64 (Steele, Lea and Flood 2014): a state advanced by a constant
// and mixed, used here to spread (seed, stream, replicate) over the state
// of each replicate's generator.
std::uint64_t splitmix64(std::uint64_t& s) {
  std::uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// xoshiro256** (Blackman and Vigna 2021), seeded by SplitMix64 as its
// authors advise.
class Xoshiro256 {
 public:
  Xoshiro256(std::uint64_t seed, std::uint64_t stream, std::uint64_t replicate) {
    // Each key enters through its own mixing step, so that (seed, stream,
    // replicate) and any other triple give unrelated states.
    std::uint64_t sm = seed;
    std::uint64_t key = splitmix64(sm);
    sm = key ^ stream;
    key = splitmix64(sm);
    sm = key ^ replicate;
    for (auto& w : s_) w = splitmix64(sm);
  }

  std::uint64_t next() {
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
  }

  // Uniform on 0 .. n - 1 without bias (Lemire 2019: multiply and reject).
  std::size_t below(std::size_t n) {
    const std::uint64_t range = n;
    unsigned __int128 m = (unsigned __int128)next() * range;
    std::uint64_t low = std::uint64_t(m);
    if (low < range) {
      const std::uint64_t threshold = -range % range;
      while (low < threshold) {
        m = (unsigned __int128)next() * range;
        low = std::uint64_t(m);
      }
    }
    return std::size_t(m >> 64);
  }

 private:
  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t s_[4];
};

// The cases as ranks among their distinct values, in decreasing order of
// value: values[k] is the k-th largest distinct value, and each case holds
// the k of its value.
struct Ranked {
  std::vector<double> values;
  std::vector<std::uint32_t> negative, positive;
};

Ranked rank_cases(std::span<const double> negatives, std::span<const double> positives) {
  Ranked r;
  r.values.assign(negatives.begin(), negatives.end());
  r.values.insert(r.values.end(), positives.begin(), positives.end());
  std::sort(r.values.begin(), r.values.end(), std::greater<>());
  r.values.erase(std::unique(r.values.begin(), r.values.end()), r.values.end());
  auto rank = [&](double v) {
    return std::uint32_t(std::lower_bound(r.values.begin(), r.values.end(), v, std::greater<>()) - r.values.begin());
  };
  r.negative.reserve(negatives.size());
  r.positive.reserve(positives.size());
  for (double v : negatives) r.negative.push_back(rank(v));
  for (double v : positives) r.positive.push_back(rank(v));
  // In order of value, so that a resample draws the same cases whatever
  // order the study lists them in (an input file and its table list the
  // cases of partially paired data in different orders).
  std::sort(r.negative.begin(), r.negative.end());
  std::sort(r.positive.begin(), r.positive.end());
  return r;
}

// The curve of a (resampled) set of cases given as counts per distinct
// value, and the threshold of each point: a point for every value present,
// (0, 0) first with the threshold +inf, the last point (1, 1).
struct Curve {
  std::vector<RocPoint> points;
  std::vector<double> thresholds;
};

void curve_of(const Ranked& r, const std::vector<std::uint32_t>& cn, const std::vector<std::uint32_t>& cp,
              double m, double n, Curve& c) {
  c.points.clear();
  c.thresholds.clear();
  c.points.push_back({0.0, 0.0});
  c.thresholds.push_back(kInf);
  std::uint64_t i = 0, j = 0;
  for (std::size_t k = 0; k < r.values.size(); ++k) {
    if (cn[k] == 0 && cp[k] == 0) continue;
    i += cn[k];
    j += cp[k];
    // The previous point's threshold lies between its value and this one.
    if (c.points.size() > 1) c.thresholds.back() = (c.thresholds.back() + r.values[k]) / 2.0;
    c.points.push_back({double(i) / m, double(j) / n});
    c.thresholds.push_back(r.values[k]);  // made a midpoint by the next value
  }
  c.thresholds.back() = -kInf;  // everything called positive
}

std::optional<EmpiricalYouden> youden_of(const Curve& c) {
  std::optional<EmpiricalYouden> best;
  for (std::size_t k = 0; k < c.points.size(); ++k) {
    const double j = c.points[k].tpf - c.points[k].fpf;
    if (j > 0.0 && (!best || j > best->index))
      best = EmpiricalYouden{c.thresholds[k], c.points[k].fpf, c.points[k].tpf, j};
  }
  return best;
}

std::optional<Interval> percentile_interval(std::vector<double>& v) {
  if (v.empty()) return std::nullopt;
  std::sort(v.begin(), v.end());
  return Interval{quantile_type7(v, 0.025), quantile_type7(v, 0.975)};
}

}  // namespace

std::optional<Interval> empirical_area_interval(double area, double se) {
  if (!std::isfinite(se) || !std::isfinite(area)) return std::nullopt;
  return Interval{std::clamp(area - kZ95 * se, 0.0, 1.0), std::clamp(area + kZ95 * se, 0.0, 1.0)};
}

std::optional<double> empirical_tpf_at_fpf(std::span<const RocPoint> curve, double f) {
  if (curve.empty() || !(f >= 0.0 && f <= 1.0)) return std::nullopt;
  // The first point beyond f; the one before it is at or below f.
  const auto after = std::upper_bound(curve.begin(), curve.end(), f + kSame,
                                      [](double x, const RocPoint& p) { return x < p.fpf; });
  if (after == curve.begin()) return curve.front().tpf;
  const RocPoint& p = *(after - 1);
  if (f - p.fpf <= kSame || after == curve.end()) return p.tpf;  // the top of a vertical step
  const RocPoint& q = *after;
  return p.tpf + (q.tpf - p.tpf) * (f - p.fpf) / (q.fpf - p.fpf);
}

std::optional<double> empirical_fpf_at_tpf(std::span<const RocPoint> curve, double t) {
  if (curve.empty() || !(t >= 0.0 && t <= 1.0)) return std::nullopt;
  // The first point at or beyond t; the one before it is below t.
  const auto at = std::lower_bound(curve.begin(), curve.end(), t - kSame,
                                   [](const RocPoint& p, double x) { return p.tpf < x; });
  if (at == curve.end()) return curve.back().fpf;
  if (at->tpf - t <= kSame || at == curve.begin()) return at->fpf;  // the start of a horizontal step
  const RocPoint& p = *(at - 1);
  return p.fpf + (at->fpf - p.fpf) * (t - p.tpf) / (at->tpf - p.tpf);
}

std::optional<EmpiricalYouden> empirical_youden(std::span<const double> negatives,
                                                std::span<const double> positives) {
  if (negatives.empty() || positives.empty() || !all_finite(negatives) || !all_finite(positives))
    return std::nullopt;
  const Ranked r = rank_cases(negatives, positives);
  std::vector<std::uint32_t> cn(r.values.size(), 0), cp(r.values.size(), 0);
  for (auto k : r.negative) ++cn[k];
  for (auto k : r.positive) ++cp[k];
  Curve c;
  curve_of(r, cn, cp, double(negatives.size()), double(positives.size()), c);
  return youden_of(c);
}

double quantile_type7(std::span<const double> sorted, double q) {
  if (sorted.empty()) return std::numeric_limits<double>::quiet_NaN();
  const double h = double(sorted.size() - 1) * q;
  const std::size_t lo = std::size_t(std::floor(h));
  if (lo + 1 >= sorted.size()) return sorted.back();
  const double lv = sorted[lo], hv = sorted[lo + 1];
  // Infinite thresholds stay infinite rather than turn into NaN.
  if (lv == hv) return lv;
  return lv + (h - double(lo)) * (hv - lv);
}

std::optional<EmpiricalReads> empirical_reads(std::span<const double> negatives,
                                              std::span<const double> positives,
                                              const BootstrapOptions& options) {
  for (double f : options.fpfs)
    if (!(f >= 0.0 && f <= 1.0)) throw std::invalid_argument("an FPF to read off the curve lies outside [0, 1]");
  for (double t : options.tpfs)
    if (!(t >= 0.0 && t <= 1.0)) throw std::invalid_argument("a TPF to read off the curve lies outside [0, 1]");
  if (options.replicates < 0 || options.threads < 1)
    throw std::invalid_argument("bootstrap replicates below 0 or threads below 1");
  if (negatives.empty() || positives.empty() || !all_finite(negatives) || !all_finite(positives))
    return std::nullopt;

  const Ranked r = rank_cases(negatives, positives);
  const double m = double(negatives.size()), n = double(positives.size());
  const std::size_t nf = options.fpfs.size(), nt = options.tpfs.size();

  // The figures of one set of counts into row[0 .. nf + nt + 4): the reads,
  // then Youden's threshold, FPF, TPF and index (NaN without an optimum).
  const std::size_t width = nf + nt + 4;
  auto figures = [&](const std::vector<std::uint32_t>& cn, const std::vector<std::uint32_t>& cp, Curve& c,
                     double* row) {
    curve_of(r, cn, cp, m, n, c);
    for (std::size_t i = 0; i < nf; ++i) row[i] = *empirical_tpf_at_fpf(c.points, options.fpfs[i]);
    for (std::size_t i = 0; i < nt; ++i) row[nf + i] = *empirical_fpf_at_tpf(c.points, options.tpfs[i]);
    const auto y = youden_of(c);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    row[nf + nt + 0] = y ? y->threshold : nan;
    row[nf + nt + 1] = y ? y->fpf : nan;
    row[nf + nt + 2] = y ? y->tpf : nan;
    row[nf + nt + 3] = y ? y->index : nan;
  };

  EmpiricalReads out;
  {
    std::vector<std::uint32_t> cn(r.values.size(), 0), cp(r.values.size(), 0);
    for (auto k : r.negative) ++cn[k];
    for (auto k : r.positive) ++cp[k];
    Curve c;
    std::vector<double> row(width);
    figures(cn, cp, c, row.data());
    for (std::size_t i = 0; i < nf; ++i) out.tpf_at_fpf.push_back({options.fpfs[i], row[i], std::nullopt});
    for (std::size_t i = 0; i < nt; ++i) out.fpf_at_tpf.push_back({options.tpfs[i], row[nf + i], std::nullopt});
    out.youden = youden_of(c);
  }
  if (options.replicates == 0) return out;

  // Replicate b's figures in rows[b * width ...]: each replicate writes its
  // own row from its own stream, so the threads share nothing else.
  const std::size_t reps = std::size_t(options.replicates);
  std::vector<double> rows(reps * width);
  auto run = [&](std::size_t from, std::size_t to) {
    std::vector<std::uint32_t> cn(r.values.size()), cp(r.values.size());
    Curve c;
    for (std::size_t b = from; b < to; ++b) {
      Xoshiro256 rng(options.seed, options.stream, b);
      std::fill(cn.begin(), cn.end(), 0);
      std::fill(cp.begin(), cp.end(), 0);
      for (std::size_t i = 0; i < r.negative.size(); ++i) ++cn[r.negative[rng.below(r.negative.size())]];
      for (std::size_t i = 0; i < r.positive.size(); ++i) ++cp[r.positive[rng.below(r.positive.size())]];
      figures(cn, cp, c, &rows[b * width]);
    }
  };
  const std::size_t threads = std::min<std::size_t>(std::size_t(options.threads), reps);
  if (threads <= 1) {
    run(0, reps);
  } else {
    std::vector<std::thread> pool;
    for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(run, reps * t / threads, reps * (t + 1) / threads);
    for (auto& th : pool) th.join();
  }

  std::vector<double> column;
  column.reserve(reps);
  auto interval = [&](std::size_t col) {
    column.clear();
    for (std::size_t b = 0; b < reps; ++b) {
      const double v = rows[b * width + col];
      if (!std::isnan(v)) column.push_back(v);
    }
    return percentile_interval(column);
  };
  for (std::size_t i = 0; i < nf; ++i) out.tpf_at_fpf[i].ci95 = interval(i);
  for (std::size_t i = 0; i < nt; ++i) out.fpf_at_tpf[i].ci95 = interval(nf + i);
  out.youden_threshold_ci95 = interval(nf + nt + 0);
  out.youden_replicates = int(column.size());
  out.youden_fpf_ci95 = interval(nf + nt + 1);
  out.youden_tpf_ci95 = interval(nf + nt + 2);
  out.youden_index_ci95 = interval(nf + nt + 3);
  out.replicates = options.replicates;
  return out;
}

}  // namespace talven::measures
