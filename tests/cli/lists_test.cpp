// The lists a user sees are declared once, and the commands take them from
// there: every usual name of a column role is in the help of the commands
// that read that column, and is found by the reader; every test name is
// taken by --test; a plot's file name names its form (a plot named roc.tiff
// is refused, not written as SVG under that name);
// mrmc takes the truth codes with --positive and --negative, as analyze
// does.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../sessions/harness.hpp"
#include "cli/outputs.hpp"
#include "pipeline/tests.hpp"
#include "run_command.hpp"
#include "tables/roles.hpp"

namespace talven::cli {
namespace {

using namespace session::harness;
using nlohmann::json;
using testing::run_talven;

const fs::path kFranken = fs::path(TALVEN_SOURCE_DIR) / "tests" / "mrmc" / "data" / "franken.csv";
const fs::path kExamples = fs::path(TALVEN_SOURCE_DIR) / "examples";

// `text` with its first line replaced by `header`.
std::string with_header(const std::string& text, const std::string& header) {
  return header + text.substr(text.find('\n'));
}

// Each column role's usual names are named in the help of mrmc and of
// analyze, and a long table whose columns bear any of them is read as the
// table of the first names.
TEST(DeclaredLists, EveryUsualColumnNameIsInTheHelpAndIsRead) {
  WorkFolder work("lists_roles");
  const std::string franken = read_file(kFranken);
  const std::string mrmc_help = run_talven({"mrmc", "--help"}).out;
  const std::string analyze_help = run_talven({"analyze", "--help"}).out;
  write_file(work.path() / "first.csv", franken);
  const auto reference = run_talven({"mrmc", "first.csv", "--quiet", "--json", "-"});
  ASSERT_EQ(reference.status, kAllFinal) << reference.err;
  const json want = json::parse(reference.out);
  for (const tables::ColumnRole& role : tables::kColumnRoles) {
    for (std::string_view name : role.names) {
      SCOPED_TRACE(std::string(role.role) + ": " + std::string(name));
      // Named in both helps (CLI11 may wrap the help, never within a name).
      EXPECT_NE(mrmc_help.find(std::string(name)), std::string::npos);
      EXPECT_NE(analyze_help.find(std::string(name)), std::string::npos);
      // The header of the Franken table with this role's column so named.
      std::string header;
      for (const tables::ColumnRole& r : tables::kColumnRoles)
        header += (header.empty() ? "" : ",") + std::string(&r == &role ? name : r.names[0]);
      write_file(work.path() / "named.csv", with_header(franken, header));
      const auto o = run_talven({"mrmc", "named.csv", "--quiet", "--json", "-"});
      ASSERT_EQ(o.status, kAllFinal) << o.err;
      json got = json::parse(o.out);
      EXPECT_EQ(got["fom_table"], want["fom_table"]);
      EXPECT_EQ(got["rrrc"], want["rrrc"]);
    }
  }
}

// mrmc takes other truth codes with --positive and --negative and gives the
// analysis of the 0/1 table; without them the codes are refused with the
// advice to give them; an iMRMC file, whose truth is 0 or 1, takes none.
TEST(DeclaredLists, MrmcTakesTheTruthCodesOfAnalyze) {
  WorkFolder work("lists_truth");
  std::string franken = read_file(kFranken);
  write_file(work.path() / "codes01.csv", franken);
  // The truth column is the fourth: 0 -> benign, 1 -> malignant.
  std::string coded = franken.substr(0, franken.find('\n') + 1);
  std::istringstream in(franken.substr(franken.find('\n') + 1));
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::istringstream cells(line);
    for (std::string c; std::getline(cells, c, ',');) f.push_back(c);
    ASSERT_EQ(f.size(), 5u);
    coded += f[0] + "," + f[1] + "," + f[2] + "," + (f[3] == "1" ? "malignant" : "benign") + "," + f[4] + "\n";
  }
  write_file(work.path() / "coded.csv", coded);
  const auto want = run_talven({"mrmc", "codes01.csv", "--quiet", "--json", "-"});
  ASSERT_EQ(want.status, kAllFinal) << want.err;
  const auto got =
      run_talven({"mrmc", "coded.csv", "--positive", "malignant", "--negative", "benign", "--quiet", "--json", "-"});
  ASSERT_EQ(got.status, kAllFinal) << got.err;
  EXPECT_EQ(json::parse(got.out)["fom_table"], json::parse(want.out)["fom_table"]);
  EXPECT_EQ(json::parse(got.out)["rrrc"], json::parse(want.out)["rrrc"]);

  const auto without = run_talven({"mrmc", "coded.csv", "--quiet", "--json", "-"});
  EXPECT_NE(without.status, kAllFinal);
  EXPECT_NE(without.err.find("--positive"), std::string::npos) << without.err;

