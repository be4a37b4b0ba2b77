// Lines of bounded length: what is kept of a line, and that the line after a
// long one is read whole.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "textio/files.hpp"

namespace talven::textio {
namespace {

TEST(ReadCappedLine, KeepsAtMostTheCapAndReadsTheNextLineWhole) {
  const size_t cap = kLineCap;
  struct Case {
    const char* name;
    size_t length;  // of the first line
    bool line_end;  // the first line ends with a line feed
  } cases[] = {
      {"empty", 0, true},
      {"short", 5, true},
      {"one below the read buffer", 4095, true},
      {"the read buffer", 4096, true},
      {"one past the read buffer", 4097, true},
      {"one below the cap", cap - 1, true},
      {"the cap", cap, true},
      {"one past the cap", cap + 1, true},
      {"three times the cap", 3 * cap + 7, true},
      {"past the cap at the end of input", 2 * cap, false},
      {"short at the end of input", 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string first;
    for (size_t k = 0; k < c.length; ++k) first.push_back(char('a' + k % 26));
    std::string text = first;
    if (c.line_end) text += "\nnext line\r\n";
    std::istringstream in(text);
    std::string line;
    ASSERT_TRUE(read_capped_line(in, line));
    EXPECT_EQ(line, first.substr(0, cap));
    if (c.line_end) {
      ASSERT_TRUE(read_capped_line(in, line));
      EXPECT_EQ(line, "next line\r");
    }
    EXPECT_FALSE(read_capped_line(in, line));
    EXPECT_EQ(line, "");
  }
}

TEST(ReadCappedLine, NulBytesAreKeptAsCharacters) {
  std::istringstream in(std::string("a\0b\nc", 5));
  std::string line;
  ASSERT_TRUE(read_capped_line(in, line));
  EXPECT_EQ(line, std::string("a\0b", 3));
  ASSERT_TRUE(read_capped_line(in, line));
  EXPECT_EQ(line, "c");
  EXPECT_FALSE(read_capped_line(in, line));
}

}  // namespace
}  // namespace talven::textio
