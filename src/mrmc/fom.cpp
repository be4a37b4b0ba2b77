// Figures of merit and their covariance matrix: empirical areas, placement
// values, the jackknife, DeLong and bootstrap routes.
#include "mrmc/fom.hpp"

#include <algorithm>
#include <atomic>
#include <random>
#include <system_error>
#include <thread>

namespace talven::mrmc {

namespace {

// Number of sorted values below x, plus one half of those equal to x.
double below_half(const std::vector<double>& sorted, double x) {
  auto lo = std::lower_bound(sorted.begin(), sorted.end(), x);
  auto hi = std::upper_bound(lo, sorted.end(), x);
  return static_cast<double>(lo - sorted.begin()) + 0.5 * static_cast<double>(hi - lo);
}

// Runs body(i) for i in [0, n) on up to `threads` threads.  Each index is
// taken by exactly one thread, and body writes only its own results.  A
// thread that cannot be started (no memory for its stack, a limit on
// threads) is done without: the threads that did start, and the calling
// one, share all the work, so the results are the same.
void parallel_for(std::size_t n, int threads, const std::function<void(std::size_t)>& body) {
  std::size_t workers = std::min<std::size_t>(threads > 1 ? static_cast<std::size_t>(threads) : 1, n);
  if (workers <= 1) {
    for (std::size_t i = 0; i < n; ++i) body(i);
    return;
  }
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < n;) body(i);
  };
  std::vector<std::thread> pool;
  pool.reserve(workers - 1);
  for (std::size_t w = 1; w < workers; ++w) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  work();
  for (auto& th : pool) th.join();
}

// Sums of products of deviations of the t·r figures over replicates, kept
// as a CovSummary (and the full matrix when it is small): per replicate
// O(t·r + r·t²) work and no (t·r)² array for a large study.
class CovSums {
 public:
  CovSums(std::size_t t, std::size_t r, bool full) : t_(t), r_(r) {
    sums_.t = t;
    sums_.r = r;
    sums_.reader.assign(r * t * t, 0.0);
    sums_.modality.assign(t * t, 0.0);
    sum_.assign(t, 0.0);
    if (full) full_.assign(t * r * t * r, 0.0);
  }
  // The deviations d (t·r values, p = m·r + j) of one replicate.
  void add(const double* d) {
    const std::size_t n = t_ * r_;
    for (std::size_t m = 0; m < t_; ++m) {
      sum_[m] = 0;
      for (std::size_t j = 0; j < r_; ++j) sum_[m] += d[m * r_ + j];
    }
    for (std::size_t m = 0; m < t_; ++m)
      for (std::size_t m2 = 0; m2 < t_; ++m2) sums_.modality[m * t_ + m2] += sum_[m] * sum_[m2];
    for (std::size_t j = 0; j < r_; ++j)
      for (std::size_t m = 0; m < t_; ++m)
        for (std::size_t m2 = 0; m2 < t_; ++m2) sums_.reader[(j * t_ + m) * t_ + m2] += d[m * r_ + j] * d[m2 * r_ + j];
    if (!full_.empty())
      for (std::size_t p = 0; p < n; ++p)
        for (std::size_t q = 0; q <= p; ++q) full_[p * n + q] += d[p] * d[q];
  }
  // Every sum divided by a then by b.
  void divide(double a, double b) {
    auto each = [a, b](double& x) { x = x / a / b; };
    for (auto& x : sums_.reader) each(x);
    for (auto& x : sums_.modality) each(x);
    for (auto& x : full_) each(x);
  }
  // The sums of another set of replicates added to these.
  void plus(const CovSums& o) {
    for (std::size_t i = 0; i < sums_.reader.size(); ++i) sums_.reader[i] += o.sums_.reader[i];
    for (std::size_t i = 0; i < sums_.modality.size(); ++i) sums_.modality[i] += o.sums_.modality[i];
    for (std::size_t i = 0; i < full_.size(); ++i) full_[i] += o.full_[i];
  }
  // The results into `e` (the full matrix mirrored, when kept).
  void put(FomEstimates& e) {
    const std::size_t n = t_ * r_;
    for (std::size_t p = 0; p < n && !full_.empty(); ++p)
      for (std::size_t q = 0; q < p; ++q) full_[q * n + p] = full_[p * n + q];
    e.covariance = std::move(sums_);
    e.cov = std::move(full_);
  }

