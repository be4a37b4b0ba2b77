// Records to the units: console, output file, new input file; the report
// idiom; and the string console and fixed clock used by the tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "textio/format.hpp"
#include "textio/string_console.hpp"

namespace talven::textio {
namespace {

// Binary mode keeps the \r\n line ends as they were written, so they can be compared byte for
// byte. A file that is empty or cannot be opened gives an empty string: the insertion then only
// sets the failbit of ss.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The state is on the heap, and st refers into it, so owner has to be declared before st: members
// are initialised in the order of declaration. No file is open after SetUp; a test opens the ones
// it needs.
struct Units : ::testing::Test {
  std::unique_ptr<State> owner = std::make_unique<State>();
  State& st = *owner;
  StringConsole con;
  std::filesystem::path dir;

  void SetUp() override {
    st.sys.con = &con;
    // The test name and the address of the fixture keep the directories of different tests apart,
    // also when they run at the same time.
    dir = std::filesystem::temp_directory_path() /
          ("talven_units_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
           "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    // The files are closed before the directory is removed, because Windows does not delete a file
    // that is still open.
    st.sys.out3.close();
    st.sys.new12.close();
    std::filesystem::remove_all(dir);
  }
  void open_out3() { st.sys.out3.open(dir / "report.txt", std::ios::binary); }
  void open_new12() { st.sys.new12.open(dir / "new.roc", std::ios::binary); }
  std::string out3() {
    // The text may still be in the stream's buffer, and slurp reads through a second stream that
    // sees only what has reached the file.
    st.sys.out3.flush();
    return slurp(dir / "report.txt");
  }
};

TEST_F(Units, EachUnitGoesToItsDestination) {
  open_out3();
  open_new12();
  write(st, 6, "('six ',I1)", {6});
  write(st, 0, "('zero')", {});
  write(st, 5, "('five')", {});
  write(st, 3, "('three ',F4.1)", {3.0});
  // Gives 13 columns: one blank from 1X, then 12 for the number, which are two blanks, 2.5000 and
  // four blanks where an exponent would stand.
  write(st, 12, "(1X,G12.5E2)", {2.5});
  write_free(st, 12, {"free", 12});
  write_raw(st, 3, "raw");
  write(st, 7, "('nowhere')", {});  // a unit that is not in use takes nothing
  EXPECT_EQ(con.output(), "six 6\r\nzero\r\nfive\r\n");
  EXPECT_EQ(out3(), "three  3.0\r\nraw");
  // Nothing flushes new12 here, so the records for unit 12 must have reached the file by
  // themselves.
  EXPECT_EQ(slurp(dir / "new.roc"), "   2.5000    \r\n free  12\r\n");
}

TEST_F(Units, ClosedFilesTakeNothing) {
  write(st, 3, "('lost')", {});
  write_free(st, 12, {"lost"});
  write_raw(st, 12, "lost");
  EXPECT_EQ(con.output(), "");
  // The console is a plain pointer in the state, so a write to the screen has to cope with null.
  st.sys.con = nullptr;
  write(st, 6, "('no console')", {});  // nothing to write to, and no failure
  write_free(st, 6, {"no console"});
}

TEST_F(Units, ReportGoesToTheScreenThenTheOpenOutputFile) {
  open_out3();
  struct Case {
    int nout;
    std::string screen, file;
  } cases[] = {
      {3, "\r\n                  a =  0.5000\r\n", "\r\n                  a =  0.5000\r\n"},
      {6, "\r\n                  a =  0.5000\r\n", ""},
      {0, "\r\n                  a =  0.5000\r\n", ""},  // during the file set-up: the screen
  };
  for (const Case& c : cases) {
    con.clear_output();
    // The file grows from case to case while the console is cleared, so only the text past the old
    // length belongs to this case.
    std::string before = out3();
    st.io.nout = c.nout;
    report(st, "(/,18X,'a = ',F7.4)", {0.5});
    EXPECT_EQ(con.output(), c.screen) << c.nout;
    EXPECT_EQ(out3().substr(before.size()), c.file) << c.nout;
  }
  for (const Case& c : cases) {
    con.clear_output();
    std::string before = out3();
    st.io.nout = c.nout;
    report_free(st, {"Collapsing condition ", 1});
    const std::string line = " Collapsing condition   1\r\n";
    EXPECT_EQ(con.output(), line) << c.nout;
    EXPECT_EQ(out3().substr(before.size()), c.nout == 3 ? line : "") << c.nout;
  }
}

TEST_F(Units, PromptLeavesTheCursorOnItsLine) {
  write(st, 6, "(/,'    Second dataset to analyze is # (0; 1-',I1,' ): ',$)", {3});
  EXPECT_EQ(con.output(), "\r\n    Second dataset to analyze is # (0; 1-3 ): ");
  // The record follows on the open line and brings its own leading blank, hence two blanks after
  // the colon.
  write_free(st, 6, {"next"});
  EXPECT_EQ(con.output(), "\r\n    Second dataset to analyze is # (0; 1-3 ):  next\r\n");
}

TEST(StringConsoleTest, HandsOutLinesAndKeepsOutput) {
  // Either line end is removed, \r\n or \n alone, and a last line without one still counts as a
  // line.
  StringConsole con("one\r\ntwo\n\nlast");
  std::string line;
  const char* want[] = {"one", "two", "", "last"};
  for (const char* w : want) {
    ASSERT_TRUE(con.read_line(line));
    EXPECT_EQ(line, w);
  }
  EXPECT_TRUE(con.exhausted());
  EXPECT_FALSE(con.read_line(line));
  // The refused read above is not counted.
  EXPECT_EQ(con.lines_read(), 4);
  con.write("a");
  con.write("b\r\n");
  EXPECT_EQ(con.output(), "ab\r\n");
  StringConsole empty("");
  EXPECT_FALSE(empty.read_line(line));
  StringConsole trailing("x\n");
  ASSERT_TRUE(trailing.read_line(line));
  EXPECT_EQ(line, "x");
  EXPECT_FALSE(trailing.read_line(line));  // no phantom empty line after the last \n
}

TEST(FixedClockTest, AlwaysTellsTheSameTime) {
  // Takes the calendar year and month, while std::tm counts years from 1900 and months from 0:
  // 2024 becomes 124 and March becomes 2.
  FixedClock clock(2024, 3, 7, 14, 5, 9);
  for (int i = 0; i < 2; ++i) {
    std::tm t = clock.now();
    EXPECT_EQ(t.tm_year, 124);
    EXPECT_EQ(t.tm_mon, 2);
    EXPECT_EQ(t.tm_mday, 7);
    EXPECT_EQ(t.tm_hour, 14);
    EXPECT_EQ(t.tm_min, 5);
    EXPECT_EQ(t.tm_sec, 9);
  }
  std::tm given{};
  given.tm_year = 99;
  given.tm_mday = 31;
  // A std::tm is taken as it stands, with no such conversion: 99 stays 99.
  FixedClock from_tm(given);
  EXPECT_EQ(from_tm.now().tm_year, 99);
  EXPECT_EQ(from_tm.now().tm_mday, 31);
}

}  // namespace
}  // namespace talven::textio
