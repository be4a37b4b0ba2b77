// Writing a study as an input file and as a wide table: the layout, the
// limits of an input file, descriptions cut at a character boundary, and
// values that read back exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>

#include "tables/tables.hpp"
#include "tables/write.hpp"

namespace talven::tables {
namespace {

// Covers the way out: a Study built in memory is written as an input file or as a wide table, and
// the text, the notices and the error are compared exactly. condition() makes one test from its
// two vectors, continuous and with direction High unless told otherwise. write_input_file can
// fail, and then returns an empty text and sets error. write_wide_table reports through notices,
// since a table cannot hold a test's type or direction. Several tests feed the written table to
// read_wide_table to show that names and values survive the round trip.
pipeline::StudyCondition condition(std::string name, std::vector<double> neg, std::vector<double> pos,
                                   pipeline::DataType type = pipeline::DataType::Continuous,
                                   pipeline::Direction dir = pipeline::Direction::High) {
  pipeline::StudyCondition c;
  c.description = std::move(name);
  c.negative = std::move(neg);
  c.positive = std::move(pos);
  c.type = type;
  c.direction = dir;
  return c;
}

// The limit counts bytes, not letters. "Größenmess" has ten letters but fills 12 bytes. In
// "Messgröße" the first six letters take 6 bytes and ö would need bytes 7 and 8, so a limit of 7
// gives 6 bytes back.
TEST(CutUtf8, NeverSplitsACharacter) {
  EXPECT_EQ(cut_utf8("Sensitivity score", 12), "Sensitivity ");
  EXPECT_EQ(cut_utf8("short", 12), "short");
  EXPECT_EQ(cut_utf8("Größenmessung", 12), "Größenmess");    // ö and ß are two bytes each
  EXPECT_EQ(cut_utf8("Messgröße", 7), "Messgr");                // ö would straddle the cut
  EXPECT_EQ(cut_utf8("試験試験試験", 12), "試験試験");            // three bytes each
}

TEST(WriteInputFile, LayoutOfTheCurrentForm) {
  pipeline::Study s;
  s.title = "scores.csv";
  // NAN marks a missing value and is written as "#". The positive vector may differ in length from
  // the negative one, as the two groups are written in separate blocks.
  s.conditions.push_back(condition("score", {0.25, NAN}, {1.5, 1e-7}));
  s.conditions.push_back(condition("reader", {2, 3}, {5, NAN}, pipeline::DataType::Rating,
                                   pipeline::Direction::Low));
  s.conditions.push_back(condition("depth", {-1, 0}, {4, 7}, pipeline::DataType::Continuous,
                                   pipeline::Direction::Low));
  std::vector<results::Notice> notices;
  std::string error;
  // Lines end in CR LF. The rows of the actually-negative cases come first, then those of the
  // actually-positive ones, and a line of asterisks closes each block. The code under a name
  // follows from type and direction: High and Low give the two continuous tests CLL and CSL, and
  // the rating test with Low gets D1L. The header lines end in a tab, but the value rows do not.
  EXPECT_EQ(write_input_file(s, "scores.csv", notices, error),
            "scores.csv\r\nVEN\r\n\"score\"\t\"reader\"\t\"depth\"\t\r\nCLL\tD1L\tCSL\t\r\n"
            "0.25\t2\t-1\r\n#\t3\t0\r\n******\r\n1.5\t5\t4\r\n1e-7\t#\t7\r\n******\r\n");
  EXPECT_EQ(error, "");
  EXPECT_TRUE(notices.empty());
}

TEST(WriteInputFile, DescriptionsCutWithANotice) {
  pipeline::Study s;
  s.title = "t";
  s.conditions.push_back(condition("Größenmessung", {1, 2}, {3, 4}));
  s.conditions.push_back(condition("say \"hi\"", {1, 2}, {3, 4}));
  std::vector<results::Notice> notices;
  std::string error;
  const std::string text = write_input_file(s, "t.csv", notices, error);
  // Descriptions stand between double quotes in the file, so a double quote inside one would end
  // it early; it is written as a single quote. That change earns a notice just as a cut does,
  // hence two.
  EXPECT_NE(text.find("\"Größenmess\"\t\"say 'hi'\"\t\r\n"), std::string::npos) << text;
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].text,
            "t.csv: \"Größenmessung\" is written as the description \"Größenmess\" (an input file "
            "keeps 12 characters and no double quotes)");
}

