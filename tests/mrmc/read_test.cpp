// Reader studies read from files: the long table and the iMRMC form give
// the same study as the fixture read by a plain split, columns are found by
// name or option, and every faulty file is named with its line.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "mrmc/read.hpp"
#include "mrmc_test_data.hpp"

namespace talven::mrmc {
namespace {

std::string write_temp(const std::string& name, const std::string& text) {
  std::string path = ::testing::TempDir() + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The Franken readings written in the iMRMC form: truth rows first, then the
// readings in the order reader, case, modality, score.
std::string franken_as_imrmc(const std::string& header) {
  std::string text = header + "BEGIN DATA:\n";
  auto rs = testdata::franken_readings();
  std::vector<std::string> seen;
  for (const auto& r : rs)
    if (std::find(seen.begin(), seen.end(), r.case_id) == seen.end()) {
      seen.push_back(r.case_id);
      text += "-1," + r.case_id + ",truth," + std::to_string(r.truth) + "\n";
    }
  for (const auto& r : rs)
    text += r.reader + "," + r.case_id + "," + r.modality + "," + std::to_string(int(r.score)) + "\r\n";
  return text;
}

void expect_same(const ReaderStudy& a, const ReaderStudy& b) {
  EXPECT_EQ(a.modalities, b.modalities);
  EXPECT_EQ(a.readers, b.readers);
  EXPECT_EQ(a.cases, b.cases);
  EXPECT_EQ(a.truth, b.truth);
  EXPECT_EQ(a.scores, b.scores);
}

TEST(ReadStudy, LongTableAndImrmcGiveTheFixture) {
  const auto want = testdata::franken();
  auto table = read_study_file(testdata::fixture("franken.csv"), {}, false);
  ASSERT_EQ(table.error, "");
  EXPECT_EQ(table.form, "long table");
  expect_same(table.study, want);
  auto path = write_temp("franken.imrmc",
                         franken_as_imrmc("Franken study\nNR: 4\nN0: 33\nN1: 67\nNM: 2\n"));
  auto imrmc = read_study_file(path, {}, false);
  ASSERT_EQ(imrmc.error, "");
  EXPECT_EQ(imrmc.form, "iMRMC");
  expect_same(imrmc.study, want);
}

TEST(ReadStudy, ColumnsByOptionOrSynonym) {
  const std::string text =
      "radiologist;treatment;id;disease;score\n"
      "A;X;1;0;1\nA;X;2;1;3\nB;X;1;0;2\nB;X;2;1;2\n"
      "A;Y;1;0;1\nA;Y;2;1;4\nB;Y;1;0;2\nB;Y;2;1;5\n";
  auto path = write_temp("synonyms.csv", text);
  auto none = read_study_file(path, {}, false);
  EXPECT_NE(none.error.find("--reader"), std::string::npos) << none.error;
  auto named = read_study_file(path, {"radiologist", "", "", "", "", {}}, false);
  ASSERT_EQ(named.error, "");
  EXPECT_EQ(named.study.readers, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(named.study.modalities, (std::vector<std::string>{"X", "Y"}));
  EXPECT_EQ(named.study.score(1, 1, 1), 5);
}

struct BadFile {
  const char* name;
  const char* text;
  std::vector<std::string> says;
};

const BadFile kBadFiles[] = {
    {"imrmc_fields.imrmc", "BEGIN DATA:\n-1,1,0,0\nA,1,X\n", {":3:", "4 fields", "has 3"}},
    {"imrmc_truth.imrmc", "x\nBEGIN DATA:\n-1,1,0,2\n", {":3:", "case \"1\"", "\"2\"", "0 or 1"}},
    {"imrmc_score.imrmc", "BEGIN DATA:\n-1,1,0,0\nA,1,X,high\n", {":3:", "\"high\"", "not a number"}},
    {"imrmc_empty.imrmc", "BEGIN DATA:\n,1,X,3\n", {":2:", "reader field is empty"}},
    {"imrmc_count.imrmc",
     "NR: 3\nBEGIN DATA:\n-1,1,0,0\n-1,2,0,1\nA,1,X,1\nA,2,X,2\nB,1,X,1\nB,2,X,2\n"
     "A,1,Y,1\nA,2,Y,2\nB,1,Y,1\nB,2,Y,2\n",
     {":1:", "NR: 3", "2 readers"}},
    {"imrmc_badcount.imrmc", "N0: many\nBEGIN DATA:\n", {":1:", "not a count"}},
    // Counts beyond the range of a count: named, never converted.
    {"imrmc_hugecount.imrmc", "x\nNR: 1e30\nBEGIN DATA:\n", {":2:", "\"NR: 1e30\"", "out of range"}},
    {"imrmc_infcount.imrmc", "N1: inf\nBEGIN DATA:\n", {":1:", "\"N1: inf\""}},
    {"imrmc_bigcount.imrmc", "NM: 2147483648\nBEGIN DATA:\n", {":1:", "out of range", "2147483647"}},
    {"imrmc_notruth.imrmc",
     "BEGIN DATA:\n-1,1,0,0\nA,1,X,1\nA,2,X,2\nB,1,X,1\nB,2,X,2\n",
     {":4:", "case \"2\"", "no truth"}},
    {"long_missing.csv",
     "reader,modality,case,truth,rating\nA,X,1,0,1\nA,X,2,1,\nB,X,1,0,1\nB,X,2,1,2\n"
     "A,Y,1,0,1\nA,Y,2,1,2\nB,Y,1,0,1\nB,Y,2,1,2\n",
     {":3:", "reader \"A\"", "no score", "case \"2\""}},
    {"long_crossed.csv",
     "reader,modality,case,truth,rating\nA,X,1,0,1\nA,X,2,1,3\nB,X,1,0,1\nB,X,2,1,2\n"
     "A,Y,1,0,1\nB,Y,1,0,1\nB,Y,2,1,2\n",
     {"reader \"A\"", "case \"2\"", "modality \"Y\"", "line 3"}},
    {"long_truths.csv",
     "reader,modality,case,truth,rating\nA,X,1,0,1\nA,X,1,1,3\n",
     {":3:", "line 2"}},
};

TEST(ReadStudy, FaultyFilesAreNamedWithTheirLines) {
  for (const auto& f : kBadFiles) {
    auto path = write_temp(f.name, f.text);
    auto s = read_study_file(path, {}, false);
    ASSERT_NE(s.error, "") << f.name;
    EXPECT_EQ(s.error.rfind(path, 0), 0u) << s.error;
    for (const auto& w : f.says)
      EXPECT_NE(s.error.find(w), std::string::npos) << f.name << ": \"" << w << "\" not in: " << s.error;
  }
  auto gone = read_study_file(::testing::TempDir() + "/no-such-study.csv", {}, false);
  EXPECT_NE(gone.error.find("cannot be opened"), std::string::npos);
}

}  // namespace
}  // namespace talven::mrmc
