// talven mrmc on the real program when the threads it asks for cannot all
// be started: under a limit on address space the stacks of most threads
// cannot be mapped, and the binormal fits are shared among the threads that
// did start, with the same results as one thread.
#include <gtest/gtest.h>

#include <filesystem>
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

}  // namespace
}  // namespace talven
