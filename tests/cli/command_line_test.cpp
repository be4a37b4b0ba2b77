// The command line: usage errors (status 2), analyses without final
// estimates and unusable input (status 1, a message naming the file and, for
// input errors, the line), the outputs it writes, and the real program's
// dispatch (no arguments: the dialogue).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../sessions/harness.hpp"
#include "cli/cli.hpp"
#include "run_command.hpp"
#include "textio/string_console.hpp"

namespace talven::cli {
namespace {

using namespace session::harness;
using nlohmann::json;

using testing::Outcome;
// The command run in this process with the tests' fixed clock.
constexpr auto talven = testing::run_talven;

// Small input files that show each ending.
const char* const kOneRating =
    "One rating test\r\nVEN\r\n\"Reader\"\r\nDNM5\r\n"
    "50\r\n20 15 8 5 2\r\n50\r\n3 6 10 14 17\r\n";
// Every actually-positive case above every actually-negative one: perfect
// separation, degenerate data.
const char* const kSeparated =
    "Separated\r\nVEN\r\n\"Marker\"\r\nCLL\r\n1\r\n2\r\n3\r\n4\r\n*\r\n5\r\n6\r\n7\r\n8\r\n*\r\n";
const char* const kTwoSets =
    "Two tests\r\nVEN\r\n\"A\" \"B\"\r\nCLL CLL\r\n"
    "0.1 0.3\r\n0.5 0.2\r\n0.9 1.1\r\n1.3 0.4\r\n0.2 0.8\r\n0.7 0.6\r\n1.0 1.4\r\n0.4 0.1\r\n*\r\n"
    "1.2 0.9\r\n1.8 1.6\r\n0.6 1.3\r\n2.2 1.1\r\n1.5 2.0\r\n0.8 0.7\r\n2.5 1.9\r\n1.1 1.5\r\n*\r\n";
const char* const kBadTotal = "Bad matrix\r\nVEN\r\n\"Reader\"\r\nDNM5\r\nfifty\r\n20 15 8 5 2\r\n";

TEST(CommandLine, UsageErrorsEndWithStatus2AndSayWhy) {
  WorkFolder work("cli_usage");
  write_file(work.path() / "one.roc", kOneRating);
  write_file(work.path() / "two.roc", kTwoSets);
  struct Row {
    std::vector<std::string> args;
    std::string says;
  };
  const Row rows[] = {
      {{"analyze"}, "FILE is required"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"analyze", "two.roc", "--bogus"}, "--bogus"},
      {{"analyze", "two.roc", "--datasets", "7"}, "--datasets"},
      {{"analyze", "two.roc", "--datasets", "1;2"}, "--datasets"},
      {{"analyze", "two.roc", "--datasets", "1,2", "--all"}, "excludes"},
      {{"analyze", "two.roc", "--test", "median"}, "--test"},
      {{"analyze", "two.roc", "--test", "tpf", "--fpf", "1"}, "--fpf"},
      {{"analyze", "two.roc", "--test", "tpf", "--fpf", "0"}, "--fpf"},
      {{"analyze", "two.roc", "--test", "tpf", "--fpf", "0.2x"}, "--fpf"},
      {{"analyze", "two.roc", "--test", "area", "--fpf", "0.2"}, "--fpf applies to the TPF test only"},
      {{"analyze", "two.roc", "--test", "tpf"}, "give --fpf X"},
      {{"analyze", "two.roc", "--datasets", "1", "--test", "area"}, "--test compares two data sets"},
      {{"analyze", "two.roc", "--datasets", "3"}, "holds 2 data sets"},
      {{"analyze", "one.roc", "--all"}, "--all needs two or more data sets"},
      {{"analyze", "one.roc", "--test", "area"}, "--test compares two data sets"},
  };
  for (const Row& r : rows) {
    std::string line;
    for (const auto& a : r.args) line += a + " ";
    SCOPED_TRACE(line);
    const Outcome o = talven(r.args);
    EXPECT_EQ(o.status, kUsageError);
    EXPECT_NE(o.err.find(r.says), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
  }
}

TEST(CommandLine, HelpAndVersion) {
  const Outcome v = talven({"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, "talven 1.0.1 BETA 2\n");
  const Outcome h = talven({"--help"});
  EXPECT_EQ(h.status, 0);
  EXPECT_NE(h.out.find("analyze"), std::string::npos);
  const Outcome ah = talven({"analyze", "--help"});
  EXPECT_EQ(ah.status, 0);
  for (const char* opt : {"--datasets", "--all", "--test", "--fpf", "--report", "--concise", "--json", "--plot",
                          "--quiet", "Exit status"})
    EXPECT_NE(ah.out.find(opt), std::string::npos) << opt;
}

TEST(CommandLine, AnalysesWithoutFinalEstimatesAndUnusableInputEndWithStatus1) {
  WorkFolder work("cli_status");
  write_file(work.path() / "separated.roc", kSeparated);
  write_file(work.path() / "bad_total.roc", kBadTotal);
  write_file(work.path() / "empty.roc", "");
  write_file(work.path() / "no_names.roc", "Title only\r\nVEN\r\n");
  write_file(work.path() / "short_matrix.roc", "T\r\nVEN\r\n\"A\"\r\nDNM5\r\n50\r\n20 15 8 5 2\r\n");
  struct Row {
    std::string file;
    std::string says;        // on standard error
    std::string status;      // in the JSON results
  };
  const Row rows[] = {
      {"separated.roc", "separated.roc: data set 1: degenerate data: Marginal data for condition 1 are Degenerate",
       "degenerate"},
      {"bad_total.roc", "bad_total.roc:5: ***** BAD FILE FORMAT ******", "failed"},
      {"empty.roc", "empty.roc: the file holds no input", "failed"},
      {"no_names.roc", "no_names.roc:2: ERROR: End of file encountered while reading Test Descriptions", "failed"},
      {"short_matrix.roc", "short_matrix.roc:6: ERROR: End of file encountered while reading DELVAR data.", "failed"},
      {"missing.roc", "missing.roc: cannot open the input file", "failed"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    const Outcome o = talven({"analyze", r.file, "--quiet", "--json", "out.json"});
    EXPECT_EQ(o.status, kNotFinal);
    EXPECT_NE(o.err.find(r.says), std::string::npos) << o.err;
    const json j = json::parse(read_file(work.path() / "out.json"));
    ASSERT_EQ(j["analyses"].size(), 1u);
    EXPECT_EQ(j["analyses"][0]["status"], r.status);
    EXPECT_FALSE(j["analyses"][0]["messages"].empty());
    EXPECT_TRUE(j["analyses"][0]["conditions"].empty());
  }
}

// Lines the readers skip (warnings, summed up in one line), and input after
// the first (a notice), are named with their line numbers; the analysis
// itself goes on as in the dialogue.
TEST(CommandLine, SkippedLinesAndFurtherInputAreNamed) {
  WorkFolder work("cli_notices");
  std::string file = kTwoSets;
  // Line 6 holds a word that is not a number, line 7 one value for two sets.
  file.insert(file.find("0.5 0.2"), "x 0.3\r\n0.4\r\n");
  file += "area\r\nA second input\r\n";
  write_file(work.path() / "notes.roc", file);
  const Outcome o = talven({"analyze", "notes.roc", "--quiet"});
  EXPECT_EQ(o.status, kAllFinal) << o.err;
  EXPECT_NE(o.err.find("notes.roc:6: warning: --- invalid form of input data --- (the case line \"x 0.3\" is skipped"),
            std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("notes.roc:7: warning: --- not enough data entered --- (the case line \"0.4\" is skipped"),
            std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("notes.roc: warning: 2 case lines were skipped (lines 6, 7); their cases are not in the "
                       "analysis"),
            std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("notes.roc:26: notice: the file holds further lines"), std::string::npos) << o.err;
}

TEST(CommandLine, WhereTheReportJsonAndPlotsGo) {
  WorkFolder work("cli_outputs");
  write_file(work.path() / "one.roc", kOneRating);
  write_file(work.path() / "three.roc", read_file(kExamples / "three_tests.roc"));

  // --report -: the Full report on standard output; --concise drops the echo.
  const Outcome full = talven({"analyze", "one.roc", "--report", "-"});
  EXPECT_EQ(full.status, kAllFinal) << full.err;
  EXPECT_NE(full.out.find("Final Estimates of the Binormal ROC Parameters"), std::string::npos);
  EXPECT_NE(full.out.find("Variance-Covariance Matrix"), std::string::npos);
  const Outcome concise = talven({"analyze", "one.roc", "--concise", "--report", "-"});
  EXPECT_NE(concise.out.find("Final Estimates of the Binormal ROC Parameters"), std::string::npos);
  EXPECT_EQ(concise.out.find("Variance-Covariance Matrix"), std::string::npos);

  // --quiet keeps standard output empty, also beside --report; --json -
  // holds only JSON.
  EXPECT_EQ(talven({"analyze", "one.roc", "--quiet"}).out, "");
  const Outcome to_file = talven({"analyze", "one.roc", "--report", "r.txt", "--quiet"});
  EXPECT_EQ(to_file.out, "");
  EXPECT_EQ(read_file(work.path() / "r.txt"), full.out);
  const Outcome js = talven({"analyze", "one.roc", "--json", "-"});
  const json j = json::parse(js.out);
  EXPECT_EQ(j["analyses"][0]["status"], "ok");
  EXPECT_EQ(j["analyses"][0]["datasets"], json::array({1}));

  // One plot per pair with --all, named from the stem.
  const Outcome all = talven({"analyze", "three.roc", "--all", "--test", "area", "--quiet", "--plot", "roc.svg"});
  EXPECT_EQ(all.status, kAllFinal) << all.err;
  for (const char* name : {"roc_1_2.svg", "roc_1_3.svg", "roc_2_3.svg"})
    EXPECT_TRUE(fs::exists(work.path() / name)) << name;
  EXPECT_FALSE(fs::exists(work.path() / "roc.svg"));
  // The ending that names the plot's form is kept, as written.
  const struct {
    const char* plot;
    int i, j;
    const char* path;
  } names[] = {{"out/plot", 2, 5, "out/plot_2_5.svg"},
               {"roc.svg", 1, 2, "roc_1_2.svg"},
               {"roc.PNG", 1, 3, "roc_1_3.PNG"},
               {"fig.v2.pdf", 3, 3, "fig.v2_3.pdf"},
               {"roc.txt", 1, 2, "roc.txt_1_2.svg"}};
  for (const auto& n : names) EXPECT_EQ(pair_plot_path(n.plot, n.i, n.j), n.path) << n.plot;

  // An unwritable destination is an error of status 1.
  const Outcome nowhere = talven({"analyze", "one.roc", "--quiet", "--json", "no/such/folder/x.json"});
  EXPECT_EQ(nowhere.status, kNotFinal);
  EXPECT_NE(nowhere.err.find("cannot write the JSON results"), std::string::npos);
}

// An output option never replaces the input file (by any name or link), nor
// a file that another option of the same run has written, nor a folder.
TEST(CommandLine, OutputsNeverReplaceTheInputOrEachOther) {
  WorkFolder work("cli_refused");
  write_file(work.path() / "one.roc", kOneRating);
  fs::create_directory(work.path() / "sub");
  fs::create_symlink("one.roc", work.path() / "link.roc");
  fs::create_symlink("one.roc", work.path() / "link.svg");
  const std::string input = read_file(work.path() / "one.roc");
  struct Case {
    std::vector<std::string> args;
    const char* why;
  } cases[] = {
      {{"--report", "one.roc"}, "it is the input file"},
      {{"--report", "./sub/../one.roc"}, "it is the input file"},
      {{"--json", "link.roc", "--quiet"}, "it is the input file"},
      {{"--plot", "link.svg", "--quiet"}, "it is the input file"},
      {{"--report", "sub"}, "it is a folder"},
      {{"--json", "same.out", "--report", "same.out"}, "this run has written it already"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"analyze", "one.roc"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = talven(args);
    EXPECT_EQ(o.status, kNotFinal) << c.args[1];
    EXPECT_NE(o.err.find(c.why), std::string::npos) << c.args[1] << ": " << o.err;
    EXPECT_EQ(read_file(work.path() / "one.roc"), input) << c.args[1];
  }
  // The first of two options naming one file is written; the second is refused.
  EXPECT_EQ(json::parse(read_file(work.path() / "same.out"))["analyses"][0]["status"], "ok");
}

// The real program: with arguments the command line, without them the
// dialogue exactly as before.
TEST(CommandLine, TheProgramDispatches) {
  WorkFolder work("cli_binary");
  write_file(work.path() / "one.roc", kOneRating);
  auto run_shell = [](const std::string& cmd, std::string& out) {
    FILE* p = popen(cmd.c_str(), "r");
    out.clear();
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = pclose(p);
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  };
  const std::string bin = TALVEN_BINARY;
  std::string out;
  EXPECT_EQ(run_shell(bin + " --version", out), 0);
  EXPECT_EQ(out, "talven 1.0.1 BETA 2\n");
  EXPECT_EQ(run_shell(bin + " analyze one.roc --json - --quiet", out), 0);
  EXPECT_EQ(json::parse(out)["analyses"][0]["status"], "ok");
  EXPECT_EQ(run_shell(bin + " analyze one.roc --datasets 9 2>/dev/null", out), 2);
  EXPECT_EQ(run_shell(bin + " analyze missing.roc 2>/dev/null", out), 1);
  EXPECT_EQ(run_shell(bin + " analyze one.roc 2>&1 >/dev/full", out), 1);
  EXPECT_NE(out.find("could not write the standard output"), std::string::npos) << out;
  EXPECT_EQ(run_shell(bin + " </dev/null", out), 0);
  EXPECT_NE(out.find("Do you want to use data from a previously created"), std::string::npos);
}

}  // namespace
}  // namespace talven::cli
