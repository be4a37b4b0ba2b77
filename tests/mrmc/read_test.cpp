// Reader studies read from files: the long table and the iMRMC form give
// the same study as the fixture read by a plain split, columns are found by
// name or option, and every faulty file is named with its line.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "mrmc/read.hpp"
#include "tables/csv.hpp"
#include "mrmc_test_data.hpp"

namespace talven::mrmc {
namespace {

// Writes in binary mode so that the CR LF ends and byte-order marks in the test texts reach the
// reader unaltered on every platform. The stream is a temporary, closed at the end of its
// statement, so the file is complete before the path is returned. A second call with the same name
// overwrites the first file.
std::string write_temp(const std::string& name, const std::string& text) {
  std::string path = ::testing::TempDir() + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The Franken readings written in the iMRMC form: truth rows first, then the
// readings in the order reader, case, modality, score.
std::string franken_as_imrmc(const std::string& header) {
  // A non-empty header must end with a line break, or "BEGIN DATA:" would run on from its last
  // line.
  std::string text = header + "BEGIN DATA:\n";
  auto rs = testdata::franken_readings();
  // Keeps the case names in order of first appearance, one truth row each. The comparison with the
  // fixture includes the order of the cases, not only the set of them.
  std::vector<std::string> seen;
  for (const auto& r : rs)
    if (std::find(seen.begin(), seen.end(), r.case_id) == seen.end()) {
      seen.push_back(r.case_id);
      text += "-1," + r.case_id + ",truth," + std::to_string(r.truth) + "\n";
    }
  // These rows end in CR LF while the truth rows end in LF, so both kinds occur in one file. The
  // cast writes 3 rather than 3.000000 and drops any fraction, so the round trip holds only for
  // whole-number scores.
  for (const auto& r : rs)
    text += r.reader + "," + r.case_id + "," + r.modality + "," + std::to_string(int(r.score)) + "\r\n";
  return text;
}

// Compares exactly and in order. Truths and scores are stored by position, so they can agree only
// if the names stand in the same order too.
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
  // The header counts match the fixture: 4 readers, 2 modalities and 33 + 67 = 100 cases. A count
  // that disagreed with the data would be an error, as imrmc_count.imrmc shows further down.
  auto path = write_temp("franken.imrmc",
                         franken_as_imrmc("Franken study\nNR: 4\nN0: 33\nN1: 67\nNM: 2\n"));
  auto imrmc = read_study_file(path, {}, false);
  ASSERT_EQ(imrmc.error, "");
  EXPECT_EQ(imrmc.form, "iMRMC");
  expect_same(imrmc.study, want);
}

TEST(ReadStudy, TheImrmcFormReadInPiecesOfAnySize) {
  // A byte-order mark, CR LF line ends and lines cut anywhere.
  const std::string text = "\xEF\xBB\xBF" + franken_as_imrmc("Franken study\r\nNR: 4\r\nN0: 33\n");
  // A piece of 1 splits the byte-order mark and every CR LF pair, while 4096 bytes take in many
  // lines at once.
  for (std::size_t piece : {1, 2, 3, 5, 4096}) {
    SCOPED_TRACE(piece);
    // The reader carries unfinished lines from one feed to the next, so each piece size starts
    // with a new one. The calls run in order: the feeds, then end(), then finish().
    ImrmcReader reader("pieces.imrmc");
    for (std::size_t at = 0; at < text.size(); at += piece)
      reader.feed(std::string_view(text).substr(at, piece));
    reader.end();
    EXPECT_TRUE(reader.begun());
    const StudyFile s = reader.finish();
    ASSERT_EQ(s.error, "");
    expect_same(s.study, testdata::franken());
  }
}

TEST(ReadStudy, TheFormIsFoundAnywhereInALongFile) {
  // A description of many lines before "BEGIN DATA:": the table reader
  // has read far into the file when the form is found.
  std::string description;
  while (description.size() < 300000) description += "a line of the study's description, with, commas\n";
  auto imrmc = read_study_file(write_temp("described.imrmc", franken_as_imrmc(description + "NR: 4\n")), {}, false);
  ASSERT_EQ(imrmc.error, "");
  EXPECT_EQ(imrmc.form, "iMRMC");
  expect_same(imrmc.study, testdata::franken());
  // A long table read across many blocks of the file.
  std::string table = "reader,modality,case,truth,rating\n";
  // Gives 2 x 4 x 3000 = 24000 rows with ratings 1 to 5. For example m = 1, r = 2, k = 4 gives 1 +
  // (28 + 2 + 1) % 5 = 2.
  for (int m = 0; m < 2; ++m)
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 3000; ++k)
        table += fmt::format("R{},M{},{},{},{}\n", r, m, k, k % 2, 1 + (k * 7 + r + m) % 5);
  auto big = read_study_file(write_temp("big.csv", table), {}, false);
  ASSERT_EQ(big.error, "");
  EXPECT_EQ(big.form, "long table");
  // The sizes are asserted first because the loops below index the study by them.
  ASSERT_EQ(big.study.c(), 3000u);
  ASSERT_EQ(big.study.r(), 4u);
  ASSERT_EQ(big.study.t(), 2u);
  // One flag stands for all 24000 scores instead of an expectation each. The check needs case k to
  // stand at index k, which sorting the names as text ("10" before "2") would break.
  bool all = true;
  for (std::size_t m = 0; m < 2; ++m)
    for (std::size_t r = 0; r < 4; ++r)
      for (std::size_t k = 0; k < 3000; ++k)
        all = all && big.study.score(m, r, k) == double(1 + (k * 7 + r + m) % 5) && big.study.truth[k] == int(k % 2);
  EXPECT_TRUE(all);
}

TEST(ReadStudy, ALinePastTheLongestIsRefusedWithItsNumber) {
  // One byte over the limit, the shortest line that has to be refused.
  const std::string line(tables::kMaxRowBytes + 1, 'x');
  const struct {
    const char* name;
    std::string text;
    const char* at;
  } cases[] = {
      {"data.imrmc", "NR: 2\nBEGIN DATA:\n" + line + "\n-1,1,0,0\n", ":3:"},
      {"header.imrmc", "Study\n" + line + "\nBEGIN DATA:\n-1,1,0,0\n", ":2:"},
      {"last.imrmc", "BEGIN DATA:\n-1,1,0,0\n" + line, ":3:"},
      {"table.csv", "reader,modality,case,truth,rating\nA,X,1,0,1\n" + line + "\n", ":3:"},
  };
  // The first letter of the file name picks the expected word: "row" for table.csv, "line" for the
  // others. A new iMRMC case must therefore not have a name starting with t.
  for (const auto& c : cases) {
    const StudyFile s = read_study_file(write_temp(c.name, c.text), {}, false);
    EXPECT_NE(s.error.find(std::string(c.at) + " this " + (c.name[0] == 't' ? "row" : "line") + " runs on past " +
                           tables::max_row_text()),
              std::string::npos)
        << c.name << ": " << s.error.substr(0, 200);
  }
}

TEST(ReadStudy, ColumnsByOptionOrSynonym) {
  // Separated by semicolons. Only "radiologist" is not recognised by itself; the other four
  // headings are found without an option.
  const std::string text =
      "radiologist;treatment;id;disease;score\n"
      "A;X;1;0;1\nA;X;2;1;3\nB;X;1;0;2\nB;X;2;1;2\n"
      "A;Y;1;0;1\nA;Y;2;1;4\nB;Y;1;0;2\nB;Y;2;1;5\n";
  auto path = write_temp("synonyms.csv", text);
  auto none = read_study_file(path, {}, false);
  EXPECT_NE(none.error.find("--reader"), std::string::npos) << none.error;
  // Names the reader column alone; the empty strings leave the other columns to be found by their
  // headings.
  auto named = read_study_file(path, {"radiologist", "", "", "", "", {}}, false);
  ASSERT_EQ(named.error, "");
  EXPECT_EQ(named.study.readers, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(named.study.modalities, (std::vector<std::string>{"X", "Y"}));
  // The indices are modality, reader, case, so this is Y, B, case 2: the last row, with score 5.
  EXPECT_EQ(named.study.score(1, 1, 1), 5);
}

struct BadFile {
  const char* name;
  const char* text;
  // Fragments that must all occur in the error, in any order.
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
    // rfind with position 0 matches only at the start, so the error has to begin with the path.
    EXPECT_EQ(s.error.rfind(path, 0), 0u) << s.error;
    for (const auto& w : f.says)
      EXPECT_NE(s.error.find(w), std::string::npos) << f.name << ": \"" << w << "\" not in: " << s.error;
  }
  // The folder is the one write_temp uses, so no test may write a file of this name.
  auto gone = read_study_file(::testing::TempDir() + "/no-such-study.csv", {}, false);
  EXPECT_NE(gone.error.find("cannot be opened"), std::string::npos);
}

}  // namespace
}  // namespace talven::mrmc
