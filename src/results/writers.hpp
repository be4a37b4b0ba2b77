// Writers of the results record: the JSON results and the ROC plot (SVG).
// Both read only the record.
#pragma once

#include <array>
#include <string>
#include <vector>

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

// Which band the plot shades around each fitted curve: the pointwise 95%
// bounds, or the simultaneous 95% band of the whole curve (Ma and Hall 1993;
// the record's simultaneous_band at the points of the curve's table).
enum class PlotBand { Pointwise, Simultaneous };

// The bands by name, as a user chooses them (--band NAME): declared once.
struct PlotBandName {
  PlotBand band;
  const char* name;
  const char* description;
};
inline constexpr std::array<PlotBandName, 2> kPlotBands{{
    {PlotBand::Pointwise, "pointwise", "the pointwise 95% bounds of the fitted curve"},
    {PlotBand::Simultaneous, "simultaneous",
     "the simultaneous 95% band of the whole curve (Working-Hotelling, 2.4477 standard errors)"},
}};

// The one-screen summary of a run's analyses (lines end with a line feed):
// the input and title; a line per test (data set: its cases, Az with its
// 95% interval, the empirical area with DeLong's 95% interval; below it a
// line per figure read off its curves and Youden's empirical optimum, when
// asked for), each test once however many analyses hold it; a line per comparison of two (the
// test of the fits chosen, DeLong's test of the empirical areas, each with
// its difference, interval and p); the warnings and errors (the first
// eight, the rest counted) and a count of the notes.
std::string summary_text(const Results& results);

// A p-value as the summary writes it: "p = 0.0123", or "p < 0.0001" below
// that.
std::string p_text(double p);

// A column of the results table: its name (the CSV header) and what it
// holds.
struct TableColumn {
  const char* name;
  const char* meaning;
};
// The columns of the results table, in their order: declared once.
const std::vector<TableColumn>& table_columns();

// The results as CSV (lines end with a line feed; full precision): the
// header of table_columns(), then a row per condition of each analysis
// ("condition"), after each fitted condition a row per figure read off its
// curves ("read"), and for two conditions a row for the test of the fits
// chosen and one for DeLong's test of the empirical areas ("comparison").
std::string results_table(const Results& results);

// What the plot shows beyond the curves.
struct PlotOptions {
  // A subtitle under the title: the design, the case counts and the result
  // of the test of two conditions.
  bool caption = false;
  PlotBand band = PlotBand::Pointwise;
};

// The colour of a data set (1-based) in every plot of a run: a test keeps
// its colour whichever pair it is drawn in.
const char* plot_colour(int dataset);

// The ROC plot of one analysis as an SVG document, 600 pixels wide (wider
// only when the legend needs it): the title, ROC space as a square with the
// chance diagonal and ticks at 0.2, each condition's shaded 95% confidence
// band, fitted binormal curve and observed operating points, the figures
// read off the fitted curve (when the record has them) with their
// intervals, and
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
