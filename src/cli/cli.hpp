// The command line: `talven analyze FILE ...` runs the analyses of an input
// file without the dialogue and writes its summary, and as asked the full
// text report, the JSON results, the results table and the ROC plots; `talven --help` and `talven --version`.  (Started without
// arguments, the program runs its dialogue; main() decides.)
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pipeline/read_choice.hpp"
#include "results/writers.hpp"
#include "results/plot_render.hpp"
#include "state/ports.hpp"
#include "tables/tables.hpp"

namespace talven::cli {

// Exit statuses.
inline constexpr int kAllFinal = 0;      // every analysis ended with final estimates
inline constexpr int kNotFinal = 1;      // one did not, or the input could not be used
inline constexpr int kUsageError = 2;    // the command line (or its fit to the file) is wrong

// How the plots of a command look: their title (the plot's own when none is
// given) and their size (the drawing's own when none is given).
struct PlotLook {
  std::optional<std::string> title;
  std::optional<results::PlotSize> size;
};

struct Options {
  std::string file;
  // The text of `file` when the caller holds it in memory (InputText): it is
  // read as a table, and no file of that name is opened.
  std::optional<std::string_view> text;
  std::optional<std::pair<int, int>> datasets;  // N,M; N alone is N,N
  bool all = false;
  bool each = false;                            // each data set alone too (before the pairs of --all)
  std::optional<int> test;                      // 1 bivariate, 2 area, 3 TPF (the program's codes)
  std::optional<double> fpf;
  std::optional<std::string> report;            // the full report's file; "-": standard output
  bool concise = false;
  std::optional<std::string> json;              // "-": standard output
  std::optional<std::string> results_table;     // --table: the results (CSV); "-": standard output
  std::optional<std::string> plot;              // "-": standard output
  bool plot_caption = false;                    // design, cases and test as the plot's subtitle
  PlotLook plot_look;                           // --plot-title, --plot-size
  bool quiet = false;                           // no summary on standard output
  std::optional<std::pair<double, double>> pauc;  // F1,F2 of the partial areas
  bool thresholds = false;                        // the thresholds table
  bool strict = false;                          // any warning fails the analysis (status 1)
  // The figures read off each curve (--at-fpf, --at-tpf) with the bootstrap
  // of the empirical ones (--boot, --seed), when any of these is given; the
  // band the plot draws (--band), the simultaneous one also in the record.
  std::optional<pipeline::ReadChoice> reads;
  results::PlotBand band = results::PlotBand::Pointwise;
  // How a table is read (--truth, --long, ...), and the names of the table
  // options given, which an input file does not take.
  tables::TableOptions table;
  std::vector<std::string> table_flags;

  // What the options choose, checked before any file is read: options that
  // exclude each other, the outputs' file names and standard output (which
  // takes one output).  The fault's message, or "" when there is none.  (The
  // options' fit to the file -- the data sets it holds, its test line -- is
  // checked by the analysis.)
  std::string check() const;
};

// The file of the plot of the pair (i, j) analysed with --all (of data set
// i alone with --each when j is i): the plot path without the ending that
// names its form (.svg, .png, .pdf), then "_i_j" ("_i") and that ending
// again (".svg" for a name without one).
std::string pair_plot_path(const std::string& plot, int i, int j);

// Run the analyses of o.file as the options say; the summary, or the output
// that goes to standard output, is written to `out`, messages to `err`.
int analyze(const Options& o, std::ostream& out, std::ostream& err, Clock& clock);

// A table whose text the caller holds in memory (the Python module's
// columns): where `talven analyze` is given the file `name`, it reads `text`
// instead, under that name in its messages and results.
struct InputText {
  std::string name;
  std::string_view text;
};

// Parse the arguments (argv[0] the program's name) and act on them; `input`,
// when given, is a table held in memory that the arguments name.
int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err, Clock& clock,
        const InputText* input = nullptr);

// run() on the real standard output and error with the local clock.
int main(int argc, char** argv);

}  // namespace talven::cli
