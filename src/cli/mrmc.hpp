// `talven mrmc FILE`: the analysis of a multi-reader multi-case study from
// the command line -- its options, registered on the program's CLI11
// application, and its run once they are parsed.
#pragma once

#include <CLI/CLI.hpp>
#include <array>
#include <ostream>
#include <string>

#include "cli/outputs.hpp"
#include "cli/study_args.hpp"

namespace talven::cli {

class MrmcCommand {
 public:
  // Registers the command and its options on `app`.
  explicit MrmcCommand(CLI::App& app);

  // Whether the command line named this command.
  bool parsed() const { return sub_->parsed(); }

  // Checks what the parser cannot (options that exclude each other, the
  // options' fit to the file), reads and analyses the study, and writes its
  // outputs; the report or other output that goes to standard output is
  // written to `out`, messages to `err`.  Exit status: kAllFinal, kNotFinal
  // (the study could not be read or analysed, an output not written) or
  // kUsageError.
  int run(std::ostream& out, std::ostream& err) const;

 private:
  int failed(const std::string& why, bool json, std::ostream& out, std::ostream& err) const;

  CLI::App* sub_ = nullptr;
  std::string file_, alpha_;
  StudyArgs study_;  // --fom, --cov, ..., the columns and truth codes, --strict
  std::array<std::string, kOutputs.size()> paths_;  // the outputs' paths, in the order of kOutputs
  PlotLook look_;                                    // --plot-title, --plot-size
  bool quiet_ = false;
};

}  // namespace talven::cli
