// `talven power PILOT`: planning a reader study from the command line -- the
// power of J readers and K cases to detect a difference of modality means,
// or the least K for a target power, from a pilot study, the JSON of
// `talven mrmc`, or conjectured components; its options, registered on the
// program's CLI11 application, and its run once they are parsed.
#pragma once

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>

#include "cli/study_args.hpp"

namespace talven::cli {

class PowerCommand {
 public:
  // Registers the command and its options on `app`.
  explicit PowerCommand(CLI::App& app);

  // Whether the command line named this command.
  bool parsed() const { return sub_->parsed(); }

  // Maps the options to power::Options, reads the pilot, plans and writes
  // the outputs; the output that goes to standard output is written to
  // `out`, messages to `err`.  Exit status: kAllFinal (every power found);
  // kNotFinal (the pilot could not be read or analysed, a power not defined
  // or a target not reached, an output not written); kUsageError.
  int run(std::ostream& out, std::ostream& err) const;

 private:
  CLI::App* sub_ = nullptr;
  std::string pilot_, components_;
  std::string effect_, readers_, cases_, target_, alpha_, analysis_ = "rrrc", max_cases_;
  StudyArgs study_;  // how a pilot study is analysed
  std::string report_, json_, table_, plot_;
  bool quiet_ = false;
};

}  // namespace talven::cli
