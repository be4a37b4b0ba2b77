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

// The ROC plot of one analysis as an SVG document of 600 x 600 pixels: the
// unit square with the chance diagonal, ticks at 0.2, each condition's
// observed operating points, fitted curve and shaded pointwise 95% band, and
// a legend of the descriptions with Az +- SE.  An analysis without final
// estimates shows the empty square and its status.
std::string to_svg(const Analysis& analysis, const std::string& title);

// Geometry of the plot, shared with its tests: the unit square occupies
// [kLeft, kLeft + kSide] x [kTop, kTop + kSide] pixels, TPF upwards.
inline constexpr double kPlotSize = 600;
inline constexpr double kLeft = 80;
inline constexpr double kTop = 40;
inline constexpr double kSide = 480;
inline double plot_x(double fpf) { return kLeft + kSide * fpf; }
inline double plot_y(double tpf) { return kTop + kSide * (1.0 - tpf); }

}  // namespace talven::results
