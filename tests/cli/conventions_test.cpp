// The command line's conventions: the help of every command within 80
// columns, with its placeholders, ending with two examples and pointing to
// the guide's section on input files; a mistyped command or option named
// with the nearest known one; '-' as standard output for each output, and
// standard output taken by one output only; what the command writes ends its
// lines with LF; --each gives each data set's own fit beside the pairs.
#include <gtest/gtest.h>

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

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The display width of a UTF-8 line (its characters).
size_t columns(const std::string& line) {
  size_t n = 0;
  for (unsigned char c : line) n += (c & 0xC0) != 0x80;
  return n;
}

// The commands the program's help lists.
std::vector<std::string> commands_listed(const std::string& help) {
  std::vector<std::string> names;
  bool in = false;
  for (const std::string& l : lines_of(help)) {
    if (l == "Commands:") {
      in = true;
      continue;
    }
    if (in && l.rfind("  ", 0) != 0) break;
    if (in) {
      std::istringstream words(l);
      std::string name;
      words >> name;
      if (!name.empty() && name.back() == ',') name.pop_back();
      names.push_back(name);
    }
  }
  return names;
}

// The help with its wrapped lines joined again (a line end and the next
// line's indentation become one blank), so that a name split by the
// wrapping reads whole.
std::string wrap_joined(const std::string& text) {
  std::string flat;
  for (const std::string& l : lines_of(text)) {
    const size_t first = l.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    if (!flat.empty()) flat += ' ';
    flat += l.substr(first);
  }
  return flat;
}

TEST(Conventions, EveryHelpFits80ColumnsAndEndsWithTwoExamples) {
  const Outcome top = talven({"--help"});
  ASSERT_EQ(top.status, 0);
  // The usage shows both forms: the dialogue and each command.
  const auto top_lines = lines_of(top.out);
  const auto usage = std::find_if(top_lines.begin(), top_lines.end(),
                                  [](const std::string& l) { return l.rfind("Usage: talven ", 0) == 0; });
  ASSERT_NE(usage, top_lines.end()) << top.out;
  EXPECT_NE(usage->find("the dialogue"), std::string::npos);
  ASSERT_NE(usage + 1, top_lines.end());
  EXPECT_EQ((usage + 1)->find("talven analyze FILE [options]"), 7u) << *(usage + 1);

  const std::vector<std::string> commands = commands_listed(top.out);
  ASSERT_NE(std::find(commands.begin(), commands.end(), "analyze"), commands.end()) << top.out;
  std::vector<std::pair<std::string, std::string>> helps{{"talven --help", top.out}};
  for (const std::string& c : commands) {
    const Outcome h = talven({c, "--help"});
    EXPECT_EQ(h.status, 0) << c;
    helps.push_back({"talven " + c + " --help", h.out});
  }
  const std::string guide = read_file(fs::path(TALVEN_SOURCE_DIR) / "docs" / "GUIDE.md");
  for (const auto& [what, text] : helps) {
    SCOPED_TRACE(what);
    const auto lines = lines_of(text);
    for (const std::string& l : lines) EXPECT_LE(columns(l), 80u) << l;
    // It ends with two examples of the command line, no more.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "Examples:");
    for (size_t i = lines.size() - 2; i < lines.size(); ++i)
      EXPECT_EQ(lines[i].rfind("  talven ", 0), 0u) << lines[i];
    // The pointer to the guide's section on input files; every section a
    // help names is a heading of the guide.
    const std::string flat = wrap_joined(text);
    EXPECT_NE(flat.find("docs/GUIDE.md, section \"Input files\""), std::string::npos) << flat;
    for (size_t at = flat.find("section \""); at != std::string::npos; at = flat.find("section \"", at + 1)) {
      const size_t from = at + 9, to = flat.find('"', from);
      ASSERT_NE(to, std::string::npos);
      const std::string name = flat.substr(from, to - from);
      EXPECT_TRUE(guide.find("\n## " + name + "\n") != std::string::npos ||
                  guide.find("\n### " + name + "\n") != std::string::npos)
          << "section \"" << name << "\" is no heading of docs/GUIDE.md";
    }
  }

  // The placeholders of analyze's options.
  const Outcome a = talven({"analyze", "--help"});
  for (const char* opt : {"--datasets N[,M]", "--fpf X", "--report PATH", "--json PATH", "--plot PATH",
                          "--test bivariate|area|tpf", "--each", "--plot-caption"})
    EXPECT_NE(a.out.find("  " + std::string(opt)), std::string::npos) << opt;
}

