// Long tables: one row per reading, identifiers as text, the column options
// and their usual names, and the faults that name two lines.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tables/tables.hpp"

namespace talven::tables {
namespace {

// Feeds small tables held in strings to the long-table reader and compares what it reports: the
// columns it chose, the readings, the refused rows, the notices and the full text of its errors.
// Work goes in two steps. read() wraps the text in a stream and calls read_long_table under the
// name study.csv, which is why expected messages start with that name. The LongTableStudy tests
// then hand the LongTable to long_table_study, which turns readings into paired conditions. An
// empty error means success, so the tests assert it before they look at the rest.
LongTable read(const std::string& text, const LongOptions& o = {}) {
  std::istringstream in(text);
  return read_long_table(in, "study.csv", o);
}

TEST(LongTable, ReaderStudyWithTextIdentifiers) {
  // The quoted cells put the delimiter itself and a two-byte letter into identifiers, so a reader
  // that split on bare commas would count too many cells.
  const LongTable t = read(
      "reader,modality,case,truth,rating\n"
      "Dr. Ames,CT,c-01,0,2\n"
      "Dr. Ames,CT,\"c,02\",1,5\n"
      "Dr. Ames,MRI,c-01,0,1\n"
      "\"Bö, K.\",CT,c-01,0,3\n"
      "\"Bö, K.\",MRI,\"c,02\",1,NA\n");
  ASSERT_EQ(t.error, "");
  EXPECT_EQ(t.reader_column, "reader");
  EXPECT_EQ(t.modality_column, "modality");
  EXPECT_EQ(t.value_column, "rating");
  // Names are listed in the order they first appear, without their quotes and without repeats.
  // Readings refer to them by position, so another order here would change what the indices below
  // mean.
  EXPECT_EQ(t.readers, (std::vector<std::string>{"Dr. Ames", "Bö, K."}));
  EXPECT_EQ(t.modalities, (std::vector<std::string>{"CT", "MRI"}));
  EXPECT_EQ(t.cases, (std::vector<std::string>{"c-01", "c,02"}));
  EXPECT_EQ(t.case_positive, (std::vector<char>{0, 1}));
  EXPECT_EQ(t.case_line, (std::vector<long>{2, 3}));
  EXPECT_EQ(t.rows_read, 5);
  ASSERT_EQ(t.readings.size(), 5u);
  const struct { std::size_t reader, modality, case_index; double value; long line; } want[] = {
      {0, 0, 0, 2, 2}, {0, 0, 1, 5, 3}, {0, 1, 0, 1, 4}, {1, 0, 0, 3, 5}, {1, 1, 1, NAN, 6}};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const Reading& r = t.readings[i];
    EXPECT_EQ(r.reader, want[i].reader);
    EXPECT_EQ(r.modality, want[i].modality);
    EXPECT_EQ(r.case_index, want[i].case_index);
    EXPECT_EQ(r.line, want[i].line);
    // NaN is unequal to itself, so EXPECT_EQ would fail on a missing value that was read
    // correctly.
    if (std::isnan(want[i].value)) EXPECT_TRUE(std::isnan(r.value));
    else EXPECT_EQ(r.value, want[i].value);
  }
  EXPECT_TRUE(t.refused.empty());
  EXPECT_TRUE(t.notices.empty());
}

TEST(LongTable, ColumnsByOptionOrByTheirUsualNames) {
  const struct {
    const char* what;
    std::string header, row;
    // The third table below fills this struct by position, so reordering the members of
    // LongOptions would send the names to other roles.
    LongOptions options;
    std::vector<std::string> chosen;  // case, truth, reader, modality, value
  } cases[] = {
      {"case,truth,test,value", "case,truth,test,value", "a,1,b,2", {},
       {"case", "truth", "", "test", "value"}},
      {"usual names, any case", "Case_ID,Disease,Treatment,Score,Reader", "a,1,b,2,r", {},
       {"Case_ID", "Disease", "Reader", "Treatment", "Score"}},
      {"options", "patient,dx,who,arm,y,reader", "a,1,b,c,2,r", {"patient", "dx", "who", "arm", "y", {}, false},
       {"patient", "dx", "who", "arm", "y"}},
  };
  // In the third table the file also has a column called reader, yet who is expected: a column
  // named by option goes before a usual name. The second shows that usual names match in any case
  // but are reported as the file spells them. The first has no reader column, and the table is
  // still read.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const LongTable t = read(c.header + "\n" + c.row + "\n", c.options);
    ASSERT_EQ(t.error, "");
    EXPECT_EQ(t.readings.size(), 1u);
    EXPECT_EQ((std::vector<std::string>{t.case_column, t.truth_column, t.reader_column,
                                        t.modality_column, t.value_column}),
              c.chosen);
  }
}

// Sets two roles and leaves the other options at their defaults, so that the faults below come
// from the named column alone.
LongOptions columns(std::string modality, std::string value) {
  LongOptions o;
  o.modality_column = modality;
  o.value_column = value;
  return o;
}

