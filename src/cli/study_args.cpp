// The options of a reader study's analysis, shared by `talven mrmc` and
// `talven power`.  Values are read whole with std::from_chars: "20x" is no
// --boot.
#include "cli/study_args.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>

#include "cli/input_file.hpp"
#include "cli/table_options.hpp"
#include "mrmc/names.hpp"
#include "tables/cells.hpp"
#include "tables/roles.hpp"

namespace talven::cli {

namespace {

// A whole number from lo to hi.
std::optional<int> count_between(const std::string& s, int lo, int hi) {
  // Both ends count: with lo 2 and hi 100000000, "2" is taken and "1" gives nothing. The value is
  // looked at only once the text has proved to be a whole number.
  const auto v = whole_number<int>(s);
  return v && *v >= lo && *v <= hi ? v : std::nullopt;
}

// The modalities of --modalities: at least two, none twice.
std::string modalities_fault(const std::string& s) {
  const std::vector<std::string> names = tables::split_list(s);
  if (names.size() < 2) return "names at least 2 modalities to compare: A,B";
  // Each name is compared with those after it, exactly as written: "A,B,A" is refused when i = 0
  // meets j = 2.
  for (std::size_t i = 0; i < names.size(); ++i)
    for (std::size_t j = i + 1; j < names.size(); ++j)
      if (names[i] == names[j]) return "names modality \"" + names[i] + "\" twice";
  return "";
}

// The study options in their order of registration.
constexpr const char* kStudyOptions[] = {"--fom",      "--cov",    "--boot",     "--seed",     "--modalities",
                                         "--threads",  "--reader", "--modality", "--case",     "--truth",
                                         "--value",    "--positive", "--negative", "--strict"};

}  // namespace

// The ends are excluded: "0.05" gives 0.05, while "0", "1" and "nan" give nothing.
std::optional<double> fraction(const std::string& s) {
  const auto v = whole_number<double>(s);
  return v && std::isfinite(*v) && *v > 0 && *v < 1 ? v : std::nullopt;
}

// The options write into this object's own fields, so it must stay where it is until the command
// line is parsed. The checks set here are what lets to_options read the values without testing
// them again. `between` lets a command place options of its own between --modalities and
// --threads.
void StudyArgs::add(CLI::App& sub, const std::function<void(CLI::App&)>& between) {
  std::string foms;
  for (const mrmc::FomName& f : mrmc::kFomNames) foms += (foms.empty() ? "" : "; ") + std::string(f.description);
  sub.add_option("--fom", fom, "The figure of merit: " + foms)
      ->type_name(mrmc::names_of(mrmc::kFomNames, "|", "|"))
      ->check([](const std::string& s) {
        return must(mrmc::find_name(mrmc::kFomNames, s).has_value(),
                    ("must be " + mrmc::names_of(mrmc::kFomNames, ", ", " or ")).c_str());
      });
  std::string covs;
  for (const mrmc::CovName& c : mrmc::kCovNames) covs += (covs.empty() ? "" : ", ") + std::string(c.description);
  sub.add_option("--cov", cov, "The covariances of the figures: " + covs)
      ->type_name(mrmc::names_of(mrmc::kCovNames, "|", "|"))
      ->check([](const std::string& s) {
        return must(mrmc::find_name(mrmc::kCovNames, s).has_value(),
                    ("must be " + mrmc::names_of(mrmc::kCovNames, ", ", " or ")).c_str());
      });
  sub.add_option("--boot", boot, "The bootstrap's resamples, 2 or more (default 2000; with --cov bootstrap)")
      ->type_name("N")
      ->check([](const std::string& s) {
        return must(count_between(s, 2, 100000000).has_value(), "must be a whole number from 2 to 100000000");
      });
  sub.add_option("--seed", seed, "The seed of the bootstrap's generator (default 1; with --cov bootstrap)")
      ->type_name("S")
      ->check([](const std::string& s) {
        // The range comes from the type alone: 2^64 does not fit 64 unsigned bits and is refused.
        return must(whole_number<std::uint64_t>(s).has_value(), "must be a whole number from 0 to 2^64 - 1");
      });
  sub.add_option("--modalities", modalities, "The modalities to compare, two or more (default: every one)")
      ->type_name("A,B")
      ->check([](const std::string& s) { return modalities_fault(s); });
  // An empty std::function throws when called, hence the test.
  if (between) between(sub);
  sub.add_option("--threads", threads,
                 "Threads of the binormal fits (default: one per core); the results are the same for any "
                 "number")
      ->type_name("N")
      ->check([](const std::string& s) {
        return must(count_between(s, 1, 1024).has_value(), "must be a whole number from 1 to 1024");
      });
  // The columns of a long table and its truth codes, as analyze takes them.
  const std::string group = "Options";
  add_role_option(sub, tables::kReaderRole, columns.reader, "", group, "", "must name a column");
  add_role_option(sub, tables::kModalityRole, columns.modality, "", group, "", "must name a column");
  add_role_option(sub, tables::kCaseRole, columns.case_id, "", group, "", "must name a column");
  add_role_option(sub, tables::kTruthRole, columns.truth, "", group, "", "must name a column");
  add_role_option(sub, tables::kValueRole, columns.value, "", group, "", "must name a column");
  // The codes are kept as typed; table_columns turns them into truth codes later.
  add_truth_code_options(sub, positive, negative, group);
  sub.add_flag("--strict", strict,
               "Fail on a table row that cannot be used or a reading without a finite binormal fit");
}

// Gives the usage error, or an empty string. `sub` must be the command that add registered on,
// since CLI11 throws for an option name it does not know. After an error `o` may be partly filled
// and should not be used.
std::string StudyArgs::to_options(const CLI::App& sub, mrmc::Options& o) const {
  auto given = [&sub](const char* name) { return sub.get_option(name)->count() > 0; };
  // Read without a test: a typed name has passed its check, and the default of `fom`, like that of
  // `cov` below, must stay a name of its list.
  const mrmc::FomName f = *mrmc::find_name(mrmc::kFomNames, fom);
  o.fom = f.fom;
  o.resampling.method = mrmc::find_name(mrmc::kCovNames, cov)->method;
  // This looks at the method in force, typed or default, so it holds whether or not --cov was
  // given.
  if (!f.delong && o.resampling.method == mrmc::CovMethod::DeLong)
    return "--cov delong is for the empirical area only: with --fom " + std::string(f.name) +
           " use --cov jackknife or --cov bootstrap";
  // When both are given without the bootstrap, the message names --boot alone.
  if ((given("--boot") || given("--seed")) && o.resampling.method != mrmc::CovMethod::Bootstrap)
    return std::string(given("--boot") ? "--boot" : "--seed") + " applies to the bootstrap: add --cov bootstrap";
  // Set only when given, so that the defaults of mrmc::Options stand otherwise; the same goes for
  // the seed and the modalities.
  if (given("--boot")) o.resampling.boot = *count_between(boot, 2, 100000000);
  if (given("--seed")) o.resampling.seed = *whole_number<std::uint64_t>(seed);
  // hardware_concurrency may return 0 when the number of cores is not known; one thread is used
  // then.
  o.resampling.threads = given("--threads") ? *count_between(threads, 1, 1024)
                                            : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (given("--modalities")) o.modalities = tables::split_list(modalities);
  o.strict = strict;
  o.columns = table_columns();
  return {};
}

// The names come in the order of kStudyOptions, not as typed: "--seed 3 --boot 50" gives --boot,
// then --seed. `talven power` names the first one in its messages. An option missing from that
// list is not reported here, and one that add does not register makes get_option throw.
std::vector<std::string> StudyArgs::given(const CLI::App& sub) const {
  std::vector<std::string> out;
  for (const char* name : kStudyOptions)
    if (sub.get_option(name)->count() > 0) out.push_back(name);
  return out;
}

// The text returned tells only of a file that could not be opened; what `read` finds wrong in the
// content it must keep itself. The stream lives only during the call, so `read` must not hold on
// to it.
std::string read_study_input(const std::string& file, const std::function<void(std::istream&)>& read) {
  auto st = std::make_unique<State>();
  std::string why;
  if (!open_input_file(*st, file, why)) return file + ": " + why;
  read(st->sys.in2);
  close_input_file(*st);
  return {};
}

// Works on a copy, so `columns` stays as parsed and each call starts from the same values.
mrmc::TableColumns StudyArgs::table_columns() const {
  mrmc::TableColumns c = columns;
  take_truth_codes(positive, negative, c.truth_codes);
  return c;
}

// Can run only after the study is read, because its header and form are not known before. The text
// returned is a whole line with its prefix and line end, to be written as it is.
std::string columns_fit(const CLI::App& sub, const StudyArgs& args, const mrmc::StudyFile& study,
                        const std::string& file, const std::string& who) {
  const mrmc::TableColumns& columns = args.columns;
  const std::string* const column_values[] = {&columns.reader, &columns.modality, &columns.case_id, &columns.truth,
                                              &columns.value};
  // A column left empty was not named and is passed over. An error with every named column present
  // in the header, or with no header at all, is left to the caller.
  for (const std::string* c : column_values)
    if (!study.error.empty() && !study.header.empty() && !c->empty() && !tables::find_column(study.header, *c))
      return "talven: " + study.error + "\n";  // a column option that names no column of the table
  // Such a file has no columns to choose, so the first column or code option found is refused by
  // name rather than ignored.
  if (study.error.empty() && study.form == "iMRMC") {
    for (const char* name : {"--reader", "--modality", "--case", "--truth", "--value"})
      if (sub.get_option(name)->count() > 0)
        return who + name + " names a column of a long table; " + file + " is an iMRMC file, whose columns are fixed\n";
    for (const char* name : {"--positive", "--negative"})
      if (sub.get_option(name)->count() > 0)
        return who + name + " gives the truth codes of a long table; " + file + " is an iMRMC file, whose truth is 0 or 1\n";
  }
  return {};
}

void tell(std::ostream& err, const std::string& file, const results::Notice& n) {
  err << "talven: ";
  if (n.text.rfind(file + ":", 0) != 0)
    err << file << (n.line > 0 ? ":" + std::to_string(n.line) : std::string()) << ": ";
  if (n.kind == results::NoticeKind::Info) err << "notice: ";
  err << n.text << "\n";
}

}  // namespace talven::cli
