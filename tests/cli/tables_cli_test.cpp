// Tables through the command line: `talven analyze data.csv` gives exactly
// the analyses of the same data written as an input file (the input file is
// written here, by the test's own hand, from the table's cells), its options
// choose the columns, truth codes, ratings and directions, the JSON tells
// what the table gave, and every fault of a table is named with its file
// and line and ends the command with status 1 (an option that names what the
// table lacks: status 2).  `talven convert` between tables and input files:
// round trips keep every value exactly and give the same analyses, on every
// shipped example and on random data; what it cannot do is named.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../sessions/harness.hpp"
#include "cli/cli.hpp"
#include "cli/input_file.hpp"
#include "run_command.hpp"
#include "tables/input_file_study.hpp"
#include "textio/string_console.hpp"

namespace talven::cli {
namespace {

using namespace session::harness;
using nlohmann::json;

using testing::Outcome;
// The command run in this process with the tests' fixed clock.
constexpr auto talven = testing::run_talven;

std::vector<std::string> split(const std::string& line, char d) {
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream in(line);
  while (std::getline(in, cell, d)) cells.push_back(cell);
  if (!line.empty() && line.back() == d) cells.emplace_back();
  return cells;
}

// A table's text without its first column (the case identifiers that a
// table written from a table keeps, and one written from an input file
// cannot have).
std::string without_first_column(const std::string& text, char d) {
  std::string out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out += line.substr(line.find(d) + 1) + "\n";
  return out;
}

// One data set of an input file, as the test writes it.
struct Column {
  std::string name;
  std::string word;                              // the preference word: CLL, CSL, DNL, D1L
  std::vector<std::string> negative, positive;   // the cells as written ("" missing)
};

// An input file of the columns: title, marker, descriptions, preference
// words, the actually-negative case lines, '*', the actually-positive ones,
// '*'; a missing value (an empty cell or NA) is '#'.
std::string input_file(const std::vector<Column>& cols) {
  std::string t = "Same data\r\nVEN\r\n";
  for (const Column& c : cols) t += "\"" + c.name + "\" ";
  t += "\r\n";
  for (const Column& c : cols) t += c.word + " ";
  t += "\r\n";
  for (int group = 0; group < 2; ++group) {
    const std::size_t n = group == 0 ? cols[0].negative.size() : cols[0].positive.size();
    for (std::size_t k = 0; k < n; ++k) {
      for (const Column& c : cols) {
        const std::string& v = group == 0 ? c.negative[k] : c.positive[k];
        t += (v.empty() || v == "NA" ? "#" : v) + " ";
      }
      t += "\r\n";
    }
    t += "*\r\n";
  }
  return t;
}

// The test columns of a wide table (truth codes 0 and 1, no quotes), in
// the order of `tests`.
std::vector<Column> wide_columns(const std::string& csv, const std::vector<std::string>& tests) {
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);
  const auto header = split(line, ',');
  const std::size_t truth = std::find(header.begin(), header.end(), "truth") - header.begin();
  std::vector<Column> cols;
  std::vector<std::size_t> at;
  for (const auto& t : tests) {
    cols.push_back({t, "CLL", {}, {}});
    at.push_back(std::find(header.begin(), header.end(), t) - header.begin());
  }
  while (std::getline(in, line)) {
    const auto cells = split(line, ',');
    for (std::size_t k = 0; k < cols.size(); ++k)
      (cells[truth] == "1" ? cols[k].positive : cols[k].negative).push_back(cells[at[k]]);
  }
  return cols;
}

// The conditions (reader/modality) of a long table with columns
// reader,modality,case,truth,rating, cases in the order of their first row.
std::vector<Column> long_columns(const std::string& csv) {
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);
  std::vector<std::string> cases, conditions;
  std::map<std::string, bool> positive;
  std::map<std::pair<std::string, std::string>, std::string> value;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto c = split(line, ',');
    const std::string cond = c[0] + "/" + c[1];
    if (std::find(conditions.begin(), conditions.end(), cond) == conditions.end()) conditions.push_back(cond);
    if (!positive.count(c[2])) cases.push_back(c[2]);
    positive[c[2]] = c[3] == "1";
    value[{cond, c[2]}] = c[4];
  }
  std::vector<Column> cols;
  for (const auto& cond : conditions) {
    Column col{cond, "DNL", {}, {}};
    for (const auto& k : cases) (positive[k] ? col.positive : col.negative).push_back(value[{cond, k}]);
    cols.push_back(col);
  }
  return cols;
}

// The JSON results of a command.
json results_of(std::vector<std::string> args, int& status) {
  args.insert(args.begin(), "analyze");
  args.insert(args.end(), {"--quiet", "--json", "-"});
  const Outcome o = talven(args);
  status = o.status;
  return o.out.empty() ? json() : json::parse(o.out);
}

// The analyses of `table` with `options`, and of `roc` with the same
// choices, are the same records.
void expect_same_analyses(const fs::path& dir, const std::string& table, const std::string& roc,
                          const std::vector<std::string>& table_options, const std::vector<std::string>& choices) {
  write_file(dir / "same.roc", roc);
  std::vector<std::string> a{table};
  a.insert(a.end(), table_options.begin(), table_options.end());
  a.insert(a.end(), choices.begin(), choices.end());
  std::vector<std::string> b{"same.roc"};
  b.insert(b.end(), choices.begin(), choices.end());
  int table_status = -1, file_status = -1;
  const json t = results_of(a, table_status), r = results_of(b, file_status);
  EXPECT_EQ(table_status, file_status);
  ASSERT_FALSE(r["analyses"].empty());
  EXPECT_EQ(t["analyses"], r["analyses"]);
}

const fs::path kExamples = fs::path(TALVEN_SOURCE_DIR) / "examples";

