// The outputs of a command: each to its file or to standard output ('-').
// A command that has documents of its own (a report text, JSON, SVG) writes
// each with OutputFiles::put; the analysis commands write their results
// record, report and plots with write_analysis_outputs.
//
// An output is whole or absent.  A file is written under a temporary name in
// its own folder and renamed into place only when all of it is written and
// closed, so a failed run, a full disk or a signal never leaves a fragment
// (or an emptied file) under the final name; a folder, device or FIFO named
// as an output is written directly.  An output never replaces the input file
// (checked once more at the rename), a file that the same command has
// written already, or a folder; standard output takes no output when it is
// the input file, and no file output names the file or stream that standard
// output already is.
//
// What the command writes ends its lines with LF alone (the dialogue's own
// files keep CR LF).
#pragma once

#include <sys/types.h>

#include <array>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/cli.hpp"
#include "results/plot_render.hpp"
#include "results/results.hpp"

namespace talven::cli {

// The outputs of the analysis commands, declared once: the option that
// names each one's file, its name in messages, its help, whether it is a
// plot (written as SVG, PNG or PDF by its file name's ending, as
// results::kPlotFormats declares them), and whether --all or --each make one
// per analysis.  Each may go to standard output ('-'), one at a time.  The
// options, their help and the checks of their paths are derived from this
// list.
enum class Output { Report, Json, Table, Plot };

struct OutputKind {
  Output id;
  std::string_view option;  // "--json"
  std::string_view what;    // in messages: "cannot write the JSON results to x.json"
  std::string_view help;
  bool plot;                // its form chosen by its file name's ending
  bool per_analysis;        // one file per analysis with --all or --each
};

inline constexpr std::array<OutputKind, 4> kOutputs{{
    {Output::Report, "--report", "the report file", "Write the text report to PATH ('-' for standard output)",
     false, false},
    {Output::Json, "--json", "the JSON results to", "Write the JSON results to PATH ('-' for standard output)",
     false, false},
    {Output::Table, "--table", "the results table to",
     "Write the results table (CSV, full precision; its columns: docs/REFERENCE.md) to PATH ('-' for standard "
     "output)",
     false, false},
    {Output::Plot, "--plot", "the plot", "Write the ROC plot to PATH ('-' for standard output)", true, true},
}};

// The place of an output in kOutputs.
constexpr std::size_t output_index(Output id) {
  for (std::size_t k = 0; k < kOutputs.size(); ++k)
    if (kOutputs[k].id == id) return k;
  return kOutputs.size();
}

// An output's help as the commands show it: its declared help, and for a
// plot the forms its file name's ending chooses.
std::string output_help(const OutputKind& kind);

// What the help of a plot's option adds: the forms its file name's ending
// chooses.
std::string plot_forms_help();

// The outputs' paths as a command was given them, in the order of kOutputs.
using OutputPaths = std::array<std::optional<std::string>, kOutputs.size()>;

// The paths of an analyze command's outputs, and the one of an output.
OutputPaths output_paths(const Options& o);
std::optional<std::string>& output_path(Options& o, Output id);

// A plot file's name that names no form a plot is written in: the fault's
// message (after "`option` `path`: "), or "" for a name ending in .svg, .png
// or .pdf, for '-' (SVG on standard output), and for a device or FIFO (SVG
// as it is, whatever its name).
std::string plot_path_fault(const std::string& path);

// --plot-title or --plot-size given without a plot to draw: the fault's
// message, or "".
std::string plot_look_fault(const PlotLook& look, bool plot);

// Whether the paths can be taken as given: a plot's file name with an
// ending that names its form (a device or FIFO takes any name), and at most
// one output on standard output.  The fault's message (without the
// command's name), or "".
std::string output_paths_fault(const OutputPaths& paths);

// The identity of an existing file (device and inode, links followed).
std::optional<std::pair<dev_t, ino_t>> file_identity(const std::string& path);

// Writes `text` to `path` whole or not at all: under a temporary name in the
// same folder, then renamed into place (a device or FIFO is written
// directly).  False when it cannot be written, with the reason in `why`.
bool write_text_file(const std::string& path, const std::string& text, std::string& why);

// `text` with each CR LF turned into LF.
std::string unix_lines(const std::string& text);

// An output file written while it is made -- the report of an analysis,
// which may be far larger than the data -- under a temporary name beside
// its destination, with each CR LF written as LF; OutputFiles::commit
// renames it into place.  Removed when it is not committed.
class StreamedFile {
 public:
  StreamedFile();
  ~StreamedFile();
  StreamedFile(const StreamedFile&) = delete;
  StreamedFile& operator=(const StreamedFile&) = delete;