 private:
  std::size_t t_, r_;
  CovSummary sums_;
  std::vector<double> full_;
  std::vector<double> sum_;  // per modality, the deviations of one replicate summed over readers
};

bool keep_full(std::size_t readings) { return readings <= kFullCovarianceReadings; }

// The covariances of figures held as rows (one row of t·r figures per
// replicate), about their means, with the given divisor.
void replicate_covariance(const std::vector<double>& rows, std::size_t t, std::size_t r, std::size_t n,
                          double divisor, FomEstimates& e) {
  const std::size_t readings = t * r;
  std::vector<double> mean(readings, 0.0), d(readings);
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t p = 0; p < readings; ++p) mean[p] += rows[k * readings + p];
  for (auto& v : mean) v /= static_cast<double>(n);
  CovSums sums(t, r, keep_full(readings));
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t p = 0; p < readings; ++p) d[p] = rows[k * readings + p] - mean[p];
    sums.add(d.data());
  }
  sums.divide(divisor, 1.0);
  sums.put(e);
}

// Per reading, the share of the sum of squared deviations of its
// replicate figures (rows of `readings`) that the flagged replicates bring.
void flagged_share(const std::vector<double>& rows, const std::vector<char>& flagged, std::size_t readings,
                   std::size_t n, std::vector<double>& share) {
  for (std::size_t p = 0; p < readings; ++p) {
    bool any = false;
    double mean = 0;
    for (std::size_t k = 0; k < n; ++k) {
      mean += rows[k * readings + p] / static_cast<double>(n);
      any = any || flagged[k * readings + p];
    }
    if (!any) continue;
    double all = 0, from_flagged = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const double d2 = (rows[k * readings + p] - mean) * (rows[k * readings + p] - mean);
      all += d2;
      if (flagged[k * readings + p]) from_flagged += d2;
    }
    share[p] = all > 0 ? from_flagged / all : 0.0;
  }
}

std::vector<std::size_t> group(const ReaderStudy& study, int truth) {
  std::vector<std::size_t> ks;
  for (std::size_t k = 0; k < study.c(); ++k)
    if (study.truth[k] == truth) ks.push_back(k);
  return ks;
}

// The estimates of n readings on c cases before any is computed: no
// figure degenerate, no binormal curve.
FomEstimates sized_estimates(std::size_t n, std::size_t c) {
  FomEstimates e;
  e.readings = n;
  e.cases = c;
  e.theta.resize(n);
  e.jackknife.resize(c * n);
  e.degenerate.assign(n, false);
  e.degenerate_kind.assign(n, {});
  e.degenerate_refits.assign(n, 0);
  e.degenerate_share.assign(n, 0.0);
  e.a.assign(n, std::nullopt);
  e.b.assign(n, std::nullopt);
  return e;
}

}  // namespace

double empirical_area(std::span<const double> negative, std::span<const double> positive) {
  if (negative.empty() || positive.empty()) return 0.5;
  std::vector<double> sorted(negative.begin(), negative.end());
  std::sort(sorted.begin(), sorted.end());
  double w = 0;
  for (double y : positive) w += below_half(sorted, y);
  return w / (static_cast<double>(negative.size()) * static_cast<double>(positive.size()));
}

Placements placements(std::span<const double> negative, std::span<const double> positive) {
  std::vector<double> neg(negative.begin(), negative.end()), pos(positive.begin(), positive.end());
  std::sort(neg.begin(), neg.end());
  std::sort(pos.begin(), pos.end());
  const double n0 = static_cast<double>(neg.size()), n1 = static_cast<double>(pos.size());
  Placements pl;
  pl.v10.reserve(positive.size());
  pl.v01.reserve(negative.size());
  for (double y : positive) pl.v10.push_back(below_half(neg, y) / n0);
  // Positives above x: n1 minus those below, minus one half of the ties.
  for (double x : negative) {
    auto lo = std::lower_bound(pos.begin(), pos.end(), x);
    auto hi = std::upper_bound(lo, pos.end(), x);
    double above = static_cast<double>(pos.end() - hi) + 0.5 * static_cast<double>(hi - lo);
    pl.v01.push_back(above / n1);
  }
  return pl;
}