TEST(TablesOnTheCommandLine, TheScoresExampleGivesTheAnalysesOfItsInputFile) {
  WorkFolder work("tables_scores");
  const std::string csv = read_file(kExamples / "scores.csv");
  write_file(work.path() / "scores.csv", csv);
  const std::string roc = input_file(wide_columns(csv, {"logistic", "forest"}));
  for (const auto& choices : std::vector<std::vector<std::string>>{
           {}, {"--test", "bivariate"}, {"--test", "tpf", "--fpf", "0.2"}, {"--datasets", "2"}, {"--all", "--each"}}) {
    SCOPED_TRACE(choices.empty() ? "defaults" : choices[0]);
    expect_same_analyses(work.path(), "scores.csv", roc, {}, choices);
  }
  // The report is the input file's, but for the title and the file's name;
  // it ends with the date, which an input file without a test line does not
  // reach (the dialogue would ask for the test at the keyboard).
  const Outcome t = talven({"analyze", "scores.csv", "--test", "bivariate", "--report", "-"});
  const Outcome r = talven({"analyze", "same.roc", "--test", "bivariate", "--report", "-"});
  EXPECT_EQ(t.status, kAllFinal) << t.err;
  auto body = [](const std::string& report) { return report.substr(report.find("Statistical Test")); };
  std::string expected = body(r.out), got = body(t.out);
  expected.replace(expected.find("same.roc"), 8, "scores.csv");
  const std::string end_mark =
      std::string(60, ' ') + "Date - 05-Dec-06\n" + std::string(61, ' ') + "Time - 13:04:05\n";
  ASSERT_GE(got.size(), end_mark.size());
  EXPECT_EQ(got.substr(got.size() - end_mark.size()), end_mark);
  got.resize(got.size() - end_mark.size());
  EXPECT_EQ(got, expected);
}

TEST(TablesOnTheCommandLine, TheLongExampleGivesTheAnalysesOfItsInputFile) {
  WorkFolder work("tables_long");
  const std::string csv = read_file(kExamples / "reader_study_long.csv");
  write_file(work.path() / "long.csv", csv);
  const std::vector<Column> cols = long_columns(csv);
  ASSERT_EQ(cols.size(), 8u);
  // An input file holds five data sets: a pair of the table's conditions
  // (numbered by the table) against a file of that pair alone (1 and 2).
  struct Pair {
    int i, j;
    std::string test;
  };
  for (const Pair& p : {Pair{3, 4, "bivariate"}, Pair{1, 6, "area"}, Pair{8, 2, "tpf"}}) {
    SCOPED_TRACE(p.i);
    write_file(work.path() / "pair.roc", input_file({cols[std::size_t(p.i - 1)], cols[std::size_t(p.j - 1)]}));
    std::vector<std::string> test{"--test", p.test};
    if (p.test == "tpf") test.insert(test.end(), {"--fpf", "0.1"});
    std::vector<std::string> a{"long.csv", "--long", "--datasets", std::to_string(p.i) + "," + std::to_string(p.j)};
    std::vector<std::string> b{"pair.roc"};
    a.insert(a.end(), test.begin(), test.end());
    b.insert(b.end(), test.begin(), test.end());
    int sa = -1, sb = -1;
    const json t = results_of(a, sa), r = results_of(b, sb);
    EXPECT_EQ(sa, sb);
    json ta = t["analyses"];
    ASSERT_EQ(ta.size(), 1u);
    EXPECT_EQ(ta[0]["datasets"], json::array({p.i, p.j}));
    EXPECT_EQ(ta[0]["descriptions"], json::array({cols[std::size_t(p.i - 1)].name, cols[std::size_t(p.j - 1)].name}));
    ta[0]["datasets"] = json::array({1, 2});
    EXPECT_EQ(ta, r["analyses"]);
    EXPECT_EQ(t["source"]["form"], "long table");
    EXPECT_EQ(t["source"]["rows_read"], 400);
    EXPECT_EQ(t["source"]["columns"][2], json::array({"reader=R2", "modality=film", "rating"}));
  }
}

// Random tables: continuous values of several decimals, a rating column, a
// direction given low, cells missing here and there; each written as a
// table and as an input file.
TEST(TablesOnTheCommandLine, RandomTablesGiveTheAnalysesOfTheirInputFiles) {
  WorkFolder work("tables_random");
  std::mt19937_64 rng(2319);
  std::normal_distribution<double> z(0, 1);
  std::uniform_real_distribution<double> u(0, 1);
  for (int trial = 0; trial < 4; ++trial) {
    SCOPED_TRACE(trial);
    const int n = 60 + int(u(rng) * 60);
    std::vector<Column> cols{{"a", "CLL", {}, {}}, {"b", "CSL", {}, {}}, {"r", "DNL", {}, {}}};
    std::string csv = "case;truth;a;b;r\n";
    auto text = [&](double v, int decimals) {
      if (u(rng) < 0.07) return std::string();
      std::ostringstream c;
      c.setf(std::ios::fixed);
      c.precision(decimals);
      c << v;
      return c.str();
    };
    for (int k = 0; k < n; ++k) {
      const bool pos = u(rng) < 0.45;
      const double latent = z(rng) + (pos ? 1.2 : 0);
      const std::string a = text(latent + 0.6 * z(rng), 1 + trial);
      const std::string b = text(-(0.8 * latent + 0.6 * z(rng)), 3);
      const std::string r = text(std::clamp(std::floor(latent + 3), 1.0, 5.0), 0);
      // Semicolons, with the decimal point, and a blank row-less line end.
      csv += "c" + std::to_string(k) + ";" + (pos ? "yes" : "no") + ";" + a + ";" + b + ";" + r + "\n";
      for (auto [col, v] : {std::pair{0, a}, {1, b}, {2, r}})
        (pos ? cols[std::size_t(col)].positive : cols[std::size_t(col)].negative).push_back(v);
    }
    write_file(work.path() / "random.csv", csv);
    expect_same_analyses(work.path(), "random.csv", input_file(cols),
                         {"--positive", "yes", "--negative", "no", "--ratings", "r", "--direction", "b=low"},
                         {"--all", "--test", trial % 2 ? "bivariate" : "area"});
  }
}

