// The sources of `talven analyze`: an input file (or standard input, read as
// one) and a table (wide or long).  Each yields the analyses of one pass of
// the command -- the analysis chosen, every pair, or one data set alone --
// with what it said about itself; the command (cli/cli.hpp, analyze) owns
// what is common: the passes of --each and --all, the notices on standard
// error, --strict, the status of each analysis and the exit status.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli.hpp"
#include "results/results.hpp"

namespace talven::cli {

// What one pass over a source gave.
struct Pass {
  // kAllFinal: analysed (each analysis has its own status); kNotFinal: the
  // source could not be read or analysed, and `results` holds one failed
  // analysis that says why; kUsageError: the options do not fit the source
  // (`usage` says why, nothing else counts).
  int status = kAllFinal;
  std::string usage;
  // The pass's analyses; on the first pass also the source's title, its
  // record (`source`) and its notices about itself.
  results::Results results;
  int held = 0;                 // the data sets (tests) the source holds; 0 when not known
  long uncounted_warnings = 0;  // warnings said but not kept one by one, which --strict counts
  // Summaries said after the notices and kept in the JSON after --strict
  // has counted the warnings (they are no warnings of their own).
  std::vector<results::Notice> summaries;
  // False: the source could not be read at all, and a report file is left
  // as it was.
  bool report_made = true;
};

class Source {
 public:
  virtual ~Source() = default;

  // The analyses as `o` chooses them, the report written to `report` when
  // given.  `first`: the first pass, which keeps the source's notices;
  // `last`: no pass follows (a source may then hand its data over).
  virtual Pass analyse(const Options& o, Clock& clock, std::ostream* report, bool first, bool last) = 0;

  // The data sets of an analysis as messages name them: "data sets 1 and
  // 2" for an input file, "tests 1 (logistic) and 2 (forest)" for a table.
  virtual std::string analysis_name(const results::Analysis& an) const = 0;

  // The source's notices for standard error (each a line after "talven: "),
  // as the first pass kept them.
  virtual std::vector<std::string> said(const std::vector<results::Notice>& notices) const = 0;

  // A notice of a failed analysis that the source could not read, for
  // standard error (after "talven: ").
  virtual std::string failure_line(const results::Notice& n) const = 0;
};

// The source of o.file (by its name or first line, or as --long says): a
// table, or an input file.  Nothing, after a message on `err`, when the
// options do not fit it (table options for an input file or standard input,
// more data sets than an input file holds).
std::unique_ptr<Source> open_source(const Options& o, std::ostream& err);

// The sources themselves.
std::unique_ptr<Source> input_file_source(const std::string& file);
std::unique_ptr<Source> table_source(const std::string& file);  // read from o.text when it is held

// What an analyze command over a source gives, before its outputs are
// written: the exit status, the results record, and the lines said on
// standard error (each after "talven: ", or whole for a usage error).
struct AnalyzeRun {
  int status = kAllFinal;
  results::Results results;
  std::vector<std::string> said;
  bool report_made = true;  // false: a report file is left as it was
};

// The analyses of `source` as `o` chooses them (the passes of --each and
// --all), their report written to `report` when given; --strict applied.
// The library entry of `talven analyze`: it reads, analyses and says (each
// line also to `err` as it is said, when given), and writes no output.
AnalyzeRun run_analyses(Source& source, const Options& o, Clock& clock, std::ostream* report,
                        std::ostream* err = nullptr);

// Whether the full report is written: when --report names its file ('-'
// for standard output).
bool report_wanted(const Options& o);

// Whether the summary is written on standard output: unless --quiet is
// given or another output goes there.
bool summary_wanted(const Options& o);

}  // namespace talven::cli
