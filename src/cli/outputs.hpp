// The outputs of a command: each to its file or to standard output ('-').
// A command that has documents of its own (a report text, JSON, SVG) writes
// each with OutputFiles::put; the analysis commands write their results
// record, report and plots with write_analysis_outputs.
//
// What the command writes ends its lines with LF alone (the dialogue's own
// files keep CR LF).  An output never replaces the input file, a file that
// the same command has written already, or a folder.
#pragma once

#include <sys/types.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli.hpp"
#include "results/results.hpp"

namespace talven::cli {

// The identity of an existing file (device and inode, links followed).
std::optional<std::pair<dev_t, ino_t>> file_identity(const std::string& path);

// Writes `text` to `path`, replacing the file; false when it cannot be
// written or closed, with the reason in `why`.
bool write_text_file(const std::string& path, const std::string& text, std::string& why);

// `text` with each CR LF turned into LF.
std::string unix_lines(const std::string& text);

// The output files of one command run.
class OutputFiles {
 public:
  // `input`: the command's input file, which no output may replace.
  OutputFiles(std::string input, std::ostream& out, std::ostream& err)
      : input_(std::move(input)), out_(out), err_(err) {}

  // Writes `text` to `path` ("-": standard output).  `what` names the output
  // in the message of a refusal or failure ("the JSON results to").  False
  // (after the message) when it was not written.
  bool put(const std::string& what, const std::string& path, const std::string& text);

 private:
  std::string input_;
  std::ostream& out_;
  std::ostream& err_;
  std::vector<std::pair<dev_t, ino_t>> written_;  // the files this command has written
};

// The outputs of an analysis command as its options ask: the JSON results
// (--json), the plots (--plot; one per analysis with --all or --each), and
// the report when wanted (--report, else standard output).  False when one
// of them could not be written.
bool write_analysis_outputs(const Options& o, const results::Results& results, const std::string& report,
                            bool report_wanted, std::ostream& out, std::ostream& err);

}  // namespace talven::cli
