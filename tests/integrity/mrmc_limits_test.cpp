// talven mrmc on the real program under limits: when the threads it asks
// for cannot all be started (under a limit on address space the stacks of
// most threads cannot be mapped) the binormal fits are shared among the
// threads that did start, with the same results as one thread; and a study
// is told what its design is within memory in proportion to its readings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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

}  // namespace
}  // namespace talven
