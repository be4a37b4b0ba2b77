// The measures beyond the classical report, added to the record of a
// successful analysis: empirical areas and DeLong's test for ratings and
// continuous data, partial areas over a band of false-positive fractions,
// the threshold behind each operating point of continuous data, and Youden's
// optimum of the fitted curve.  The numerics are measures/'s; this file
// takes their arguments from the analysis state.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "results/results.hpp"
#include "state/state.hpp"

namespace talven::pipeline {

// A band of false-positive fractions f1 <= FPF <= f2 (0 <= f1 < f2 <= 1).
struct Band {
  double f1 = 0, f2 = 1;
};

// The test results of the pair about to be fitted, larger values indicating
// actually-positive cases (data held negated as the categorisation holds
// them; ratings as their stored category numbers), missing results left
// out.  Taken before the fit, which may merge categories of rating data.
struct CaseValues {
  std::array<std::vector<double>, 2> negative, positive;  // each condition's cases
  // The cases with results for both conditions, condition 1 and 2 side by side.
  std::array<std::vector<double>, 2> paired_negative, paired_positive;
};
CaseValues case_values(const State& st);

// The measures of the analysis just fitted, into its record (status Ok).
void add_measures(results::Analysis& an, const State& st, const CaseValues& cases,
                  const std::optional<Band>& band);

}  // namespace talven::pipeline
