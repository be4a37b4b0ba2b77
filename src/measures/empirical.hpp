// Empirical (nonparametric) areas under the ROC curve of test results on
// any ordered scale -- continuous values or ratings alike -- where a larger
// value indicates an actually-positive case.
//
// The trapezoidal area is the Mann-Whitney statistic
//   A = 1/(m n) sum_i sum_j psi(x_i, y_j),  psi = 1 (x > y), 1/2 (x = y), 0,
// x_i the n actually-positive, y_j the m actually-negative results.
// DeLong, DeLong and Clarke-Pearson (1988) write it through the placements
//   V10(x_i) = 1/m sum_j psi(x_i, y_j)   (one per actually-positive case),
//   V01(y_j) = 1/n sum_i psi(x_i, y_j)   (one per actually-negative case),
// A = mean V10 = mean V01, and estimate
//   var A = S10 / n + S01 / m,  S10, S01 the sample variances (divisor n - 1,
//                                m - 1) of the placements;
// for two conditions measured on the same cases the placements of both give
// the covariance of the two areas and the test of their difference.
// A case's placement needs only the values of the other group below and
// equal to it: each group is sorted once and folded into its distinct values
// with the number below each (numeric::fold_sorted), and a case is placed by
// one search among the other group's distinct values, instead of the double
// loop over all m n pairs.  The categorisation sorts the same groups, and
// keeps them folded for these measures, so that an analysis sorts each group
// once.
//
// Hanley and McNeil's (1982) standard error is the one of the classical
// report:  var A = [A(1 - A) + (n - 1)(Q1 - A^2) + (m - 1)(Q2 - A^2)] / (m n),
// Q1 = A / (2 - A), Q2 = 2 A^2 / (1 + A).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "measures/partial_area.hpp"

namespace talven::measures {

struct Placements {
  std::vector<double> positive;  // V10, in the order of the positive cases
  std::vector<double> negative;  // V01, in the order of the negative cases
};

// A group's values sorted and folded as numeric::fold_sorted leaves them:
// the distinct values ascending, the number of values below each with the
// group's size last, and the size; or, when folding would not halve them,
// the values themselves ascending (ties standing together) and no counts.
struct SortedGroup {
  std::span<const double> distinct;
  std::span<const std::size_t> below;
  std::size_t total = 0;
};

// The share of `group` that v beats (a value below v counts 1, one equal to
// it 1/2): `sign` +1 counts the values below v (the placement of a positive
// case among the negatives), -1 those above (a negative case among the
// positives).  The group must not be empty.
double placement(const SortedGroup& group, double v, int sign);

// A group's values sorted and folded, with its view.
class SortedValues {
 public:
  // Sorts and folds a copy of the values.
  explicit SortedValues(std::span<const double> values);
  // Takes values already sorted ascending and folds them in place.
  static SortedValues of_sorted(std::vector<double> sorted);
  SortedGroup view() const { return {distinct_, below_, total_}; }

 private:
  SortedValues() = default;
  std::vector<double> distinct_;
  std::vector<std::size_t> below_;
  std::size_t total_ = 0;
};

// The placements of a condition's cases from its two groups sorted and
// folded (both non-empty): one walk up both groups together gives the
// placement of either group's case at each value that occurs, ties counted
// as halves; a case finds its value in a table addressed by a hash of the
// value when the values that occur are few enough for the processor's
// cache (a search among the sorted values otherwise).  The placements are
// those of placement(), to the last bit.
class PlacementTable {
 public:
  PlacementTable(const SortedGroup& negatives, const SortedGroup& positives);
  // The placement of a positive case of value v among the negatives (V10)
  // and of a negative case among the positives (V01).
  // (Inline: they are called once a case.)
  double positive(double v) const {
    const std::size_t d = index(v);
    return d != kNone ? v10_[d] : placement(negatives_, v, +1);
  }
  double negative(double v) const {
    const std::size_t d = index(v);
    return d != kNone ? v01_[d] : placement(positives_, v, -1);
  }

