// talven mrmc FILE: a multi-reader multi-case study (a long table or an
// iMRMC file) analysed without the dialogue -- the figure of merit of every
// reader and modality, the Obuchowski-Rockette analysis with Hillis's
// degrees of freedom, and its text report, JSON results and ROC plot.
//
// Values are read whole with std::from_chars: "0.05x" is no --alpha.  A
// usage error (a malformed value, options that exclude each other, an
// option that does not fit the file) ends the command with status 2 before
// anything is written; a study that cannot be read or analysed with status 1
// and its "file:line: ..." message.
#include "cli/mrmc.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "cli/cli.hpp"
#include "cli/help.hpp"
#include "cli/input_file.hpp"
#include "cli/outputs.hpp"
#include "cli/plot_options.hpp"
#include "cli/study_args.hpp"
#include "mrmc/names.hpp"
#include "mrmc/run.hpp"
#include "tables/cells.hpp"

namespace talven::cli {

MrmcCommand::MrmcCommand(CLI::App& app) {
  sub_ = app.add_subcommand("mrmc", "Analyse a reader study (multi-reader multi-case)");
  sub_->group("Commands");
  sub_->allow_extras();  // unknown names are answered with the nearest known one
  sub_->add_option("FILE", file_,
                   "The study: a long table, one reading a row (reader,modality,case,truth,rating), or an "
                   "iMRMC file")
      ->required();
  study_.add(*sub_, [this](CLI::App& sub) {
    sub.add_option("--alpha", alpha_,
                   "The level of the tests; the intervals are of 1 - X (default 0.05), 0 < X < 1")
        ->type_name("X")
        ->check([](const std::string& s) {
          return must(fraction(s).has_value(), "must be a number between 0 and 1 (exclusive)");
        });
  });
  for (std::size_t k = 0; k < kOutputs.size(); ++k)
    sub_->add_option(std::string(kOutputs[k].option), paths_[k], output_help(kOutputs[k]))->type_name("PATH");
  add_plot_look_options(*sub_, look_, "\"Reader study FILE: FOM area\"");
  sub_->add_flag("--quiet", quiet_, "No report on standard output");
  sub_->footer(
      "Standard output holds one output: the report, unless --quiet is given or --json or --plot is '-'.\n\n"
      "Exit status: 0 the analysis ended; 1 the study could not be read or analysed (with --strict: a row "
      "refused or a fit degenerate), or an output not written, with a message on standard error; 2 a usage "
      "error.\n\n"
      "The forms of a study: docs/GUIDE.md, section \"Reader studies\"; of other inputs: docs/GUIDE.md, section "
      "\"Input files\".\n\n"
      "Examples:\n"
      "  talven mrmc examples/franken_reader_study.csv --plot readers.png\n"
      "  talven mrmc study.csv --fom binormal --modalities A,B --quiet --json -");
}

// A study that could not be read: the message, and the JSON results of a
// failed run when they were asked for (as analyze writes them).
int MrmcCommand::failed(const std::string& why, bool json, std::ostream& out, std::ostream& err) const {
  err << "talven: " << why << "\n";
  if (json) {
    mrmc::StudyRun r;
    r.input = file_;
    r.error = why;
    OutputFiles(file_, out, err).put("the JSON results to", paths_[output_index(Output::Json)], mrmc::to_json(r));
  }
  return kNotFinal;
}

int MrmcCommand::run(std::ostream& out, std::ostream& err) const {
  const std::string who = "talven mrmc: ";
  if (const std::string extras = extras_message(*sub_); !extras.empty()) {
    err << extras;
    return kUsageError;
  }
  auto given = [this](const char* name) { return sub_->get_option(name)->count() > 0; };

  mrmc::Options o;
  if (const std::string e = study_.to_options(*sub_, o); !e.empty()) {
    err << who << e << "\n";
    return kUsageError;
  }
  if (given("--alpha")) o.alpha = *fraction(alpha_);

  // Standard output takes one output; each output's file name its ending.
  OutputPaths paths;
  for (std::size_t k = 0; k < kOutputs.size(); ++k)
    if (given(std::string(kOutputs[k].option).c_str())) paths[k] = paths_[k];
  if (const std::string why = output_paths_fault(paths); !why.empty()) {
    err << who << why << "\n";
    return kUsageError;
  }
  if (const std::string why = plot_look_fault(look_, given("--plot")); !why.empty()) {
    err << who << why << "\n";
    return kUsageError;
  }
  const std::string& report_ = paths_[output_index(Output::Report)];
  const std::string& json_ = paths_[output_index(Output::Json)];
  const std::string& table_ = paths_[output_index(Output::Table)];
  const std::string& plot_ = paths_[output_index(Output::Plot)];
  const bool report_wanted =
      given("--report") || (!quiet_ && std::none_of(paths.begin(), paths.end(), [](const auto& p) { return p && *p == "-"; }));

  // The study (a file the command can use, as analyze checks it: not a
  // folder, a device or binary data; '-' the standard input), then the
  // options' fit to it.
  mrmc::StudyFile study;
  if (const std::string why = read_study_input(
          file_, [&](std::istream& in) { study = mrmc::read_study(in, file_, o.columns, study_.strict); });
      !why.empty())
    return failed(why, given("--json"), out, err);
  if ((given("--positive") || given("--negative")) && study.form == "iMRMC") {
    err << who << (given("--positive") ? "--positive" : "--negative") << " gives the truth codes of a long table; "
        << file_ << " is an iMRMC file, whose truth is 0 or 1\n";
    return kUsageError;
  }
  if (const std::string e = columns_fit(*sub_, study_, study, file_, who); !e.empty()) {
    err << e;
    return kUsageError;
  }
  if (study.error.empty() && !o.modalities.empty()) {
    mrmc::ReaderStudy chosen;
    if (const std::string e = study.study.select(o.modalities, chosen); !e.empty()) {
      err << who << "--modalities " << study_.modalities << ": " << e << " in " << file_ << "\n";
      return kUsageError;
    }
  }

  const mrmc::StudyRun r = mrmc::run_read(file_, study, o);
  for (const results::Notice& n : r.notices) tell(err, file_, n);
  if (!r.error.empty()) {
    err << "talven: " << r.error << "\n";
    // As analyze does, the JSON results record the failure.
    if (given("--json")) OutputFiles(file_, out, err).put("the JSON results to", json_, mrmc::to_json(r));
    return kNotFinal;
  }
  OutputFiles outputs(file_, out, err);
  bool ok = true;
  if (given("--json")) ok = outputs.put("the JSON results to", json_, mrmc::to_json(r)) && ok;
  if (given("--table")) ok = outputs.put("the results table to", table_, mrmc::results_table(r)) && ok;
  if (given("--plot")) ok = outputs.put_plot(plot_, mrmc::to_svg(r, look_.title), look_.size) && ok;
  if (report_wanted)
    ok = outputs.put("the report file", given("--report") ? report_ : "-", mrmc::report_text(r)) && ok;
  return ok ? kAllFinal : kNotFinal;
}

}  // namespace talven::cli