TEST(WriteInputFile, NamesTheSameOnceCutAreToldApart) {
  pipeline::Study s;
  s.title = "t";
  // Cut to 12 bytes, all four names become READER_1/TRE. The third has that name in full, but the
  // first has already taken it.
  for (const char* name : {"READER_1/TREAT1", "READER_1/TREAT2", "READER_1/TRE", "READER_1/TREAT3"})
    s.conditions.push_back(condition(name, {1, 2}, {3, 4}));
  std::vector<results::Notice> notices;
  std::string error;
  const std::string text = write_input_file(s, "t.csv", notices, error);
  // The number needs two bytes of the 12, so the name is cut to ten, READER_1/T, before ~2 is
  // added. Names must differ here, or the tests could not be told apart in the file.
  EXPECT_NE(text.find("\"READER_1/TRE\"\t\"READER_1/T~2\"\t\"READER_1/T~3\"\t\"READER_1/T~4\"\t\r\n"),
            std::string::npos)
      << text;
  ASSERT_EQ(notices.size(), 4u);
  EXPECT_EQ(notices[1].text,
            "t.csv: \"READER_1/TREAT2\" is written as the description \"READER_1/T~2\" (an input file "
            "keeps 12 characters and no double quotes)");
}

TEST(WriteWideTable, TheOptionsOfItsNoticeAreQuotedForTheShell) {
  pipeline::Study s;
  s.conditions.push_back(condition("CT rating", {1, 2}, {3, 4}, pipeline::DataType::Rating));
  // A single quote cannot stand inside a single-quoted shell word, so the notice closes the
  // quotes, adds an escaped quote and opens them again. The doubled backslash in the expected text
  // is one backslash.
  s.conditions.push_back(condition("it's", {1, 2}, {3, 4}, pipeline::DataType::Continuous, pipeline::Direction::Low));
  std::vector<results::Notice> notices;
  write_wide_table(s, ',', "o.csv", notices);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text,
            "o.csv: a table does not say which tests are ratings or which direction they have: analyse it with "
            "--ratings 'CT rating' --direction 'it'\\''s=low'");
}

TEST(WriteInputFile, AStudyThatDoesNotFitIsRefused) {
  pipeline::Study six;
  // The values are short, so the number of tests, 6 against 5, is what fails.
  for (int i = 0; i < 6; ++i) six.conditions.push_back(condition("t" + std::to_string(i), {1, 2}, {3, 4}));
  pipeline::Study wide;
  for (int i = 0; i < 5; ++i)
    wide.conditions.push_back(condition("t" + std::to_string(i), {0.12345678901234566, 2}, {3, 4}));
  pipeline::Study huge;
  // The limit is tested by magnitude, so a negative value reaches it too. Written out, it would
  // come back as a missing value and the case would be lost without a word.
  huge.conditions.push_back(condition("score", {1, 2}, {3, -3.4028234663852886e38}));
  const struct {
    // Points at the studies above, which must outlive the table of cases.
    const pipeline::Study* study;
    std::string error;
  } cases[] = {
      {&six, "t.csv: holds 6 tests, and an input file holds at most 5 data sets: name at most 5 with --tests"},
      {&wide,
       "t.csv: actually-negative case 1 needs 99 columns for its values (0.12345678901234566\t"
       "0.12345678901234566\t0.12345678901234566\t0.12345678901234566\t0.12345678901234566), more "
       "than the 80 of an input file's line: convert fewer tests at a time (--tests)"},
      {&huge,
       "t.csv: test \"score\", actually-positive case 2: the value -3.4028234663852886e38 cannot be written "
       "into an input file, which reads values of magnitude 3.4028234663852886e+38 or more as missing: rescale "
       "the test"},
  };
  for (const auto& c : cases) {
    std::vector<results::Notice> notices;
    std::string error;
    // On an error no part of the text is returned, so a caller cannot save half a file by mistake.
    EXPECT_EQ(write_input_file(*c.study, "t.csv", notices, error), "");
    EXPECT_EQ(error, c.error);
  }
}

