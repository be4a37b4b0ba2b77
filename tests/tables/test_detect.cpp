// Tables told from input files, and files that are neither named.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tables/detect.hpp"

namespace talven::tables {
namespace {

namespace fs = std::filesystem;

TEST(DetectInput, TablesInputFilesAndNeither) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    std::string head;
    InputKind kind;
  } cases[] = {
      {"scores.csv", "truth,score\n1,2\n", InputKind::Table},
      {"SCORES.TSV", "truth\tscore\n1\t2\n", InputKind::Table},
      {"dir.v2/scores.csv", "anything at all\n", InputKind::Table},
      {"scores.txt", "truth;score\r\n1;2\r\n", InputKind::Table},
      {"scores.txt", "\xEF\xBB\xBFtruth,score\n1,2\n", InputKind::Table},
      {"scores.txt", "\n\ntruth,score\n\ncase7,1\n", InputKind::Table},  // "case7" is a row, not a marker
      // An input file whose title holds a comma.
      {"study.txt", "Film, digital and more\nVEN\n\"Film\" \"Digital\"\n", InputKind::InputFile},
      {"study.txt", "Two tests\n  ven\n", InputKind::InputFile},
      {"study.txt", "Plain title\nL\n0.5\n", InputKind::InputFile},  // old form, no delimiter
      {"study.roc", "a,b,c\n1,2,3\n", InputKind::InputFile},
      {"study", "a,b\n1,2\n", InputKind::InputFile},
      {"book.xlsx", "PK\x03\x04\x14\x00"s, InputKind::NotText},
      {"book.csv", "\xFF\xFEt\x00"s, InputKind::NotText},
      {"data.roc", "ab\x00\x01\x02"s, InputKind::NotText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.head);
    const Detected d = detect_input(c.name, c.head);
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_EQ(d.why.empty(), c.kind != InputKind::NotText);
  }
}

// A FIFO named like a table is never opened (opening it would wait for a
// writer): it is left to the input's opening, which names it.  A folder
// alike.  A regular file is looked into.
TEST(DetectInput, OnlyRegularFilesAreOpened) {
  const fs::path dir = fs::temp_directory_path() / ("talven_detect_" + std::to_string(::getpid()));
  fs::create_directories(dir / "folder.csv");
  ASSERT_EQ(::mkfifo((dir / "pipe.csv").c_str(), 0600), 0);
  std::ofstream(dir / "real.csv") << "truth,score\n1,2\n";
  EXPECT_EQ(detect_input_file((dir / "pipe.csv").string()).kind, InputKind::InputFile);
  EXPECT_EQ(detect_input_file((dir / "folder.csv").string()).kind, InputKind::InputFile);
  EXPECT_EQ(detect_input_file((dir / "real.csv").string()).kind, InputKind::Table);
  fs::remove_all(dir);
}

TEST(Extension, LowerCaseWithoutTheDot) {
  EXPECT_EQ(extension("a/b.CSV"), "csv");
  EXPECT_EQ(extension("a.b/c"), "");
  EXPECT_EQ(extension(".hidden"), "");
  EXPECT_EQ(extension("x.roc"), "roc");
}

}  // namespace
}  // namespace talven::tables
