// The command line's options, parsed with CLI11.
//
// talven                  the dialogue (main() does not come here)
// talven --help | --version
// talven analyze FILE [--datasets N[,M] | --all] [--each] [--test NAME] [--fpf X]
//        [--report PATH] [--concise] [--json PATH] [--plot PATH] [--plot-caption]
//        [--quiet]                (analyse is the same command)
//        [--truth COL --positive V --negative V --tests A,B --ratings A,B
//         --direction A=low --long --case COL --reader COL --modality COL
//         --value COL]            (for a table)
// talven mrmc FILE [options]      a reader study (cli/mrmc.hpp)
// talven convert IN OUT [options] a table as an input file, or an input file
//                                 as a table (cli/convert.hpp)
//
// PATH '-' is standard output, which takes one output.  An unknown command
// or option is named, with the nearest known name when one is near.
//
// A usage error (an unknown option, a malformed value, options that exclude
// each other) ends the program with status 2 and a message on standard error.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/band.hpp"
#include "cli/cli.hpp"
#include "cli/convert.hpp"
#include "cli/help.hpp"
#include "cli/mrmc.hpp"
#include "cli/table_options.hpp"
#include "results/results.hpp"

namespace talven::cli {

namespace {

// "N" or "N,M" with data-set numbers from 1 (an input file holds up to
// five data sets, a table any number of tests: the file says which exist).
bool parse_datasets(const std::string& s, std::pair<int, int>& out) {
  auto number = [](const std::string& t, int& v) {
    if (t.empty() || t.size() > 4 || t[0] == '0') return false;
    v = 0;
    for (char c : t) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    return true;
  };
  const size_t comma = s.find(',');
  if (comma == std::string::npos) {
    if (!number(s, out.first)) return false;
    out.second = out.first;
    return true;
  }
  return number(s.substr(0, comma), out.first) && number(s.substr(comma + 1), out.second);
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
      "TALVEN: maximum-likelihood estimation of binormal ROC curves from rating or continuous test results, "
      "and the comparison of two conditions (paired, partially paired or unpaired). Started without "
      "arguments, talven runs its interactive dialogue.",
      "talven"};
  // Every command's help is kept within 80 columns, its options named with
  // what they take.  (Commands inherit the formatter when they are added.)
  auto help = std::make_shared<HelpFormatter>();
  help->label("Subcommands", "Commands");
  help->label("Positionals", "Arguments");
  app.formatter(help);
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.set_version_flag("--version", std::string(results::kProgram) + " " + results::kVersion,
                       "Print the version and exit");
  app.require_subcommand(1);
  const std::string examples =
      "The form of an input file: docs/GUIDE.md, section \"Input files\".\n\n"
      "Examples:\n"
      "  talven analyze examples/paired_ratings.roc --test bivariate --plot roc.svg\n"
      "  talven analyze examples/three_tests.roc --all --each --quiet --json -";
  app.footer("Run 'talven COMMAND --help' for the options of a command.\n\n" + examples);

  Options o;
  std::string datasets, test, fpf;
  CLI::App* an = app.add_subcommand("analyze", "Analyse an input file without the dialogue");
  an->alias("analyse");
  an->group("Commands");
  // Unknown names are answered with the nearest known one (below).
  an->allow_extras();
  an->add_option("FILE", o.file,
                 "The input file (.roc), current or old form, or a table (.csv, .tsv, .txt); - reads it from "
                 "standard input")
      ->required();
  CLI::Option* ds = an->add_option("--datasets", datasets,
                                   "Data set N alone, or the pair N,M (a table's tests are numbered in their order; "
                                   "default: 1,2 when the file holds two or "
                                   "more data sets, else 1)")
                        ->type_name("N[,M]")
                        ->check([](const std::string& s) {
                          std::pair<int, int> p;
                          return parse_datasets(s, p) ? std::string()
                                                      : std::string("takes N or N,M with data-set numbers from 1");
                        });
  CLI::Option* all =
      an->add_flag("--all", o.all, "Every pair of data sets in turn: (1,2), (1,3), ..., (n-1,n)");
  ds->excludes(all);
  all->excludes(ds);
  CLI::Option* each = an->add_flag(
      "--each", o.each,
      "Each data set's own single-condition fit, one Az per test (with --all, before the pairs)");
  each->excludes(ds);
  ds->excludes(each);
  an->add_option("--test", test,
                 "The test of two conditions (default: the file's test line, else area)")
      ->type_name("bivariate|area|tpf")
      ->check([](const std::string& s) {
        return s == "bivariate" || s == "area" || s == "tpf" ? std::string()
                                                               : std::string("must be bivariate, area or tpf");
      });
  an->add_option("--fpf", fpf, "The false-positive fraction X of the TPF test, strictly between 0 and 1")
      ->type_name("X")
      ->check([](const std::string& s) {
        double v = 0;
        return parse_fpf(s, v) ? std::string() : std::string("must be a number between 0 and 1 (exclusive)");
      });
  std::string report, json, plot;
  CLI::Option* report_opt =
      an->add_option("--report", report,
                     "Write the text report to PATH ('-' for standard output, the default unless another "
                     "output is '-' or --quiet is given)")
          ->type_name("PATH");
  an->add_flag("--concise", o.concise, "The concise report (no input echo and no matrices)");
  CLI::Option* json_opt =
      an->add_option("--json", json, "Write the JSON results to PATH ('-' for standard output)")->type_name("PATH");
  CLI::Option* plot_opt = an->add_option("--plot", plot,
                                         "Write the ROC plot (SVG) to PATH ('-' for standard output); with --all "
                                         "or --each one plot per analysis: roc.svg gives roc_1_2.svg, roc_1.svg, ...")
                              ->type_name("PATH");
  an->add_flag("--plot-caption", o.plot_caption,
               "A subtitle on the plot: the design, the case counts and the test's result");
  an->add_flag("--quiet", o.quiet, "No report on standard output");
  std::string pauc;
  an->add_option("--pauc", pauc,
                 "Partial areas over F1 <= FPF <= F2 (0 <= F1 < F2 <= 1), with a section after the report")
      ->check([](const std::string& s) {
        double f1 = 0, f2 = 0;
        std::string why;
        return parse_band(s, f1, f2, why) ? std::string() : why;
      })
      ->type_name("F1,F2");
  an->add_flag("--thresholds", o.thresholds,
               "The thresholds behind the operating points and Youden's optimum, in a section after the report");
  an->add_flag("--strict", o.strict,
               "Any warning (a skipped line, a file that ends inside a group, a cut text) fails the analysis");
  TableArgs table;
  add_table_options(*an, table);
  an->footer(
      "Standard output holds one output: the report, unless --quiet is given or --json or --plot is '-'.\n\n"
      "Exit status: 0 every analysis ended with final estimates; 1 one did not (degenerate data, no "
      "convergence, an input error), with a message on standard error; 2 a usage error.\n\n" +
      examples);

