// The command line's options, parsed with CLI11.
//
// talven                  the dialogue (main() does not come here)
// talven --help | --version
// talven analyze FILE [--datasets N[,M] | --all] [--each] [--test NAME] [--fpf X]
//        [--report PATH] [--concise] [--json PATH] [--table PATH] [--plot PATH]
//        [--plot-caption] [--plot-title TEXT] [--plot-size SIZE]
//        [--quiet] [--pauc F1,F2] [--thresholds] [--strict]
//        [--at-fpf F1,... --at-tpf T1,... --boot N --seed S]
//        [--band pointwise|simultaneous]
//                                 (analyse is the same command)
//        [--truth COL --positive V --negative V --tests A,B --ratings A,B
//         --direction A=low --long --case COL --reader COL --modality COL
//         --value COL]            (for a table)
// talven mrmc FILE [options]      a reader study (cli/mrmc.hpp)
// talven convert IN OUT [options] a table as an input file, or an input file
//                                 as a table (cli/convert.hpp)
// talven power PILOT [options]    planning a reader study (cli/power.hpp)
//
// PATH '-' is standard output, which takes one output.  An unknown command
// or option is named, with the nearest known name when one is near.
//
// A usage error (an unknown option, a malformed value, options that exclude
// each other) ends the program with status 2 and a message on standard error.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/band.hpp"
#include "cli/cli.hpp"
#include "cli/convert.hpp"
#include "cli/help.hpp"
#include "cli/mrmc.hpp"
#include "cli/outputs.hpp"
#include "cli/plot_options.hpp"
#include "cli/power.hpp"
#include "cli/study_args.hpp"
#include "cli/table_options.hpp"
#include "pipeline/tests.hpp"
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

// --at-fpf, --at-tpf, --boot, --seed and --band: the figures read off the
// curves, the bootstrap of the empirical ones, and the band of the plot.
// Any of the first four asks for the figures (the bootstrap alone gives
// Youden's empirical optimum its intervals).
struct ReadArgs {
  std::string at_fpf, at_tpf, boot, seed, band;
  std::vector<CLI::Option*> given;  // the four that ask for the figures

  void add(CLI::App& an) {
    auto fractions = [](const std::string& s) {
      std::vector<double> v;
      std::string why;
      return parse_fraction_list(s, v, why) ? std::string() : why;
    };
    given.push_back(an.add_option("--at-fpf", at_fpf,
                                  "Read each curve at these false-positive fractions (0 to 1): the fitted TPF with "
                                  "its delta-method 95% interval, the empirical TPF (sensitivity at specificity "
                                  "1 - F) with its bootstrap interval; in the JSON, the report's section after it "
                                  "and the plot")
                        ->type_name("F1,F2,...")
                        ->check(fractions));
    given.push_back(an.add_option("--at-tpf", at_tpf,
                                  "Read each curve at these true-positive fractions (0 to 1): the FPF, as --at-fpf")
                        ->type_name("T1,T2,...")
                        ->check(fractions));
    const std::string most = std::to_string(pipeline::ReadChoice::kMaxReplicates);
    given.push_back(an.add_option("--boot", boot,
                                  "Resamples of the stratified bootstrap of the empirical figures read off the "
                                  "curves and of Youden's empirical optimum (default 2000; 0: no intervals; at "
                                  "most " + most + ")")
                        ->type_name("N")
                        ->check([most](const std::string& s) {
                          return must(whole_number<int>(s).has_value(),
                                      ("must be a whole number from 0 to " + most).c_str());
                        }));
    given.push_back(an.add_option("--seed", seed,
                                  "The seed of the bootstrap (default 1); the results are the same for any number "
                                  "of threads")
                        ->type_name("S")
                        ->check([](const std::string& s) {
                          return must(whole_number<std::uint64_t>(s).has_value(),
                                      "must be a whole number from 0 to 2^64 - 1");
                        }));
    std::string names, help;
    for (const results::PlotBandName& b : results::kPlotBands) {
      names += (names.empty() ? "" : "|") + std::string(b.name);
      help += (help.empty() ? "" : "; ") + std::string(b.name) + ": " + b.description;
    }
    an.add_option("--band", band, "The band the plot shades around each fitted curve (default " +
                                      std::string(results::kPlotBands[0].name) + "): " + help +
                                      "; the simultaneous one also in the JSON")
        ->type_name(names)
        ->check([names](const std::string& s) {
          return must(band_of(s).has_value(), ("must be one of " + names).c_str());
        });
  }

  static std::optional<results::PlotBand> band_of(const std::string& s) {
    for (const results::PlotBandName& b : results::kPlotBands)
      if (s == b.name) return b.band;
    return std::nullopt;
  }