// A test whose name a reader takes for the cases' identifier column (Case,
// ID, case_id, caseid, in any case) is renamed, with a notice, so that the
// table read back analyses it; the reader names an identifier column it
// leaves out in the source.
TEST(WriteWideTable, ATestNamedAsTheIdentifierIsRenamedAndReadBack) {
  for (const char* name : {"Case", "ID", "case_id", "CaseID"}) {
    SCOPED_TRACE(name);
    pipeline::Study s;
    s.conditions.push_back(condition(name, {1, 2}, {3, 4}, pipeline::DataType::Rating));
    s.conditions.push_back(condition("Digital", {2, 1}, {4, 3}));
    std::vector<results::Notice> notices;
    const std::string text = write_wide_table(s, ',', "out.csv", notices);
    const std::string renamed = std::string(name) + "_2";
    // The text up to the first newline is the header. The truth column comes first, then the tests
    // in the order of the study.
    EXPECT_EQ(text.substr(0, text.find('\n')), "truth," + renamed + ",Digital");
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].text, "out.csv: test \"" + std::string(name) + "\" is written as column \"" + renamed +
                                   "\" (a column of that name is taken for the cases' identifier and not analysed)");
    // The options in the notice use the new name, since that is the one found in the table.
    EXPECT_EQ(notices[1].text,
              "out.csv: a table does not say which tests are ratings or which direction they have: analyse it "
              "with --ratings " + renamed);
    std::istringstream in(text);
    const TableStudy back = read_wide_table(in, "out.csv", {});
    ASSERT_EQ(back.error, "");
    ASSERT_EQ(back.study.conditions.size(), 2u);
    EXPECT_EQ(back.study.conditions[0].description, renamed);
    // An empty case_column shows that the renamed test was not taken for an identifier.
    EXPECT_EQ(back.source.case_column, "");
  }
  // The other side of the rule: a table that does have a Case column loses it as a test, and the
  // source names it.
  std::istringstream in("Case,truth,Digital\nc1,0,1\nc2,1,2\n");
  const TableStudy with_id = read_wide_table(in, "in.csv", {});
  ASSERT_EQ(with_id.error, "");
  EXPECT_EQ(with_id.source.case_column, "Case");
  EXPECT_EQ(with_id.source.columns, (std::vector<std::vector<std::string>>{{"Digital"}}));
}

// A description in Latin-1 (as an input file may hold it) is written into
// the header in UTF-8, with a notice, so that the table reads back.
TEST(WriteWideTable, ADescriptionInLatin1IsWrittenInUtf8) {
  pipeline::Study s;
  s.conditions.push_back(condition("R\xF6ntgen", {1, 2}, {3, 4}));
  // The literal is split before the e because a hex escape takes in every hex digit that follows,
  // and e is one.
  s.conditions.push_back(condition("Gr\xFC\xDF" "e", {2, 1}, {4, 3}));
  // This name equals the first once that one is turned into UTF-8. Names must therefore be
  // compared after the conversion, which is why the third column gets _2.
  s.conditions.push_back(condition("R\xC3\xB6ntgen", {2, 1}, {4, 3}));  // already UTF-8, the same name
  std::vector<results::Notice> notices;
  const std::string text = write_wide_table(s, ',', "out.csv", notices);
  EXPECT_EQ(text.substr(0, text.find('\n')), "truth,R\xC3\xB6ntgen,Gr\xC3\xBC\xC3\x9F" "e,R\xC3\xB6ntgen_2");
  // Two notices tell of the conversions, and the third of the renaming.
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_EQ(notices[0].text,
            "out.csv: the description of test 1 is not UTF-8 text: it is read as Latin-1 and written as column "
            "\"R\xC3\xB6ntgen\"");
  EXPECT_EQ(notices[2].text, "out.csv: test \"R\xC3\xB6ntgen\" is written as column \"R\xC3\xB6ntgen_2\"");
  std::istringstream in(text);
  const TableStudy back = read_wide_table(in, "out.csv", {});
  ASSERT_EQ(back.error, "");
  EXPECT_EQ(back.study.conditions[1].description, "Gr\xC3\xBC\xC3\x9F" "e");
}

