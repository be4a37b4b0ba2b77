// The binormal figure of merit of a reading: the area Az of the program's
// maximum-likelihood binormal fit (Dorfman and Alf 1969) of the reading's
// scores, through the engine's in-memory entry.
//
// Some readings have no finite fit: their operating points lie on the
// borders of the unit square, or determine the curve only in a limit.  The
// fit's likelihood then rises towards a limiting exact-fit curve, whose area
// the reading takes (Metz's classes of degenerate data):
//   * perfect separation (a point at the corner (0, 1)): 1; perverse
//     separation (a point at (1, 0)): 0;
//   * a horizontal curve at TPF τ (b -> 0): τ; at an undetermined height
//     between two TPFs (all actually-negative cases at one score, some
//     actually-positive ones with them), their midpoint;
//   * a vertical curve at FPF φ (b -> infinity): 1 - φ; between two FPFs
//     (all actually-positive cases at one score), one minus their midpoint;
//   * a single interior operating point: the curve of unit slope through it,
//     Az = Φ(d'/√2) with d' = Φ⁻¹(TPF) - Φ⁻¹(FPF);
//   * all cases tied: 1/2.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "mrmc/fom.hpp"
#include "mrmc/study.hpp"
#include "pipeline/study.hpp"

namespace talven::mrmc {

// Ratings when every score of the study is a whole number from 1 to 20 (a
// rating scale, categories as given), else continuous values, which the
// engine categorises.
pipeline::DataType data_type(const ReaderStudy& study);

struct ExactFit {
  double area = 0;
  std::string kind;  // what the data are and the curve they imply, for the notices
};

// The limiting curve's area of degenerate data, from the empirical operating
// points (a cutoff at each distinct score); none when the points determine
// a finite binormal curve.
std::optional<ExactFit> exact_fit(std::span<const double> negative, std::span<const double> positive);

// The figure of merit function: Az of the fit of the given scores, or the
// exact fit's area when the fit is degenerate, or, for a fit that fails
// otherwise, the empirical area (marked degenerate, so that it is named).
FomFunction binormal_fom(pipeline::DataType type);

}  // namespace talven::mrmc
