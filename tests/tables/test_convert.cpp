// talven convert's core: the forms from the extensions, tables into input
// files and back, and the refusals that leave nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tables/convert.hpp"

namespace talven::tables {
namespace {

namespace fs = std::filesystem;

// Runs convert on real files and compares the bytes it writes. put stores a source file and
// returns its path, convert picks the forms from the two file names, and slurp reads the result
// back in binary, so line ends and TABs count in each comparison. The last argument of convert
// reads input files: a test that must not get that far passes no_input, which records a failure
// when called, while one test passes a lambda that returns a small study of its own. Each test
// works in a folder that SetUp makes and TearDown removes.
class Convert : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder's name beside the process id, so tests run side by
    // side do not share files.
    dir_ = fs::temp_directory_path() / ("talven_convert_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string put(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
    return path(name);
  }
  static std::string slurp(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  fs::path dir_;
};

// An input-file reader that must not be called.
TableStudy no_input(const std::string&) {
  // ADD_FAILURE marks the test as failed but does not leave the function, so an empty study still
  // has to be returned.
  ADD_FAILURE() << "the input-file reader was called";
  return {};
}

TEST_F(Convert, WideAndLongTablesIntoInputFiles) {
  const std::string wide = put("scores.csv", "id,truth,Model score,b\nx,0,0.25,3\ny,1,1.5,\nz,0,,4\nw,1,2,7\n");
  const Conversion w = convert(wide, path("w.roc"), {}, no_input);
  EXPECT_EQ(w.error, "");
  // The negative cases x and z come first, then the positive ones y and w, each group closed by a
  // line of asterisks. The empty cells of y and z become "#", and the id column is not written.
  EXPECT_EQ(slurp(path("w.roc")),
            "scores.csv\r\nVEN\r\n\"Model score\"\t\"b\"\t\r\nCLL\tCLL\t\r\n0.25\t3\r\n#\t4\r\n******\r\n"
            "1.5\t#\r\n2\t7\r\n******\r\n");

  const std::string lng = put("reads.tsv", "case\ttruth\ttest\trating\nn1\t0\tA\t1\np1\t1\tA\t5\nn1\t0\tB\t2\np1\t1\tB\t4\nn2\t0\tA\t2\n");
  TableOptions o;
  o.long_form = true;
  ASSERT_EQ(parse_directions("B=low", o.wide.conditions.directions), "");
  const Conversion l = convert(lng, path("l.roc"), o, no_input);
  EXPECT_EQ(l.error, "");
  EXPECT_EQ(slurp(path("l.roc")),
            "reads.tsv\r\nVEN\r\n\"A\"\t\"B\"\t\r\nDNL\tD1L\t\r\n1\t2\r\n2\t#\r\n******\r\n5\t4\r\n******\r\n");
}

TEST_F(Convert, TablesIntoTablesAndInputFilesThroughTheirReader) {
  // The cells mix decimal commas with a quoted number; 0,5 must come out as 0.5 and "2" as a plain
  // 2, with the rows regrouped so that truth 0 comes first.
  const std::string csv = put("s.csv", "truth;score\n0;0,5\n1;1,25\n0;\"2\"\n1;3\n");
  const Conversion t = convert(csv, path("s.tsv"), {}, no_input);
  EXPECT_EQ(t.error, "");
  EXPECT_EQ(slurp(path("s.tsv")), "truth\tscore\n0\t0.5\n0\t2\n1\t1.25\n1\t3\n");
  // This has to be an ASSERT, because the next line reads notices[0], which does not exist in an
  // empty list.
  ASSERT_FALSE(t.notices.empty());
  EXPECT_NE(t.notices[0].text.find("decimal commas"), std::string::npos);

  // The content is no valid input file and need not be: the extension alone sends the path to the
  // lambda, which never opens it.
  const std::string roc = put("in.roc", "anything");
  const Conversion r = convert(roc, path("out.csv"), {}, [&](const std::string& p) {
    EXPECT_EQ(p, roc);
    TableStudy s;
    pipeline::StudyCondition c;
    c.description = "Film";
    c.type = pipeline::DataType::Rating;
    c.negative = {1, 2};
    c.positive = {5, 4};
    s.study.conditions.push_back(c);
    return s;
  });
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(slurp(path("out.csv")), "truth,Film\n0,1\n0,2\n1,5\n1,4\n");
  ASSERT_EQ(r.notices.size(), 1u);
  // The written table has no place for the type of Film, so the notice must name the option that
  // marks it as ratings.
  EXPECT_NE(r.notices[0].text.find("--ratings Film"), std::string::npos);
}

// A table written as a wide table keeps its cases' identifiers: the case
// column of a long table, the identifier column of a wide one; the table
// read back names it as its case column.
TEST_F(Convert, TheCaseIdentifiersAreKept) {
  const std::string lng = put("reads.csv", "case,truth,test,value\nn1,0,A,1\np1,1,A,5\nn1,0,B,2\np1,1,B,4\nn2,0,A,2\n");
  TableOptions o;
  o.long_form = true;
  const Conversion l = convert(lng, path("wide.csv"), o, no_input);
  EXPECT_EQ(l.error, "");
  // Case n2 has no row for B, which leaves its last cell empty, and p1 moves behind n2 because the
  // negative cases are written first.
  EXPECT_EQ(slurp(path("wide.csv")), "case,truth,A,B\nn1,0,1,2\nn2,0,2,\np1,1,5,4\n");

  const std::string wide = put("w.csv", "patient,truth,crp\n\"P 1\",0,1.5\nP2,1,2\nP3,0,0.5\n");
  const Conversion w = convert(wide, path("w.tsv"), {}, no_input);
  EXPECT_EQ(w.error, "");
  EXPECT_EQ(slurp(path("w.tsv")), "patient\ttruth\tcrp\nP 1\t0\t1.5\nP3\t0\t0.5\nP2\t1\t2\n");
  // The options are left at their defaults, so the case column is recognised from the table itself
  // and not from a name given by the caller.
  const TableStudy back = read_table_file(path("w.tsv"), {});
  ASSERT_EQ(back.error, "");
  EXPECT_EQ(back.source.case_column, "patient");
}

TEST_F(Convert, RefusalsWriteNothing) {
  const std::string csv = put("s.csv", "truth,score\n0,1\n1,2\n");
  const std::string bad = put("bad.csv", "truth,score\n0,1\n1,x\n");
  const std::string roc = put("in.roc", "Title\nVEN\n");
  // The length is given because the literal ends in a NUL byte, at which a string built from the
  // bare pointer would stop.
  const std::string book = put("book.csv", std::string("PK\x03\x04\x14\x00", 6));
  const struct {
    const char* what;
    std::string in, out;
    bool usage;
    std::string error;
  } cases[] = {
      {"an output form not known", csv, path("out.xlsx"), true,
       path("out.xlsx") + ": the file to write is named .roc (an input file), .csv or .tsv (a table), which says its form"},
      {"two input files", roc, path("out.roc"), true,
       roc + " and " + path("out.roc") + " are both input files: convert an input file into a table (.csv or .tsv), or a table into an input file"},
      {"the file read", csv, csv, true, csv + " is the file read: name another file to write"},
      {"a cell that is not a number", bad, path("bad.roc"), false, bad + ":3: column \"score\": \"x\" is not a number"},
      {"a workbook", book, path("book.roc"), false,
       book + ": is a spreadsheet workbook (.xlsx or .ods), not a table in text form: save the sheet as CSV and give that file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Conversion r = convert(c.in, c.out, {}, no_input);
    EXPECT_EQ(r.error, c.error);
    // usage tells a wrong choice of file names, as in the first three cases, from a fault in the
    // content of the file read, as in the last two.
    EXPECT_EQ(r.usage, c.usage);
    // In the case where source and target are the same the file exists from the start; the check
    // after the loop makes sure that its content is unchanged.
    if (c.out != c.in) {
      EXPECT_FALSE(fs::exists(c.out));
    }
  }
  EXPECT_EQ(slurp(csv), "truth,score\n0,1\n1,2\n");
  EXPECT_FALSE(fs::exists(path("bad.roc.talven-part")));
}

}  // namespace
}  // namespace talven::tables
