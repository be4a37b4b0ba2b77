// Figures of merit of a reader study and the covariance matrix of their
// estimates over cases.
//
// A reading is one reader in one modality; the t·r readings are numbered
// p = m·r + j.  For each the figure of merit θ_p is estimated, and the
// (t·r) × (t·r) covariance matrix of the estimates, which the variance
// analysis of Obuchowski and Rockette (1995) needs, by one of three routes:
//
//  * jackknife over cases (Hillis 2007): each case left out in turn,
//      Cov_pq = (c − 1)/c · Σ_k (θ_p(k) − θ̄_p(·)) (θ_q(k) − θ̄_q(·));
//  * DeLong, DeLong and Clarke-Pearson (1988), for the empirical area only:
//      from the placement values V10 of the actually-positive cases and V01
//      of the actually-negative cases, Cov_pq = S10_pq / n1 + S01_pq / n0;
//  * bootstrap: the cases resampled with replacement within each truth
//      group, the same resample for every reading, Cov_pq over B resamples
//      with divisor B − 1.
//
// The figures with each case left out are kept whatever the route, for the
// pseudovalues of Dorfman, Berbaum and Metz (1992).
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mrmc/study.hpp"

namespace talven::mrmc {

// The empirical (trapezoidal) area under the ROC curve of one reading: the
// Wilcoxon–Mann–Whitney statistic, the fraction of (actually-negative,
// actually-positive) pairs in which the positive case scores higher, ties
// counting one half.  By one sort of the negatives and a binary search per
// positive (O((n0 + n1) log n0)) rather than by counting all pairs.
double empirical_area(std::span<const double> negative, std::span<const double> positive);

// The placement values of one reading (DeLong et al. 1988): for each
// actually-positive case the fraction of actually-negative cases it exceeds
// (ties one half), v10; for each actually-negative case the fraction of
// actually-positive cases that exceed it, v01.  Their means are the area.
struct Placements {
  std::vector<double> v10, v01;
};
Placements placements(std::span<const double> negative, std::span<const double> positive);

// The figure of merit of one reading computed from its scores, and whether
// the computation had to take a limiting value (a degenerate fit).
// A fitted figure may come with its binormal curve (a, b), and a degenerate
// one says which limiting value it took.
struct FomValue {
  double value = 0;
  bool degenerate = false;
  std::string kind;                  // of a degenerate figure, for the notices
  std::optional<double> a, b;        // the fitted binormal curve, if any
};
inline FomValue fom_value(double value, bool degenerate = false) {
  FomValue v;
  v.value = value;
  v.degenerate = degenerate;
  return v;
}
using FomFunction =
    std::function<FomValue(std::span<const double> negative, std::span<const double> positive)>;

enum class CovMethod { Jackknife, DeLong, Bootstrap };

struct Resampling {
  CovMethod method = CovMethod::Jackknife;
  int boot = 2000;          // bootstrap resamples
  std::uint64_t seed = 1;   // of the bootstrap's generator
  int threads = 1;          // for figures computed case by case
};

// The covariances of the t·r figures as the variance analysis uses them,
// without the (t·r)² matrix, which grows with the square of the readers:
// each reading's variance, the t × t covariances of each reader's own
// readings, and for each two modalities the sum of the covariances of their
// readings over all readers.  Obuchowski and Rockette's Cov1, Cov2 and Cov3
// are averages of these sums over the pairs of each kind.
struct CovSummary {
  std::size_t t = 0, r = 0;
  std::vector<double> reader;    // Cov((m, j), (m2, j)) at (j·t + m)·t + m2
  std::vector<double> modality;  // Σ over j and j2 of Cov((m, j), (m2, j2)) at m·t + m2
  double variance(std::size_t p) const {
    const std::size_t m = p / r, j = p % r;
    return reader[(j * t + m) * t + m];
  }
};

// The full covariance matrix is kept (for a caller that wants every pair)
// only up to this many readings: 512² doubles are 2 MB.
inline constexpr std::size_t kFullCovarianceReadings = 512;

struct FomEstimates {
  std::size_t readings = 0;   // t·r
  std::size_t cases = 0;      // c
  std::vector<double> theta;  // θ_p
  CovSummary covariance;      // what the analysis needs, for any size
  std::vector<double> cov;    // Cov_pq at p·readings + q, up to kFullCovarianceReadings readings
  // θ_p with case k left out, at k·readings + p (study case order).
  std::vector<double> jackknife;
  // Readings whose figure was degenerate, and per reading the number of
  // case-left-out figures (and bootstrap figures) that were.
  std::vector<bool> degenerate;
  std::vector<std::string> degenerate_kind;
  std::vector<std::size_t> degenerate_refits;
  // Per reading, the share of its variance that its degenerate refits bring
  // (those of the route that gives the variance: the case-left-out figures,
  // or the resamples of the bootstrap); 0 when none was degenerate.
  std::vector<double> degenerate_share;
  // The fitted binormal curve of each reading, when the figure has one.
  std::vector<std::optional<double>> a, b;
  double variance(std::size_t p) const { return covariance.variance(p); }
  // Cov_pq: from the full matrix when kept, else for a pair of the same
  // reader only (NaN for others).
  double cov_at(std::size_t p, std::size_t q) const {
    if (!cov.empty()) return cov[p * readings + q];
    const std::size_t t = covariance.t, r = covariance.r;
    if (p % r != q % r) return std::numeric_limits<double>::quiet_NaN();
    return covariance.reader[((p % r) * t + p / r) * t + q / r];
  }
};

// The readings whose variance is dominated by degenerate refits: a variance
// more than kDominantRatio times the median variance of all readings, of
// which at least kDominantShare comes from degenerate refits.  A few refits
// that took a limiting area far from the reading's fitted one then make
// the reading weigh in the variance analysis as no other does.
inline constexpr double kDominantRatio = 10;
inline constexpr double kDominantShare = 0.5;
std::vector<std::size_t> refit_dominated(const FomEstimates& e);

// The empirical area of every reading with its covariances by the chosen
// route.  The jackknife figures come from the placement values (leaving out
// an actually-negative case a gives (n0·θ − v01_a)/(n0 − 1)).
FomEstimates empirical_estimates(const ReaderStudy& study, const Resampling& how);

// The figure given by `fom` for every reading, with covariances by the
// jackknife or the bootstrap (DeLong is for the empirical area only), each
// case-left-out and resampled figure computed by calling `fom` afresh.  The
// work is shared among `how.threads` threads; each figure is stored in its
// own place, so the results do not depend on the number of threads.
FomEstimates general_estimates(const ReaderStudy& study, const Resampling& how,
                               const FomFunction& fom);

// The jackknife covariances of `e` (its summary, and its matrix when
// small) from its case-left-out figures, with the multiplier (c − 1)/c,
// for t modalities and r readers.
void jackknife_covariance(FomEstimates& e, std::size_t t, std::size_t r);

// The stratified bootstrap's resample number b (0-based): case indices drawn
// with replacement, actually-negative cases from the actually-negative ones
// and actually-positive from the actually-positive, in study order of the
// draws.  The generator is std::mt19937_64 seeded through std::seed_seq
// with the four 32-bit halves of (seed, b), mapped to an index by
// rejection, so a resample is the same on every platform and for any number
// of threads, and the streams of different seeds are unrelated.
std::vector<std::size_t> bootstrap_resample(const ReaderStudy& study, std::uint64_t seed,
                                            int b);

}  // namespace talven::mrmc
