// One command over every source: the same data give the same analyses
// whether they come as an input file, as its wide table (talven convert) or
// as the long table of the same readings -- the same exit status, the same
// warnings on standard error (up to the file's name and how a source names
// its data sets), the same JSON (up to the input, the source record and the
// title) -- for every option set of a grid.  And the notices of a table
// reach standard error and --strict as an input file's do, worded for a
// table.  The passes of one command read an input file once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../sessions/harness.hpp"
#include "cli/source.hpp"
#include "results/writers.hpp"
#include "run_command.hpp"

namespace talven::cli {
namespace {

using namespace session::harness;
using nlohmann::json;
using testing::Outcome;
using testing::run_talven;
using testing::run_talven_holding;

const fs::path kExamples = fs::path(TALVEN_SOURCE_DIR) / "examples";

std::vector<std::string> split(const std::string& line, char d) {
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream in(line);
  while (std::getline(in, cell, d)) cells.push_back(cell);
  if (!line.empty() && line.back() == d) cells.emplace_back();
  return cells;
}

// The long table of a wide one (a truth column and one column per test,
// perhaps a case column): one row per reading, test by test (a long table's
// tests are numbered by their first rows), a case without an identifier
// named by its row; an empty cell is a reading not made.
std::string long_of(const std::string& wide) {
  std::istringstream in(wide);
  std::string line;
  std::getline(in, line);
  const std::vector<std::string> header = split(line, ',');
  const auto truth = std::size_t(std::find(header.begin(), header.end(), "truth") - header.begin());
  const auto id = std::size_t(std::find(header.begin(), header.end(), "case") - header.begin());
  std::vector<std::vector<std::string>> rows;
  while (std::getline(in, line))
    if (!line.empty()) rows.push_back(split(line, ','));
  std::string out = "case,truth,modality,value\n";
  for (std::size_t k = 0; k < header.size(); ++k) {
    if (k == truth || k == id) continue;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const std::vector<std::string>& cells = rows[r];
      const std::string name = id < cells.size() ? cells[id] : "c" + std::to_string(r + 1);
      if (k < cells.size() && !cells[k].empty())
        out += name + "," + cells[truth] + "," + header[k] + "," + cells[k] + "\n";
    }
  }
  return out;
}

// The warnings of standard error, each from "warning: " on, sorted; and the
// --strict line's count.
std::vector<std::string> warnings(const std::string& err) {
  std::vector<std::string> out;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    if (const auto at = line.find("warning: "); at != std::string::npos) out.push_back(line.substr(at));
    if (const auto at = line.find("--strict: "); at != std::string::npos) out.push_back(line.substr(at));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The JSON without what names the source.
json comparable(const std::string& text) {
  json j = json::parse(text);
  j.erase("input");
  j.erase("source");
  j.erase("title");
  // What the reader notes of its source's form (a table's count of missing
  // cells) has no counterpart in the other forms; warnings and errors do.
  json kept = json::array();
  for (const json& n : j["notices"])
    if (n["kind"] != "info") kept.push_back(n);
  j["notices"] = kept;
  return j;
}

// The first place where `b` differs from `a` ("" when none): numbers
// agree to 1e-12 relative (a table's cases may come in another order than
// the input file's, and a sum over them may then differ in its last bit).
std::string first_difference(const json& a, const json& b, const std::string& at = "") {
  if (a.is_number() && b.is_number()) {
    const double x = a.get<double>(), y = b.get<double>();
    return std::abs(x - y) <= 1e-12 * std::max(std::abs(x), std::abs(y)) ? "" : at + ": " + a.dump() + " vs " + b.dump();
  }
  if (a.type() != b.type() || a.size() != b.size()) return at + ": " + a.dump().substr(0, 200) + " vs " + b.dump().substr(0, 200);
  if (a.is_object()) {
    for (auto it = a.begin(); it != a.end(); ++it) {
      if (!b.contains(it.key())) return at + "/" + it.key() + ": missing";
      if (std::string d = first_difference(it.value(), b[it.key()], at + "/" + it.key()); !d.empty()) return d;
    }
    return "";
  }
  if (a.is_array()) {
    for (std::size_t i = 0; i < a.size(); ++i)
      if (std::string d = first_difference(a[i], b[i], at + "/" + std::to_string(i)); !d.empty()) return d;
    return "";
  }
  return a == b ? "" : at + ": " + a.dump().substr(0, 200) + " vs " + b.dump().substr(0, 200);
}

// Two tests held identical: the bivariate fit holds both correlations at
// their bound, with a warning for each.
std::string twin_tests() {
  std::string f = "Two identical tests\r\nVEN\r\n\"One\" \"Two\"\r\nCLL CLL\r\n";
  const double neg[] = {1.2, 2.3, 0.7, 1.9, 3.1, 2.2, 1.4, 0.3, 2.8, 1.1};
  const double pos[] = {3.4, 2.9, 4.8, 3.7, 2.1, 5.2, 4.1, 3.3, 2.6, 4.4};
  for (double v : neg) f += std::to_string(v) + " " + std::to_string(v) + "\r\n";
  f += "*\r\n";
  for (double v : pos) f += std::to_string(v) + " " + std::to_string(v) + "\r\n";
  return f + "*\r\n";
}

struct DataSet {
  std::string name;
  std::string input;                     // the input file's text
  std::vector<std::string> table_args;   // what a table cannot say: ratings, directions
};

TEST(Sources, AnInputFileAndItsTablesGiveTheSameAnalyses) {
  WorkFolder work("sources_grid");
  const DataSet sets[] = {
      {"paired_ratings", read_file(kExamples / "paired_ratings.roc"), {"--ratings", "Film,Digital"}},
      {"partially_paired", read_file(kExamples / "partially_paired.roc"), {"--ratings", "Reader A,Reader B"}},
      {"three_tests", read_file(kExamples / "three_tests.roc"),
       {"--ratings", "CT rating", "--direction", "Clearance=low"}},
      {"twins", twin_tests(), {}},
  };
  const std::vector<std::vector<std::string>> grid = {
      {},
      {"--pauc", "0,0.2"},
      {"--each"},
      {"--all", "--each"},
      {"--test", "bivariate"},
      {"--test", "area"},
      {"--test", "tpf", "--fpf", "0.3"},
      {"--thresholds", "--pauc", "0.1,0.4"},
      {"--strict"},
      {"--datasets", "2,1"},
      {"--datasets", "2"},
      {"--at-fpf", "0.1,0.3", "--at-tpf", "0.8", "--boot", "200", "--seed", "5", "--band", "simultaneous"},
      {"--all", "--each", "--at-fpf", "0.2", "--boot", "100"},
  };
  for (const DataSet& d : sets) {
    write_file(work.path() / (d.name + ".roc"), d.input);
    const Outcome c = run_talven({"convert", d.name + ".roc", d.name + ".csv"});
    ASSERT_EQ(c.status, kAllFinal) << c.err;
    const std::string wide = read_file(work.path() / (d.name + ".csv"));
    ASSERT_NE(wide.find("truth"), std::string::npos) << wide.substr(0, 200);
    write_file(work.path() / (d.name + "_long.csv"), long_of(wide));
    for (const auto& options : grid) {
      std::string shown = d.name;
      for (const std::string& a : options) shown += " " + a;
      SCOPED_TRACE(shown);
      auto run = [&](const std::string& file, const std::vector<std::string>& extra) {
        std::vector<std::string> args{"analyze", file, "--quiet", "--json", "-"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), extra.begin(), extra.end());
        return run_talven(args);
      };
      const Outcome file = run(d.name + ".roc", {});
      std::vector<std::string> long_args = d.table_args;
      long_args.push_back("--long");
      const Outcome tables[] = {run(d.name + ".csv", d.table_args), run(d.name + "_long.csv", long_args)};
      ASSERT_TRUE(file.status == kAllFinal || file.status == kNotFinal) << file.err;
      for (const Outcome& t : tables) {
        EXPECT_EQ(t.status, file.status) << t.err << "\n--- the input file:\n" << file.err;
        EXPECT_EQ(warnings(t.err), warnings(file.err)) << t.err << "\n--- the input file:\n" << file.err;
        ASSERT_TRUE(json::accept(t.out)) << t.err;
        EXPECT_EQ(first_difference(comparable(file.out), comparable(t.out)), "") << t.err;
      }
    }
  }
}

// A table held in memory (the Python module's columns) is read as the file
// of its name would be: the same status, standard error and JSON, its
// faults named at the same lines; a file of that name is neither read nor
// taken for the input.
TEST(Sources, ATableHeldInMemoryIsReadAsItsFile) {
  WorkFolder work("sources_held");
  const std::string scores = read_file(kExamples / "scores.csv");
  const struct {
    std::string text;
    std::vector<std::string> options;
  } cases[] = {
      {scores, {}},
      {scores, {"--each", "--pauc", "0,0.2", "--thresholds"}},
      {scores, {"--tests", "forest", "--direction", "forest=low", "--strict"}},
      {"truth,a\n1,0.3\n0,x\n1,0.5\n", {}},                       // a cell that is no number
      {"truth,a\n1,5\n0,1\n,3\n1,4\n0,2\n1,6\n0,2.5\n", {}},      // a row without its truth
      {"truth,a\n1,5\n0,1\n", {"--truth", "nothere"}},             // a column the options name
      {"", {}},                                                     // no rows
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"analyze", "held.csv", "--quiet", "--json", "-"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(c.text.substr(0, 40));
    write_file(work.path() / "held.csv", c.text);
    const Outcome from_file = run_talven(args);
    // The file on disk now holds another table, which the held text hides.
    write_file(work.path() / "held.csv", "truth,other\n1,1\n0,0\n");
    const InputText input{"held.csv", c.text};
    const Outcome held = run_talven_holding(args, &input);
    EXPECT_EQ(held.status, from_file.status) << held.err;
    EXPECT_EQ(held.err, from_file.err);
    EXPECT_EQ(held.out, from_file.out);
    EXPECT_EQ(read_file(work.path() / "held.csv"), "truth,other\n1,1\n0,0\n");
  }
  // Arguments that name another file read that file.
  write_file(work.path() / "scores.csv", scores);
  const InputText input{"held.csv", "truth,a\n1,x\n"};
  const Outcome other = run_talven_holding({"analyze", "scores.csv", "--quiet", "--json", "-"}, &input);
  EXPECT_EQ(other.status, kAllFinal) << other.err;
  EXPECT_EQ(json::parse(other.out)["input"], "scores.csv");
}

// The partial areas of a table are those of its input file, with their
// section after the report.
TEST(Sources, ATableGivesThePartialAreas) {
  WorkFolder work("sources_pauc");
  write_file(work.path() / "scores.csv", read_file(kExamples / "scores.csv"));
  const Outcome o = run_talven({"analyze", "scores.csv", "--pauc", "0,0.2", "--quiet", "--json", "-"});
  ASSERT_EQ(o.status, kAllFinal) << o.err;
  const json j = json::parse(o.out);
  for (const json& c : j["analyses"][0]["conditions"]) EXPECT_TRUE(c["partial_area"].is_object()) << c.dump();
  EXPECT_TRUE(j["analyses"][0]["partial_area_difference"].is_object()) << j["analyses"][0].dump();
  const Outcome r = run_talven({"analyze", "scores.csv", "--pauc", "0,0.2", "--report", "-"});
  ASSERT_EQ(r.status, kAllFinal) << r.err;
  EXPECT_NE(r.out.find("Partial areas under the fitted curves, 1 - 2: "), std::string::npos) << r.out;
}

// A table's warnings reach standard error and --strict; a fitted area below
// 0.5 is noted with the option that turns the test round.
TEST(Sources, ATableSaysItsNoticesWordedForATable) {
  WorkFolder work("sources_notices");
  write_file(work.path() / "twins.roc", twin_tests());
  ASSERT_EQ(run_talven({"convert", "twins.roc", "twins.csv"}).status, kAllFinal);
  const Outcome lax = run_talven({"analyze", "twins.csv", "--test", "bivariate", "--quiet"});
  EXPECT_EQ(lax.status, kAllFinal) << lax.err;
  EXPECT_NE(lax.err.find("twins.csv: tests 1 (One) and 2 (Two): warning: "), std::string::npos) << lax.err;
  const Outcome strict = run_talven({"analyze", "twins.csv", "--test", "bivariate", "--quiet", "--strict"});
  EXPECT_EQ(strict.status, kNotFinal);
  EXPECT_NE(strict.err.find("twins.csv: --strict: "), std::string::npos) << strict.err;

  // scores.csv with the truth codes swapped: each marker now runs the wrong
  // way round.
  std::string swapped;
  {
    std::istringstream in(read_file(kExamples / "scores.csv"));
    std::string line;
    std::getline(in, line);
    swapped = line + "\n";
    while (std::getline(in, line)) {
      auto cells = split(line, ',');
      cells[1] = cells[1] == "1" ? "0" : "1";
      std::string row;
      for (const auto& c : cells) row += (row.empty() ? "" : ",") + c;
      swapped += row + "\n";
    }
  }
  write_file(work.path() / "swapped.csv", swapped);
  const Outcome below = run_talven({"analyze", "swapped.csv", "--quiet", "--json", "-"});
  EXPECT_EQ(below.status, kAllFinal) << below.err;
  EXPECT_NE(below.err.find("swapped.csv: tests 1 (logistic) and 2 (forest): notice: the fitted area Az of test 1 "
                           "(\"logistic\") is "),
            std::string::npos)
      << below.err;
  EXPECT_NE(below.err.find("give --direction logistic=low"), std::string::npos) << below.err;
  EXPECT_EQ(below.err.find("preference word"), std::string::npos) << below.err;
  const json j = json::parse(below.out);
  bool noted = false;
  for (const json& n : j["analyses"][0]["notices"])
    noted = noted || n["text"].get<std::string>().find("--direction forest=low") != std::string::npos;
  EXPECT_TRUE(noted) << j["analyses"][0]["notices"].dump();
  // Turned round as the note says, the areas are above 0.5 and nothing is noted.
  const Outcome turned = run_talven(
      {"analyze", "swapped.csv", "--direction", "logistic=low", "--direction", "forest=low", "--quiet"});
  EXPECT_EQ(turned.status, kAllFinal);
  EXPECT_EQ(turned.err.find("below 0.5"), std::string::npos) << turned.err;
  EXPECT_EQ(turned.err.find("--direction"), std::string::npos) << turned.err;
}

// The passes of one command over an input file (--each, --all) read one
// reading of it: a file changed or removed after the first pass still
// gives the later passes the data the first one read.
TEST(Sources, AnInputFileIsReadOnceForEveryPass) {
  WorkFolder work("sources_read_once");
  const std::string original = read_file(kExamples / "three_tests.roc");
  write_file(work.path() / "three.roc", original);
  textio::FixedClock clock(2006, 12, 5, 13, 4, 5);
  Options o;
  o.file = "three.roc";
  auto pass = [&](Source& source, int set, bool first, bool last) {
    Options po = o;
    po.datasets = std::make_pair(set, set);
    return source.analyse(po, clock, nullptr, first, last);
  };
  const std::unique_ptr<Source> source = input_file_source(o.file);
  const Pass one = pass(*source, 1, true, false);
  ASSERT_EQ(one.status, kAllFinal);
  ASSERT_EQ(one.held, 3);
  write_file(work.path() / "three.roc", "Not the study any more\nVEN\n\"Only\"\nCLL\n1\n*\n2\n*\n");
  const Pass three = pass(*source, 3, false, false);
  fs::remove(work.path() / "three.roc");
  const Pass two = pass(*source, 2, false, true);
  // What a fresh command makes of the original file's data sets.
  write_file(work.path() / "three.roc", original);
  const std::unique_ptr<Source> fresh = input_file_source(o.file);
  for (const auto& [set, got] : {std::pair<int, const Pass*>{3, &three}, {2, &two}}) {
    SCOPED_TRACE(set);
    ASSERT_EQ(got->status, kAllFinal);
    ASSERT_EQ(got->results.analyses.size(), 1u);
    const Pass want = pass(*fresh, set, set == 3, false);
    ASSERT_EQ(want.results.analyses.size(), 1u);
    results::Results a, b;
    a.analyses = got->results.analyses;
    b.analyses = want.results.analyses;
    EXPECT_EQ(results::to_json(a), results::to_json(b));
  }
}

}  // namespace
}  // namespace talven::cli