  // The options given into `o` (each value checked by its parser above;
  // the figures' fit is Choices::check's).
  void to_options(Options& o) const {
    if (!band.empty()) o.band = *band_of(band);
    if (std::none_of(given.begin(), given.end(), [](const CLI::Option* p) { return p->count() > 0; })) return;
    pipeline::ReadChoice r;
    std::string why;
    if (!at_fpf.empty()) parse_fraction_list(at_fpf, r.fpfs, why);
    if (!at_tpf.empty()) parse_fraction_list(at_tpf, r.tpfs, why);
    if (!boot.empty()) r.replicates = *whole_number<int>(boot);
    if (!seed.empty()) r.seed = *whole_number<std::uint64_t>(seed);
    r.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    o.reads = std::move(r);
  }
};

}  // namespace

int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err, Clock& clock,
        const InputText* input) {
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
      ->type_name(pipeline::test_names("|", "|"))
      ->check([](const std::string& s) {
        // A word that is no test name may be a table's test columns meant
        // for --tests (--test crp,albumin): the message names that option.
        return pipeline::test_code(s) ? std::string()
                                      : "must be " + pipeline::test_names(", ", " or ") +
                                            " (the test columns of a table are named with --tests " + s + ")";
      });
  an->add_option("--fpf", fpf, "The false-positive fraction X of the TPF test, strictly between 0 and 1")
      ->type_name("X")
      ->check([](const std::string& s) {
        double v = 0;
        return parse_fpf(s, v) ? std::string() : std::string("must be a number between 0 and 1 (exclusive)");
      });
  // The outputs, from their declarations; --plot with one plot per analysis.
  OutputPaths paths;
  std::array<std::string, kOutputs.size()> given_paths;
  std::array<CLI::Option*, kOutputs.size()> output_opts{};
  for (std::size_t k = 0; k < kOutputs.size(); ++k) {
    std::string help = output_help(kOutputs[k]);
    if (kOutputs[k].per_analysis)
      help += "; with --all or --each one per analysis: roc.svg gives roc_1_2.svg, roc_1.svg, ...";
    output_opts[k] = an->add_option(std::string(kOutputs[k].option), given_paths[k], help)->type_name("PATH");
    if (kOutputs[k].id == Output::Report)
      an->add_flag("--concise", o.concise, "The concise report of --report (no input echo and no matrices)");
  }
  an->add_flag("--plot-caption", o.plot_caption,
               "A subtitle on the plot: the design, the case counts and the test's result");
  add_plot_look_options(*an, o.plot_look, "the data's title");
  an->add_flag("--quiet", o.quiet, "No summary on standard output");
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
  // The figures read off the curves, their bootstrap, and the plot's band.
  ReadArgs reads;
  reads.add(*an);
  TableArgs table;
  add_table_options(*an, table);
  an->footer(
      "Standard output holds one output: the summary (a line per test and per comparison), unless --quiet is "
      "given or another output is '-'. The full report, with the sections of --pauc and --thresholds, is "
      "written with --report PATH only: scripts that read the report on standard output now give --report "
      "-.\n\n"
      "Exit status: 0 every analysis ended with final estimates; 1 one did not (degenerate data, no "
      "convergence, an input error), with a message on standard error; 2 a usage error.\n\n" +
      examples);

  // The other commands, set up unless the command is analyze: a command
  // line takes one command, and what follows analyze is analyze's (its
  // files, its options), so their options would only be built and dropped.
  const bool analyze_given = argc >= 2 && an->check_name(argv[1]);
  // talven mrmc FILE: a reader study (its own file).
  std::optional<MrmcCommand> mrmc;
  // talven convert IN OUT: between tables and input files.
  std::optional<ConvertCommand> convert;
  // talven power PILOT: planning a reader study.
  std::optional<PowerCommand> power;
  if (!analyze_given) {
    mrmc.emplace(app);
    convert.emplace(app);
    power.emplace(app);
  }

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
  if (mrmc && mrmc->parsed()) return mrmc->run(out, err);
  if (convert && convert->parsed()) return convert->run(out, err);
  if (power && power->parsed()) return power->run(out, err);
  // The first unknown option, else the first argument too many.
  if (const std::string extras = extras_message(*an); !extras.empty()) {
    err << extras;
    return kUsageError;
  }

  if (const std::string why = take_table_options(table, o); !why.empty()) {
    err << "talven analyze: " << why << "\n";
    return kUsageError;
  }
  for (std::size_t k = 0; k < kOutputs.size(); ++k)
    if (output_opts[k]->count() > 0) paths[k] = given_paths[k];
  for (std::size_t k = 0; k < kOutputs.size(); ++k) output_path(o, kOutputs[k].id) = paths[k];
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
  reads.to_options(o);
  if (!test.empty()) o.test = pipeline::test_code(test);
  if (!fpf.empty()) {
    double v = 0;
    parse_fpf(fpf, v);
    o.fpf = v;
  }
  if (const std::string why = o.check(); !why.empty()) {
    err << "talven analyze: " << why << "\n";
    return kUsageError;
  }
  if (input != nullptr && o.file == input->name) o.text = input->text;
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
