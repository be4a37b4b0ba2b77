// Answer reading: lines held whole, words, numbers and their decimals,
// upper-case letters and two-letter questions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "textio/answers.hpp"
#include "textio/files.hpp"
#include "textio/string_console.hpp"

namespace talven::textio {
namespace {

// Copies the held line with its trailing blanks, so a comparison through this helper checks the
// padding as well as the text.
std::string line_of(const State& st) { return std::string(st.pass.line.data(), size_t(st.pass.line.size())); }
// Fills s up to 80 columns. s must not be longer than that: the unsigned 80 - s.size() would wrap
// to a huge count and the string constructor would throw.
std::string padded(const std::string& s) { return s + std::string(80 - s.size(), ' '); }

void set_line(State& st, const std::string& s) { st.pass.line.assign(s); }

// The member order matters: st is bound to *owner, so owner has to be initialised first. The test
// framework builds a new fixture for each test, so no line, console or open file carries over.
struct Fixture : ::testing::Test {
  std::unique_ptr<State> owner = std::make_unique<State>();
  State& st = *owner;
  std::unique_ptr<StringConsole> con;
  // Gives the state a fresh console holding input. st.sys.con is a plain pointer that owns
  // nothing, so it must be set again whenever con is replaced. A fresh console also means that
  // output() holds only the current case's screen text.
  void keyboard(const std::string& input) {
    con = std::make_unique<StringConsole>(input);
    st.sys.con = con.get();
  }
};

using ReadLine = Fixture;

TEST_F(ReadLine, KeyboardLinesAreHeldWholeInAtLeastEightyColumns) {
  struct Case {
    std::string typed, want;
  } cases[] = {
      {"abc", padded("abc")},
      {"abc\r", padded("abc")},  // a trailing CR is dropped
      {"", padded("")},
      {"a\tb", padded("a\tb")},
      {std::string(100, 'x'), std::string(100, 'x')},  // held whole past column 80
      {std::string(79, 'y') + "\r", padded(std::string(79, 'y'))},
  };
  for (const Case& c : cases) {
    // The newline ends the typed line, so the empty case is an empty line and not the end of
    // input. In the last case 79 letters and a CR are typed; the CR goes and one blank fills
    // column 80.
    keyboard(c.typed + "\n");
    ASSERT_TRUE(read_line(st, 5));
    EXPECT_EQ(line_of(st), c.want) << c.typed;
  }
}

TEST_F(ReadLine, EndOfKeyboardInputThrows) {
  keyboard("only\n");
  EXPECT_TRUE(read_line(st, 5));
  // On the keyboard, unit 5, running out of input is an exception and not a false return, for
  // read_line and read_raw alike.
  EXPECT_THROW(read_line(st, 5), EndOfInput);
  std::string raw;
  EXPECT_THROW(read_raw(st, 5, raw), EndOfInput);
  // Having no console at all must look the same to the caller as a console with nothing left.
  st.sys.con = nullptr;
  EXPECT_THROW(read_line(st, 5), EndOfInput);
}

TEST_F(ReadLine, InputFileLinesUntilItsEnd) {
  // Unit 2 is the input file. Its end, or a file that was never opened, is reported by returning
  // false, unlike the keyboard's exception.
  EXPECT_FALSE(read_line(st, 2));  // no file open
  // The seed and the address of the State go into the name to make it unlikely that two test runs
  // share one file.
  auto path = std::filesystem::temp_directory_path() /
              ("talven_answers_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + std::to_string(reinterpret_cast<uintptr_t>(&st)) + ".roc");
  {
    // Binary mode keeps the \r\n pairs as written on every platform, and the enclosing block
    // closes the stream so that the text is on disk before it is opened for reading.
    std::ofstream f(path, std::ios::binary);
    f << "first line\r\n" << std::string(90, 'z') << "\r\nlast";
  }
  st.sys.in2.open(path, std::ios::binary);
  ASSERT_TRUE(st.sys.in2.is_open());
  ASSERT_TRUE(read_line(st, 2));
  EXPECT_EQ(line_of(st), padded("first line"));
  std::string raw;
  ASSERT_TRUE(read_raw(st, 2, raw));
  EXPECT_EQ(raw, std::string(90, 'z'));  // read_raw keeps the whole line
  // The last line has no newline, yet it must still be delivered as a line; only the next call
  // reports the end.
  ASSERT_TRUE(read_line(st, 2));
  EXPECT_EQ(line_of(st), padded("last"));
  EXPECT_FALSE(read_line(st, 2));
  EXPECT_FALSE(read_raw(st, 2, raw));
  // The file is closed before it is removed because Windows refuses to delete a file that is still
  // open.
  st.sys.in2.close();
  std::filesystem::remove(path);
}

TEST_F(ReadLine, AnInputFileLineOverTheCapIsRefusedWithItsNumber) {
  auto path = std::filesystem::temp_directory_path() /
              ("talven_answers_cap_" + std::to_string(reinterpret_cast<uintptr_t>(&st)) + ".roc");
  {
    std::ofstream f(path, std::ios::binary);
    // Four lines: a short one, one of exactly kLineCap characters, one a single character longer,
    // and one after it. This pins the limit as inclusive.
    f << "first\n" << std::string(kLineCap, 'c') << "\n" << std::string(kLineCap + 1, 'd') << "\nlast\n";
  }
  st.sys.in2.open(path, std::ios::binary);
  // Opening the stream does not record its name, so the path is set by hand; the error's source is
  // compared with it below.
  st.sys.file2.path = path.string();
  ASSERT_TRUE(read_line(st, 2));
  ASSERT_TRUE(read_line(st, 2));  // a line of exactly the cap is read whole
  EXPECT_EQ(st.pass.line.size(), int(kLineCap));
  // EXPECT_THROW would only check the type. Catching the error here lets its source, line and
  // reason be examined, and ADD_FAILURE covers the case where nothing is thrown.
  try {
    read_line(st, 2);
    ADD_FAILURE() << "a line over the cap was read";
  } catch (const ReadError& e) {
    EXPECT_EQ(e.source, path.string());
    // Lines count from 1 and include those already read by earlier calls: two were read, so the
    // refused one is number 3.
    EXPECT_EQ(e.line, 3);
    // The limit is spelled out in this text, so a change of kLineCap has to be matched here.
    EXPECT_NE(e.reason.find("longer than 65536 characters"), std::string::npos) << e.reason;
  }
  st.sys.in2.close();
  std::filesystem::remove(path);
}

using Getwrd = Fixture;

TEST_F(Getwrd, TakesWordsSeparatedByBlanksAndTabs) {
  set_line(st, "  12\t7 abc");
  struct Step {
    int notget;
    std::string word;
    std::string line_after;
  } steps[] = {
      {0, "12", padded("\t7 abc")},
      {0, "7", padded(" abc")},
      {0, "abc", padded("")},
      {1, "", padded("")},
  };
  // The steps share one line and must run in order, since each getwrd removes the word it takes
  // along with the blanks before it. After "12" the separating tab is still there, and the rest is
  // padded to 80 columns again.
  for (const Step& s : steps) {
    int notget = -1, length = -1;
    getwrd(st, notget, length);
    EXPECT_EQ(notget, s.notget);
    EXPECT_EQ(length, int(s.word.size()));
    EXPECT_EQ(word(st, length), s.word);
    // The buffer must be blank behind the word, so that nothing of a longer earlier word shows
    // after a shorter one.
    EXPECT_EQ(std::string(st.pass.lstring.data(), 80), padded(s.word));
    EXPECT_EQ(line_of(st), s.line_after) << s.word;
  }
}

// No blank follows these words, so the end of the line has to end them. The second call then finds
// an empty line and must report notget = 1 with length 0.
TEST_F(Getwrd, WordEndingInColumnEighty) {
  struct Case {
    std::string line, word;
  } cases[] = {
      {std::string(78, ' ') + "xy", "xy"},
      {std::string(80, 'w'), std::string(80, 'w')},
      {"\t" + std::string(79, '9'), std::string(79, '9')},
  };
  for (const Case& c : cases) {
    set_line(st, c.line);
    int notget = -1, length = -1;
    getwrd(st, notget, length);
    EXPECT_EQ(notget, 0);
    EXPECT_EQ(word(st, length), c.word);
    EXPECT_EQ(line_of(st), padded(""));
    getwrd(st, notget, length);
    EXPECT_EQ(notget, 1);
    EXPECT_EQ(length, 0);
  }
}

// Words standing past column 80 are taken whole, however long: four values
// written with numpy's %.18e make a line of 101 columns.
TEST_F(Getwrd, WordsPastColumnEightyAreTakenWhole) {
  const std::string numpy[] = {"-5.677696061279298192e+02", "1.826463485055099145e+00",
                               "3.000000000000000000e+00", "-5.677696061279298192e+02"};
  const std::string longword(3000, '7');
  struct Case {
    std::string line;
    std::vector<std::string> words;
  } cases[] = {
      {numpy[0] + " " + numpy[1] + " " + numpy[2] + " " + numpy[3], {numpy[0], numpy[1], numpy[2], numpy[3]}},
      {std::string(79, ' ') + "12345", {"12345"}},
      {"1 " + longword + "\t2", {"1", longword, "2"}},
  };
  for (const Case& c : cases) {
    set_line(st, c.line);
    for (const std::string& w : c.words) {
      int notget = -1, length = -1;
      getwrd(st, notget, length);
      ASSERT_EQ(notget, 0) << w;
      EXPECT_EQ(word(st, length), w);
    }
    int notget = -1, length = -1;
    getwrd(st, notget, length);
    EXPECT_EQ(notget, 1);
  }
  // The fourth value of the numpy line is read whole, not as -5.6.
  set_line(st, cases[0].line);
  // The first three words take 25, 24 and 24 columns, each with a blank after it, so the fourth
  // starts in column 77. Only its first four characters, -5.6, stand within 80 columns.
  int notget = 0, length = 0, ierr = -1, maxd = 0;
  double v = 0;
  // Each call overwrites the word buffer and length, so after four calls they hold the fourth
  // value for tonum.
  for (int k = 0; k < 4; ++k) getwrd(st, notget, length);
  tonum(length, st.pass.lstring, v, ierr, maxd);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(v, -567.7696061279298192);
}

TEST_F(Getwrd, LineWithoutWordIsLeftUnchanged) {
  const std::string blank = " \t \t" + std::string(76, ' ');
  set_line(st, blank);
  // Filling the buffer with a letter first shows that getwrd blanks it even when it finds no word.
  st.pass.lstring.fill('q');
  int notget = -1, length = -1;
  getwrd(st, notget, length);
  EXPECT_EQ(notget, 1);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(line_of(st), blank);
  EXPECT_EQ(std::string(st.pass.lstring.data(), 80), padded(""));
}

using Igtrslt = Fixture;

TEST_F(Igtrslt, ReadsTheFirstWordOfAKeyboardLine) {
  struct Case {
    std::string typed;
    int result;
    std::string word, screen;
  } cases[] = {
      {"  yes please", 0, "yes", ""},
      {"q", 0, "q", ""},
      {"", 1, "", "    --- no data entered ---\r\n"},
      {" \t ", 1, "", "    --- no data entered ---\r\n"},
  };
  for (const Case& c : cases) {
    keyboard(c.typed + "\n");
    int length = -1;
    EXPECT_EQ(igtrslt(st, length), c.result) << c.typed;
    EXPECT_EQ(word(st, length), c.word);
    EXPECT_EQ(con->output(), c.screen);
  }
  // Without a newline this is the end of input, which igtrslt lets through as an exception; the
  // empty line above gives result 1 and a message instead.
  keyboard("");
  int length = 0;
  EXPECT_THROW(igtrslt(st, length), EndOfInput);
}

// maxd is a running maximum that the caller passes from word to word, so a case gives its value
// both before and after the call.
struct NumCase {
  std::string word;
  int maxd_before;
  int ierr;
  double value;  // when ierr == 0
  int maxd_after;
};

TEST(Tonum, ConvertsWordsAndCountsDecimals) {
  const NumCase cases[] = {
      {"12", 0, 0, 12, 0},
      {"0.125", 0, 0, 0.125, 3},
      {"-.5", 0, 0, -0.5, 1},
      {"5.", 0, 0, 5, 0},
      {"1.5e3", 0, 0, 1500, 0},
      {"1.5E3", 0, 0, 1500, 0},
      {"2.5e-2", 0, 0, 0.025, 0},
      {"15e2", 0, 0, 1500, 0},        // exponent without point: no decimals
      {"+7", 0, 0, 7, 0},
      {"007", 0, 0, 7, 0},
      {"0", 0, 0, 0, 0},
      {"-3.75", 1, 0, -3.75, 2},
      {"7", 2, 0, 7, 2},              // maxd is never lowered
      {"2.25", 3, 0, 2.25, 3},
      {"12345678901", 0, 0, 12345678901.0, 0},   // up to 11 characters
      // Longer words are converted whole; their decimals are those their
      // value is written to (digits after the point less the exponent), at
      // most 6, the widest echo layout.
      {"123456789012", 0, 0, 123456789012.0, 0},
      {"1234567890123", 0, 0, 1234567890123.0, 0},
      {"12345678901.", 0, 0, 12345678901.0, 0},
      {"1.23456789012", 0, 0, 1.23456789012, 6},
      {"123456789012.5", 0, 0, 123456789012.5, 1},
      {"1.826463485055099145e+00", 0, 0, 1.826463485055099145, 6},  // numpy's %.18e
      {"1.2345678e-05", 0, 0, 1.2345678e-05, 6},
      {"-6.826780e-03", 0, 0, -6.826780e-03, 6},
      {"1.500000000e+08", 0, 0, 1.5e8, 1},
      {"1.5000000000e+10", 0, 0, 1.5e10, 0},
      {"+2.50000000000E+00", 0, 0, 2.5, 6},
      {"-1.0000000000e-300", 0, 0, -1e-300, 6},
      {"4.9406564584124654e-324", 0, 0, 4.9406564584124654e-324, 6},  // subnormal
      {"1.0000000000e-400", 0, 0, 0.0, 6},  // rounds to zero
      {"1e-400", 0, 0, 0.0, 0},
      {"123456789012abc", 0, 1, 0, 0},  // the whole word must be a number
      {"1.2345678901e+400", 0, 1, 0, 0},  // overflow
      {"-+1.50000000000", 0, 1, 0, 0},
      {"+-1.50000000000", 0, 1, 0, 0},
      {"1.5000000000ee3", 0, 1, 0, 0},
      {"1.50000000000d3", 0, 1, 0, 0},
      {"0x1p3", 0, 1, 0, 0},
      {"inf", 0, 1, 0, 0},
      {"nan", 0, 1, 0, 0},
      {"infinity", 0, 1, 0, 0},
      {".5e3", 0, 0, 500, 0},
      {"+.5e-1", 0, 0, 0.05, 0},
      // Not numbers: ierr = 1, maxd unchanged.
      {"abc", 2, 1, 0, 2},
      {"e5", 2, 1, 0, 2},
      {".", 2, 1, 0, 2},
      {"1a", 2, 1, 0, 2},
      {"-", 0, 1, 0, 0},
      {"-.", 0, 1, 0, 0},
      {"1e", 0, 1, 0, 0},
      {"1e+", 0, 1, 0, 0},
      {"1.2.3", 0, 1, 0, 0},
      {"1,5", 0, 1, 0, 0},
      {"/5", 0, 1, 0, 0},
      {"1d3", 0, 1, 0, 0},
      {"1e5.5", 0, 1, 0, 0},
      {"1.5e999", 0, 1, 0, 0},  // overflow
      {"#", 0, 1, 0, 0},
      {"", 0, 1, 0, 0},
  };
  // Up to 11 characters, an exponent means no decimals are counted: 1.5e3 gives 0. Longer words
  // subtract the exponent and stay within 0 to 6: 1.500000000e+08 gives 9 - 8 = 1, and
  // 1.2345678e-05 gives 7 + 5 = 12, held to 6.
  for (const NumCase& c : cases) {
    // The odd starting values show that tonum sets both results itself, including rnum = 0 when
    // the word is refused.
    double rnum = -99;
    int ierr = -1, maxd = c.maxd_before;
    tonum(c.word, rnum, ierr, maxd);
    EXPECT_EQ(ierr, c.ierr) << c.word;
    EXPECT_EQ(rnum, c.ierr == 0 ? c.value : 0.0) << c.word;
    EXPECT_EQ(maxd, c.maxd_after) << c.word;
  }
}

// Case lines are mostly short plain numbers (sign, digits, one point).
// Their value must be the correctly rounded decimal value, bit for bit, and
// the decimals counted must be the digits after the point.
TEST(Tonum, PlainNumbersAreCorrectlyRounded) {
  std::mt19937 gen(20261215);
  for (int n = 0; n < 20000; ++n) {
    std::string w;
    const int sign = int(gen() % 3);
    if (sign == 1) w += '-';
    if (sign == 2) w += '+';
    const int before = int(gen() % 8), after = int(gen() % 8);
    for (int k = 0; k < before; ++k) w += char('0' + gen() % 10);
    // The point may also be drawn with no digits after it, so that words such as 12. are covered.
    const bool point = after > 0 || gen() % 2 == 0;
    if (point) w += '.';
    for (int k = 0; k < after && point; ++k) w += char('0' + gen() % 10);
    // Words over 11 characters count decimals by another rule, and words without a digit, such as
    // -. or an empty one, are not numbers; both are skipped.
    if (w.size() > 11 || w.find_first_of("0123456789") == std::string::npos) continue;
    double rnum = -99;
    int ierr = -1, maxd = 0;
    tonum(w, rnum, ierr, maxd);
    ASSERT_EQ(ierr, 0) << w;
    const double expect = std::strtod(w.c_str(), nullptr);
    // Comparing bytes also tells -0.0 from 0.0, which == treats as equal; a word such as -0 must
    // keep its sign.
    ASSERT_EQ(std::memcmp(&rnum, &expect, sizeof rnum), 0) << w << " gave " << rnum;
    const size_t p = w.find('.');
    ASSERT_EQ(maxd, p == std::string::npos ? 0 : int(w.size() - p - 1)) << w;
  }
}

// Words written by other programs (printf's %e and %g, numpy's savetxt) of
// values of every magnitude, with 1 to 20 significant digits: each reads as
// the correctly rounded value of the whole word, bit for bit.
TEST(Tonum, LongWordsOfEveryMagnitudeAreConvertedWhole) {
  std::mt19937_64 gen(1213);
  std::uniform_real_distribution<double> mant(1.0, 10.0);
  // With a mantissa below 10, exponents within 307 either way keep each value finite and above the
  // subnormal range.
  std::uniform_int_distribution<int> expo(-307, 307), digits(1, 20), form(0, 2);
  for (int n = 0; n < 20000; ++n) {
    const double v = (gen() % 2 ? -1.0 : 1.0) * mant(gen) * std::pow(10.0, expo(gen));
    char buf[64];
    const int d = digits(gen);
    switch (form(gen)) {
      case 0: std::snprintf(buf, sizeof buf, "%.*e", d, v); break;
      case 1: std::snprintf(buf, sizeof buf, "%.*E", d, v); break;
      // %g drops trailing zeros and uses plain notation for moderate exponents, so short words and
      // words without an exponent turn up too.
      default: std::snprintf(buf, sizeof buf, "%.*g", d, v); break;
    }
    double rnum = -99;
    int ierr = -1, maxd = 0;
    tonum(buf, rnum, ierr, maxd);
    ASSERT_EQ(ierr, 0) << buf;
    const double expect = std::strtod(buf, nullptr);
    ASSERT_EQ(std::memcmp(&rnum, &expect, sizeof rnum), 0) << buf << " gave " << rnum;
    ASSERT_GE(maxd, 0) << buf;
    // The limit of 6 holds for long words only. A short one counts all its digits after the point:
    // 0.00012345 has 10 characters and 8 decimals.
    if (std::strlen(buf) > 11) {
      ASSERT_LE(maxd, 6) << buf;
    }
  }
}

// Covers the path used on real lines: getwrd fills the buffer and length, and the tonum overload
// taking both reads the word from there.
TEST(Tonum, ReadsTheWordBuffer) {
  auto st = std::make_unique<State>();
  const NumCase cases[] = {
      {"0.25", 0, 0, 0.25, 2},
      {"x", 1, 1, 0, 1},
      {std::string(80, '1'), 0, 0, std::strtod(std::string(80, '1').c_str(), nullptr), 0},  // an 80-column word
  };
  for (const NumCase& c : cases) {
    set_line(*st, c.word);
    int notget = 0, length = 0;
    getwrd(*st, notget, length);
    ASSERT_EQ(notget, 0);
    double rnum = -1;
    int ierr = -1, maxd = c.maxd_before;
    tonum(length, st->pass.lstring, rnum, ierr, maxd);
    EXPECT_EQ(ierr, c.ierr) << c.word;
    if (c.ierr == 0) {
      EXPECT_EQ(rnum, c.value) << c.word;
    }
    EXPECT_EQ(maxd, c.maxd_after) << c.word;
  }
}

// Codes above 'a' come out 32 lower, letters or not: '{' is 123 and becomes 91, '['. Since 'a'
// itself stays as it is, std::toupper would not be a substitute.
TEST(Toupper1, RaisesCodesAboveLowerCaseA) {
  struct Case {
    char in, out;
  } cases[] = {
      {'y', 'Y'}, {'n', 'N'}, {'b', 'B'}, {'z', 'Z'}, {'1', '1'}, {'a', 'a'},
      {'Y', 'Y'}, {' ', ' '}, {'{', '['}, {'~', '^'}, {'`', '`'},
  };
  for (const Case& c : cases) EXPECT_EQ(toupper1(c.in), c.out) << c.in;
}

using Chkval = Fixture;

// Result 1 means nothing was entered, as with igtrslt; 2 means that the first letter, once raised,
// is neither of the two allowed, which the message then names.
TEST_F(Chkval, ChecksTheFirstLetterAgainstTwo) {
  struct Case {
    std::string typed;
    char allowed1, allowed2;
    int result;
    char letter;  // when accepted
    std::string screen;
  } cases[] = {
      {"d", 'D', 'C', 0, 'D', ""},
      {"D", 'D', 'C', 0, 'D', ""},
      {"discrete", 'D', 'C', 0, 'D', ""},
      {"Continuous", 'D', 'C', 0, 'C', ""},
      {"   c  and more", 'D', 'C', 0, 'C', ""},
      {"x", 'D', 'C', 2, 0, "  you must enter D or C\r\n"},
      {"", 'D', 'C', 1, 0, "    --- no data entered ---\r\n"},
      {"y", 'Y', 'N', 0, 'Y', ""},
      {"apple", 'A', 'B', 2, 0, "  you must enter A or B\r\n"},  // 'a' is not raised
  };
  for (const Case& c : cases) {
    keyboard(c.typed + "\n");
    char lchar = 0;
    EXPECT_EQ(chkval(st, lchar, c.allowed1, c.allowed2), c.result) << c.typed;
    // lchar is compared only on acceptance; its value after a refusal is left open.
    if (c.result == 0) {
      EXPECT_EQ(lchar, c.letter) << c.typed;
    }
    EXPECT_EQ(con->output(), c.screen) << c.typed;
  }
}

// Fixed-width texts are cut at a character boundary: a UTF-8 character
// that would be split is left out whole.
TEST(Utf8Cut, NeverSplitsACharacter) {
  struct Case {
    std::string text;
    size_t n, want;
  } cases[] = {
      {"abc", 12, 3},                          // shorter: whole
      {"abcdefghijklmn", 12, 12},              // ASCII: at n
      {"abcdefghijk\xC3\xA9z", 12, 11},        // a 2-byte character across n
      {"abcdefghijkl\xC3\xA9", 12, 12},        // ends just before it
      {"abcdefghij\xE2\x82\xACz", 12, 10},     // a 3-byte character, cut after its 2nd byte
      {"abcdefghi\xF0\x9F\x98\x80z", 12, 9},   // a 4-byte character, cut after its 3rd byte
      {"\x80\x80\x80\x80\x80\x80", 3, 3},       // not UTF-8: at n
  };
  // Counts are in bytes. With eleven ASCII letters and then C3 A9, a cut at 12 would keep C3
  // alone, so the result is 11. A run of continuation bytes has no character start to go back to
  // and is cut at n.
  for (const Case& c : cases) EXPECT_EQ(utf8_cut(c.text, c.n), c.want) << c.text;
}

}  // namespace
}  // namespace talven::textio