void jackknife_covariance(FomEstimates& e, std::size_t t, std::size_t r) {
  const double c = static_cast<double>(e.cases);
  replicate_covariance(e.jackknife, t, r, e.cases, c / (c - 1.0), e);
}

std::vector<std::size_t> bootstrap_resample(const ReaderStudy& study, std::uint64_t seed, int b) {
  // The stream of resample b is keyed by the pair (seed, b), not by a sum
  // of the two: seed s + 1 would otherwise repeat all but one of the
  // resamples of seed s, one place along, and a rerun with the next seed
  // would hide the Monte Carlo error it is meant to show.
  const std::uint64_t ub = static_cast<std::uint64_t>(b);
  std::seed_seq key{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                    static_cast<std::uint32_t>(ub), static_cast<std::uint32_t>(ub >> 32)};
  std::mt19937_64 gen(key);
  // An unbiased index in [0, n): draws at or above the largest multiple of
  // n that fits in 64 bits are rejected.
  auto draw = [&gen](std::size_t n) {
    const std::uint64_t range = n, limit = UINT64_MAX - (UINT64_MAX % range + 1) % range;
    std::uint64_t x;
    do x = gen();
    while (x > limit);
    return static_cast<std::size_t>(x % range);
  };
  std::vector<std::size_t> out;
  out.reserve(study.c());
  for (int truth : {0, 1}) {
    auto ks = group(study, truth);
    for (std::size_t i = 0; i < ks.size(); ++i) out.push_back(ks[draw(ks.size())]);
  }
  return out;
}

std::vector<std::size_t> refit_dominated(const FomEstimates& e) {
  std::vector<double> var(e.readings);
  for (std::size_t p = 0; p < e.readings; ++p) var[p] = e.variance(p);
  std::vector<double> sorted = var;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t n = sorted.size();
  const double median = n == 0 ? 0 : n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  std::vector<std::size_t> out;
  for (std::size_t p = 0; p < e.readings; ++p)
    if (e.degenerate_share[p] >= kDominantShare && var[p] > kDominantRatio * median) out.push_back(p);
  return out;
}

FomEstimates empirical_estimates(const ReaderStudy& study, const Resampling& how) {
  const std::size_t n = study.t() * study.r(), c = study.c();
  FomEstimates e = sized_estimates(n, c);
  const auto neg_ks = group(study, 0), pos_ks = group(study, 1);
  const double n0 = static_cast<double>(neg_ks.size()), n1 = static_cast<double>(pos_ks.size());
  std::vector<Placements> pl(n);
  std::vector<double> neg, pos;
  for (std::size_t m = 0; m < study.t(); ++m)
    for (std::size_t j = 0; j < study.r(); ++j) {
      const std::size_t p = m * study.r() + j;
      study.split(m, j, neg, pos);
      pl[p] = placements(neg, pos);
      double area = 0;
      for (double v : pl[p].v10) area += v;
      area /= n1;
      e.theta[p] = area;
      for (std::size_t a = 0; a < neg_ks.size(); ++a)
        e.jackknife[neg_ks[a] * n + p] = (n0 * area - pl[p].v01[a]) / (n0 - 1.0);
      for (std::size_t b = 0; b < pos_ks.size(); ++b)
        e.jackknife[pos_ks[b] * n + p] = (n1 * area - pl[p].v10[b]) / (n1 - 1.0);
    }
  switch (how.method) {
    case CovMethod::Jackknife:
      jackknife_covariance(e, study.t(), study.r());
      break;
    case CovMethod::DeLong: {
      // S10 over the actually-positive cases' placements, S01 over the
      // actually-negative cases', each about the area (their mean).
      CovSums s10(study.t(), study.r(), keep_full(n)), s01(study.t(), study.r(), keep_full(n));
      std::vector<double> d(n);
      for (std::size_t b = 0; b < pos_ks.size(); ++b) {
        for (std::size_t p = 0; p < n; ++p) d[p] = pl[p].v10[b] - e.theta[p];
        s10.add(d.data());
      }
      for (std::size_t a = 0; a < neg_ks.size(); ++a) {
        for (std::size_t p = 0; p < n; ++p) d[p] = pl[p].v01[a] - e.theta[p];
        s01.add(d.data());
      }
      s10.divide(n1 - 1.0, n1);
      s01.divide(n0 - 1.0, n0);
      s10.plus(s01);
      s10.put(e);
      break;
    }
    case CovMethod::Bootstrap: {
      auto fom = [](std::span<const double> a, std::span<const double> b) {
        return fom_value(empirical_area(a, b));
      };
      auto g = general_estimates(study, how, fom);
      e.covariance = std::move(g.covariance);
      e.cov = std::move(g.cov);
      break;
    }
  }
  return e;
}