  // Whether an output to `path` is written this way: a file that is new or
  // regular (not standard output, a device or a FIFO).
  static bool suits(const std::string& path);

  // Creates the temporary file for `path`; false with the reason in `why`.
  bool open(const std::string& path, std::string& why);
  bool is_open() const;
  std::ostream& stream();
  // Removes the temporary file; the destination stays as it was.
  void abandon();

 private:
  friend class OutputFiles;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The output files of one command run.
class OutputFiles {
 public:
  // `input`: the command's input file, which no output may replace.  `out`
  // is the process's standard output when it is std::cout; then the file or
  // stream it is takes part in the checks.
  OutputFiles(std::string input, std::ostream& out, std::ostream& err);

  // Writes `text` to `path` ("-": standard output).  `what` names the output
  // in the message of a refusal or failure ("the JSON results to").  False
  // (after the message) when it was not written.
  bool put(const std::string& what, const std::string& path, const std::string& text);

  // put() with each CR LF of `text` written as LF (the dialogue's report
  // text as the command writes it), converted a piece at a time.
  bool put_unix_lines(const std::string& what, const std::string& path, const std::string& text);

  // Writes the plot `svg` to `path` in the form its name's ending chooses
  // (SVG on standard output and on a device or FIFO), at `size` when one is
  // given (results::render_plot).  False (after the message) when it was
  // not written.
  bool put_plot(const std::string& path, const std::string& svg, const std::optional<results::PlotSize>& size);

  // Whether `path` may take an output: not a folder, the input file, a file
  // this run has written, or the file standard output goes to.  False after
  // the message.
  bool check(const std::string& what, const std::string& path);

  // Renames a streamed file into place, after the checks of check() and
  // once more against the input at the rename.  False after the message
  // (the file is then removed).
  bool commit(const std::string& what, StreamedFile& file);

 private:
  using Identity = std::pair<dev_t, ino_t>;
  bool put_text(const std::string& what, const std::string& path, std::string_view text, bool unix);
  bool refused(const std::string& what, const std::string& path, const std::string& why);

  std::string input_;
  std::optional<Identity> input_id_;   // the input file as the run began
  std::optional<Identity> stdout_id_;  // standard output, when `out` is it (and not /dev/null)
  bool stdout_regular_ = false;        // standard output is a regular file
  std::ostream& out_;
  std::ostream& err_;
  std::vector<Identity> written_;      // the files and streams this command has written
};

// Checks, before an analysis command reads its input, that its outputs can
// be told apart: standard output (when `out` is it) is not the input file,
// and it is not also the file or stream of --report, --json or --plot while
// an output goes to it.  False after a message naming the clash.
bool outputs_are_distinct(const Options& o, std::ostream& out, std::ostream& err);

// Opens `file` for the report of an analysis command when --report names a
// file that suits streaming (else leaves it closed: the report is then kept
// in memory and put at the end).  False after the message when the report
// file cannot be written.
bool open_streamed_report(const Options& o, StreamedFile& file, std::ostream& out, std::ostream& err);

// The outputs of an analysis command as its options ask: the JSON results
// (--json), the results table (--table), the plots (--plot; one per
// analysis with --all or --each), the report when wanted (--report):
// `streamed` when it is open (removed when the report is not wanted), else
// `report`; and the summary on standard output unless --quiet is given or
// another output goes there.  False when one of them could not be written.
bool write_analysis_outputs(const Options& o, const results::Results& results, const std::string& report,
                            bool report_wanted, std::ostream& out, std::ostream& err,
                            StreamedFile* streamed = nullptr);

}  // namespace talven::cli
