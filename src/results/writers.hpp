// Writers of the results record: the JSON results and the ROC plot (SVG).
// Both read only the record.
#pragma once

#include <string>

#include "results/results.hpp"

namespace talven::results {

// The JSON document of the results (indented by two blanks, ended by a line
// end).  Numbers keep their full double precision; a number that is not
// finite is written as null, and the analysis's messages say which.
std::string to_json(const Results& results);

// The command line's section after the report, for one analysis: each
// condition's empirical area (Hanley-McNeil and DeLong standard errors) and,
// when the record has them, its partial areas; with `thresholds`, the table
// of the thresholds of continuous data with their observed and fitted
// operating points, and Youden's optimum; then the difference of the partial
// areas and DeLong's test of two correlated empirical areas.
std::string measures_text(const Analysis& analysis, bool thresholds);

// What the plot shows beyond the curves.
struct PlotOptions {
  // A subtitle under the title: the design, the case counts and the result
  // of the test of two conditions.
  bool caption = false;
};

// The ROC plot of one analysis as an SVG document, 600 pixels wide (wider
// only when the legend needs it): the title, ROC space as a square with the
// chance diagonal and ticks at 0.2, each condition's shaded pointwise 95%
// confidence band, fitted binormal curve and observed operating points, and
// below the square a legend sized to its text that says what each of them
// is and gives each condition's Az +- SE.  An analysis without final
// estimates shows its observed points and, as a caption, why it has no
// curve.
std::string to_svg(const Analysis& analysis, const std::string& title, const PlotOptions& options = {});

// Geometry of the plot, shared with its tests: ROC space is the square of
// side kSide pixels whose left edge is at x = kLeft, drawn as the rect with
// id "square"; its top edge moves down when the title or the subtitle takes
// more than one line.
inline constexpr double kLeft = 80;
inline constexpr double kSide = 480;

}  // namespace talven::results
