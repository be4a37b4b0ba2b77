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
// The placements come from one sort of each group and a binary search per
// case, instead of the double loop over all m n pairs.
//
// Hanley and McNeil's (1982) standard error is the one of the classical
// report:  var A = [A(1 - A) + (n - 1)(Q1 - A^2) + (m - 1)(Q2 - A^2)] / (m n),
// Q1 = A / (2 - A), Q2 = 2 A^2 / (1 + A).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "measures/partial_area.hpp"

namespace talven::measures {

struct Placements {
  std::vector<double> positive;  // V10, in the order of the positive cases
  std::vector<double> negative;  // V01, in the order of the negative cases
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

// The area under the joined empirical curve over f1 <= FPF <= f2; over
// [0, 1] it is the trapezoidal area.
double empirical_partial_area(std::span<const double> negatives,
                              std::span<const double> positives, double f1,
                              double f2);

// A rating matrix's group as case values: count[k] cases of rating k + 1.
std::vector<double> ratings_from_counts(std::span<const double> counts);

}  // namespace talven::measures