 private:
  static constexpr std::size_t kNone = ~std::size_t(0);
  // The index of v among the values of the hashed table (Knuth's
  // multiplicative hash, the top bits of the product; linear probing);
  // kNone when v is not there.
  std::size_t index(double v) const {
    if (at_.empty()) return kNone;
    std::size_t h = hash(v);
    while (at_[h] != 0) {
      if (key_[h] == v) return at_[h] - 1;
      h = (h + 1) & mask_;
    }
    return kNone;
  }
  std::size_t hash(double v) const {
    v += 0.0;  // -0 to 0: the two are one value
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return std::size_t((u * 0x9E3779B97F4A7C15ULL) >> shift_);
  }
  SortedGroup negatives_, positives_;
  std::vector<double> key_;        // the slot's value (0 and -0 as 0)
  std::vector<std::uint32_t> at_;  // the slot's value's index + 1; 0 a free slot
  std::vector<double> v10_, v01_;  // the placements at each value
  std::size_t mask_ = 0;
  int shift_ = 64;
};

// The placements of every case; both groups must be non-empty.
Placements placements(std::span<const double> negatives,
                      std::span<const double> positives);
// The same, each value replaced by its placement in the vectors given (no
// copy of the cases is made: for the largest inputs).
Placements placements(std::vector<double> negatives, std::vector<double> positives);

struct EmpiricalArea {
  std::size_t negatives = 0, positives = 0;  // cases used
  double area = 0;
  double se_hanley_mcneil = 0;
  std::optional<double> se_delong;  // needs two cases in each group
};

// Hanley and McNeil's standard error of an area a from m actually-negative
// and n actually-positive cases (the formula above).
double hanley_mcneil_se(double a, double m, double n);

// Empty when a group has no case or a value is not finite.
std::optional<EmpiricalArea> empirical_area(std::span<const double> negatives,
                                            std::span<const double> positives);
// The same from a condition's placements (both groups non-empty).
EmpiricalArea empirical_area(const Placements& p);

// DeLong's test of two correlated empirical areas.  Case i of a group has
// its result for condition 1 in the first span and for condition 2 in the
// second at the same index: the cases with both results.
struct DeLongTest {
  std::size_t negatives = 0, positives = 0;  // cases used
  double area_1 = 0, area_2 = 0;
  double se_1 = 0, se_2 = 0;
  double correlation = 0;  // of the two areas; 0 when a variance is 0
  Difference difference;   // area_1 - area_2
};

// Empty when a group has fewer than two cases, the spans of a group differ
// in length, or a value is not finite.
std::optional<DeLongTest> delong_test(std::span<const double> negatives_1,
                                      std::span<const double> negatives_2,
                                      std::span<const double> positives_1,
                                      std::span<const double> positives_2);
// The same from the two conditions' placements of the same cases (finite
// values); empty when a group has fewer than two cases or the placements
// of the two conditions differ in number.
std::optional<DeLongTest> delong_test(const Placements& condition_1, const Placements& condition_2);

// The empirical ROC curve: the observed operating points at every distinct
// value taken as the threshold (positive above it), from (0, 0) to (1, 1),
// FPF and TPF non-decreasing (empty when a group has no case or a value is
// not finite); joined by straight lines (ties between the
// groups then give the diagonal steps that the 1/2 of psi stands for).
struct RocPoint {
  double fpf = 0, tpf = 0;
};
std::vector<RocPoint> empirical_curve(std::span<const double> negatives,
                                      std::span<const double> positives);
// The same from the groups sorted and folded (both non-empty, finite).
std::vector<RocPoint> empirical_curve(const SortedGroup& negatives, const SortedGroup& positives);

// The area under the joined empirical curve over f1 <= FPF <= f2; over
// [0, 1] it is the trapezoidal area.
double empirical_partial_area(std::span<const double> negatives,
                              std::span<const double> positives, double f1,
                              double f2);
double empirical_partial_area(const SortedGroup& negatives, const SortedGroup& positives,
                              double f1, double f2);

// A rating matrix's group as case values: count[k] cases of rating k + 1.
std::vector<double> ratings_from_counts(std::span<const double> counts);

}  // namespace talven::measures
