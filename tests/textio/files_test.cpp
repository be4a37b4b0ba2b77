// Lines of bounded length: a line up to the cap is read whole, a longer one
// is refused and the line after it is read whole; a read error is never
// taken for the end of the input.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ios>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "textio/files.hpp"

namespace talven::textio {
namespace {

TEST(ReadCappedLine, ReadsLinesUpToTheCapWholeAndRefusesLongerOnes) {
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
      {"the cap at the end of input", cap, false},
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
    const LineRead want = c.length > cap ? LineRead::TooLong : LineRead::Line;
    ASSERT_EQ(read_capped_line(in, line), want);
    EXPECT_EQ(line, first.substr(0, cap));
    if (c.line_end) {
      // The rest of a refused line is skipped: the next line is read whole.
      ASSERT_EQ(read_capped_line(in, line), LineRead::Line);
      EXPECT_EQ(line, "next line\r");
    }
    EXPECT_EQ(read_capped_line(in, line), LineRead::End);
    EXPECT_EQ(line, "");
  }
}

TEST(ReadCappedLine, NulBytesAreKeptAsCharacters) {
  std::istringstream in(std::string("a\0b\nc", 5));
  std::string line;
  ASSERT_EQ(read_capped_line(in, line), LineRead::Line);
  EXPECT_EQ(line, std::string("a\0b", 3));
  ASSERT_EQ(read_capped_line(in, line), LineRead::Line);
  EXPECT_EQ(line, "c");
  EXPECT_EQ(read_capped_line(in, line), LineRead::End);
}

// A stream buffer that hands out its text and then fails as a device does:
// the read after the text raises the error that a failed read() raises in
// a file stream's buffer.
class FailingBuffer : public std::streambuf {
 public:
  explicit FailingBuffer(std::string text) : text_(std::move(text)) {
    setg(text_.data(), text_.data(), text_.data() + text_.size());
  }

 protected:
  int_type underflow() override {
    errno = EIO;
    throw std::ios_base::failure("read error");
  }

 private:
  std::string text_;
};

TEST(ReadCappedLine, AReadErrorIsNeverTheEndOfTheInput) {
  struct Case {
    const char* name;
    std::string text;       // what is read before the error
    int lines_before;       // whole lines read before it
  } cases[] = {
      {"at the start", "", 0},
      {"after whole lines", "1 2\n3 4\n", 2},
      {"inside a line", "1 2\n3.25", 1},
      {"inside a line past the cap", "x\n" + std::string(kLineCap + 10, 'y'), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FailingBuffer buf(c.text);
    std::istream in(&buf);
    std::string line;
    for (int k = 0; k < c.lines_before; ++k) ASSERT_EQ(read_capped_line(in, line), LineRead::Line);
    int error = 0;
    EXPECT_EQ(read_capped_line(in, line, &error), LineRead::Failed);
    EXPECT_EQ(error, EIO);
    EXPECT_NE(line_read_reason(LineRead::Failed, error).find(std::strerror(EIO)), std::string::npos);
  }
}

}  // namespace
}  // namespace talven::textio
