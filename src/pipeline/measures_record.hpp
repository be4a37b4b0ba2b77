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

#include "pipeline/read_choice.hpp"
#include "results/results.hpp"
#include "state/state.hpp"

namespace talven::pipeline {

// A band of false-positive fractions f1 <= FPF <= f2 (0 <= f1 < f2 <= 1).
struct Band {
  double f1 = 0, f2 = 1;
};

// What the measures beyond the report hold besides the empirical areas,
// DeLong's test, the thresholds and Youden's optimum: the partial areas
// over a band, the figures read off the curves, the simultaneous band.
struct MeasureChoice {
  std::optional<Band> band;
  std::optional<ReadChoice> reads;
  bool simultaneous_band = false;
};

// The measures that need the cases themselves -- each condition's empirical
// area (and its partial area over the band), and DeLong's test of a paired
// pair -- taken from the cases of the pair about to be fitted.  They are
// computed before the fit, which may merge categories of rating data, and
// the copies of the case values they need are released before it, so that
// the fit and its report never hold them.
struct EmpiricalMeasures {
  std::array<std::optional<results::EmpiricalArea>, 2> areas;  // each condition's
  std::optional<results::DeLong> delong;  // the cases with results for both conditions
  // The figures read off each condition's empirical curve, with reads asked for.
  std::array<std::optional<results::CurveReads>, 2> reads;
};
EmpiricalMeasures empirical_measures(const State& st, const std::optional<Band>& band);
EmpiricalMeasures empirical_measures(const State& st, const MeasureChoice& choice);

// The measures of the analysis just fitted, into its record (status Ok).
void add_measures(results::Analysis& an, const State& st, const EmpiricalMeasures& empirical,
                  const std::optional<Band>& band);
void add_measures(results::Analysis& an, const State& st, const EmpiricalMeasures& empirical,
                  const MeasureChoice& choice);

}  // namespace talven::pipeline