TEST(WriteWideTable, ReadsBackToTheSameValues) {
  // Random doubles of every magnitude, missing values among them.
  std::mt19937_64 rng(20261215);
  std::uniform_real_distribution<double> unit(0, 1);
  std::uniform_int_distribution<int> expo(-30, 30);
  // About one value in ten is missing. The others are a number from -0.3 to 0.7 scaled by a power
  // of two between -30 and 30, so both signs and long fractions occur.
  auto value = [&] { return unit(rng) < 0.1 ? NAN : std::ldexp(unit(rng) - 0.3, expo(rng)); };
  pipeline::Study s;
  // The second name contains a delimiter and must be quoted in the comma file. The third clashes
  // with the truth column and comes back as truth_2.
  for (const char* name : {"a", "b,c", "truth"}) {
    auto c = condition(name, {}, {});
    for (int k = 0; k < 300; ++k) c.negative.push_back(value());
    for (int k = 0; k < 200; ++k) c.positive.push_back(value());
    s.conditions.push_back(std::move(c));
  }
  // No row without any value (such a row would be refused on reading).
  using Group = std::vector<double> pipeline::StudyCondition::*;
  // A row that is missing in all three tests gets 0.5 in the first. The reader would leave such a
  // row out, and the lengths compared below would no longer agree.
  for (Group group : {Group{&pipeline::StudyCondition::negative}, Group{&pipeline::StudyCondition::positive}})
    for (std::size_t k = 0; k < (s.conditions[0].*group).size(); ++k)
      if (std::all_of(s.conditions.begin(), s.conditions.end(),
                      [&](const auto& c) { return std::isnan((c.*group)[k]); }))
        (s.conditions[0].*group)[k] = 0.5;
  s.conditions[2].type = pipeline::DataType::Rating;
  s.conditions[1].direction = pipeline::Direction::Low;
  for (char delim : {',', '\t', ';'}) {
    // Shown as a number, because a tab would be hard to see in a failure message.
    SCOPED_TRACE(int(delim));
    std::vector<results::Notice> notices;
    const std::string text = write_wide_table(s, delim, "out.csv", notices);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].text, "out.csv: test \"truth\" is written as column \"truth_2\"");
    EXPECT_EQ(notices[1].text,
              "out.csv: a table does not say which tests are ratings or which direction they have: "
              "analyse it with --ratings truth_2 --direction b,c=low");
    std::istringstream in(text);
    WideOptions o;
    // The delimiter is not passed on: the reader has to find it from the text.
    const TableStudy back = read_wide_table(in, "out.csv", o);
    ASSERT_EQ(back.error, "");
    EXPECT_TRUE(back.source.refused.empty());
    ASSERT_EQ(back.study.conditions.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      const auto& want = s.conditions[i];
      const auto& got = back.study.conditions[i];
      {
        ASSERT_EQ(got.negative.size(), want.negative.size());
        ASSERT_EQ(got.positive.size(), want.positive.size());
        // Compares the bytes, so a value written with a digit too few fails, and so does a zero
        // with the wrong sign. Two NaN are accepted whatever their bits, as the table stores no
        // more than the fact that the value is missing.
        for (std::size_t k = 0; k < want.negative.size(); ++k)
          EXPECT_TRUE(std::memcmp(&got.negative[k], &want.negative[k], sizeof(double)) == 0 ||
                      (std::isnan(got.negative[k]) && std::isnan(want.negative[k])));
        for (std::size_t k = 0; k < want.positive.size(); ++k)
          EXPECT_TRUE(std::memcmp(&got.positive[k], &want.positive[k], sizeof(double)) == 0 ||
                      (std::isnan(got.positive[k]) && std::isnan(want.positive[k])));
      }
    }
  }
}

TEST(WriteWideTable, CategoryCountsBecomeCases) {
  pipeline::Study s;
  pipeline::StudyCondition c;
  c.description = "film";
  c.type = pipeline::DataType::Rating;
  // Position k holds the count of category k + 1. {2, 0, 1} gives two cases rated 1, none rated 2
  // and one rated 3, written as the rows 0,1 twice and 0,3 once. The positive counts give one case
  // each for 2 and 3.
  c.negative_counts = {2, 0, 1};
  c.positive_counts = {0, 1, 1};
  s.conditions.push_back(c);
  std::vector<results::Notice> notices;
  EXPECT_EQ(write_wide_table(s, ',', "o.csv", notices), "truth,film\n0,1\n0,1\n0,3\n1,2\n1,3\n");
}

}  // namespace
}  // namespace talven::tables
