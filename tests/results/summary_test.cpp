// The one-screen summary and the results table, on records made here: three
// tests analysed alone and in every pair (as --each with --all gives them),
// a failed analysis, figures read off a curve, and notices; and every
// declared test named alike by every writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "results/test_kinds.hpp"
#include "results/writers.hpp"

namespace talven::results {
namespace {

// Splits at '\n', so the newline that ends a text adds no empty last element. An empty text gives
// an empty vector, so lines[0] needs a writer that wrote at least one line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Each search starts one character after the last match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

Condition fitted(const std::string& d, double az) {
  Condition c;
  c.description = d;
  // The interval and the empirical figures are offsets from az, so a printed number tells which
  // condition it came from. An az of 0.82 gives 0.76 to 0.87 for the fit, an empirical area of
  // 0.81 and DeLong limits 0.74 to 0.88. The lower and upper offsets differ, so swapped limits
  // would show.
  c.a = 1.2;
  c.b = 0.9;
  c.se_a = 0.2;
  c.se_b = 0.1;
  c.az = az;
  c.se_az = 0.03;
  c.az_ci95 = {az - 0.06, az + 0.05};
  EmpiricalArea e;
  e.negatives = 60;
  e.positives = 40;
  e.area = az - 0.01;
  e.se_delong = 0.035;
  e.ci95_delong = Interval{az - 0.08, az + 0.06};
  c.empirical = e;
  return c;
}

// Data sets are numbered from 1, so the name of set n is at n - 1, and the builders below take
// sets 1 to 3.
const char* kNames[] = {"CT", "MRI", "Ultrasound"};

Analysis alone(int set) {
  Analysis an;
  an.datasets = {set, set};
  an.descriptions = {kNames[set - 1]};
  an.design = Design::Single;
  an.status = Status::Ok;
  an.negative = {0, 60, 0};
  an.positive = {0, 40, 0};
  an.conditions = {fitted(kNames[set - 1], 0.80 + 0.02 * set)};
  return an;
}

// Builds a finished comparison of sets i and j. Its Az values are 0.81, 0.83 and 0.85 for sets 1,
// 2 and 3, unlike those of alone(), so the tests can tell which analysis a printed figure was
// taken from.
Analysis pair(int i, int j, double p) {
  Analysis an;
  an.datasets = {i, j};
  an.descriptions = {kNames[i - 1], kNames[j - 1]};
  an.design = Design::Paired;
  an.status = Status::Ok;
  an.negative = {60, 0, 0};
  an.positive = {40, 0, 0};
  an.conditions = {fitted(kNames[i - 1], 0.79 + 0.02 * i), fitted(kNames[j - 1], 0.79 + 0.02 * j)};
  // The order is name, statistic, degrees of freedom, two-sided p, one-sided p, FPF and interval.
  // No difference is stored here: the -0.0200 expected in the summary is the first condition's az
  // less the second's, 0.81 - 0.83.
  an.test = Test{TestName::Area, 2.1, std::nullopt, p, p / 2, std::nullopt, Interval{-0.05, -0.001}};
  DeLong d;
  d.negatives = 60;
  d.positives = 40;
  // The interval agrees with the other figures: -0.02 plus or minus 1.96 x 0.011, rounded to four
  // places.
  d.difference = Difference{-0.02, 0.011, -1.8, 0.0718, Interval{-0.0416, 0.0016}};
  an.delong = d;
  return an;
}

Results each_and_all() {
  Results r;
  r.input = "study.csv";
  r.title = "Three scanners";
  // The order matters to the tests below, which change analyses[0] (set 1 alone) and analyses[1]
  // (set 2 alone) by index. The p of 3e-7 is there for the "p < 0.0001" form.
  r.analyses = {alone(1), alone(2), alone(3), pair(1, 2, 0.0357), pair(1, 3, 3e-7), pair(2, 3, 0.5)};
  return r;
}

TEST(Summary, OneLinePerTestAndPerComparisonOnOneScreen) {
  const std::string s = summary_text(each_and_all());
  const auto lines = lines_of(s);
  EXPECT_LE(lines.size(), 24u) << s;
  EXPECT_EQ(lines[0], "study.csv: Three scanners");
  // Each test once, from its analysis alone (Az 0.8200 for CT, not 0.8100
  // of its pairs).
  EXPECT_EQ(count_of(s, "CT (data set 1): "), 1u) << s;
  // The colon right after the bracket keeps comparison lines out of the count, as those go on with
  // " vs " or ", paired".
  EXPECT_EQ(count_of(s, "MRI (data set 2): "), 1u);
  EXPECT_NE(s.find("  CT (data set 1): 60 negative, 40 positive cases; Az = 0.8200 (95% CI 0.7600 to 0.8700); "
                   "empirical area = 0.8100 (95% CI 0.7400 to 0.8800)\n"),
            std::string::npos)
      << s;
  EXPECT_EQ(count_of(s, " vs "), 3u);
  EXPECT_NE(s.find("  CT (data set 1) vs MRI (data set 2), paired: area test of the fits: Az difference = -0.0200 "
                   "(95% CI -0.0500 to -0.0010), z = 2.10, p = 0.0357; DeLong's test of the empirical areas: "
                   "difference = -0.0200 (95% CI -0.0416 to 0.0016), p = 0.0718\n"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("z = 2.10, p < 0.0001;"), std::string::npos);
  // With four decimals 3e-7 would print as 0.0000, so this fails if a small p slips past the "p <
  // 0.0001" form.
  EXPECT_EQ(s.find("0.0000"), std::string::npos);
  EXPECT_EQ(s.find("Notices"), std::string::npos);  // none to say
}

TEST(Summary, TestsFromTheirFirstPairAndAnalysesWithoutEstimates) {
  Results r;
  r.input = "f.roc";
  // The pair keeps its test and DeLong records while its status and conditions say there is
  // nothing to show. The summary must then print "not compared" and none of those leftover
  // figures.
  Analysis bad = pair(2, 3, 0.1);
  bad.status = Status::Degenerate;
  bad.conditions.clear();
  bad.messages = {"The data are degenerate."};
  r.analyses = {pair(1, 2, 0.2), bad};
  const std::string s = summary_text(r);
  // MRI is in both pairs. Its figures come from the first, where its Az is 0.79 + 0.02 x 2 = 0.83;
  // Ultrasound is in the degenerate pair alone and so gets the reason instead.
  EXPECT_NE(s.find("  MRI (data set 2): 60 negative, 40 positive cases; Az = 0.8300"), std::string::npos) << s;
  EXPECT_NE(s.find("  Ultrasound (data set 3): no estimates (degenerate data): The data are degenerate.\n"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("  MRI (data set 2) vs Ultrasound (data set 3), paired: not compared (degenerate data)\n"),
            std::string::npos)
      << s;
}

TEST(Summary, FiguresReadOffACurveUnderItsTest) {
  Results r = each_and_all();
  CurveReads reads;
  reads.binormal_tpf_at_fpf = {{0.1, 0.61, Interval{0.5, 0.7}}};
  reads.empirical_tpf_at_fpf = {{0.1, 0.6, Interval{0.45, 0.75}}};
  // A read without an interval: the expected line has "0.3500 fitted" with no brackets after it.
  reads.binormal_fpf_at_tpf = {{0.9, 0.35, std::nullopt}};
  reads.empirical_fpf_at_tpf = {{0.9, 0.4, Interval{0.2, 0.55}}};
  reads.empirical_youden = EmpiricalYouden{12.5, 0.2, 0.75, 0.55, Interval{10, 14}, {}, {}, {}};
  r.analyses[1].conditions[0].reads = reads;  // MRI alone
  const std::string s = summary_text(r);
  const std::string mri = "  MRI (data set 2): ";
  const size_t at = s.find(mri);
  ASSERT_NE(at, std::string::npos) << s;
  // Cuts the text to start at the line after MRI's. The rfind from position 0 that follows is a
  // "starts with" check, and as the expected text runs on to the Ultrasound line, an extra line
  // between them would fail.
  const std::string below = s.substr(s.find('\n', at) + 1);
  EXPECT_EQ(below.rfind("    at FPF 0.1000: TPF 0.6100 (95% CI 0.5000 to 0.7000) fitted, 0.6000 (95% CI 0.4500 to "
                        "0.7500) empirical\n"
                        "    at TPF 0.9000: FPF 0.3500 fitted, 0.4000 (95% CI 0.2000 to 0.5500) empirical\n"
                        "    Youden's empirical optimum: threshold 12.5 (95% CI 10 to 14), FPF 0.2000, TPF 0.7500\n"
                        "  Ultrasound (data set 3): ",
                        0),
            0u)
      << s;
  EXPECT_EQ(count_of(s, "    at "), 2u);  // under MRI only
}

// An input that could not be read names no data set: the summary says its
// error, and no test of a data set 0.
TEST(Summary, AnInputThatCouldNotBeReadHasItsErrorOnly) {
  Results r;
  r.input = "bad.roc";
  Analysis failed;
  failed.datasets = {0, 0};
  failed.status = Status::Failed;
  failed.messages = {"bad.roc:1: the file holds no input"};
  // The same error is in the messages, with the file name in front, and here as a notice. The
  // expected line is built from the notice's kind, line and text, without a data set since the
  // number is 0.
  failed.notices = {{NoticeKind::Error, 1, "the file holds no input"}};
  r.analyses = {failed};
  const std::string s = summary_text(r);
  EXPECT_EQ(s.find("data set"), std::string::npos) << s;
  EXPECT_EQ(s.find("Tests"), std::string::npos) << s;
  EXPECT_NE(s.find("Notices\n  error (line 1): the file holds no input\n"), std::string::npos) << s;
}

TEST(Summary, WarningsListedTheRestCounted) {
  Results r = each_and_all();
  for (int i = 0; i < 10; ++i) r.analyses[0].notices.push_back({NoticeKind::Warning, 10 + i, "odd line"});
  r.analyses[0].notices.push_back({NoticeKind::Info, 0, "a note"});
  r.notices.push_back({NoticeKind::Error, 0, "further input after the first"});
  const std::string s = summary_text(r);
  EXPECT_NE(s.find("Notices\n  warning, data set 1 (line 10): odd line\n"), std::string::npos) << s;
  EXPECT_EQ(count_of(s, "odd line"), 8u);
  EXPECT_NE(s.find("  ... and 3 more warnings or errors\n"), std::string::npos) << s;
  EXPECT_NE(s.find("  1 further note\n"), std::string::npos);
  // The limit is applied to p before rounding: 0.00009999 would round to 0.0001 but must read "p <
  // 0.0001", while 0.0001 itself is printed as a number.
  const struct {
    double p;
    const char* text;
  } ps[] = {{0.5, "p = 0.5000"}, {0.0001, "p = 0.0001"}, {0.00009999, "p < 0.0001"}, {0, "p < 0.0001"}, {NAN, "p not available"}};
  for (const auto& c : ps) EXPECT_EQ(p_text(c.p), c.text) << c.p;
}

// A CSV cell list of one line (quoted cells may hold commas).
std::vector<std::string> cells(const std::string& line) {
  // Starting with one empty cell means an empty line gives one cell and a comma at the end gives a
  // last empty one, so the cell count is the number of commas outside quotes plus one.
  std::vector<std::string> out(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // Two quotes inside a quoted cell stand for one, and the second must be skipped or it would
      // close the cell. "CT, ""low dose""" in the file gives CT, "low dose" here.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') out.back() += '"', ++i;
      else if (c == '"') quoted = false;
      else out.back() += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

TEST(Table, ARowPerConditionComparisonAndReadAtFullPrecision) {
  Results r = each_and_all();
  r.analyses[0].descriptions[0] = r.analyses[0].conditions[0].description = "CT, \"low dose\"";
  // Needs 17 significant digits to come back as the same double, which the exact comparison of
  // std::stod below relies on.
  r.analyses[0].conditions[0].az = 0.1 + 0.2;  // 0.30000000000000004
  CurveReads reads;
  reads.binormal_tpf_at_fpf = {{0.1, 0.61, Interval{0.5, 0.7}}};
  reads.empirical_tpf_at_fpf = {{0.1, 0.6, Interval{0.45, 0.75}}};
  reads.empirical_youden = EmpiricalYouden{12.5, 0.2, 0.75, 0.55, Interval{10, 14}, {}, {}, {}};
  r.analyses[0].conditions[0].reads = reads;
  const auto lines = lines_of(results_table(r));
  const auto& columns = table_columns();
  std::vector<std::string> header;
  for (const TableColumn& c : columns) header.push_back(c.name);
  EXPECT_EQ(cells(lines[0]), header);
  std::map<std::string, int> kinds;
  for (size_t i = 1; i < lines.size(); ++i) {
    const auto row = cells(lines[i]);
    // An assertion that stops the test, since the checks further down index rows by column and a
    // short row would be read past its end.
    ASSERT_EQ(row.size(), columns.size()) << lines[i];
    ++kinds[row[0]];
  }
  // 3 alone + 3 pairs x 2 conditions; 3 pairs x (area test, DeLong); the
  // reads: 2 TPFs, Youden's threshold, FPF, TPF and index.
  EXPECT_EQ(kinds["condition"], 9);
  EXPECT_EQ(kinds["comparison"], 6);
  EXPECT_EQ(kinds["read"], 6);
  // Finds a column by its header name, so the checks do not depend on the column order. An unknown
  // name records a failure and gives 0, which keeps the index in range.
  auto column = [&](const char* name) {
    for (size_t i = 0; i < columns.size(); ++i)
      if (header[i] == name) return i;
    ADD_FAILURE() << name;
    return size_t(0);
  };
  const auto first = cells(lines[1]);
  EXPECT_EQ(first[column("description")], "CT, \"low dose\"");
  EXPECT_EQ(std::stod(first[column("az")]), 0.1 + 0.2);
  EXPECT_EQ(std::stod(first[column("empirical_lower")]), r.analyses[0].conditions[0].empirical->ci95_delong->lower);
  EXPECT_EQ(first[column("statistic")], "");
  const auto threshold = cells(lines[2 + 2]);
  EXPECT_EQ(threshold[column("figure")], "youden_threshold");
  EXPECT_EQ(threshold[column("value")], "12.5");
  EXPECT_EQ(threshold[column("lower")], "10");
  bool delong = false;
  for (size_t i = 1; i < lines.size(); ++i) {
    const auto row = cells(lines[i]);
    if (row[column("test")] != "delong" || row[column("datasets")] != "1 3") continue;
    delong = true;
    EXPECT_EQ(row[column("difference")], "-0.02");
    // Seventeen significant digits with trailing zeros dropped: 0.0718 shows its binary remainder,
    // while -0.02 above stays short.
    EXPECT_EQ(row[column("p")], "0.071800000000000003");
    EXPECT_EQ(row[column("negatives")], "60");
  }
  // Without this flag the loop would pass if no DeLong row for sets 1 and 3 were found.
  EXPECT_TRUE(delong);
  for (const TableColumn& c : columns) EXPECT_GT(std::string(c.meaning).size(), 5u) << c.name;
}

}  // namespace
}  // namespace talven::results

namespace talven::results {
namespace {

// Each declared test of two conditions is named by its declared name in the
// JSON results and the results table, and by its label in the summary.
TEST(DeclaredTests, EveryWriterNamesEachTestAsDeclared) {
  for (const TestKind& kind : kTests) {
    SCOPED_TRACE(std::string(kind.name));
    Results r;
    r.input = "p.roc";
    r.analyses = {pair(1, 2, 0.04)};
    r.analyses[0].test->name = kind.test;
    // The FPF and the degrees of freedom are filled for each kind alike, so a writer that shows
    // them for some kind has a value to show. The other figures stay those of pair()'s area test.
    r.analyses[0].test->fpf = 0.2;
    r.analyses[0].test->df = 2;
    EXPECT_EQ(test_name(kind.test), kind.name);
    const auto j = nlohmann::json::parse(to_json(r));
    EXPECT_EQ(j["analyses"][0]["test"]["name"], std::string(kind.name));
    const auto lines = lines_of(results_table(r));
    const auto header = cells(lines[0]);
    // A missing "test" header gives header.size(), which the next line catches before the index is
    // used on the rows.
    const auto test = size_t(std::find(header.begin(), header.end(), "test") - header.begin());
    ASSERT_LT(test, header.size());
    std::vector<std::string> named;
    for (size_t i = 1; i < lines.size(); ++i)
      if (const auto row = cells(lines[i]); row[0] == "comparison") named.push_back(row[test]);
    // The pair also carries a DeLong record with a comparison row of its own, so the declared name
    // is looked for among the names and not expected alone.
    EXPECT_NE(std::find(named.begin(), named.end(), std::string(kind.name)), named.end()) << results_table(r);
    EXPECT_NE(summary_text(r).find(std::string(kind.label) + " test of the fits"), std::string::npos)
        << summary_text(r);
  }
}

}  // namespace
}  // namespace talven::results