TEST(TablesOnTheCommandLine, TheJsonTellsWhatTheTableGave) {
  WorkFolder work("tables_source");
  write_file(work.path() / "t.csv",
             "id,truth,x,y,note\n1,0,0.1,0.3,a\n2,0,0.4\n3,0,0.2,0.7,b\n4,1,0.6,0.5,c\n5,1,0.9,,d\n"
             "6,1,0.15,0.8,e\n7,0,0.7,0.1,f\n8,1,0.5,0.9,g\n9,0,0.35,0.4,h\n10,1,0.3,0.2,i\n");
  const Outcome o = talven({"analyze", "t.csv", "--tests", "y,x", "--quiet", "--json", "-"});
  EXPECT_EQ(o.status, kAllFinal) << o.err;
  EXPECT_NE(o.err.find("t.csv:3: warning: row refused: it has 3 cells where the first row names 5 columns"),
            std::string::npos)
      << o.err;
  const json j = json::parse(o.out);
  EXPECT_EQ(j["input"], "t.csv");
  EXPECT_EQ(j["source"], json::parse(R"({"form": "wide table", "delimiter": "comma", "columns": [["y"], ["x"]], "case_column": "id",
      "rows_read": 10, "rows_refused": [{"line": 3, "reason": "it has 3 cells where the first row names 5 columns"}],
      "rows_refused_total": 1})"));
  EXPECT_EQ(j["analyses"][0]["descriptions"], json::array({"y", "x"}));
  EXPECT_EQ(j["analyses"][0]["cases"]["negative"]["paired"], 4);
  EXPECT_EQ(j["analyses"][0]["cases"]["positive"]["paired"], 4);
  EXPECT_EQ(j["analyses"][0]["cases"]["positive"]["only_2"], 1);
  ASSERT_EQ(j["notices"].size(), 2u);
  EXPECT_EQ(j["notices"][0]["line"], 3);
  EXPECT_EQ(j["notices"][1]["text"], "t.csv: 1 test value is missing (empty, NA, NaN, . or #)");
  // Reading strictly, the same row stops the reading.
  const Outcome strict = talven({"analyze", "t.csv", "--tests", "y,x", "--strict", "--quiet"});
  EXPECT_EQ(strict.status, kNotFinal);
  EXPECT_NE(strict.err.find("t.csv:3: it has 3 cells where the first row names 5 columns (--strict"),
            std::string::npos)
      << strict.err;
}