TEST(Conventions, AMistypedNameIsNamedWithTheNearestOne) {
  WorkFolder work("cli_names");
  write_file(work.path() / "one.roc", read_file(kExamples / "rating_one_test.roc"));
  struct Row {
    std::vector<std::string> args;
    std::string says;  // "" for a run that is accepted
  };
  const Row rows[] = {
      {{"analyz", "one.roc"}, "talven: unknown command 'analyz'; did you mean 'analyze'?\n"},
      {{"anlayze", "one.roc"}, "talven: unknown command 'anlayze'; did you mean 'analyze'?\n"},
      {{"frobnicate"}, "talven: unknown command 'frobnicate'\n"},
      {{"--verison"}, "talven: unknown option '--verison'; did you mean '--version'?\n"},
      {{"analyze", "one.roc", "--jsn", "r.json"}, "talven analyze: unknown option '--jsn'; did you mean '--json'?\n"},
      {{"analyze", "one.roc", "--plto=roc.svg"}, "talven analyze: unknown option '--plto'; did you mean '--plot'?\n"},
      {{"analyze", "one.roc", "--frobnicate"}, "talven analyze: unknown option '--frobnicate'\n"},
      {{"analyze", "one.roc", "two.roc"}, "talven analyze: unexpected argument 'two.roc'"},
      // The British spelling is the same command.
      {{"analyse", "one.roc", "--quiet"}, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.args[0] + " " + (r.args.size() > 2 ? r.args[2] : ""));
    const Outcome o = talven(r.args);
    if (r.says.empty()) {
      EXPECT_EQ(o.status, kAllFinal) << o.err;
      EXPECT_EQ(o.err, "");
      continue;
    }
    EXPECT_EQ(o.status, kUsageError);
    EXPECT_EQ(o.err.rfind(r.says, 0), 0u) << o.err;
    EXPECT_NE(o.err.find("--help"), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
  }
}

// '-' is standard output for the report, the JSON and the plot alike;
// standard output then holds that output alone, with LF line ends.
TEST(Conventions, DashIsStandardOutputForEachOutput) {
  WorkFolder work("cli_dash");
  write_file(work.path() / "p.roc", read_file(kExamples / "paired_ratings.roc"));
  struct Row {
    std::string option;
    std::string starts;  // how standard output begins
  };
  const Row rows[] = {{"--report", "     Film         Digital"}, {"--json", "{"}, {"--plot", "<?xml"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.option);
    const Outcome o = talven({"analyze", "p.roc", "--test", "bivariate", r.option, "-"});
    EXPECT_EQ(o.status, kAllFinal) << o.err;
    EXPECT_EQ(o.out.rfind(r.starts, 0), 0u) << o.out.substr(0, 80);
    EXPECT_EQ(o.out.find('\r'), std::string::npos);
    EXPECT_FALSE(fs::exists(work.path() / "-"));
    // That output alone: no report after the JSON or the plot.
    if (r.option == "--json") {
      EXPECT_TRUE(json::accept(o.out));
    }
    if (r.option == "--plot") {
      EXPECT_EQ(o.out.find("</svg>"), o.out.size() - 7);
      write_file(work.path() / "p.svg", o.out);
      EXPECT_EQ(std::system("xmllint --noout p.svg"), 0);
    }
    if (r.option == "--report") {
      EXPECT_NE(o.out.find("Bivariate Chi-Square"), std::string::npos);
    }
  }
  // Written to files, the report, the JSON and the plot end their lines
  // with LF too (the dialogue writes its report with CR LF).
  ASSERT_EQ(talven({"analyze", "p.roc", "--report", "r.txt", "--json", "r.json", "--plot", "r.svg"}).status,
            kAllFinal);
  for (const char* file : {"r.txt", "r.json", "r.svg"}) {
    const std::string text = read_file(work.path() / file);
    EXPECT_NE(text.find("\n"), std::string::npos) << file;
    EXPECT_EQ(text.find('\r'), std::string::npos) << file;
  }

  // Two outputs on standard output are refused, as are several plots.
  struct Refused {
    std::vector<std::string> args;
    std::string says;
  };
  const Refused refused[] = {
      {{"--report", "-", "--json", "-"}, "--report - and --json - would both write to standard output"},
      {{"--json", "-", "--plot", "-"}, "--json - and --plot - would both write to standard output"},
      {{"--report", "-", "--plot", "-"}, "--report - and --plot - would both write to standard output"},
      {{"--all", "--plot", "-"}, "--plot - with --all would write several plots"},
      {{"--each", "--plot", "-"}, "--plot - with --each would write several plots"},
  };
  for (const Refused& r : refused) {
    std::vector<std::string> args{"analyze", "p.roc"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    const Outcome o = talven(args);
    EXPECT_EQ(o.status, kUsageError) << r.says;
    EXPECT_NE(o.err.find(r.says), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
  }
}

// --each: each data set's own single-condition fit, the same as analysing it
// alone, before the pairs of --all; a plot for each analysis.
TEST(Conventions, EachGivesEveryDataSetsOwnFitBesideThePairs) {
  WorkFolder work("cli_each");
  write_file(work.path() / "three.roc", read_file(kExamples / "three_tests.roc"));
  const Outcome o = talven({"analyze", "three.roc", "--each", "--all", "--test", "area", "--quiet", "--json",
                            "each.json", "--plot", "roc.svg"});
  ASSERT_EQ(o.status, kAllFinal) << o.err;
  const json an = json::parse(read_file(work.path() / "each.json"))["analyses"];
  const std::vector<std::vector<int>> expected{{1}, {2}, {3}, {1, 2}, {1, 3}, {2, 3}};
  ASSERT_EQ(an.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(an[i]["datasets"].get<std::vector<int>>(), expected[i]);
    EXPECT_EQ(an[i]["status"], "ok");
  }
  for (int d = 1; d <= 3; ++d) {
    SCOPED_TRACE(d);
    const Outcome alone =
        talven({"analyze", "three.roc", "--datasets", std::to_string(d), "--quiet", "--json", "-"});
    ASSERT_EQ(alone.status, kAllFinal);
    const json one = json::parse(alone.out)["analyses"][0];
    EXPECT_EQ(an[size_t(d - 1)]["conditions"], one["conditions"]);
    EXPECT_TRUE(fs::exists(work.path() / ("roc_" + std::to_string(d) + ".svg")));
  }
  for (const char* pair : {"roc_1_2.svg", "roc_1_3.svg", "roc_2_3.svg"}) EXPECT_TRUE(fs::exists(work.path() / pair));
  // Without --all, the data sets alone; a test then has nothing to compare.
  const Outcome alone = talven({"analyze", "three.roc", "--each", "--quiet", "--json", "-"});
  ASSERT_EQ(alone.status, kAllFinal);
  EXPECT_EQ(json::parse(alone.out)["analyses"].size(), 3u);
  const Outcome test = talven({"analyze", "three.roc", "--each", "--test", "area"});
  EXPECT_EQ(test.status, kUsageError);
  EXPECT_NE(test.err.find("--each without --all"), std::string::npos);
  // The report holds every analysis, in the same order.
  const Outcome report =
      talven({"analyze", "three.roc", "--each", "--all", "--test", "area", "--concise", "--report", "-"});
  ASSERT_EQ(report.status, kAllFinal);
  size_t at = 0, analyses = 0;
  while ((at = report.out.find("Final Estimates of the Binormal ROC Parameters", at)) != std::string::npos) {
    ++analyses;
    ++at;
  }
  EXPECT_EQ(analyses, 6u);
}

}  // namespace
}  // namespace talven::cli
