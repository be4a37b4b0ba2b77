// The help's line wrapping and the suggestion of the nearest name: the edit
// distance against a plain recursive definition, the suggestions on a
// table of typos, and wrapped text that keeps every word, in order, within
// its width.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/help.hpp"

namespace talven::cli {
namespace {

// The optimal string alignment distance by its recursive definition.
std::size_t slow_distance(const std::string& a, const std::string& b) {
  // Turning an empty string into the other takes one insertion per letter, so the distance is the
  // other's length. Returning here also keeps the size() - 1 below from wrapping round.
  if (a.empty()) return b.size();
  if (b.empty()) return a.size();
  const std::string a1 = a.substr(0, a.size() - 1), b1 = b.substr(0, b.size() - 1);
  // The last step either drops a letter from a, drops one from b, or matches the two last letters,
  // which is free when they are equal and costs one otherwise.
  std::size_t d = std::min({slow_distance(a1, b) + 1, slow_distance(a, b1) + 1,
                            slow_distance(a1, b1) + (a.back() == b.back() ? 0 : 1)});
  // Two neighbouring letters swapped count as one edit, so "anlayze" is 1 away from "analyze" and
  // not 2. The pair is removed whole and so is not edited again. Both sizes must exceed 1, or the
  // size() - 2 indices would wrap.
  if (a.size() > 1 && b.size() > 1 && a.back() == b[b.size() - 2] && a[a.size() - 2] == b.back())
    d = std::min(d, slow_distance(a.substr(0, a.size() - 2), b.substr(0, b.size() - 2)) + 1);
  return d;
}

TEST(Help, EditDistanceAgreesWithItsDefinition) {
  struct Row {
    const char *a, *b;
    std::size_t d;
  };
  const Row rows[] = {{"analyze", "analyze", 0}, {"analyz", "analyze", 1},  {"anlayze", "analyze", 1},
                      {"", "abc", 3},            {"kitten", "sitting", 3}, {"--plto", "--plot", 1}};
  for (const Row& r : rows) {
    EXPECT_EQ(edit_distance(r.a, r.b), r.d) << r.a << " / " << r.b;
    EXPECT_EQ(edit_distance(r.b, r.a), r.d) << r.b << " / " << r.a;
  }
  // A fixed seed repeats the same words on each run. Five letters at most keep the exponential
  // recursion cheap, and an alphabet of three makes repeats and swaps frequent; either word may be
  // empty.
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> len(0, 5), letter(0, 2);
  for (int i = 0; i < 300; ++i) {
    std::string a, b;
    for (int k = len(gen); k > 0; --k) a += char('a' + letter(gen));
    for (int k = len(gen); k > 0; --k) b += char('a' + letter(gen));
    EXPECT_EQ(edit_distance(a, b), slow_distance(a, b)) << a << " / " << b;
  }
}

TEST(Help, SuggestsTheNearestNameOnlyWhenItIsNear) {
  const std::vector<std::string> commands{"analyze", "convert", "mrmc"};
  const std::vector<std::string> options{"--datasets", "--all", "--test", "--fpf", "--report", "--json", "--plot"};
  struct Row {
    std::string name;
    const std::vector<std::string>* known;
    std::string suggestion;
  };
  // An empty suggestion stands for two outcomes: no name is near enough, as for "--x", or the name
  // is itself a known one, as for "--json".
  const Row rows[] = {
      {"analyz", &commands, "analyze"},  {"anaylze", &commands, "analyze"}, {"conver", &commands, "convert"},
      {"frobnicate", &commands, ""},     {"--jsn", &options, "--json"},     {"--plto", &options, "--plot"},
      {"--dataset", &options, "--datasets"}, {"--x", &options, ""},         {"--json", &options, ""},
  };
  for (const Row& r : rows) EXPECT_EQ(nearest(r.name, *r.known), r.suggestion) << r.name;
  EXPECT_EQ(unknown_message("command", "analyz", commands), "unknown command 'analyz'; did you mean 'analyze'?");
  EXPECT_EQ(unknown_message("option", "--frob", options), "unknown option '--frob'");
}

TEST(Help, WrappedTextKeepsEveryWordWithinItsWidth) {
  const std::string text =
      "The input file (.roc, current or old form), or a table; the report goes to standard output unless "
      "--report names a file.\n  talven analyze examples/paired_ratings.roc --test bivariate\n\nLast line.";
  struct Row {
    std::size_t indent, width;
    bool first;
  };
  for (const Row r : {Row{0, 80, true}, Row{28, 80, false}, Row{4, 40, true}}) {
    const std::string out = wrap_text(text, r.indent, r.width, r.first);
    std::istringstream lines(out);
    std::string line;
    bool at_first = true;
    while (std::getline(lines, line)) {
      // With first false, wrap_text leaves the first line's indent to the caller, whose text
      // already fills those columns. The indent therefore counts towards that line's width, and
      // towards no later line's.
      EXPECT_LE(line.size() + (at_first && !r.first ? r.indent : 0), r.width) << line;
      at_first = false;
    }
    // The same words in the same order.
    std::istringstream a(text), b(out);
    std::vector<std::string> wa, wb;
    for (std::string w; a >> w;) wa.push_back(w);
    for (std::string w; b >> w;) wb.push_back(w);
    EXPECT_EQ(wa, wb);
    // The example keeps its own indentation; the empty line stays.
    EXPECT_NE(out.find("\n" + std::string(r.indent, ' ') + "  talven analyze"), std::string::npos);
    // Two adjacent newlines also show that the empty line carries no indent spaces.
    EXPECT_NE(out.find("\n\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace talven::cli
