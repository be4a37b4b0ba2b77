// The command line's options, parsed with CLI11.
//
// talven                  the dialogue (main() does not come here)
// talven --help | --version
// talven analyze FILE [--datasets N[,M] | --all] [--test bivariate|area|tpf]
//        [--fpf X] [--report PATH] [--concise] [--json PATH] [--plot PATH] [--quiet]
//
// A usage error (an unknown option, a malformed value, options that exclude
// each other) ends the program with status 2 and a message on standard error.
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli.hpp"
#include "results/results.hpp"
#include "session/session.hpp"

namespace talven::cli {

namespace {

// "N" or "N,M" with data-set numbers 1 to 5.
bool parse_datasets(const std::string& s, std::pair<int, int>& out) {
  auto digit = [](char c) { return c >= '1' && c <= '5'; };
  if (s.size() == 1 && digit(s[0])) {
    out = {s[0] - '0', s[0] - '0'};
    return true;
  }
  if (s.size() == 3 && digit(s[0]) && s[1] == ',' && digit(s[2])) {
    out = {s[0] - '0', s[2] - '0'};
    return true;
  }
  return false;
}

// A number strictly between 0 and 1, written whole.
bool parse_fpf(const std::string& s, double& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && std::isfinite(v) && v > 0 && v < 1;
}

}  // namespace

int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err, Clock& clock) {
  CLI::App app{
      "TALVEN: maximum-likelihood estimation of binormal ROC curves from rating or continuous test\n"
      "results, and the comparison of two conditions (paired, partially paired or unpaired).\n"
      "Started without arguments, talven runs its interactive dialogue.",
      "talven"};
  app.set_version_flag("--version", std::string(results::kProgram) + " " + results::kVersion,
                       "Print the version and exit");
  app.require_subcommand(1);

  Options o;
  std::string datasets, test, fpf;
  CLI::App* an = app.add_subcommand("analyze", "Analyse an input file without the dialogue");
  an->add_option("FILE", o.file, "The input file (.roc), current or old form")->required();
  CLI::Option* ds = an->add_option("--datasets", datasets,
                                   "Data set N alone, or the pair N,M (default: 1,2 when the file holds two or "
                                   "more data sets, else 1)")
                        ->check([](const std::string& s) {
                          std::pair<int, int> p;
                          return parse_datasets(s, p) ? std::string()
                                                      : std::string("takes N or N,M with data-set numbers 1 to 5");
                        });
  CLI::Option* all =
      an->add_flag("--all", o.all, "Every pair of data sets in turn: (1,2), (1,3), ..., (n-1,n)");
  ds->excludes(all);
  all->excludes(ds);
  an->add_option("--test", test,
                 "The test of two conditions (default: the file's test line, else area)")
      ->check(CLI::IsMember({"bivariate", "area", "tpf"}));
  an->add_option("--fpf", fpf, "The false-positive fraction of the TPF test, 0 < X < 1")
      ->check([](const std::string& s) {
        double v = 0;
        return parse_fpf(s, v) ? std::string() : std::string("must be a number between 0 and 1 (exclusive)");
      });
  std::string report, json, plot;
  CLI::Option* report_opt =
      an->add_option("--report", report, "Write the text report to PATH (default: standard output)");
  an->add_flag("--concise", o.concise, "The concise report (no input echo and no matrices)");
  CLI::Option* json_opt = an->add_option(
      "--json", json, "Write the JSON results to PATH ('-' for standard output, in place of the report)");
  CLI::Option* plot_opt = an->add_option("--plot", plot,
                                         "Write the ROC plot (SVG) to PATH; with --all one plot per pair, "
                                         "named PATH without '.svg' followed by _N_M.svg");
  an->add_flag("--quiet", o.quiet, "No report on standard output");
  an->footer(
      "Exit status: 0 every analysis ended with final estimates; 1 one did not (degenerate data, no\n"
      "convergence, an input error), with a message on standard error; 2 a usage error.");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e, out, err);  // --help, --version
    err << "talven: " << e.what() << "\n"
        << "Run 'talven --help' or 'talven analyze --help' for the options.\n";
    return kUsageError;
  }

  if (report_opt->count() > 0) o.report = report;
  if (json_opt->count() > 0) o.json = json;
  if (plot_opt->count() > 0) o.plot = plot;
  if (!datasets.empty()) {
    std::pair<int, int> p;
    parse_datasets(datasets, p);
    o.datasets = p;
  }
  if (!test.empty()) o.test = test == "bivariate" ? 1 : test == "area" ? 2 : 3;
  if (!fpf.empty()) {
    double v = 0;
    parse_fpf(fpf, v);
    o.fpf = v;
  }
  if (o.test && o.datasets && o.datasets->first == o.datasets->second) {
    err << "talven analyze: --test compares two data sets; --datasets names one\n";
    return kUsageError;
  }
  if (o.fpf && o.test && *o.test != 3) {
    err << "talven analyze: --fpf applies to the TPF test only (--test tpf)\n";
    return kUsageError;
  }
  return analyze(o, out, err, clock);
}

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  auto clock = session::make_local_clock();
  const int status = run(argc, argv, std::cout, std::cerr, *clock);
  std::cout.flush();
  if (!std::cout) {
    // A report or JSON that did not reach standard output is a failure.
    std::cerr << "talven: could not write the standard output\n";
    return status == kAllFinal ? kNotFinal : status;
  }
  return status;
}

}  // namespace talven::cli
