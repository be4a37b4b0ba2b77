// Input files read into a study: every data set a condition with its
// description, type, direction and decimals; case values in the order of
// their lines (checked against the files' words split by the test itself),
// category counts in the user's category order; what a file holds beyond
// its first input, and what the readers refuse, said; a file the readers
// cannot use named with its line.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "cli/input_file.hpp"
#include "tables/input_file_study.hpp"

namespace talven::tables {
namespace {

namespace fs = std::filesystem;
using pipeline::DataType;
using pipeline::Direction;

const std::string kExamples = std::string(TALVEN_SOURCE_DIR) + "/examples/";

class InputFileStudy : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("talven_roc_study_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string put(const std::string& name, const std::string& text) const {
    const std::string p = (dir_ / name).string();
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  // The study of the file at `path`, opened as the command line opens it.
  static TableStudy read(const std::string& path, const std::string& name) {
    auto st = std::make_unique<State>();
    std::string why;
    EXPECT_TRUE(cli::open_input_file(*st, path, why)) << why;
    return read_input_file_study(*st, name);
  }
  fs::path dir_;
};

// The values of a list-form file as its words say, split here: the case
// lines of each group up to its "*" line, "#" a missing value.
std::vector<std::vector<std::vector<double>>> words_of(const std::string& path, std::size_t first_case_line,
                                                        std::size_t n) {
  std::ifstream in(path);
  std::string line;
  std::vector<std::vector<std::vector<double>>> groups(2, std::vector<std::vector<double>>(n));
  for (std::size_t k = 1; k < first_case_line; ++k) std::getline(in, line);
  int g = 0;
  while (g < 2 && std::getline(in, line)) {
    std::istringstream words(line);
    std::string w;
    std::vector<std::string> ws;
    while (words >> w) ws.push_back(w);
    if (!ws.empty() && ws[0][0] == '*') {
      ++g;
      continue;
    }
    for (std::size_t i = 0; i < n; ++i)
      groups[std::size_t(g)][i].push_back(ws[i] == "#" ? pipeline::kNoValue : std::stod(ws[i]));
  }
  return groups;
}

void expect_same_values(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    if (std::isnan(want[k])) {
      EXPECT_TRUE(std::isnan(got[k])) << k;
    } else {
      EXPECT_EQ(got[k], want[k]) << k;
    }
  }
}

// (The decimals are the readers' count, which runs along each group's case
// lines: a data set gets the most decimals of the values read before it in
// its group, its own and those of the data sets before it on a line.)
TEST_F(InputFileStudy, ListExamplesGiveEveryValueInTheOrderOfTheirLines) {
  const struct {
    const char* file;
    std::size_t first_case_line, conditions;
    std::vector<std::string> names;
    std::vector<DataType> types;
    std::vector<Direction> directions;
    std::vector<int> decimals;
  } cases[] = {
      {"three_tests.roc", 5, 3, {"Enzyme", "CT rating", "Clearance"},
       {DataType::Continuous, DataType::Rating, DataType::Continuous},
       {Direction::High, Direction::High, Direction::Low}, {1, 1, 1}},
      {"partially_paired.roc", 5, 2, {"Reader A", "Reader B"}, {DataType::Rating, DataType::Rating},
       {Direction::High, Direction::High}, {0, 0}},
      {"paired_continuous.roc", 5, 2, {"Marker X", "Marker Y"}, {DataType::Continuous, DataType::Continuous},
       {Direction::High, Direction::High}, {2, 2}},
      {"old_form.roc", 5, 2, {"Reader one,", "Reader two"}, {DataType::Continuous, DataType::Continuous},
       {Direction::High, Direction::Low}, {2, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = kExamples + c.file;
    const TableStudy s = read(path, c.file);
    ASSERT_EQ(s.error, "");
    ASSERT_EQ(s.study.conditions.size(), c.conditions);
    const auto want = words_of(path, c.first_case_line, c.conditions);
    long lines = 0;
    for (std::size_t i = 0; i < c.conditions; ++i) {
      const auto& cond = s.study.conditions[i];
      EXPECT_EQ(cond.description, c.names[i]);
      EXPECT_EQ(cond.type, c.types[i]);
      EXPECT_EQ(cond.direction, c.directions[i]);
      EXPECT_EQ(cond.decimals, c.decimals[i]);
      EXPECT_FALSE(cond.has_counts());
      expect_same_values(cond.negative, want[0][i]);
      expect_same_values(cond.positive, want[1][i]);
    }
    lines = long(want[0][0].size() + want[1][0].size());
    EXPECT_EQ(s.source.form, "roc");
    EXPECT_EQ(s.source.rows_read, lines);
    EXPECT_TRUE(s.source.refused.empty());
    EXPECT_EQ(s.source.columns.size(), c.conditions);
    EXPECT_EQ(s.source.columns[0], std::vector<std::string>{c.names[0]});
  }
}

TEST_F(InputFileStudy, CategoryCountsInTheUsersOrderWhicheverEndIsPositive) {
  // The matrix reader stores a scale whose category 1 is the positive end
  // the other way round: the study holds the counts as written.
  const struct {
    const char* word;
    Direction direction;
  } cases[] = {{"DNM5", Direction::High}, {"D1M5", Direction::Low}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    const std::string path = put("m.roc", std::string("Counts\nVEN\n\"Film\" \"Digital\"\n") + c.word + " DNM3\n60\n" +
                                              "23 17 11 7 2\n45\n5 4 6 9 21\n10\n5 0 5\n12\n1 2 9\n");
    const TableStudy s = read(path, "m.roc");
    ASSERT_EQ(s.error, "");
    ASSERT_EQ(s.study.conditions.size(), 2u);
    const auto& a = s.study.conditions[0];
    EXPECT_EQ(a.type, DataType::Rating);
    EXPECT_EQ(a.direction, c.direction);
    EXPECT_EQ(a.negative_counts, (std::vector<double>{23, 17, 11, 7, 2}));
    EXPECT_EQ(a.positive_counts, (std::vector<double>{5, 4, 6, 9, 21}));
    // An empty category is kept (not collapsed).
    EXPECT_EQ(s.study.conditions[1].negative_counts, (std::vector<double>{5, 0, 5}));
    EXPECT_EQ(s.study.conditions[1].positive_counts, (std::vector<double>{1, 2, 9}));
    EXPECT_EQ(s.source.rows_read, 60 + 45 + 10 + 12);
  }
}

TEST_F(InputFileStudy, OldFormOfOneConditionKeepsItsFirstValue) {
  const std::string path = put("old.roc", "One marker\nS\n0.5\n0.25\n1.125\n*\n2\n3.5\n*\n");
  const TableStudy s = read(path, "old.roc");
  ASSERT_EQ(s.error, "");
  ASSERT_EQ(s.study.conditions.size(), 1u);
  EXPECT_EQ(s.study.conditions[0].negative, (std::vector<double>{0.5, 0.25, 1.125}));
  EXPECT_EQ(s.study.conditions[0].positive, (std::vector<double>{2, 3.5}));
  EXPECT_EQ(s.study.conditions[0].direction, Direction::Low);
  EXPECT_EQ(s.study.conditions[0].decimals, 3);
  EXPECT_EQ(s.source.rows_read, 5);
}

TEST_F(InputFileStudy, SkippedLinesAreRefusedAndFurtherInputIsNamed) {
  // Line 6 has one value of two, line 7 a word that is no number; line 8
  // holds no value for either data set (dropped, as the readers drop it);
  // a test line and a second input follow the data.
  const std::string path = put("f.roc",
                               "Title\nVEN\n\"A\" \"B\"\nCLL CSL\n1 2\n3\n4 x\n# #\n5 #\n*\n6 7\n8 9\n*\n"
                               "area\nSecond\nVEN\n");
  const TableStudy s = read(path, "f.roc");
  ASSERT_EQ(s.error, "");
  ASSERT_EQ(s.study.conditions.size(), 2u);
  EXPECT_EQ(s.study.conditions[0].negative, (std::vector<double>{1, 5}));
  expect_same_values(s.study.conditions[1].negative, {2, pipeline::kNoValue});
  EXPECT_EQ(s.study.conditions[1].positive, (std::vector<double>{7, 9}));
  EXPECT_EQ(s.source.rows_read, 7);
  ASSERT_EQ(s.source.refused.size(), 2u);
  EXPECT_EQ(s.source.refused[0].line, 6);
  EXPECT_EQ(s.source.refused[1].line, 7);
  EXPECT_NE(s.source.refused[1].reason.find("invalid form of input data"), std::string::npos);
  std::string said;
  for (const auto& n : s.notices) said += n.text + "\n";
  EXPECT_NE(said.find("f.roc:6: --- not enough data entered ---"), std::string::npos) << said;
  EXPECT_NE(said.find("f.roc:14: the test line \"area\" is not written"), std::string::npos) << said;
  EXPECT_NE(said.find("f.roc:15: the file holds further lines from here on"), std::string::npos) << said;
}

TEST_F(InputFileStudy, FilesTheReadersCannotUseAreNamedWithTheirLine) {
  const struct {
    const char* what;
    std::string text;
    std::string says;
  } cases[] = {
      {"a title alone", "Title only\n", "t.roc:1: the file holds no input"},
      {"a preference word of no form", "T\nVEN\n\"A\"\nXLL\n1\n*\n2\n*\n", "t.roc:4: the preference word \"XLL\""},
      {"no descriptions", "T\nVEN\nA B\nCLL CLL\n", "t.roc:3: "},
      {"counts that do not add up", "T\nVEN\n\"A\"\nDNM3\n10\n1 2 3\n5\n1 1 3\n",
       "t.roc:6: the 3 counts on line 6 add up to 6, but line 5 gives the total 10"},
      {"values written with commas", "T\nVEN\n\"A\" \"B\"\nCLL CLL\n1 2\n0,5 3\n1,5 4\n*\n2 3\n*\n",
       "t.roc:6: the case line \"0,5 3\" writes its values with commas (as 2 case lines do)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TableStudy s = read(put("t.roc", c.text), "t.roc");
    EXPECT_EQ(s.error.rfind(c.says, 0), 0u) << s.error;
    EXPECT_TRUE(s.study.conditions.empty());
  }
}

}  // namespace
}  // namespace talven::tables
