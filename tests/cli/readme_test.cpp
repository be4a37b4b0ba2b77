// What the README shows is the program's own: each command of the program
// in its shell examples runs (in a scratch folder that holds the shipped
// examples), as a command that ends or names a fault in its input, not as a
// usage error, and writes the files it names,
// and every line of its text excerpts is a line that those commands wrote
// or a line of a shipped example file it names ("..." marks a cut).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../sessions/harness.hpp"
#include "cli/outputs.hpp"
#include "run_command.hpp"

namespace talven::cli {
namespace {

using namespace session::harness;
using testing::Outcome;
constexpr auto talven = testing::run_talven;

struct Block {
  std::string kind;  // the word after the opening fence: sh, text, ...
  std::vector<std::string> lines;
};

// The fenced blocks of a Markdown text.
std::vector<Block> blocks_of(const std::string& text) {
  std::vector<Block> blocks;
  std::istringstream in(text);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("```", 0) == 0) {
      if (!inside) blocks.push_back({line.substr(3), {}});
      inside = !inside;
      continue;
    }
    if (inside) blocks.back().lines.push_back(line);
  }
  return blocks;
}

std::string trimmed_right(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

void add_lines(const std::string& text, std::set<std::string>& to) {
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) to.insert(trimmed_right(l));
}

// The commands of the program in a shell block: lines that start with
// "./build-run/talven " (a trailing backslash continues a line), split
// into words; anything after a '#' is a comment.
std::vector<std::vector<std::string>> commands_of(const Block& b) {
  std::vector<std::vector<std::string>> commands;
  std::string joined;
  for (const std::string& line : b.lines) {
    joined += line;
    if (!joined.empty() && joined.back() == '\\') {
      joined.pop_back();
      continue;
    }
    const std::string command = joined.substr(0, joined.find('#'));
    joined.clear();
    std::istringstream words(command);
    std::string first;
    words >> first;
    if (first != "./build-run/talven") continue;
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    commands.push_back(args);
  }
  return commands;
}

TEST(Readme, TheCommandsItShowsRunAndTheirOutputIsWhatItShows) {
  const std::string readme = read_file(fs::path(TALVEN_SOURCE_DIR) / "README.md");
  ASSERT_FALSE(readme.empty());
  const std::vector<Block> blocks = blocks_of(readme);
  // The commands run in a scratch folder that holds the shipped examples.
  WorkFolder work("readme_commands");
  fs::create_directories(work.path() / "examples");
  for (const auto& entry : fs::directory_iterator(kExamples))
    fs::copy_file(entry.path(), work.path() / "examples" / entry.path().filename());

  std::set<std::string> written;  // every line the commands wrote
  int run = 0;
  for (const Block& b : blocks) {
    if (b.kind != "sh") continue;
    for (const std::vector<std::string>& args : commands_of(b)) {
      std::string shown;
      for (const std::string& a : args) {
        ASSERT_EQ(a.find_first_of("'\"|<>;"), std::string::npos)
            << "a README command the test cannot run as plain words: " << a;
        shown += " " + a;
      }
      SCOPED_TRACE("talven" + shown);
      const Outcome o = talven(args);
      // It runs: an analysis that ends (0) or the message of an input the
      // README shows failing (1), never a usage error.
      EXPECT_TRUE(o.status == 0 || o.status == 1) << o.status << "\n" << o.err;
      add_lines(o.out, written);
      add_lines(o.err, written);
      for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        const bool output = std::any_of(kOutputs.begin(), kOutputs.end(),
                                        [&](const OutputKind& k) { return args[i] == k.option; });
        if (output && args[i + 1] != "-") {
          EXPECT_TRUE(fs::exists(args[i + 1])) << args[i + 1] << " was not written";
        }
      }
      ++run;
    }
  }
  EXPECT_GE(run, 3) << "the README shows no commands of the program";

  // The shipped examples the README names.
  for (const auto& entry : fs::directory_iterator(kExamples)) {
    const std::string name = "examples/" + entry.path().filename().string();
    if (readme.find(name) != std::string::npos) add_lines(read_file(entry.path()), written);
  }

  int checked = 0;
  for (const Block& b : blocks) {
    if (b.kind != "text") continue;
    for (const std::string& line : b.lines) {
      const std::string l = trimmed_right(line);
      if (l.empty() || l == "...") continue;
      EXPECT_TRUE(written.count(l)) << "the README shows a line the program did not write:\n" << l;
      ++checked;
    }
  }
  EXPECT_GE(checked, 10);
}

}  // namespace
}  // namespace talven::cli