  // talven mrmc FILE: a reader study (its own file).
  MrmcCommand mrmc(app);
  // talven convert IN OUT: between tables and input files.
  ConvertCommand convert(app);

  // A command name that is not one: the nearest one is suggested.  (The
  // option of the program itself are --help and --version.)
  if (argc >= 2) {
    const std::string first = argv[1];
    std::vector<std::string> commands;
    for (const CLI::App* sub : app.get_subcommands({})) {
      commands.push_back(sub->get_name());
      for (const std::string& a : sub->get_aliases()) commands.push_back(a);
    }
    const bool known = std::find(commands.begin(), commands.end(), first) != commands.end();
    const std::vector<std::string> own{"--help", "-h", "--version"};
    if (!first.empty() && first[0] != '-' && !known) {
      err << "talven: " << unknown_message("command", first, commands) << "\n"
          << "Run 'talven --help' for the commands.\n";
      return kUsageError;
    }
    if (!first.empty() && first[0] == '-' && std::find(own.begin(), own.end(), first) == own.end()) {
      err << "talven: " << unknown_message("option", first, own) << "\n"
          << "Run 'talven --help' for the commands and their options.\n";
      return kUsageError;
    }
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e, out, err);  // --help, --version
    // The help of the command given, else of analyze.
    std::string command = "analyze";
    for (const CLI::App* sub : app.get_subcommands({}))
      if (argc >= 2 && sub->check_name(argv[1])) command = sub->get_name();
    err << "talven: " << e.what() << "\n"
        << "Run 'talven --help' or 'talven " << command << " --help' for the options.\n";
    return kUsageError;
  }
  if (mrmc.parsed()) return mrmc.run(out, err);
  if (convert.parsed()) return convert.run(out, err);
  // The first unknown option, else the first argument too many.
  if (const std::string extras = extras_message(*an); !extras.empty()) {
    err << extras;
    return kUsageError;
  }

  if (const std::string why = take_table_options(table, o); !why.empty()) {
    err << "talven analyze: " << why << "\n";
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
  if (!pauc.empty()) {
    double f1 = 0, f2 = 0;
    std::string why;
    parse_band(pauc, f1, f2, why);
    o.pauc = std::make_pair(f1, f2);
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
  // Standard output takes one output.
  std::vector<std::string> on_stdout;
  if (o.report && *o.report == "-") on_stdout.push_back("--report -");
  if (o.json && *o.json == "-") on_stdout.push_back("--json -");
  if (o.plot && *o.plot == "-") on_stdout.push_back("--plot -");
  if (on_stdout.size() > 1) {
    err << "talven analyze: " << on_stdout[0] << " and " << on_stdout[1]
        << " would both write to standard output; give one of them a file\n";
    return kUsageError;
  }
  if (o.plot && *o.plot == "-" && (o.all || o.each)) {
    err << "talven analyze: --plot - with " << (o.all ? "--all" : "--each")
        << " would write several plots to standard output; give a file name (roc.svg gives roc_1_2.svg, ...)\n";
    return kUsageError;
  }
  if ((o.test || o.fpf) && o.each && !o.all) {
    err << "talven analyze: " << (o.test ? "--test" : "--fpf")
        << " compares two data sets; --each without --all analyses each data set alone\n";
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
  LocalClock clock;
  const int status = run(argc, argv, std::cout, std::cerr, clock);
  std::cout.flush();
  if (!std::cout) {
    // A report or JSON that did not reach standard output is a failure.
    std::cerr << "talven: could not write the standard output\n";
    return status == kAllFinal ? kNotFinal : status;
  }
  return status;
}

}  // namespace talven::cli