FomEstimates general_estimates(const ReaderStudy& study, const Resampling& how,
                               const FomFunction& fom) {
  const std::size_t t = study.t(), r = study.r(), n = t * r, c = study.c();
  FomEstimates e = sized_estimates(n, c);

  // The scores of every reading split by truth once; a left-out case is
  // then a position in one of the two lists.
  std::vector<std::vector<double>> negs(n), poss(n);
  for (std::size_t m = 0; m < t; ++m)
    for (std::size_t j = 0; j < r; ++j) study.split(m, j, negs[m * r + j], poss[m * r + j]);
  std::vector<std::size_t> position(c);
  {
    std::size_t a = 0, b = 0;
    for (std::size_t k = 0; k < c; ++k) position[k] = study.truth[k] ? b++ : a++;
  }

  // Task i: i < n the whole reading i; then (case k, reading p) refits.
  std::vector<char> refit_degenerate(c * n, 0);
  parallel_for(n + c * n, how.threads, [&](std::size_t i) {
    if (i < n) {
      FomValue v = fom(negs[i], poss[i]);
      e.theta[i] = v.value;
      e.degenerate[i] = v.degenerate;
      e.degenerate_kind[i] = v.kind;
      e.a[i] = v.a;
      e.b[i] = v.b;
      return;
    }
    const std::size_t k = (i - n) / n, p = (i - n) % n;
    std::vector<double> neg = negs[p], pos = poss[p];
    auto& from = study.truth[k] ? pos : neg;
    from.erase(from.begin() + static_cast<long>(position[k]));
    FomValue v = fom(neg, pos);
    e.jackknife[k * n + p] = v.value;
    refit_degenerate[k * n + p] = v.degenerate;
  });
  for (std::size_t k = 0; k < c; ++k)
    for (std::size_t p = 0; p < n; ++p) e.degenerate_refits[p] += refit_degenerate[k * n + p];
  if (how.method != CovMethod::Bootstrap) flagged_share(e.jackknife, refit_degenerate, n, c, e.degenerate_share);

  switch (how.method) {
    case CovMethod::Jackknife:
    case CovMethod::DeLong:  // refused before this point for a general figure
      jackknife_covariance(e, t, r);
      break;
    case CovMethod::Bootstrap: {
      const std::size_t bn = static_cast<std::size_t>(how.boot);
      std::vector<double> rows(bn * n);
      std::vector<char> boot_degenerate(bn * n, 0);
      std::vector<std::vector<std::size_t>> draws(bn);
      for (std::size_t b = 0; b < bn; ++b)
        draws[b] = bootstrap_resample(study, how.seed, static_cast<int>(b));
      parallel_for(bn * n, how.threads, [&](std::size_t i) {
        const std::size_t b = i / n, p = i % n;
        const std::size_t m = p / r, j = p % r;
        std::vector<double> neg, pos;
        for (std::size_t k : draws[b]) (study.truth[k] ? pos : neg).push_back(study.score(m, j, k));
        FomValue v = fom(neg, pos);
        rows[i] = v.value;
        boot_degenerate[i] = v.degenerate;
      });
      for (std::size_t i = 0; i < bn * n; ++i) e.degenerate_refits[i % n] += boot_degenerate[i];
      flagged_share(rows, boot_degenerate, n, bn, e.degenerate_share);
      replicate_covariance(rows, t, r, bn, static_cast<double>(bn) - 1.0, e);
      break;
    }
  }
  return e;
}

}  // namespace talven::mrmc
