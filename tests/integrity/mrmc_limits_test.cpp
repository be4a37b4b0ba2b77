// talven mrmc on the real program under limits: when the threads it asks
// for cannot all be started (under a limit on address space the stacks of
// most threads cannot be mapped) the binormal fits are shared among the
// threads that did start, with the same results as one thread; and a study
// is read, and told what its design is, within memory in proportion to its
// readings, not to its file's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "process.hpp"

namespace talven {
namespace {

using namespace integrity;

TEST(MrmcThreads, ThreadsThatCannotStartAreDoneWithout) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
  Folder dir;
  std::filesystem::copy_file(std::filesystem::path(TALVEN_SOURCE_DIR) / "tests" / "mrmc" / "data" / "franken.csv",
                             dir / "f.csv");
  const std::string args = " mrmc f.csv --fom binormal --quiet --json ";
  const Outcome one = run(dir, "talven" + args + "one.json --threads 1");
  ASSERT_EQ(one.status, 0) << one.err;
  // 200 stacks of threads need far more than 96 MB of address space.
  const Outcome many = run(dir, "ulimit -v 98304; talven" + args + "many.json --threads 200");
  EXPECT_EQ(many.status, 0) << many.err;
  EXPECT_EQ(many.err, one.err);
  EXPECT_EQ(read_file(dir / "many.json"), read_file(dir / "one.json"));
#endif
}

// 600 readers, each with 50 cases of their own in 2 modalities: 60,000
// readings (1.1 MB) that name 30,000 cases.  An array over every (modality,
// reader, case) would hold 36 million entries; the design is refused as
// split-plot within 128 MB of address space.
TEST(MrmcMemory, ASplitPlotStudyIsToldWithinMemoryOfItsReadings) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
  Folder dir;
  {
    std::ofstream f(dir / "split.csv", std::ios::binary);
    f << "reader,modality,case,truth,rating\n";
    for (int r = 1; r <= 600; ++r)
      for (int m = 1; m <= 2; ++m)
        for (int k = 1; k <= 50; ++k)
          f << 'R' << r << ",M" << m << ",R" << r << '-' << k << ',' << k % 2 << ',' << 1 + (k * 7 + r + m) % 5
            << '\n';
  }
  const Outcome o = run(dir, "ulimit -v 131072; talven mrmc split.csv --quiet");
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_TRUE(contains(o.err, "talven: split.csv: readers \"R1\" and \"R2\" read no case in common (a split-plot "
                              "design): this design is not supported yet"))
      << o.err;
#endif
}

// A study file far larger than the memory the program may take, whose
// size is in lines that hold no readings: 64 MiB of blank lines after the
// Franken table's header, 64 MiB of comment lines before an iMRMC file's
// "BEGIN DATA:", and a line of 64 MiB that is no row at all.  Within 96 MB
// of address space (the program and its libraries -- the plot's renderer
// among them -- take about 66 MB of it before reading) the two studies are analysed as they are without the
// padding (the file is read as it streams by, not held), and the line is
// refused with its number.
TEST(MrmcMemory, AStudyFileIsReadWithinMemoryOfItsReadingsNotOfItsSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
  Folder dir;
  const std::filesystem::path franken =
      std::filesystem::path(TALVEN_SOURCE_DIR) / "tests" / "mrmc" / "data" / "franken.csv";
  const std::string table = read_file(franken);
  const std::size_t header_end = table.find('\n') + 1;
  // The readings of the table in the iMRMC form: truth rows, then reader,case,modality,score.
  std::string imrmc_data = "BEGIN DATA:\n", imrmc_readings;
  {
    std::vector<std::string> cases_seen;
    for (std::size_t at = header_end; at < table.size();) {
      const std::size_t end = table.find('\n', at);
      std::vector<std::string> cell;
      const std::string row = table.substr(at, end == std::string::npos ? end : end - at);
      if (row.empty()) break;
      for (std::size_t from = 0;;) {
        const std::size_t comma = row.find(',', from);
        cell.push_back(row.substr(from, comma == std::string::npos ? comma : comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
      }
      if (std::find(cases_seen.begin(), cases_seen.end(), cell[2]) == cases_seen.end()) {
        cases_seen.push_back(cell[2]);
        imrmc_data += "-1," + cell[2] + ",0," + cell[3] + "\n";
      }
      imrmc_readings += cell[0] + "," + cell[2] + "," + cell[1] + "," + cell[4] + "\n";
      at = end == std::string::npos ? table.size() : end + 1;
    }
  }
  constexpr std::size_t kPadding = std::size_t{64} << 20;
  const std::string blank_lines(1 << 20, '\n');
  std::string comment_lines;
  while (comment_lines.size() < (1 << 20)) comment_lines += "a line of the study's description\n";
  const std::string junk(1 << 20, 'x');
  std::filesystem::create_directories(dir / "plain");
  std::filesystem::create_directories(dir / "padded");
  for (const char* folder : {"plain", "padded"}) {
    const bool padded = std::string(folder) == "padded";
    std::ofstream t(dir / folder / "study.csv", std::ios::binary);
    t << table.substr(0, header_end);
    for (std::size_t n = 0; padded && n < kPadding; n += blank_lines.size()) t << blank_lines;
    t << table.substr(header_end);
    std::ofstream i(dir / folder / "study.imrmc", std::ios::binary);
    i << "NR: 4\n";
    for (std::size_t n = 0; padded && n < kPadding; n += comment_lines.size()) i << comment_lines;
    i << imrmc_data << imrmc_readings;
  }
  {
    std::ofstream j(dir / "junk.csv", std::ios::binary);
    j << table.substr(0, header_end);
    for (std::size_t n = 0; n < kPadding; n += junk.size()) j << junk;
    j << "\n" << table.substr(header_end);
  }
  const std::string limit = "ulimit -v 98304; ";
  for (const char* file : {"study.csv", "study.imrmc"}) {
    SCOPED_TRACE(file);
    const std::string command = std::string("talven mrmc ") + file + " --threads 1 --quiet --json out.json";
    const Outcome plain = run(dir, "cd plain && " + command);
    ASSERT_EQ(plain.status, 0) << plain.err;
    const Outcome padded = run(dir, "cd padded && " + limit + command);
    EXPECT_EQ(padded.status, 0) << padded.err;
    EXPECT_EQ(padded.err, plain.err);
    EXPECT_EQ(read_file(dir / "padded" / "out.json"), read_file(dir / "plain" / "out.json"));
  }
  const Outcome junk_run = run(dir, limit + "talven mrmc junk.csv --threads 1 --quiet");
  EXPECT_EQ(junk_run.status, 1) << junk_run.err;
  EXPECT_TRUE(contains(junk_run.err, "talven: junk.csv:2: this row runs on past 4 MiB without a line end"))
      << junk_run.err;
#endif
}

}  // namespace
}  // namespace talven
