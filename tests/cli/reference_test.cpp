// The reference documents every option: each long option that the help of
// a command lists (the commands themselves taken from the program's help)
// appears in docs/REFERENCE.md, written as code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "mrmc/run.hpp"
#include "results/writers.hpp"
#include "run_command.hpp"

namespace talven::cli {
namespace {

using testing::Outcome;
constexpr auto talven = testing::run_talven;

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The commands of the program's help: the first word of each line of its
// "Commands:" block.
std::vector<std::string> commands_of(const std::string& help) {
  std::vector<std::string> names;
  std::istringstream in(help);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "Commands:") {
      inside = true;
      continue;
    }
    if (!inside) continue;
    if (line.rfind("  ", 0) != 0) break;
    std::istringstream words(line);
    std::string name;
    words >> name;
    if (!name.empty() && name.back() == ',') name.pop_back();
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

// The long options a help lists: on each option line (indented, starting
// with '-'), the names in its first column ("--modality,--treatment COL"
// gives both).
std::set<std::string> long_options_of(const std::string& help) {
  static const std::regex name("--[a-z0-9][a-z0-9-]*");
  std::set<std::string> names;
  std::istringstream in(help);
  for (std::string line; std::getline(in, line);) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == 0 || first == std::string::npos || line[first] != '-') continue;
    const std::size_t gap = line.find("  ", first);
    const std::string column = line.substr(first, gap == std::string::npos ? std::string::npos : gap - first);
    for (std::sregex_iterator m(column.begin(), column.end(), name), end; m != end; ++m) names.insert(m->str());
  }
  return names;
}

// Whether the text writes the option as code: "`--plot" not followed by
// more of a name (so that --plot-caption does not stand for --plot).
bool documented(const std::string& text, const std::string& option) {
  const std::string mark = "`" + option;
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
    const std::size_t after = at + mark.size();
    if (after == text.size()) return true;
    const char c = text[after];
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-')) return true;
  }
  return false;
}

TEST(Reference, TheOptionParserOfTheHelpFindsEachName) {
  const std::string help =
      "Options:\n"
      "  -h,--help                 Print this help and exit\n"
      "  --plot PATH               Write the plot; see --other in the text\n"
      "  --modality,--treatment COL\n"
      "                            The modality column, not --value\n"
      "  --plot-caption            A subtitle\n"
      "Examples:\n"
      "  talven analyze x.roc --json -\n";
  EXPECT_EQ(long_options_of(help),
            (std::set<std::string>{"--help", "--plot", "--modality", "--treatment", "--plot-caption"}));
  EXPECT_TRUE(documented("| `--plot PATH` |", "--plot"));
  EXPECT_TRUE(documented("the `--plot`", "--plot"));
  EXPECT_FALSE(documented("| `--plot-caption` |", "--plot"));
  EXPECT_FALSE(documented("--plot without backticks", "--plot"));
}

TEST(Reference, EveryOptionOfEveryCommandsHelpIsInTheReference) {
  const std::string reference = read_text(std::string(TALVEN_SOURCE_DIR) + "/docs/REFERENCE.md");
  ASSERT_FALSE(reference.empty()) << "docs/REFERENCE.md";

  const Outcome top = talven({"--help"});
  ASSERT_EQ(top.status, 0);
  const std::vector<std::string> commands = commands_of(top.out);
  for (const char* known : {"analyze", "mrmc", "convert"})
    EXPECT_NE(std::find(commands.begin(), commands.end(), known), commands.end()) << known << "\n" << top.out;

  std::vector<std::pair<std::string, std::string>> helps{{"talven --help", top.out}};
  for (const std::string& c : commands) {
    const Outcome h = talven({c, "--help"});
    EXPECT_EQ(h.status, 0) << c;
    helps.push_back({"talven " + c + " --help", h.out});
  }
  for (const auto& [what, help] : helps) {
    SCOPED_TRACE(what);
    const std::set<std::string> options = long_options_of(help);
    // The help was read: it lists --help and at least one option more.
    EXPECT_TRUE(options.count("--help")) << help;
    EXPECT_GE(options.size(), 2u) << help;
    for (const std::string& o : options)
      EXPECT_TRUE(documented(reference, o)) << o << " is listed by '" << what
                                            << "' but not in docs/REFERENCE.md (write it there as `" << o << "`)";
  }
}

// The columns of each command's results table (--table) are documented as
// they are declared: a row "| `name` | meaning |" each, in the command's
// part of the section "Results tables".
TEST(Reference, EveryColumnOfTheResultsTablesIsInTheReference) {
  const std::string reference = read_text(std::string(TALVEN_SOURCE_DIR) + "/docs/REFERENCE.md");
  const std::size_t section = reference.find("\n## Results tables\n");
  ASSERT_NE(section, std::string::npos) << "docs/REFERENCE.md has no section \"Results tables\"";
  const std::size_t end = reference.find("\n## ", section + 1);
  const std::string text = reference.substr(section, end - section);
  const std::size_t analyze = text.find("\n### talven analyze\n"), mrmc = text.find("\n### talven mrmc\n");
  ASSERT_NE(analyze, std::string::npos);
  ASSERT_NE(mrmc, std::string::npos);
  ASSERT_LT(analyze, mrmc);
  auto rows = [](const auto& columns) {
    std::vector<std::string> out;
    for (const auto& c : columns) out.push_back(std::string("| `") + c.name + "` | " + c.meaning + " |\n");
    return out;
  };
  const struct {
    const char* command;
    std::string part;
    std::vector<std::string> rows;
  } parts[] = {{"analyze", text.substr(analyze, mrmc - analyze), rows(results::table_columns())},
               {"mrmc", text.substr(mrmc), rows(mrmc::table_columns())}};
  for (const auto& p : parts) {
    EXPECT_FALSE(p.rows.empty()) << p.command;
    for (const std::string& row : p.rows)
      EXPECT_NE(p.part.find(row), std::string::npos) << "talven " << p.command << "'s table column\n" << row;
  }
}

}  // namespace
}  // namespace talven::cli