TEST(LongTable, FaultsNameTheFileTheLineAndTheColumn) {
  const struct {
    const char* what;
    std::string text;
    LongOptions options;
    std::string error;
  } cases[] = {
      {"truth differs for a case",
       "case,truth,test,value\nc1,0,A,1\nc2,1,A,2\nc1,1,B,3\n", {},
       "study.csv:4: case \"c1\" is actually-negative on line 2 but actually-positive on line 4: a "
       "case has one truth on all its rows"},
      {"a reading given twice",
       "reader,modality,case,truth,rating\nR1,A,c1,0,1\nR1,B,c1,0,2\nR2,A,c1,0,2\nR1,A,c1,0,3\n", {},
       "study.csv:5: the reading of reader \"R1\", case \"c1\", modality \"A\" is given twice, on "
       "lines 2 and 5: keep one"},
      {"a value that is not a number", "case,truth,test,value\nc1,0,A,0.5x\n", {},
       "study.csv:2: column \"value\": \"0.5x\" is not a number"},
      {"a truth that is neither code", "case,truth,test,value\nc1,2,A,1\n", {},
       "study.csv:2: column \"truth\": \"2\" is neither actually-positive (1) nor actually-negative "
       "(0): give the codes with --positive and --negative"},
      {"no case column", "subject,truth,test,value\n", {},
       "study.csv:1: no case column: name one with --case (columns: subject, truth, test, value)"},
      {"a column option that names no column", "case,truth,test,value\n", columns("", "score"),
       "study.csv:1: no column \"score\" (--value score): the columns are case, truth, test, value"},
      {"one column for two roles", "case,truth,test,value\n", columns("value", ""),
       "study.csv:1: column \"value\" is named for two roles: give each of case, truth, modality, "
       "value and reader its own column"},
      {"an identifier that is not UTF-8", "case,truth,test,value\nc\xE9,0,A,1\n", {},
       "study.csv:2: column \"case\": the identifier is not UTF-8 text: save the file as UTF-8 (in "
       "a spreadsheet: CSV UTF-8)"},
      {"two columns of one name", "case,truth,Test,test,value\n", {},
       "study.csv:1: columns 3 and 4 are both named \"test\": give each column its own name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read(c.text, c.options).error, c.error);
  }
}

TEST(LongTable, RowsThatCannotBeUsedAreRefusedAndNamed) {
  const std::string text =
      "case,truth,test,value\n"
      "c1,0,A,1\n"
      "c2,0,A\n"            // too few cells
      ",1,A,2\n"            // no case
      "c3,,A,2\n"           // no truth
      "c4,1,A,3\n";
  const LongTable t = read(text);
  ASSERT_EQ(t.error, "");
  // Refused rows count as read: 2 readings and 3 refusals make 5.
  EXPECT_EQ(t.rows_read, 5);
  EXPECT_EQ(t.readings.size(), 2u);
  ASSERT_EQ(t.refused.size(), 3u);
  EXPECT_EQ(t.refused[0].line, 3);
  EXPECT_EQ(t.refused[0].reason, "it has 3 cells where the first row names 4 columns");
  EXPECT_EQ(t.refused[1].line, 4);
  EXPECT_EQ(t.refused[1].reason, "column \"case\" is empty");
  EXPECT_EQ(t.refused[2].line, 5);
  EXPECT_EQ(t.refused[2].reason, "column \"truth\" is empty: the case's truth is not known");
  // The refusals are told as notices too, in which the file, the line and the words "row refused"
  // stand before the same reason.
  ASSERT_EQ(t.notices.size(), 3u);
  EXPECT_EQ(t.notices[0].line, 3);
  EXPECT_EQ(t.notices[0].text, "study.csv:3: row refused: it has 3 cells where the first row names 4 columns");

  LongOptions strict;
  strict.strict = true;
  EXPECT_EQ(read(text, strict).error,
            "study.csv:3: it has 3 cells where the first row names 4 columns (--strict makes this an "
            "error; without it the row is refused and named)");
}

TEST(LongTable, DecimalCommasOfASemicolonFile) {
  // Semicolons between cells leave the comma free for decimals: 0,25 becomes 0.25 and -1,5e-3
  // becomes -0.0015. The bare 1 fits either way of writing.
  const LongTable t = read("case;truth;test;value\nc1;0;A;0,25\nc2;1;A;1\nc3;1;A;-1,5e-3\n");
  ASSERT_EQ(t.error, "");
  ASSERT_EQ(t.readings.size(), 3u);
  EXPECT_EQ(t.readings[0].value, 0.25);
  EXPECT_EQ(t.readings[1].value, 1.0);
  EXPECT_EQ(t.readings[2].value, -1.5e-3);
  ASSERT_EQ(t.notices.size(), 1u);
  EXPECT_EQ(t.notices[0].kind, results::NoticeKind::Info);
  EXPECT_NE(t.notices[0].text.find("decimal commas"), std::string::npos);

  EXPECT_EQ(read("case;truth;test;value\nc1;0;A;0,25\nc2;1;A;1.5\n").error,
            "study.csv:3: column \"value\": \"1.5\" is not a number here: this file writes its "
            "decimals with commas (as on line 2); write every number of the file the same way");
  // A comma-separated file has no decimal commas: a quoted "0,5" is not a number.
  EXPECT_EQ(read("case,truth,test,value\nc1,0,A,\"0,5\"\n").error,
            "study.csv:2: column \"value\": \"0,5\" is not a number");
}

TEST(LongTableStudy, CasesPairedByIdentifierAcrossTests) {
  // Test B gives n2 before n1 and p3 before p2, so pairing by row position instead of by
  // identifier would mix up the cases.
  const LongTable t = read(
      "case,truth,test,value\n"
      "n1,0,A,0.1\n"
      "p1,1,A,0.9\n"
      "n2,0,B,0.3\n"   // n2 has no A reading: partially paired
      "n1,0,B,0.2\n"
      "p1,1,B,0.8\n"
      "n2,0,A,.\n"     // and its A reading missing outright
      "p2,1,A,0.7\n"
      "n3,0,A,0.4\n"
      "p3,1,B,0.6\n"
      "p2,1,B,0.5\n");
  ASSERT_EQ(t.error, "");
  const TableStudy s = long_table_study(t, "dir/study.csv", {});
  ASSERT_EQ(s.error, "");
  // The title is the file name without its directory.
  EXPECT_EQ(s.study.title, "study.csv");
  ASSERT_EQ(s.study.conditions.size(), 2u);
  const auto& a = s.study.conditions[0];
  const auto& b = s.study.conditions[1];
  EXPECT_EQ(a.description, "A");
  EXPECT_EQ(b.description, "B");
  EXPECT_EQ(a.type, pipeline::DataType::Continuous);
  // Negative cases n1, n2, n3; positive p1, p2, p3 (order of first rows).
  auto same = [](const std::vector<double>& got, const std::vector<double>& want) {
    if (got.size() != want.size()) return false;
    for (std::size_t i = 0; i < got.size(); ++i)
      if (!(got[i] == want[i] || (std::isnan(got[i]) && std::isnan(want[i])))) return false;
    return true;
  };
  // A reading of "." and a reading that has no row both become NaN: n2 has a "." for A, and n3 has
  // no row for B. The gap must hold its place, since dropping it would shift later cases and break
  // the pairing.
  EXPECT_TRUE(same(a.negative, {0.1, NAN, 0.4}));
  EXPECT_TRUE(same(b.negative, {0.2, 0.3, NAN}));
  EXPECT_TRUE(same(a.positive, {0.9, 0.7, NAN}));
  EXPECT_TRUE(same(b.positive, {0.8, 0.5, 0.6}));
  EXPECT_EQ(s.source.form, "long table");
  EXPECT_EQ(s.source.rows_read, 10);
  // The source records where a condition's values came from: the rows with test=A, column value. A
  // table with readers puts the reader in front, as the next test shows.
  EXPECT_EQ(s.source.columns[0], (std::vector<std::string>{"test=A", "value"}));
}

TEST(LongTableStudy, ReadersRatingsAndDirections) {
  const std::string text =
      "reader,modality,case,truth,rating\n"
      "R1,A,n1,0,1\nR1,A,p1,1,4\nR1,A,n2,0,2\nR1,A,p2,1,5\n"
      "R2,A,n1,0,2\nR2,A,p1,1,3\nR2,A,n2,0,1\nR2,A,p2,1,5\n";
  const LongTable t = read(text);
  ConditionOptions o;
  // The direction names the modality alone and reaches both of its conditions, R1/A and R2/A.
  o.directions = {{"A", pipeline::Direction::Low}};
  const TableStudy s = long_table_study(t, "study.csv", o);
  ASSERT_EQ(s.error, "");
  ASSERT_EQ(s.study.conditions.size(), 2u);
  EXPECT_EQ(s.study.conditions[0].description, "R1/A");
  EXPECT_EQ(s.study.conditions[1].description, "R2/A");
  for (const auto& c : s.study.conditions) {
    EXPECT_EQ(c.type, pipeline::DataType::Rating);  // the value column is named rating
    EXPECT_EQ(c.direction, pipeline::Direction::Low);
  }
  EXPECT_EQ(s.source.columns[1], (std::vector<std::string>{"reader=R2", "modality=A", "rating"}));

  ConditionOptions unknown;
  // The message lists the full condition names. No file name stands in front of it, since the
  // fault lies in the option and not in the table.
  unknown.ratings = {"C"};
  EXPECT_EQ(long_table_study(t, "study.csv", unknown).error,
            "--ratings names \"C\", which is not one of the tests: R1/A, R2/A");
}

}  // namespace
}  // namespace talven::tables