  write_file(work.path() / "study.imrmc", "NR: 1\nBEGIN DATA:\n-1,c1,truth,0\n-1,c2,truth,1\nr1,c1,A,1\n");
  const auto imrmc = run_talven({"mrmc", "study.imrmc", "--positive", "yes"});
  EXPECT_EQ(imrmc.status, kUsageError);
  EXPECT_NE(imrmc.err.find("--positive gives the truth codes of a long table"), std::string::npos) << imrmc.err;
}

// Every declared test name is taken by --test and reaches the analysis; any
// other word is refused with the declared names.
TEST(DeclaredLists, EveryTestNameIsTaken) {
  WorkFolder work("lists_tests");
  write_file(work.path() / "p.roc", read_file(kExamples / "paired_ratings.roc"));
  for (const pipeline::TestKind& t : pipeline::kTests) {
    SCOPED_TRACE(std::string(t.name));
    std::vector<std::string> args{"analyze", "p.roc", "--test", std::string(t.name), "--quiet", "--json", "-"};
    if (t.code == 3) args.insert(args.end(), {"--fpf", "0.2"});
    const auto o = run_talven(args);
    ASSERT_EQ(o.status, kAllFinal) << o.err;
    const json j = json::parse(o.out);
    EXPECT_EQ(j["analyses"][0]["test"]["name"], std::string(t.name)) << j["analyses"][0]["test"].dump();
  }
  const auto bad = run_talven({"analyze", "p.roc", "--test", "roc"});
  EXPECT_EQ(bad.status, kUsageError);
  EXPECT_NE(bad.err.find(pipeline::test_names(", ", " or ")), std::string::npos) << bad.err;
  // Columns of a table given to --test instead of --tests: the message
  // points to --tests.
  write_file(work.path() / "s.csv", read_file(kExamples / "scores.csv"));
  const auto columns = run_talven({"analyze", "s.csv", "--test", "logistic,forest"});
  EXPECT_EQ(columns.status, kUsageError);
  EXPECT_NE(columns.err.find("named with --tests logistic,forest"), std::string::npos) << columns.err;
}

// A plot's form is its file name's ending (.svg, .png, .pdf, in any case),
// for analyze, mrmc and power alike: a name with another ending is refused
// before anything is read or written, a device takes any name (as SVG), and
// the per-analysis names of --all keep the ending.
TEST(DeclaredLists, APlotsFormIsItsFileNamesEnding) {
  WorkFolder work("lists_plot");
  write_file(work.path() / "p.roc", read_file(kExamples / "paired_ratings.roc"));
  write_file(work.path() / "f.csv", read_file(kFranken));
  const std::vector<std::string> power{"power", "f.csv", "--effect", "0.05", "--readers", "4", "--cases", "60"};
  struct Case {
    std::vector<std::string> args;
    std::string plot;
    int status;
    std::string written;  // the file written, when not the one named
    std::string begins;   // what the file written begins with
  } cases[] = {
      {{"analyze", "p.roc"}, "roc.tiff", kUsageError, "", ""},
      {{"analyze", "p.roc", "--all"}, "roc.jpeg", kUsageError, "", ""},
      {{"analyze", "p.roc"}, "roc", kUsageError, "", ""},
      {{"mrmc", "f.csv"}, "readers.gif", kUsageError, "", ""},
      {power, "power.eps", kUsageError, "", ""},
      {{"analyze", "p.roc"}, "roc.SVG", kAllFinal, "", "<?xml"},
      {{"analyze", "p.roc"}, "roc.png", kAllFinal, "", "\x89PNG\r\n"},
      {{"analyze", "p.roc", "--all"}, "all.Pdf", kAllFinal, "all_1_2.Pdf", "%PDF-"},
      {{"mrmc", "f.csv"}, "readers.svg", kAllFinal, "", "<?xml"},
      {{"mrmc", "f.csv"}, "readers.pdf", kAllFinal, "", "%PDF-"},
      {power, "power.png", kAllFinal, "", "\x89PNG\r\n"},
      {{"analyze", "p.roc"}, "/dev/null", kAllFinal, "", ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--plot", c.plot, "--quiet"});
    SCOPED_TRACE(args[0] + " " + c.plot);
    const auto o = run_talven(args);
    EXPECT_EQ(o.status, c.status) << o.err;
    if (c.status == kUsageError) {
      EXPECT_NE(o.err.find("--plot " + c.plot +
                           ": the plot is written as SVG, PNG or PDF by the file name's ending; give a name "
                           "ending in .svg, .png or .pdf"),
                std::string::npos)
          << o.err;
      EXPECT_FALSE(fs::exists(work.path() / c.plot));
    } else if (c.plot != "/dev/null") {
      const fs::path written = work.path() / (c.written.empty() ? c.plot : c.written);
      EXPECT_EQ(read_file(written).rfind(c.begins, 0), 0u) << written;
    }
  }
}

}  // namespace
}  // namespace talven::cli
