// talven power PILOT: the power of a planned reader study, or the cases it
// needs, from a pilot (a reader-study file as `talven mrmc` reads it, or the
// JSON that `talven mrmc --json` wrote) or from conjectured components
// (--components).  The command maps its options to power::Options and the
// plan's record to its outputs (report, JSON, table, plot); the checks and
// the computation are power::plan's.
//
// Values are read whole with std::from_chars.  A usage error (a malformed
// value, options the plan refuses, options that do not fit the pilot) ends
// the command with status 2 before anything is written; a pilot that cannot
// be read or analysed with status 1 and its message.
#include "cli/power.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli.hpp"
#include "cli/help.hpp"
#include "cli/outputs.hpp"
#include "power/power.hpp"
#include "tables/cells.hpp"

namespace talven::cli {

namespace {

// The outputs of the command besides the report, declared once: the option,
// its name in messages, its writer, and whether it is a plot (written as
// SVG, PNG or PDF by its file name's ending).
struct PowerOutput {
  const char* option;
  const char* what;
  std::string (*write)(const power::Results&);
  bool plot;
};
constexpr PowerOutput kPowerOutputs[] = {
    {"--json", "the JSON results to", power::to_json, false},
    {"--table", "the table to", power::to_table, false},
    {"--plot", "the plot", power::to_svg, true},
};

// "J" or "J1-J2", whole numbers (their order and range are the plan's to
// check).
bool parse_readers(const std::string& s, int& from, int& to) {
  const std::size_t dash = s.find('-');
  if (dash == std::string::npos) {
    const auto j = whole_number<int>(s);
    if (!j) return false;
    from = to = *j;
    return true;
  }
  const auto a = whole_number<int>(s.substr(0, dash)), b = whole_number<int>(s.substr(dash + 1));
  if (!a || !b) return false;
  from = *a, to = *b;
  return true;
}

// The analyses of --analysis: one name of the declared list, or "all";
// joined by `bar` ("rrrc|frrc|rrfc|all"), else listed ("rrrc, frrc, rrfc or
// all").
std::string analysis_names(bool bar) {
  std::string names;
  for (const auto& a : power::kAnalyses) names += std::string(names.empty() ? "" : bar ? "|" : ", ") + a.name;
  return names + (bar ? "|all" : " or all");
}

}  // namespace

PowerCommand::PowerCommand(CLI::App& app) {
  sub_ = app.add_subcommand("power", "Plan a reader study from a pilot: power, cases");
  sub_->group("Commands");
  sub_->allow_extras();  // unknown names are answered with the nearest known one
  sub_->add_option("PILOT", pilot_,
                   "The pilot: a reader study (a long table or an iMRMC file, as talven mrmc reads it) or the "
                   "JSON that talven mrmc --json wrote; - reads it from standard input");
  sub_->add_option("--components", components_,
                   "Conjectured components instead of a pilot (Hillis and Schartz 2018): the pilot-sized error "
                   "variance and covariances, Var(T*R) and the pilot's cases")
      ->type_name("var_tr=X,var=X,cov1=X,cov2=X,cov3=X,cases=N");
  sub_->add_option("--effect", effect_, "The difference of the two modalities' mean figures to detect (nonzero)")
      ->type_name("D")
      ->required()
      ->check([](const std::string& s) { return must(whole_number<double>(s).has_value(), "must be a number"); });
  sub_->add_option("--readers", readers_, "The readers of the planned study: J, or each J from J1 to J2 (at least 2)")
      ->type_name("J|J1-J2")
      ->required()
      ->check([](const std::string& s) {
        int a = 0, b = 0;
        return must(parse_readers(s, a, b), "must be J or J1-J2, whole numbers");
      });
  sub_->add_option("--cases", cases_, "The power of a study of K cases (at least 2)")
      ->type_name("K")
      ->check([](const std::string& s) { return must(whole_number<long>(s).has_value(), "must be a whole number"); });
  sub_->add_option("--target-power", target_, "The least cases that give power P or more (P between 0 and 1)")
      ->type_name("P")
      ->check([](const std::string& s) { return must(whole_number<double>(s).has_value(), "must be a number"); });
  sub_->add_option("--alpha", alpha_, "The level X of the planned test, between 0 and 1 (default 0.05)")
      ->type_name("X")
      ->check([](const std::string& s) { return must(whole_number<double>(s).has_value(), "must be a number"); });
  std::string analyses_help = "The analysis planned for (default rrrc):";
  for (const auto& a : power::kAnalyses) analyses_help += std::string(" ") + a.name + ", " + a.title + ";";
  analyses_help += " all, the three";
  sub_->add_option("--analysis", analysis_, analyses_help)
      ->type_name(analysis_names(true))
      ->check([](const std::string& s) {
        return s == "all" || power::analysis_named(s) ? std::string() : "must be one of " + analysis_names(false);
      });
  sub_->add_option("--max-cases", max_cases_,
                   "The most cases the search for --target-power goes to (default " +
                       std::to_string(power::kMaxCasesDefault) + ")")
      ->type_name("N")
      ->check([](const std::string& s) { return must(whole_number<long>(s).has_value(), "must be a whole number"); });
  study_.add(*sub_);
  sub_->add_option("--report", report_,
                   "Write the text report to PATH ('-' for standard output, the default unless another output "
                   "is '-' or --quiet is given)")
      ->type_name("PATH");
  sub_->add_option("--json", json_, "Write the JSON results to PATH ('-' for standard output)")->type_name("PATH");
  sub_->add_option("--table", table_, "Write the table (CSV, one row per analysis and J) to PATH ('-' for "
                                      "standard output)")
      ->type_name("PATH");
  sub_->add_option("--plot", plot_,
                   "Write the plot of power against cases to PATH ('-' for standard output)" + plot_forms_help())
      ->type_name("PATH");
  sub_->add_flag("--quiet", quiet_, "No report on standard output");
  sub_->footer(
      "The options from --fom to --strict apply to a pilot study file, which is analysed as talven mrmc "
      "analyses it; with more than two modalities --modalities A,B names the pair.\n\n"
      "Standard output holds one output: the report, unless --quiet is given or another output is '-'.\n\n"
      "Exit status: 0 every power found; 1 the pilot could not be read or analysed, a power is not defined or "
      "a target not reached (said on standard error), or an output not written; 2 a usage error.\n\n"
      "The pilots and the method: docs/GUIDE.md, section \"Planning a reader study\"; of other inputs: "
      "docs/GUIDE.md, section \"Input files\".\n\n"
      "Examples:\n"
      "  talven power study.json --effect 0.05 --readers 6 --target-power 0.8\n"
      "  talven power study.csv --effect 0.04 --readers 3-10 --cases 200 --table -");
}

int PowerCommand::run(std::ostream& out, std::ostream& err) const {
  const std::string who = "talven power: ";
  if (const std::string extras = extras_message(*sub_); !extras.empty()) {
    err << extras;
    return kUsageError;
  }
  auto given = [this](const char* name) { return sub_->get_option(name)->count() > 0; };
  auto usage = [&](const std::string& why) {
    err << who << why << "\n";
    return kUsageError;
  };

  power::Options o;
  o.effect = *whole_number<double>(effect_);
  parse_readers(readers_, o.readers_from, o.readers_to);
  if (given("--cases")) o.cases = *whole_number<long>(cases_);
  if (given("--target-power")) o.target_power = *whole_number<double>(target_);
  if (given("--alpha")) o.alpha = *whole_number<double>(alpha_);
  if (given("--max-cases")) o.max_cases = *whole_number<long>(max_cases_);
  if (analysis_ == "all") {
    o.analyses.clear();
    for (const auto& a : power::kAnalyses) o.analyses.push_back(a.id);
  } else {
    o.analyses = {*power::analysis_named(analysis_)};
  }
  if (given("--modalities")) o.modalities = tables::split_list(study_.modalities);
  if (given("--max-cases") && !given("--target-power"))
    return usage("--max-cases bounds the search of --target-power: give --target-power P, or leave it out");

  // The pilot: a file, or conjectured components.
  const bool file = given("PILOT");
  if (file == given("--components"))
    return usage(file ? "PILOT and --components exclude each other: plan from the pilot file or from the "
                        "conjectured components"
                      : "give the pilot: a reader-study file, the JSON that talven mrmc --json wrote, or "
                        "--components var_tr=X,var=X,cov1=X,cov2=X,cov3=X,cases=N");
  std::vector<std::string> study_only = study_.given(*sub_);
  study_only.erase(std::remove(study_only.begin(), study_only.end(), "--modalities"), study_only.end());
  if (file) {
    o.pilot.kind = power::PilotKind::Study;  // read once the options are checked
  } else {
    if (!study_only.empty()) return usage(study_only.front() + " applies to a pilot study file, not to --components");
    std::string why;
    o.pilot.components = power::parse_components(components_, why);
    if (!why.empty()) return usage("--components: " + why);
  }
  mrmc::Options study_options;
  if (const std::string e = study_.to_options(*sub_, study_options); !e.empty()) return usage(e);
  o.curves = given("--plot");

  // Standard output takes one output.
  std::vector<std::string> on_stdout;
  if (given("--report") && report_ == "-") on_stdout.push_back("--report -");
  const std::string* const paths[] = {&json_, &table_, &plot_};
  for (std::size_t i = 0; i < std::size(kPowerOutputs); ++i) {
    if (!given(kPowerOutputs[i].option)) continue;
    if (*paths[i] == "-") on_stdout.push_back(std::string(kPowerOutputs[i].option) + " -");
    if (kPowerOutputs[i].plot)
      if (const std::string why = plot_path_fault(*paths[i]); !why.empty())
        return usage(std::string(kPowerOutputs[i].option) + " " + *paths[i] + ": " + why);
  }
  if (on_stdout.size() > 1)
    return usage(on_stdout[0] + " and " + on_stdout[1] +
                 " would both write to standard output; give one of them a file");
  const bool report_wanted = given("--report") || (!quiet_ && on_stdout.empty());

  // The options are checked before the pilot is read; the pilot's fit to
  // them after.
  if (const std::string e = o.check(); !e.empty()) return usage(e);
  if (file) {
    if (const std::string why = read_study_input(pilot_,
                                                 [&](std::istream& in) {
                                                   o.pilot = power::read_pilot(in, pilot_, study_.table_columns(),
                                                                               study_.strict);
                                                 });
        !why.empty()) {
      err << "talven: " << why << "\n";
      return kNotFinal;
    }
    if (o.pilot.kind == power::PilotKind::Json) {
      if (!study_only.empty())
        return usage(study_only.front() + " applies to a pilot study file; " + pilot_ +
                     " is the JSON of talven mrmc, analysed already");
    } else {
      if (const std::string e = columns_fit(*sub_, study_, o.pilot.study, pilot_, who); !e.empty()) {
        err << e;
        return kUsageError;
      }
      o.pilot.study_options = study_options;
    }
  }

  const power::Results r = power::plan(o);
  for (const results::Notice& n : r.notices) {
    if (file)
      tell(err, pilot_, n);
    else
      err << who << n.text << "\n";
  }
  if (r.failure == power::Failure::Options) return usage(r.error);
  if (r.failure == power::Failure::Pilot) {
    err << "talven: " << r.error << "\n";
    return kNotFinal;
  }
  OutputFiles outputs(file ? pilot_ : "", out, err);
  bool ok = true;
  for (std::size_t i = 0; i < std::size(kPowerOutputs); ++i) {
    if (!given(kPowerOutputs[i].option)) continue;
    const std::string text = kPowerOutputs[i].write(r);
    ok = (kPowerOutputs[i].plot ? outputs.put_plot(*paths[i], text, std::nullopt)
                                : outputs.put(kPowerOutputs[i].what, *paths[i], text)) &&
         ok;
  }
  if (report_wanted) ok = outputs.put("the report file", given("--report") ? report_ : "-", power::report_text(r)) && ok;
  return ok && r.complete() ? kAllFinal : kNotFinal;
}

}  // namespace talven::cli