// Every fault of a table, each on a small file of its own: the message names
// the file and line (and the column), and the status is 1; the JSON holds
// one failed analysis with the message.
TEST(TablesOnTheCommandLine, EachFaultOfATableIsNamedWithItsLine) {
  WorkFolder work("tables_faults");
  struct Row {
    std::string file, text;
    std::vector<std::string> options;
    std::string says;
  };
  const Row rows[] = {
      {"comma.csv", "truth;score\n0;0,1\n0;0,3\n1;0,5x\n1;0,7\n", {},
       "comma.csv:4: column \"score\": \"0,5x\" is not a number"},
      {"notruth.csv", "id,score,reader\n1,0.5,a\n", {},
       "notruth.csv:1: no truth column: name one with --truth (columns: id, score, reader)"},
      {"code.csv", "truth,score\n0,0.1\n2,0.4\n1,0.5\n", {},
       "code.csv:3: column \"truth\": \"2\" is neither actually-positive (1) nor actually-negative (0)"},
      {"single.csv", "truth,a,b\n0,0.1,3\n0,0.2,3\n1,0.5,3\n1,0.6,3\n", {}, "single.csv: column \"b\" holds one value only (3)"},
      {"onegroup.csv", "truth,a,b\n0,0.1,\n0,0.2,\n1,0.5,4\n1,0.6,5\n", {},
       "onegroup.csv: column \"b\": no actually-negative case has a value"},
      {"nopos.csv", "truth,a\n0,0.1\n0,0.2\n", {}, "nopos.csv: no actually-positive case: column \"truth\" holds no 1"},
      {"twice.csv", "case,truth,test,value\nk1,0,A,0.1\nk2,1,A,0.5\nk1,0,A,0.2\n", {"--long"},
       "twice.csv:4: the reading of case \"k1\", test \"A\" is given twice, on lines 2 and 4"},
      {"truths.csv", "case,truth,test,value\nk1,0,A,0.1\nk2,1,A,0.5\nk1,1,B,0.2\n", {"--long"},
       "truths.csv:4: case \"k1\" is actually-negative on line 2 but actually-positive on line 4"},
      {"strict.csv", "truth,a\n0,0.1\n,0.3\n1,0.5\n1,0.2\n", {"--strict"},
       "strict.csv:3: column \"truth\" is empty: the case's truth is not known (--strict"},
      {"utf16.csv", std::string("\xff\xfe" "t\0r\0u\0t\0h\0", 12), {}, "utf16.csv: "},
      {"book.xlsx", std::string("PK\x03\x04", 4) + std::string(40, '\0') + "[Content_Types].xml", {}, "book.xlsx: "},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    write_file(work.path() / r.file, r.text);
    std::vector<std::string> args{"analyze", r.file, "--quiet", "--json", "out.json"};
    args.insert(args.end(), r.options.begin(), r.options.end());
    fs::remove(work.path() / "out.json");
    const Outcome o = talven(args);
    EXPECT_EQ(o.status, kNotFinal);
    EXPECT_NE(o.err.find("talven: " + r.says), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
    if (!fs::exists(work.path() / "out.json")) continue;  // not a table: nothing read
    const json j = json::parse(read_file(work.path() / "out.json"));
    ASSERT_EQ(j["analyses"].size(), 1u);
    EXPECT_EQ(j["analyses"][0]["status"], "failed");
    EXPECT_NE(j["analyses"][0]["messages"][0].get<std::string>().find(r.says), std::string::npos);
  }
  // A workbook and UTF-16 text are named as what they are.
  EXPECT_NE(talven({"analyze", "book.xlsx"}).err.find("workbook"), std::string::npos);
  EXPECT_NE(talven({"analyze", "utf16.csv"}).err.find("UTF-16"), std::string::npos);
}

// Options that do not fit the table, or tables at all: status 2.
TEST(TablesOnTheCommandLine, OptionsThatDoNotFitAreUsageErrors) {
  WorkFolder work("tables_usage");
  write_file(work.path() / "s.csv", read_file(kExamples / "scores.csv"));
  write_file(work.path() / "p.roc", read_file(kExamples / "paired_ratings.roc"));
  write_file(work.path() / "long.csv", read_file(kExamples / "reader_study_long.csv"));
  write_file(work.path() / "one.csv", "truth,a\n0,0.1\n0,0.3\n1,0.5\n1,0.7\n");
  struct Row {
    std::vector<std::string> args;
    std::string says;
  };
  const Row rows[] = {
      {{"s.csv", "--truth", "sick"}, "s.csv:1: no column \"sick\" (--truth sick): the columns are id, truth, logistic, forest"},
      {{"s.csv", "--tests", "logistic,svm"}, "no column \"svm\" (--tests)"},
      {{"s.csv", "--ratings", "svm"}, "--ratings names \"svm\", which is not one of the test columns: logistic, forest"},
      {{"s.csv", "--direction", "forest=down"}, "--direction \"forest=down\": write COLUMN=low"},
      {{"s.csv", "--direction", "svm=low"}, "--direction names \"svm\""},
      {{"s.csv", "--case", "id"}, "--case names a column of a long table: add --long"},
      {{"s.csv", "--long", "--tests", "forest"}, "--tests names the test columns of a wide table"},
      {{"long.csv", "--long", "--value", "score"}, "long.csv:1: no column \"score\" (--value score)"},
      {{"long.csv", "--long", "--reader", "doctor"}, "no column \"doctor\" (--reader doctor)"},
      {{"s.csv", "--datasets", "1,3"}, "--datasets 1,3: s.csv holds 2 tests (logistic, forest)"},
      {{"s.csv", "--test", "tpf"}, "give --fpf X"},
      {{"s.csv", "--fpf", "0.3"}, "--fpf applies to the TPF test only"},
      {{"one.csv", "--all"}, "--all needs two or more tests; one.csv holds 1 test (a)"},
      {{"one.csv", "--test", "area"}, "--test compares two tests; the analysis has one"},
      {{"p.roc", "--truth", "x"}, "--truth applies to tables; p.roc is an input file"},
      {{"p.roc", "--long"}, "--long applies to tables"},
      {{"p.roc", "--datasets", "6"}, "--datasets: an input file holds at most 5 data sets"},
  };
  for (const Row& r : rows) {
    std::vector<std::string> args{"analyze"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    std::string line;
    for (const auto& a : args) line += a + " ";
    SCOPED_TRACE(line);
    const Outcome o = talven(args);
    EXPECT_EQ(o.status, kUsageError);
    EXPECT_NE(o.err.find(r.says), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
  }
}

// A table of more than five tests: --all analyses every pair of them, and
// a test beyond the fifth is chosen by its number.
TEST(TablesOnTheCommandLine, ATableMayHoldMoreThanFiveTests) {
  WorkFolder work("tables_seven");
  std::mt19937_64 rng(7);
  std::normal_distribution<double> z(0, 1);
  std::string csv = "truth,t1,t2,t3,t4,t5,t6,t7\n";
  for (int k = 0; k < 70; ++k) {
    csv += std::to_string(k % 2);
    for (int j = 0; j < 7; ++j) csv += "," + std::to_string(std::round((z(rng) + (k % 2) * (0.6 + 0.1 * j)) * 100) / 100);
    csv += "\n";
  }
  write_file(work.path() / "seven.csv", csv);
  const Outcome all = talven({"analyze", "seven.csv", "--all", "--quiet", "--json", "-"});
  EXPECT_EQ(all.status, kAllFinal) << all.err;
  EXPECT_EQ(json::parse(all.out)["analyses"].size(), 21u);
  const Outcome pair = talven({"analyze", "seven.csv", "--datasets", "6,7", "--quiet", "--json", "-"});
  EXPECT_EQ(json::parse(pair.out)["analyses"][0]["descriptions"], json::array({"t6", "t7"}));
  // The same pair named by --tests is the same analysis, numbered 1 and 2.
  const Outcome named = talven({"analyze", "seven.csv", "--tests", "t6,t7", "--quiet", "--json", "-"});
  json a = json::parse(pair.out)["analyses"][0], b = json::parse(named.out)["analyses"][0];
  a.erase("datasets");
  b.erase("datasets");
  EXPECT_EQ(a, b);
}

// What a new user meets first: a workbook named .csv is named as one
// whatever the options; a table of three tests says which were left out
// and how to include them.
TEST(TablesOnTheCommandLine, FirstRunFrictions) {
  WorkFolder work("tables_first_run");
  write_file(work.path() / "book.csv", std::string("PK\x03\x04\x14\x00\x06\x00", 8) + std::string(200, 'x'));
  for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"--truth", "dx"}, {"--long"}}) {
    std::vector<std::string> args{"analyze", "book.csv", "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    const Outcome o = talven(args);
    EXPECT_EQ(o.status, kNotFinal) << (extra.empty() ? "" : extra[0]);
    EXPECT_NE(o.err.find("workbook"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("is an input file"), std::string::npos) << o.err;
  }
  write_file(work.path() / "three.csv",
             "truth,crp,albumin,pct\n0,1,40,0.1\n1,3,31,0.5\n0,2,38,0.2\n1,4,30,0.3\n0,1.5,35,0.4\n1,2.5,33,0.7\n");
  const Outcome three = talven({"analyze", "three.csv", "--quiet", "--json", "-"});
  const std::string left =
      "three.csv: notice: holds 3 tests: tests 1 (crp) and 2 (albumin) are analysed, test 3 (pct) left out: --all "
      "analyses every pair, --each every test alone, --datasets N,M the tests N and M";
  EXPECT_NE(three.err.find(left), std::string::npos) << three.err;
  bool in_json = false;
  const json three_json = json::parse(three.out);
  for (const auto& n : three_json["notices"]) in_json = in_json || n["text"] == "three.csv: holds 3 tests: "
      "tests 1 (crp) and 2 (albumin) are analysed, test 3 (pct) left out: --all analyses every pair, --each every "
      "test alone, --datasets N,M the tests N and M";
  EXPECT_TRUE(in_json);
  for (const char* chosen : {"--all", "--each"}) {
    const Outcome o = talven({"analyze", "three.csv", "--quiet", chosen});
    EXPECT_EQ(o.err.find("left out"), std::string::npos) << chosen << o.err;
  }
}

// A .txt table is read as a table, never as an old-form input file; a
// semicolon table with decimal commas is read with a notice.
TEST(TablesOnTheCommandLine, TextTablesAndDecimalCommas) {
  WorkFolder work("tables_txt");
  write_file(work.path() / "t.txt", "truth\tscore\n0\t0.1\n0\t0.35\n1\t0.3\n1\t0.8\n0\t0.2\n1\t0.6\n");
  write_file(work.path() / "d.csv", "truth;score\n0;0,1\n0;0,35\n1;0,3\n1;0,8\n0;0,2\n1;0,6\n");
  const Outcome t = talven({"analyze", "t.txt", "--quiet", "--json", "-"});
  EXPECT_EQ(t.status, kAllFinal) << t.err;
  const Outcome d = talven({"analyze", "d.csv", "--quiet", "--json", "-"});
  EXPECT_EQ(d.status, kAllFinal) << d.err;
  EXPECT_NE(d.err.find("d.csv: notice: numbers read with decimal commas"), std::string::npos) << d.err;
  EXPECT_EQ(json::parse(t.out)["analyses"], json::parse(d.out)["analyses"]);
}

// --- talven convert -------------------------------------------------------

// A command that must succeed; its standard error is returned.
std::string ok(const std::vector<std::string>& args) {
  const Outcome o = talven(args);
  EXPECT_EQ(o.status, kAllFinal) << o.err;
  return o.err;
}

// The analyses of a command's JSON results.
json analyses_of(std::vector<std::string> args) {
  int status = -1;
  const json j = results_of(std::move(args), status);
  EXPECT_LE(status, kNotFinal);
  return j.is_null() ? json() : j["analyses"];
}

// The cases of each condition of an input file, as the input-file reader
// gives them: the case values in their order (missing values as NaN), or
// the cases that category counts count, as category numbers in order.
std::vector<std::vector<double>> cases_in(const fs::path& roc) {
  auto st = std::make_unique<State>();
  std::string why;
  EXPECT_TRUE(open_input_file(*st, roc.string(), why)) << why;
  const tables::TableStudy s = tables::read_input_file_study(*st, roc.string());
  EXPECT_EQ(s.error, "");
  std::vector<std::vector<double>> out;
  for (const auto& c : s.study.conditions) {
    for (int g = 0; g < 2; ++g) {
      std::vector<double> v = g == 0 ? c.negative : c.positive;
      const auto& counts = g == 0 ? c.negative_counts : c.positive_counts;
      for (std::size_t k = 0; k < counts.size(); ++k) v.insert(v.end(), std::size_t(counts[k]), double(k + 1));
      out.push_back(v);
    }
  }
  return out;
}

void expect_same_cases(const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].size(), b[i].size()) << i;
    for (std::size_t k = 0; k < a[i].size(); ++k)
      EXPECT_TRUE(a[i][k] == b[i][k] || (std::isnan(a[i][k]) && std::isnan(b[i][k]))) << i << " " << k;
  }
}

