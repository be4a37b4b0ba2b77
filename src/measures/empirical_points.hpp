// Points read off the empirical ROC curve, Youden's optimum of that curve,
// their stratified bootstrap intervals, and the interval of the empirical
// area -- the figures a reader of pROC (Robin et al. 2011) quotes.
//
// The empirical curve is the one of empirical.hpp: a point for every
// distinct value taken as the threshold (a case at or above it called
// positive), from (0, 0) to (1, 1), joined by straight lines.  A figure
// read off it follows pROC's coords:
//   the TPF at a given FPF f: where f is the FPF of points of the curve, the
//     largest of their TPFs (the top of the curve's vertical step there);
//     elsewhere the TPF of the joined line between the two points around f;
//   the FPF at a given TPF t: where t is the TPF of points of the curve, the
//     smallest of their FPFs; elsewhere the joined line's.
// An FPF of the curve is a count of actually-negative cases divided by their
// number, so that an FPF typed as that fraction matches it exactly (both are
// the double nearest the same quotient); a fraction within 1e-12 of a
// point's is taken as that point's, so that the FPF 1 - 0.8 computed in
// double is the FPF 0.2 of specificity 0.8.  The sensitivity at specificity
// s is the TPF at FPF 1 - s.
//
// Youden's optimum of the empirical curve is its point of largest
// J = TPF - FPF (the first in increasing FPF, when several share it), and
// its threshold, as pROC gives it, is midway between the smallest value
// called positive there and the next smaller value of the cases.
//
// The bootstrap resamples with replacement within each truth group
// (stratified: the m actually-negative and n actually-positive cases are
// drawn apart, so each resample keeps the numbers of the study) and reads
// every figure off each resample's curve; the 95% interval is made of the
// 2.5% and 97.5% quantiles of the replicates (linear between order
// statistics, as R's quantile of type 7 that pROC calls).  Replicate r
// draws from a random stream of its own, seeded from (seed, stream, r)
// through SplitMix64 (Steele, Lea and Flood 2014) into xoshiro256**
// (Blackman and Vigna 2021): the result depends on the seed alone, not on
// the number of threads the replicates are shared among, and different
// seeds give unrelated streams.  One resample costs a pass over the cases
// and none of sorting: each case's rank among the distinct values is found
// once, and a resample only counts the draws of each value.
//
// The empirical area's interval is DeLong's as pROC's ci.auc gives it by
// default: area -+ z se, z = Phi_inv(0.975), cut to [0, 1].
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "measures/binormal_points.hpp"
#include "measures/empirical.hpp"

namespace talven::measures {

// DeLong's 95% interval of an empirical area with standard error se,
// within [0, 1].  Empty when se is not a finite number.
std::optional<Interval> empirical_area_interval(double area, double se);

// The TPF of the empirical curve at FPF f, and the FPF at TPF t (the rules
// above).  `curve` is empirical_curve's: (0, 0) first and (1, 1) last,
// FPF and TPF non-decreasing.  Empty when f (t) is outside [0, 1] or the
// curve is empty.
std::optional<double> empirical_tpf_at_fpf(std::span<const RocPoint> curve, double f);
std::optional<double> empirical_fpf_at_tpf(std::span<const RocPoint> curve, double t);

// Youden's optimum of the empirical curve.
struct EmpiricalYouden {
  double threshold = 0;  // on the scale of the values given (larger: positive)
  double fpf = 0, tpf = 0;
  double index = 0;  // J = tpf - fpf
};
// Empty when a group has no case, a value is not finite, or no point of the
// curve has J > 0.
std::optional<EmpiricalYouden> empirical_youden(std::span<const double> negatives,
                                                std::span<const double> positives);

struct BootstrapOptions {
  std::vector<double> fpfs;  // read the TPF at each of these FPFs
  std::vector<double> tpfs;  // and the FPF at each of these TPFs
  int replicates = 2000;     // 0: the figures without intervals
  std::uint64_t seed = 1;
  std::uint64_t stream = 0;  // e.g. the condition: a set of streams of its own
  int threads = 1;           // the replicates shared among this many threads
};

// A figure of the empirical curve and its bootstrap interval.
struct BootRead {
  double at = 0;     // the FPF (or TPF) given
  double value = 0;  // the TPF (or FPF) read off the curve of the cases
  std::optional<Interval> ci95;  // empty without replicates
};

struct EmpiricalReads {
  std::vector<BootRead> tpf_at_fpf, fpf_at_tpf;  // in the order given
  std::optional<EmpiricalYouden> youden;
  // Percentile intervals of Youden's optimum over the replicates that have
  // one (`youden_replicates` of them; a resample may have no point above
  // the chance line).
  std::optional<Interval> youden_threshold_ci95, youden_fpf_ci95, youden_tpf_ci95, youden_index_ci95;
  int replicates = 0;
  int youden_replicates = 0;
};

// The figures of the options read off the empirical curve of the cases,
// with their bootstrap intervals.  Empty when a group has no case or a
// value is not finite; an FPF or TPF outside [0, 1] is a caller's error
// (std::invalid_argument), as are replicates < 0 or threads < 1.
std::optional<EmpiricalReads> empirical_reads(std::span<const double> negatives,
                                              std::span<const double> positives,
                                              const BootstrapOptions& options);

// The q-quantile of sorted values, linear between order statistics (R's
// type 7): x[h] + (h - floor h)(x[h + 1] - x[h]), h = (N - 1) q.
double quantile_type7(std::span<const double> sorted, double q);

}  // namespace talven::measures
