// Wide tables: one row per case, a truth column and one column per test,
// into a study whose conditions are paired by row.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tables/tables.hpp"

namespace talven::tables {
namespace {

// Checks how a table with one row per case becomes a TableStudy, from the text of the file to the
// values of its conditions. read() passes the text to read_wide_table as scores.csv, so messages
// about the table carry that name, and same() compares the resulting vectors with NaN allowed for.
// A row's truth cell decides whether its values go to negative or positive, and a case holds the
// same position in the vectors of every test. Missing values, refused rows and errors are three
// separate outcomes: the first two leave a usable study with notices, while the third sets error.
// The tests therefore assert an empty error before they index into the study.
TableStudy read(const std::string& text, const WideOptions& o = {}) {
  std::istringstream in(text);
  return read_wide_table(in, "scores.csv", o);
}

// Two NaN at one position count as equal, because a missing value must match a missing value and
// == would deny it. Sizes are compared first, which keeps the index within both vectors.
bool same(const std::vector<double>& got, const std::vector<double>& want) {
  if (got.size() != want.size()) return false;
  for (std::size_t i = 0; i < got.size(); ++i)
    if (!(got[i] == want[i] || (std::isnan(got[i]) && std::isnan(want[i])))) return false;
  return true;
}

TEST(WideTable, CasesPairedByRowMissingValuesAndTheUsualColumns) {
  const TableStudy s = read(
      "id,Disease,score,marker\n"
      "a,0,0.25,3\n"
      "b,1,1.5,NA\n"
      "c,0,,4\n"
      "d,1,2.75,.\n"
      "e,0,NaN,#\n"  // no value at all: refused, named
      "f,1,3,7\n"
      "g,0,0.5,na\n");
  ASSERT_EQ(s.error, "");
  EXPECT_EQ(s.study.title, "scores.csv");
  ASSERT_EQ(s.study.conditions.size(), 2u);
  const auto& score = s.study.conditions[0];
  const auto& marker = s.study.conditions[1];
  EXPECT_EQ(score.description, "score");
  EXPECT_EQ(marker.description, "marker");
  EXPECT_EQ(score.type, pipeline::DataType::Continuous);
  EXPECT_EQ(score.direction, pipeline::Direction::High);
  // The actually-negative rows are a, c, e and g, but e has no value in either test and is left
  // out, so three positions remain. Row c keeps its place in score as NaN because it has a marker
  // value of 4.
  EXPECT_TRUE(same(score.negative, {0.25, NAN, 0.5}));
  EXPECT_TRUE(same(marker.negative, {3, 4, NAN}));
  EXPECT_TRUE(same(score.positive, {1.5, 2.75, 3}));
  EXPECT_TRUE(same(marker.positive, {NAN, NAN, 7}));
  // In score 0.25 and 2.75 have the most decimals, 2; the numbers of marker are whole, which gives
  // 0.
  EXPECT_EQ(s.decimals, (std::vector<int>{2, 0}));  // as the input files count them
  EXPECT_EQ(s.source.form, "wide table");
  // Row e is left out of the vectors but still counts as read, hence 7 and not 6.
  EXPECT_EQ(s.source.rows_read, 7);
  EXPECT_EQ(s.source.columns, (std::vector<std::vector<std::string>>{{"score"}, {"marker"}}));
  // Missing values are ordinary: counted in one notice, with the row that
  // holds none, not refused one by one.
  EXPECT_TRUE(s.source.refused.empty());
  ASSERT_EQ(s.notices.size(), 1u);
  EXPECT_EQ(s.notices[0].kind, results::NoticeKind::Info);
  EXPECT_EQ(s.notices[0].text,
            "scores.csv: 6 test values are missing (empty, NA, NaN, . or #); 1 row holds no value in any test "
            "column and is left out (line 6)");
}

// One test of many NA: one notice, the lines of the rows left out named up
// to ten.
TEST(WideTable, MissingValuesOfOneTestAreToldOnce) {
  std::string text = "truth,score\n0,1\n1,2\n0,3\n1,4\n";
  for (int k = 0; k < 12; ++k) text += k % 2 ? "1,NA\n" : "0,\n";
  const TableStudy s = read(text);
  ASSERT_EQ(s.error, "");
  ASSERT_EQ(s.notices.size(), 1u);
  EXPECT_EQ(s.notices[0].text,
            "scores.csv: 12 test values are missing (empty, NA, NaN, . or #); 12 rows hold no value in any test "
            "column and are left out (lines 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, and 2 more)");
  EXPECT_EQ(s.source.rows_read, 16);
}

// A column whose cells are text (an identifier under another name) is
// taken as the cases' identifier, with a notice, when no tests are named;
// a number later in it, or no test column with numbers, is an error that
// names --tests.
TEST(WideTable, ATextColumnIsTakenAsTheIdentifier) {
  // The first data row holds P025 under patient while crp and albumin hold numbers, so patient is
  // set aside and the two others become the tests.
  const TableStudy s = read("patient,truth,crp,albumin\nP025,0,1.5,40\nP026,1,3.5,31\nP027,0,1.2,38\nP028,1,4,30\n");
  ASSERT_EQ(s.error, "");
  EXPECT_EQ(s.source.case_column, "patient");
  EXPECT_EQ(s.source.columns, (std::vector<std::vector<std::string>>{{"crp"}, {"albumin"}}));
  ASSERT_EQ(s.study.conditions.size(), 2u);
  EXPECT_TRUE(same(s.study.conditions[1].positive, {31, 30}));
  ASSERT_EQ(s.notices.size(), 1u);
  EXPECT_EQ(s.notices[0].text,
            "scores.csv:2: column \"patient\" holds text (\"P025\"), not numbers: it is taken as an identifier of the "
            "cases and left out of the analysis (name the test columns with --tests to choose them)");
  EXPECT_EQ(read("patient,truth,crp\nP025,0,1.5\n7,1,3.5\n").error,
            "scores.csv:3: column \"patient\": \"7\" is a number, but the column was taken as an identifier of the "
            "cases for its text (\"P025\" on line 2): name the test columns with --tests");
  // Here crp is the one candidate. Taking it as an identifier would leave no test, so its text is
  // an error.
  EXPECT_EQ(read("truth,crp\n0,high\n1,3.5\n").error,
            "scores.csv:2: column \"crp\": \"high\" is not a number (no test column holds numbers: name the test "
            "columns with --tests)");
  // Naming the tests turns the guess off: patient was asked for as a test, so its text is a plain
  // fault of the cell.
  WideOptions named;
  named.tests = {"crp", "patient"};
  EXPECT_EQ(read("patient,truth,crp\nP025,0,1.5\nP026,1,3.5\n", named).error,
            "scores.csv:2: column \"patient\": \"P025\" is not a number");
}

TEST(WideTable, TruthCodesTestsRatingsAndDirections) {
  WideOptions o;
  o.truth_column = "dx";
  // Truth codes match in any case: the rows hold Yes and YES for the code yes. Several codes may
  // stand for one truth, as no and none do here.
  o.truth.positive = {"yes"};
  o.truth.negative = {"no", "none"};
  // The order of this list is the order of the conditions, so reader2 becomes condition 0 although
  // reader1 stands first in the file. The column age is not named and takes no part.
  o.tests = {"reader2", "reader1"};
  o.conditions.ratings = {"reader1", "READER2"};
  // The directions must be parsed into the options before the table is read, because the study
  // takes them over as it is built.
  ASSERT_EQ(parse_directions("reader1=low", o.conditions.directions), "");
  const TableStudy s = read(
      "dx,reader1,reader2,age\n"
      "no,1,2,40\n"
      "Yes,4,5,41\n"
      "none,2,1,42\n"
      "YES,5,3,43\n",
      o);
  ASSERT_EQ(s.error, "");
  ASSERT_EQ(s.study.conditions.size(), 2u);
  EXPECT_EQ(s.study.conditions[0].description, "reader2");
  EXPECT_TRUE(same(s.study.conditions[0].negative, {2, 1}));
  EXPECT_TRUE(same(s.study.conditions[1].positive, {4, 5}));
  EXPECT_EQ(s.study.conditions[0].type, pipeline::DataType::Rating);
  EXPECT_EQ(s.study.conditions[1].type, pipeline::DataType::Rating);
  EXPECT_EQ(s.study.conditions[0].direction, pipeline::Direction::High);
  EXPECT_EQ(s.study.conditions[1].direction, pipeline::Direction::Low);
}

TEST(WideTable, AnyNumberOfTestColumns) {
  // Rows begin with their newline here, so the text lacks a final one until it is passed to
  // read().
  std::string text = "truth";
  for (int t = 1; t <= 8; ++t) text += ",t" + std::to_string(t);
  for (int row = 0; row < 6; ++row) {
    text += "\n" + std::to_string(row % 2);
    for (int t = 1; t <= 8; ++t) text += "," + std::to_string(row * t);
  }
  const TableStudy s = read(text + "\n");
  ASSERT_EQ(s.error, "");
  ASSERT_EQ(s.study.conditions.size(), 8u);
  // Condition 7 is t8, whose cell is row * 8. The actually-positive rows are the odd ones, 1, 3
  // and 5, which gives 8, 24 and 40.
  EXPECT_TRUE(same(s.study.conditions[7].positive, {8, 24, 40}));
}

TEST(WideTable, DecimalCommasOfASemicolonFile) {
  const TableStudy s = read("truth;score\n0;0,5471\n1;1,25\n0;2\n1;3\n");
  ASSERT_EQ(s.error, "");
  EXPECT_TRUE(same(s.study.conditions[0].negative, {0.5471, 2}));
  EXPECT_TRUE(same(s.study.conditions[0].positive, {1.25, 3}));
  ASSERT_EQ(s.notices.size(), 1u);
  EXPECT_EQ(s.notices[0].text,
            "scores.csv: numbers read with decimal commas (0,5 as 0.5), as the file writes them from line 2 on");
  // Points throughout a semicolon file: no notice.
  const TableStudy p = read("truth;score\n0;0.5\n1;1.25\n");
  ASSERT_EQ(p.error, "");
  EXPECT_TRUE(p.notices.empty());
}

TEST(WideTable, FaultsNameTheFileTheLineAndTheColumn) {
  // Options that name a column the table lacks. The bad test name is found on the header row, and
  // the bad ratings name is reported without a file name because the option is at fault.
  WideOptions tests_named;
  tests_named.tests = {"scor"};
  WideOptions ratings_named;
  ratings_named.conditions.ratings = {"age"};
  const struct {
    const char* what;
    // The workbook sample is built with an explicit length, since a zero byte inside it would
    // otherwise end the string early.
    std::string text;
    WideOptions options;
    // Compared whole, and its prefix shows the reach of the fault: a line number when one row is
    // to blame, and the file name alone when a column or truth group fails as a whole, such as
    // flat holding 5 in all its rows. Numbers fail in two ways: 1e999 does not fit a double and
    // counts as no number, while -1e300 does fit but is beyond the single-precision limit, which
    // is tested by magnitude and includes the limit itself.
    std::string error;
  } cases[] = {
      {"a cell that is not a number", "truth,score\n0,0.1\n1,\"0,5x\"\n", {},
       "scores.csv:3: column \"score\": \"0,5x\" is not a number"},
      {"no truth column", "id,score,reader\n", {},
       "scores.csv:1: no truth column: name one with --truth (columns: id, score, reader)"},
      {"a truth that is neither code", "truth,score\n0,1\n2,3\n", {},
       "scores.csv:3: column \"truth\": \"2\" is neither actually-positive (1) nor actually-negative "
       "(0): give the codes with --positive and --negative"},
      {"a test column with one value", "truth,score,flat\n0,1,5\n1,2,5\n0,3,5\n", {},
       "scores.csv: column \"flat\" holds one value only (5): a test needs at least two different values"},
      {"a test column without actually-positive values", "truth,score,half\n0,1,5\n1,2,\n0,3,6\n", {},
       "scores.csv: column \"half\": no actually-positive case has a value: a test needs values of "
       "both actually-negative and actually-positive cases"},
      {"no actually-positive case", "truth,score\n0,1\n0,2\n", {},
       "scores.csv: no actually-positive case: column \"truth\" holds no 1 (give the actually-positive "
       "code with --positive)"},
      {"no actually-negative case", "truth,score\n1,1\n1,2\n", {},
       "scores.csv: no actually-negative case: column \"truth\" holds no 0 (give the actually-negative "
       "codes with --negative)"},
      {"a test option that names no column", "truth,score\n", tests_named,
       "scores.csv:1: no column \"scor\" (--tests): the columns are truth, score"},
      {"a ratings option that names no test", "truth,score\n0,1\n1,2\n", ratings_named,
       "--ratings names \"age\", which is not one of the test columns: score"},
      {"no test column", "id,truth\n", {},
       "scores.csv:1: no test column beside the truth column \"truth\": a wide table has one column "
       "per test (columns: id, truth)"},
      {"data in a column without a name", "truth,score,\n0,1,\n1,2,x\n", {},
       "scores.csv:3: column 3 has no name in the first row but holds \"x\": name it (or empty it)"},
      {"a spreadsheet workbook", std::string("PK\x03\x04\x14\x00", 6), {},
       "scores.csv: is a spreadsheet workbook (.xlsx or .ods), not a table in text form: save the "
       "sheet as CSV and give that file"},
      {"a number too large", "truth,score\n0,1e999\n", {},
       "scores.csv:2: column \"score\": \"1e999\" is not a number"},
      {"an infinite number", "truth,score\n0,inf\n", {},
       "scores.csv:2: column \"score\": \"inf\" is not a number"},
      // An input file holds a missing value as the largest single-precision
      // number: a table value that large (or larger) would be lost.
      {"the largest single-precision number", "truth,score\n0,1\n1,3.4028234663852886e38\n", {},
       "scores.csv:3: column \"score\": \"3.4028234663852886e38\" is too large: values must be smaller in "
       "magnitude than 3.4028234663852886e+38 (the largest single-precision number, which an input file "
       "holds as a missing value): rescale the column"},
      {"a larger negative number", "truth,score\n0,-1e300\n", {},
       "scores.csv:2: column \"score\": \"-1e300\" is too large: values must be smaller in magnitude than "
       "3.4028234663852886e+38 (the largest single-precision number, which an input file holds as a missing "
       "value): rescale the column"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read(c.text, c.options).error, c.error);
  }
}

// The largest value below the missing-value mark is an ordinary value.
TEST(WideTable, ValuesJustBelowTheMissingMarkAreKept) {
  // At this size neighbouring doubles lie about 3.8e22 apart, so these are the nearest values
  // inside the limit, one on each side of zero.
  const TableStudy s = read("truth,score\n0,1\n0,-3.4028234663852882e38\n1,3.4028234663852882e38\n1,2\n");
  ASSERT_EQ(s.error, "");
  EXPECT_TRUE(same(s.study.conditions[0].negative, {1, -3.4028234663852882e38}));
  EXPECT_TRUE(same(s.study.conditions[0].positive, {3.4028234663852882e38, 2}));
}

// Refused rows cost no memory each: the first 1000 are kept with their
// reasons, the first 10 told in a notice each, and the rest summed up in
// one notice, on both forms of table.
TEST(RefusedRows, TheFirstThousandKeptTheRestCounted) {
  struct Case {
    const char* what;
    int refused;
    std::size_t kept;
    std::string summary;  // "" for none
  };
  const Case cases[] = {
      {"ten", 10, 10, ""},
      {"eleven", 11, 11,
       "t.csv: 11 rows refused in all (the first 10 named above; each is listed with its reason in the source "
       "of the JSON results)"},
      {"1025", 1025, 1000,
       "t.csv: 1025 rows refused in all (the first 10 named above; the first 1000 are listed with their reasons "
       "in the source of the JSON results, the other 25 counted)"},
  };
  // Both forms run through the same counts, so the limits must stay the same in the two readers.
  for (const Case& c : cases)
    for (const bool long_form : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (long_form ? " (long)" : " (wide)"));
      std::string text = long_form ? "case,truth,test,value\n" : "truth,score\n";
      // Two good rows go before the refused ones and two after. The later pair proves that reading
      // goes on past the limits, and together they give both truths two different values, which a
      // test needs.
      const std::string good[] = {long_form ? "a,0,T,1\n" : "0,1\n", long_form ? "b,1,T,2\n" : "1,2\n",
                                  long_form ? "c,0,T,3\n" : "0,3\n", long_form ? "d,1,T,4\n" : "1,4\n"};
      text += good[0] + good[1];
      // One cell too many refuses the row: 5 cells against 4 columns in the long form, 3 against 2
      // in the wide.
      for (int k = 0; k < c.refused; ++k) text += long_form ? "e,0,T,1,extra\n" : "0,1,extra\n";
      text += good[2] + good[3];
      std::istringstream in(text);
      TableStudy s;
      if (long_form) {
        s = long_table_study(read_long_table(in, "t.csv", {}), "t.csv", {});
      } else {
        s = read_wide_table(in, "t.csv", {});
      }
      ASSERT_EQ(s.error, "");
      EXPECT_EQ(s.source.refused_total, c.refused);
      ASSERT_EQ(s.source.refused.size(), c.kept);
      EXPECT_EQ(s.source.refused.back().line, long(3 + c.kept));
      EXPECT_EQ(s.source.rows_read, c.refused + 4);
      std::size_t row_notices = 0;
      std::string summary;
      for (const auto& n : s.notices) {
        // Single refusals and the summary differ in their wording alone, so these phrases must
        // follow any change to the notices.
        if (n.text.find(": row refused: ") != std::string::npos) ++row_notices;
        else if (n.text.find("rows refused in all") != std::string::npos) summary = n.text;
      }
      // With ten refusals each has its own notice and no summary is due; from the eleventh on the
      // summary appears.
      EXPECT_EQ(row_notices, std::min<std::size_t>(c.refused, 10));
      EXPECT_EQ(summary, c.summary);
    }
}

TEST(WideTable, StrictMakesARefusedRowAnError) {
  const std::string text = "truth,score\n0,1\n1,2,3\n,4\n1,5\n";
  const TableStudy lenient = read(text);
  ASSERT_EQ(lenient.error, "");
  ASSERT_EQ(lenient.source.refused.size(), 2u);
  EXPECT_EQ(lenient.source.refused[0].line, 3);
  EXPECT_EQ(lenient.source.refused[0].reason, "it has 3 cells where the first row names 2 columns");
  EXPECT_EQ(lenient.source.refused[1].line, 4);
  EXPECT_TRUE(same(lenient.study.conditions[0].positive, {5}));
  WideOptions o;
  o.strict = true;
  EXPECT_EQ(read(text, o).error,
            "scores.csv:3: it has 3 cells where the first row names 2 columns (--strict makes this "
            "an error; without it the row is refused and named)");
}

TEST(ParseDirections, ColumnEqualsLowOrHigh) {
  std::vector<std::pair<std::string, pipeline::Direction>> d;
  // Spaces around names, the equals sign and the comma are dropped, and HIGH is accepted in
  // capitals. The column name keeps its own spelling.
  EXPECT_EQ(parse_directions("A=low, b = HIGH", d), "");
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0], (std::pair<std::string, pipeline::Direction>{"A", pipeline::Direction::Low}));
  EXPECT_EQ(d[1], (std::pair<std::string, pipeline::Direction>{"b", pipeline::Direction::High}));
  EXPECT_EQ(parse_directions("A=down", d),
            "--direction \"A=down\": write COLUMN=low (small values, or category 1, indicate "
            "actually-positive cases) or COLUMN=high");
  // A direction without a column is refused; the wording is left open here.
  EXPECT_NE(parse_directions("low", d), "");
}

}  // namespace
}  // namespace talven::tables