// Every shipped input file -> table -> input file: the same cases, the
// second table byte for byte the first, the same analyses from both input
// files and from the table (with the options the conversion's notice names).
TEST(ConvertOnTheCommandLine, ShippedInputFilesRoundTripExactly) {
  WorkFolder work("convert_roc");
  const struct {
    const char* file;
    std::vector<std::string> options;  // what a table does not say
    std::vector<std::string> choices;
  } rows[] = {
      {"paired_continuous.roc", {}, {"--all", "--each"}},
      {"paired_ratings.roc", {"--ratings", "Film,Digital"}, {"--test", "bivariate"}},
      {"partially_paired.roc", {"--ratings", "Reader A,Reader B"}, {"--all", "--each"}},
      {"rating_one_test.roc", {"--ratings", "Chest film"}, {}},
      {"three_tests.roc", {"--ratings", "CT rating", "--direction", "Clearance=low"}, {"--all", "--each"}},
      {"old_form.roc", {"--direction", "Reader two=low"}, {"--test", "tpf", "--fpf", "0.3"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.file);
    write_file(work.path() / "in.roc", read_file(kExamples / r.file));
    const std::string said = ok({"convert", "in.roc", "a.csv"});
    if (!r.options.empty()) {
      // The notice names the options, quoted for the shell where need be.
      EXPECT_NE(said.find("analyse it with " + r.options[0]), std::string::npos) << said;
    }
    std::vector<std::string> back{"convert", "a.csv", "b.roc"};
    back.insert(back.end(), r.options.begin(), r.options.end());
    ok(back);
    ok({"convert", "b.roc", "c.csv"});
    EXPECT_EQ(read_file(work.path() / "c.csv"), read_file(work.path() / "a.csv"));
    expect_same_cases(cases_in(work.path() / "in.roc"), cases_in(work.path() / "b.roc"));

    auto with = [&](std::string file, const std::vector<std::string>& options) {
      std::vector<std::string> args{std::move(file)};
      args.insert(args.end(), options.begin(), options.end());
      args.insert(args.end(), r.choices.begin(), r.choices.end());
      return args;
    };
    const json original = analyses_of(with("in.roc", {}));
    ASSERT_FALSE(original.empty());
    EXPECT_EQ(analyses_of(with("b.roc", {})), original);
    EXPECT_EQ(analyses_of(with("a.csv", r.options)), original);
  }
}

// Every shipped table -> input file -> table keeps its values; a long table
// of more tests than an input file holds goes through a wide table.
TEST(ConvertOnTheCommandLine, ShippedTablesRoundTripExactly) {
  WorkFolder work("convert_tables");
  write_file(work.path() / "scores.csv", read_file(kExamples / "scores.csv"));
  ok({"convert", "scores.csv", "scores.roc"});
  ok({"convert", "scores.roc", "back.csv"});
  ok({"convert", "scores.csv", "direct.csv"});
  EXPECT_EQ(read_file(work.path() / "back.csv"), without_first_column(read_file(work.path() / "direct.csv"), ','));
  for (const auto& choices : std::vector<std::vector<std::string>>{{"--test", "bivariate"}, {"--all", "--each"}}) {
    std::vector<std::string> t{"scores.csv"}, r{"scores.roc"};
    t.insert(t.end(), choices.begin(), choices.end());
    r.insert(r.end(), choices.begin(), choices.end());
    EXPECT_EQ(analyses_of(t), analyses_of(r));
  }

  for (const char* example : {"reader_study_long.csv", "franken_reader_study.csv"}) {
    SCOPED_TRACE(example);
    write_file(work.path() / "long.csv", read_file(kExamples / example));
    const Outcome refused = talven({"convert", "long.csv", "long.roc", "--long"});
    EXPECT_EQ(refused.status, kNotFinal);
    EXPECT_NE(refused.err.find("long.csv: holds 8 tests, and an input file holds at most 5 data sets: convert it "
                               "into a wide table first (talven convert long.csv wide.csv --long)"),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(work.path() / "long.roc"));
    ok({"convert", "long.csv", "wide.csv", "--long"});
    // Five of its tests (the first five columns after the truth).
    std::istringstream header(read_file(work.path() / "wide.csv"));
    std::string first;
    std::getline(header, first);
    const auto names = split(first, ',');
    ASSERT_EQ(names.size(), 10u);  // the cases' identifiers, the truth, 8 tests
    EXPECT_EQ(names[0], "case");
    std::string five;
    for (std::size_t k = 2; k <= 6; ++k) five += (k > 2 ? "," : "") + names[k];
    ok({"convert", "wide.csv", "five.roc", "--tests", five, "--ratings", five});
    ok({"convert", "five.roc", "five_back.csv"});
    ok({"convert", "wide.csv", "five.csv", "--tests", five, "--ratings", five});
    // The values are the same; names longer than 12 characters come back cut
    // (each still its own).
    const std::string back = read_file(work.path() / "five_back.csv"),
                      direct = without_first_column(read_file(work.path() / "five.csv"), ',');
    EXPECT_EQ(back.substr(back.find('\n')), direct.substr(direct.find('\n')));
    const auto back_names = split(back.substr(0, back.find('\n')), ',');
    EXPECT_EQ(std::set<std::string>(back_names.begin(), back_names.end()).size(), 6u) << back;
    json from_roc = analyses_of({"five.roc", "--all"});
    json from_table = analyses_of({"wide.csv", "--tests", five, "--ratings", five, "--all"});
    ASSERT_EQ(from_roc.size(), 10u);
    for (json* j : {&from_roc, &from_table})
      for (json& an : *j) an.erase("descriptions");
    EXPECT_EQ(from_roc, from_table);
  }
}

// Random data: continuous values of many digits (some beyond the five
// significant digits of the program's own new files), ratings, a direction
// low, missing cells; table -> input file -> table is exact, and the
// analyses of the table, of the input file and of the table read back agree.
TEST(ConvertOnTheCommandLine, RandomDataRoundTripExactly) {
  WorkFolder work("convert_random");
  std::mt19937_64 rng(1923);
  std::normal_distribution<double> z(0, 1);
  std::uniform_real_distribution<double> u(0, 1);
  for (int trial = 0; trial < 3; ++trial) {
    SCOPED_TRACE(trial);
    std::string csv = "id;truth;score;marker;grade\n";
    for (int k = 0; k < 80 + 20 * trial; ++k) {
      const bool pos = u(rng) < 0.5;
      const double latent = z(rng) + (pos ? 1.1 : 0);
      auto cell = [&](const std::string& text) { return u(rng) < 0.06 ? std::string() : text; };
      char score[40], marker[40];
      std::snprintf(score, sizeof score, "%.17g", latent + 0.5 * z(rng));
      std::snprintf(marker, sizeof marker, "%.4f", -(0.7 * latent + 0.7 * z(rng)) * 1000);
      const std::string grade = std::to_string(int(std::clamp(std::floor(latent + 3), 1.0, 5.0)));
      csv += "k" + std::to_string(k) + ";" + (pos ? "1" : "0") + ";" + cell(score) + ";" + cell(marker) + ";" +
             cell(grade) + "\n";
    }
    write_file(work.path() / "random.csv", csv);
    const std::vector<std::string> options{"--ratings", "grade", "--direction", "marker=low"};
    std::vector<std::string> to_roc{"convert", "random.csv", "random.roc"};
    to_roc.insert(to_roc.end(), options.begin(), options.end());
    ok(to_roc);
    ok({"convert", "random.roc", "back.tsv"});
    ok({"convert", "random.csv", "direct.tsv"});
    EXPECT_EQ(read_file(work.path() / "back.tsv"), without_first_column(read_file(work.path() / "direct.tsv"), '\t'));
    std::vector<std::string> table{"random.csv", "--all", "--test", "bivariate"};
    table.insert(table.end(), options.begin(), options.end());
    const json from_table = analyses_of(table);
    ASSERT_EQ(from_table.size(), 3u);
    EXPECT_EQ(analyses_of({"random.roc", "--all", "--test", "bivariate"}), from_table);
    std::vector<std::string> back{"back.tsv", "--all", "--test", "bivariate"};
    back.insert(back.end(), options.begin(), options.end());
    EXPECT_EQ(analyses_of(back), from_table);
  }
}

// What the command cannot do is named: a usage error (status 2) or an input
// it cannot read or convert (status 1, "file:line: ..."); OUT is then left
// as it was.
TEST(ConvertOnTheCommandLine, WhatCannotBeConvertedIsNamedAndNothingWritten) {
  WorkFolder work("convert_faults");
  write_file(work.path() / "s.csv", read_file(kExamples / "scores.csv"));
  write_file(work.path() / "p.roc", read_file(kExamples / "paired_ratings.roc"));
  write_file(work.path() / "bad.roc", "Title\nVEN\n\"A\"\nXLL\n1\n*\n2\n*\n");
  write_file(work.path() / "skip.roc", "Title\nVEN\n\"A\" \"B\"\nCLL CLL\n1 2\n3\n4 5\n*\n6 7\n8 9\n*\n");
  write_file(work.path() / "x.csv", "truth,score\n0,1\n1,x\n");
  write_file(work.path() / "untitled.roc", "VEN\n\"A\"\nCLL\n1\n*\n2\n*\n");
  write_file(work.path() / "big.csv", "truth,score\n0,1\n1,3.4028234663852886e38\n0,2\n1,4\n");
  write_file(work.path() / "locked.csv", "locked");
  fs::permissions(work.path() / "locked.csv", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  const Row rows[] = {
      {{"s.csv", "out.xlsx"}, kUsageError, "talven convert: out.xlsx: the file to write is named .roc (an input file), .csv or .tsv"},
      {{"p.roc", "keep.roc"}, kUsageError, "talven convert: p.roc and keep.roc are both input files"},
      {{"s.csv", "s.csv"}, kUsageError, "talven convert: s.csv is the file read"},
      {{"p.roc", "keep.csv", "--truth", "x"}, kUsageError, "talven convert: --truth applies to tables; p.roc is an input file"},
      {{"s.csv", "keep.roc", "--tests", "svm"}, kUsageError, "no column \"svm\" (--tests)"},
      {{"s.csv", "keep.roc", "--case", "id"}, kUsageError, "--case names a column of a long table: add --long"},
      {{"bad.roc", "keep.csv"}, kNotFinal, "talven: bad.roc:4: the preference word \"XLL\" of data set 1 cannot be used"},
      {{"none.roc", "keep.csv"}, kNotFinal, "talven: none.roc: cannot open the input file (no such file)"},
      {{"untitled.roc", "keep.csv"}, kNotFinal, "talven: untitled.roc:1: the file has no title line"},
      {{"x.csv", "keep.roc"}, kNotFinal, "talven: x.csv:3: column \"score\": \"x\" is not a number"},
      {{"skip.roc", "keep.csv", "--strict"}, kNotFinal,
       "talven: skip.roc: --strict: 1 warning fails the conversion; keep.csv is not written"},
      {{"s.csv", "keep.csv", "--frobnicate"}, kUsageError, "talven convert: unknown option '--frobnicate'"},
      // A value that an input file would read back as missing.
      {{"big.csv", "keep.roc"}, kNotFinal,
       "talven: big.csv:3: column \"score\": \"3.4028234663852886e38\" is too large: values must be smaller in "
       "magnitude than 3.4028234663852886e+38"},
      // A read-only file is not replaced, as cp does not.
      {{"s.csv", "locked.csv"}, kNotFinal,
       "talven: cannot write the converted file locked.csv: it is read-only: make it writable (chmod u+w) or name "
       "another file"},
      // Tables are read from their file.
      {{"-", "keep.csv", "--long"}, kUsageError,
       "talven convert: --long applies to tables, which are read from their file, not from standard input"},
  };
  for (const Row& r : rows) {
    std::vector<std::string> args{"convert"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    std::string line;
    for (const auto& a : args) line += a + " ";
    SCOPED_TRACE(line);
    write_file(work.path() / "keep.roc", "kept");
    write_file(work.path() / "keep.csv", "kept");
    const Outcome o = talven(args);
    EXPECT_EQ(o.status, r.status);
    EXPECT_NE(o.err.find(r.says), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(read_file(work.path() / "keep.roc"), "kept");
    EXPECT_EQ(read_file(work.path() / "keep.csv"), "kept");
    EXPECT_FALSE(fs::exists(work.path() / "out.xlsx"));
  }
  EXPECT_EQ(read_file(work.path() / "s.csv"), read_file(kExamples / "scores.csv"));
  EXPECT_EQ(read_file(work.path() / "locked.csv"), "locked");
  // The table with the value an input file cannot hold is refused by analyze
  // too, in the same words (never by a name of the program's own).
  const Outcome big = talven({"analyze", "big.csv", "--quiet"});
  EXPECT_EQ(big.status, kNotFinal);
  EXPECT_NE(big.err.find("big.csv:3: column \"score\": \"3.4028234663852886e38\" is too large"), std::string::npos)
      << big.err;
  EXPECT_EQ(big.err.find("kNoValue"), std::string::npos) << big.err;
  // Without --strict the skipped case line is named, and the rest converted.
  const std::string said = ok({"convert", "skip.roc", "skip.csv"});
  EXPECT_NE(said.find("talven: skip.roc:6: warning: --- not enough data entered ---"), std::string::npos) << said;
  EXPECT_EQ(read_file(work.path() / "skip.csv"), "truth,A,B\n0,1,2\n0,4,5\n1,6,7\n1,8,9\n");
}

// A description longer than an input file keeps is cut at a character
// boundary, with a notice; the JSON of the table's analysis keeps the whole
// column name (the report, like an input file, shows 12 characters).
TEST(ConvertOnTheCommandLine, LongDescriptionsAreCutWithANoticeAndKeptWholeInTheJson) {
  WorkFolder work("convert_names");
  std::string csv = "truth,Détection précoce,b\n";
  for (int k = 0; k < 30; ++k)
    csv += std::to_string(k % 2) + "," + std::to_string((k * 37) % 11 + 3 * (k % 2)) + "," +
           std::to_string((k * 17) % 7 + 2 * (k % 2)) + "\n";
  write_file(work.path() / "names.csv", csv);
  const std::string said = ok({"convert", "names.csv", "names.roc"});
  EXPECT_NE(said.find("talven: names.csv: notice: \"Détection précoce\" is written as the description "
                      "\"Détection p\""),
            std::string::npos)
      << said;
  EXPECT_NE(read_file(work.path() / "names.roc").find("\"Détection p\"\t\"b\""), std::string::npos);
  // Cut at 12 bytes would split the é of "Détection é...": cut before it.
  write_file(work.path() / "accent.csv", "truth,Détection éa\n0,1\n0,2\n1,3\n1,4\n");
  ok({"convert", "accent.csv", "accent.roc"});
  EXPECT_NE(read_file(work.path() / "accent.roc").find("\"Détection\"\t"), std::string::npos);

  const json j = analyses_of({"names.csv"});
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0]["descriptions"], json::array({"Détection précoce", "b"}));
  const json r = analyses_of({"names.roc"});
  EXPECT_EQ(r[0]["descriptions"], json::array({"Détection p", "b"}));
}

// The JSON of an input file tells what it gave, as a table's does: the
// form, each data set's description, the case lines read (of counts: the
// cases), and the case lines skipped with their line and why.
TEST(ConvertOnTheCommandLine, TheJsonOfAnInputFileTellsWhatItGave) {
  WorkFolder work("roc_source");
  write_file(work.path() / "skip.roc", "Title\nVEN\n\"A\" \"B\"\nCLL CLL\n1 2\n3\n4 5\n1.5 2.5\n*\n6 7\n8 9\n7 x\n*\n");
  int status = -1;
  const json j = results_of({"skip.roc"}, status);
  EXPECT_EQ(j["source"]["form"], "roc");
  EXPECT_EQ(j["source"]["columns"], json::array({json::array({"A"}), json::array({"B"})}));
  EXPECT_EQ(j["source"]["rows_read"], 7);
  const json& refused = j["source"]["rows_refused"];
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_EQ(refused[0]["line"], 6);
  EXPECT_NE(refused[0]["reason"].get<std::string>().find("not enough data entered"), std::string::npos);
  EXPECT_EQ(refused[1]["line"], 12);
  EXPECT_NE(refused[1]["reason"].get<std::string>().find("invalid form of input data"), std::string::npos);

  write_file(work.path() / "counts.roc", read_file(kExamples / "rating_one_test.roc"));
  const json c = results_of({"counts.roc"}, status);
  EXPECT_EQ(c["source"], json::parse(R"({"form": "roc", "delimiter": null, "columns": [["Chest film"]], "case_column": null,
      "rows_read": 105, "rows_refused": [], "rows_refused_total": 0})"));
}

// A table's report holds every analysis of the command, whether it goes to
// standard output or is written into its file as it is made, as an input
// file's does.
TEST(ConvertOnTheCommandLine, ATablesReportHoldsEveryAnalysis) {
  WorkFolder work("tables_report");
  write_file(work.path() / "scores.csv", read_file(kExamples / "scores.csv"));
  ok({"convert", "scores.csv", "scores.roc"});
  const Outcome shown = talven({"analyze", "scores.csv", "--each", "--all", "--report", "-"});
  ASSERT_EQ(shown.status, kAllFinal) << shown.err;
  ok({"analyze", "scores.csv", "--each", "--all", "--report", "report.txt"});
  EXPECT_EQ(read_file(work.path() / "report.txt"), shown.out);
  const Outcome file = talven({"analyze", "scores.roc", "--each", "--all", "--report", "-"});
  auto count = [](const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(shown.out, "Area (Az)"), count(file.out, "Area (Az)"));
  EXPECT_EQ(count(shown.out, "Area (Az)"), 4u);
  EXPECT_EQ(count(shown.out, "Statistical Test"), 1u);
}

}  // namespace
}  // namespace talven::cli
