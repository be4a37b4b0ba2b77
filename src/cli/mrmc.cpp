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
#include "cli/table_options.hpp"
#include "mrmc/names.hpp"
#include "mrmc/run.hpp"
#include "tables/cells.hpp"

namespace talven::cli {

namespace {

// The whole of `s` as a number of type T, else nullopt.
template <typename T>
std::optional<T> whole_number(const std::string& s) {
  T v{};
  const char* end = s.data() + s.size();
  const auto [at, ec] = std::from_chars(s.data(), end, v);
  if (s.empty() || ec != std::errc() || at != end) return std::nullopt;
  return v;
}

// A whole number from lo to hi.
std::optional<int> count_between(const std::string& s, int lo, int hi) {
  const auto v = whole_number<int>(s);
  return v && *v >= lo && *v <= hi ? v : std::nullopt;
}

// A number strictly between 0 and 1.
std::optional<double> fraction(const std::string& s) {
  const auto v = whole_number<double>(s);
  return v && std::isfinite(*v) && *v > 0 && *v < 1 ? v : std::nullopt;
}

// The modalities of --modalities: at least two, none twice.
std::string modalities_fault(const std::string& s) {
  const std::vector<std::string> names = tables::split_list(s);
  if (names.size() < 2) return "names at least 2 modalities to compare: A,B";
  for (std::size_t i = 0; i < names.size(); ++i)
    for (std::size_t j = i + 1; j < names.size(); ++j)
      if (names[i] == names[j]) return "names modality \"" + names[i] + "\" twice";
  return "";
}

// CLI11 checks: an empty string when the value is good, else what it must be.
std::string must(bool good, const char* what) { return good ? std::string() : std::string(what); }

// A notice on standard error, with the file (and line) it concerns; the
// table reader's notices name them already.
void tell(std::ostream& err, const std::string& file, const results::Notice& n) {
  err << "talven: ";
  if (n.text.rfind(file + ":", 0) != 0)
    err << file << (n.line > 0 ? ":" + std::to_string(n.line) : std::string()) << ": ";
  if (n.kind == results::NoticeKind::Info) err << "notice: ";
  err << n.text << "\n";
}

}  // namespace

MrmcCommand::MrmcCommand(CLI::App& app) {
  sub_ = app.add_subcommand("mrmc", "Analyse a reader study (multi-reader multi-case)");
  sub_->group("Commands");
  sub_->allow_extras();  // unknown names are answered with the nearest known one
  sub_->add_option("FILE", file_,
                   "The study: a long table, one reading a row (reader,modality,case,truth,rating), or an "
                   "iMRMC file")
      ->required();
  std::string foms;
  for (const mrmc::FomName& f : mrmc::kFomNames) foms += (foms.empty() ? "" : "; ") + std::string(f.description);
  sub_->add_option("--fom", fom_, "The figure of merit: " + foms)
      ->type_name(mrmc::names_of(mrmc::kFomNames, "|", "|"))
      ->check([](const std::string& s) {
        return must(mrmc::find_name(mrmc::kFomNames, s).has_value(),
                    ("must be " + mrmc::names_of(mrmc::kFomNames, ", ", " or ")).c_str());
      });
  std::string covs;
  for (const mrmc::CovName& c : mrmc::kCovNames) covs += (covs.empty() ? "" : ", ") + std::string(c.description);
  sub_->add_option("--cov", cov_, "The covariances of the figures: " + covs)
      ->type_name(mrmc::names_of(mrmc::kCovNames, "|", "|"))
      ->check([](const std::string& s) {
        return must(mrmc::find_name(mrmc::kCovNames, s).has_value(),
                    ("must be " + mrmc::names_of(mrmc::kCovNames, ", ", " or ")).c_str());
      });
  sub_->add_option("--boot", boot_, "The bootstrap's resamples, 2 or more (default 2000; with --cov bootstrap)")
      ->type_name("N")
      ->check([](const std::string& s) {
        return must(count_between(s, 2, 100000000).has_value(), "must be a whole number from 2 to 100000000");
      });
  sub_->add_option("--seed", seed_, "The seed of the bootstrap's generator (default 1; with --cov bootstrap)")
      ->type_name("S")
      ->check([](const std::string& s) {
        return must(whole_number<std::uint64_t>(s).has_value(), "must be a whole number from 0 to 2^64 - 1");
      });
  sub_->add_option("--modalities", modalities_, "The modalities to compare, two or more (default: every one)")
      ->type_name("A,B")
      ->check([](const std::string& s) { return modalities_fault(s); });
  sub_->add_option("--alpha", alpha_,
                   "The level of the tests; the intervals are of 1 - X (default 0.05), 0 < X < 1")
      ->type_name("X")
      ->check([](const std::string& s) {
        return must(fraction(s).has_value(), "must be a number between 0 and 1 (exclusive)");
      });
  sub_->add_option("--threads", threads_,
                   "Threads of the binormal fits (default: one per core); the results are the same for any "
                   "number")
      ->type_name("N")
      ->check([](const std::string& s) {
        return must(count_between(s, 1, 1024).has_value(), "must be a whole number from 1 to 1024");
      });
  // The columns of a long table and its truth codes, as analyze takes them.
  const std::string group = "Options";
  add_role_option(*sub_, tables::kReaderRole, columns_.reader, "", group, "", "must name a column");
  add_role_option(*sub_, tables::kModalityRole, columns_.modality, "", group, "", "must name a column");
  add_role_option(*sub_, tables::kCaseRole, columns_.case_id, "", group, "", "must name a column");
  add_role_option(*sub_, tables::kTruthRole, columns_.truth, "", group, "", "must name a column");
  add_role_option(*sub_, tables::kValueRole, columns_.value, "", group, "", "must name a column");
  add_truth_code_options(*sub_, positive_, negative_, group);
  sub_->add_flag("--strict", strict_,
                 "Fail on a table row that cannot be used or a reading without a finite binormal fit");
  for (std::size_t k = 0; k < kOutputs.size(); ++k)
    sub_->add_option(std::string(kOutputs[k].option), paths_[k], std::string(kOutputs[k].help))->type_name("PATH");
  sub_->add_flag("--quiet", quiet_, "No report on standard output");
  sub_->footer(
      "Standard output holds one output: the report, unless --quiet is given or --json or --plot is '-'.\n\n"
      "Exit status: 0 the analysis ended; 1 the study could not be read or analysed (with --strict: a row "
      "refused or a fit degenerate), or an output not written, with a message on standard error; 2 a usage "
      "error.\n\n"
      "The forms of a study: docs/GUIDE.md, section \"Reader studies\"; of other inputs: docs/GUIDE.md, section "
      "\"Input files\".\n\n"
      "Examples:\n"
      "  talven mrmc examples/franken_reader_study.csv --plot readers.svg\n"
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
    OutputFiles(file_, out, err).put("the JSON results to", json_, mrmc::to_json(r));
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
  const mrmc::FomName fom = *mrmc::find_name(mrmc::kFomNames, fom_);
  o.fom = fom.fom;
  o.resampling.method = mrmc::find_name(mrmc::kCovNames, cov_)->method;
  if (!fom.delong && o.resampling.method == mrmc::CovMethod::DeLong) {
    err << who << "--cov delong is for the empirical area only: with --fom " << fom.name
        << " use --cov jackknife or --cov bootstrap\n";
    return kUsageError;
  }
  if ((given("--boot") || given("--seed")) && o.resampling.method != mrmc::CovMethod::Bootstrap) {
    err << who << (given("--boot") ? "--boot" : "--seed") << " applies to the bootstrap: add --cov bootstrap\n";
    return kUsageError;
  }
  if (given("--boot")) o.resampling.boot = *count_between(boot_, 2, 100000000);
  if (given("--seed")) o.resampling.seed = *whole_number<std::uint64_t>(seed_);
  if (given("--alpha")) o.alpha = *fraction(alpha_);
  o.resampling.threads = given("--threads") ? *count_between(threads_, 1, 1024)
                                            : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (given("--modalities")) o.modalities = tables::split_list(modalities_);
  o.strict = strict_;
  o.columns = columns_;
  take_truth_codes(positive_, negative_, o.columns.truth_codes);

  // Standard output takes one output; each output's file name its ending.
  OutputPaths paths;
  for (std::size_t k = 0; k < kOutputs.size(); ++k)
    if (given(std::string(kOutputs[k].option).c_str())) paths[k] = paths_[k];
  if (const std::string why = output_paths_fault(paths); !why.empty()) {
    err << who << why << "\n";
    return kUsageError;
  }
  const std::string& report_ = paths_[0];
  const std::string& json_ = paths_[1];
  const std::string& plot_ = paths_[2];
  mrmc::TableColumns columns = columns_;
  take_truth_codes(positive_, negative_, columns.truth_codes);
  const bool codes_given = given("--positive") || given("--negative");
  const bool report_wanted =
      given("--report") || (!quiet_ && std::none_of(paths.begin(), paths.end(), [](const auto& p) { return p && *p == "-"; }));

  // The study (a file the command can use, as analyze checks it: not a
  // folder, a device or binary data; '-' the standard input), then the
  // options' fit to it.
  std::string text;
  {
    auto st = std::make_unique<State>();
    std::string why;
    if (!open_input_file(*st, file_, why)) return failed(file_ + ": " + why, given("--json"), out, err);
    std::ostringstream whole;
    whole << st->sys.in2.rdbuf();
    const bool read = !st->sys.in2.bad();
    close_input_file(*st);
    if (!read) return failed(file_ + ": cannot read the input file", given("--json"), out, err);
    text = std::move(whole).str();  // the file's text once, not twice
  }
  if (codes_given && mrmc::is_imrmc(text)) {
    err << who << (given("--positive") ? "--positive" : "--negative") << " gives the truth codes of a long table; "
        << file_ << " is an iMRMC file, whose truth is 0 or 1\n";
    return kUsageError;
  }
  const mrmc::StudyFile study = mrmc::read_study_text(text, file_, columns, strict_);
  std::vector<std::string> columns_named;
  for (const char* name : {"--reader", "--modality", "--case", "--truth", "--value"})
    if (given(name)) columns_named.push_back(name);
  const std::string* const column_values[] = {&columns_.reader, &columns_.modality, &columns_.case_id,
                                              &columns_.truth, &columns_.value};
  for (const std::string* c : column_values)
    if (!study.error.empty() && !study.header.empty() && !c->empty() && !tables::find_column(study.header, *c)) {
      // A column option that names no column of the table.
      err << "talven: " << study.error << "\n";
      return kUsageError;
    }
  if (study.error.empty()) {
    if (study.form == "iMRMC" && !columns_named.empty()) {
      err << who << columns_named.front() << " names a column of a long table; " << file_
          << " is an iMRMC file, whose columns are fixed\n";
      return kUsageError;
    }

    mrmc::ReaderStudy chosen;
    if (!o.modalities.empty())
      if (const std::string e = study.study.select(o.modalities, chosen); !e.empty()) {
        err << who << "--modalities " << modalities_ << ": " << e << " in " << file_ << "\n";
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
  if (given("--plot")) ok = outputs.put("the plot", plot_, mrmc::to_svg(r)) && ok;
  if (report_wanted)
    ok = outputs.put("the report file", given("--report") ? report_ : "-", mrmc::report_text(r)) && ok;
  return ok ? kAllFinal : kNotFinal;
}

}  // namespace talven::cli
