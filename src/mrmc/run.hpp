// One analysis of a reader study from start to end: the study (from a file
// or from memory), the figures of merit with their covariances, the variance
// analysis, and what was said on the way; and the writers of its results,
// the text report, the JSON results and the ROC plot.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mrmc/analysis.hpp"
#include "mrmc/fom.hpp"
#include "mrmc/read.hpp"
#include "mrmc/study.hpp"
#include "results/results.hpp"

namespace talven::mrmc {

enum class Fom { Empirical, Binormal };

struct Options {
  Fom fom = Fom::Empirical;
  Resampling resampling;                // covariance route, resamples, seed, threads
  double alpha = 0.05;                  // intervals of 1 - alpha
  std::vector<std::string> modalities;  // those to compare (all when empty)
  bool strict = false;                  // a degenerate fit or refused row fails the run
  TableColumns columns;                 // of a long table
};

struct StudyRun {
  std::string input;   // the file as named ("" for a study in memory)
  std::string form;    // "iMRMC", "long table" or "" for a study in memory
  Options options;
  ReaderStudy study;   // the modalities compared
  FomEstimates estimates;
  MrmcAnalysis analysis;
  std::vector<results::Notice> notices;
  // Non-empty when the run failed: what is wrong, where, and what to do.
  // The rest of the record is then incomplete.
  std::string error;
};

// The analysis of a study in memory.
StudyRun run_study(const ReaderStudy& study, const Options& options);

// The warnings about degenerate binormal fits: each reading whose figure or
// some of whose refits took the area of an exact fit, with the number of
// such refits, and each reading whose variance those refits dominate
// (refit_dominated), which outweighs the others in the tests.
std::vector<results::Notice> degenerate_notices(const ReaderStudy& study, const FomEstimates& estimates,
                                                const Options& options);

// The analysis of a study read from a file.
StudyRun run_file(const std::string& path, const Options& options);

// The analysis of a study already read from the file `path` (what
// read_study_file gave): its reading notices come first, and a reading
// error is the run's error.
StudyRun run_read(const std::string& path, const StudyFile& file, const Options& options);

// The text report: the design, the figures of merit, the three analyses,
// the components and the notices.
std::string report_text(const StudyRun& run);

// The JSON results (indented by two blanks, ended by a line end); numbers
// that are not finite are null.
std::string to_json(const StudyRun& run);

// The ROC plot (SVG, 600 x 600): each modality's readers thin in its colour
// (results::plot_colour, as analyze's plots colour their tests), the
// modality's average curve bold, a legend with the mean figure and its
// interval (random readers and cases).  Its title is `title` when given,
// else "Reader study FILE: FOM area".
std::string to_svg(const StudyRun& run, const std::optional<std::string>& title = std::nullopt);

// A column of the results table: its name (the CSV header) and what it
// holds.
struct TableColumn {
  const char* name;
  const char* meaning;
};
// The columns of the results table, in their order: declared once.
const std::vector<TableColumn>& table_columns();

// The results as CSV (lines end with a line feed; full precision): a row
// per modality and per difference under each analysis, per reader's own
// difference, and per reader and modality (its figure of merit).
std::string results_table(const StudyRun& run);

// A figure of merit's and a covariance route's name, from their declared
// lists (mrmc/names.hpp).
const char* fom_name(Fom fom);
const char* cov_name(CovMethod method);

}  // namespace talven::mrmc
