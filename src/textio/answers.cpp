// Reading answers and input-file lines.
//
// A line is held whole in the line buffer, blank-padded to at least 80
// columns, so that a value standing past column 80 is read whole; its words
// (runs of characters that are neither blank nor TAB) are taken off from the
// left into the word buffer.  A word is then converted to a number, counting
// its decimals, or its first letter is raised and checked against the two
// letters a question allows.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "textio/answers.hpp"
#include "textio/files.hpp"
#include "textio/format.hpp"

namespace talven::textio {
namespace {

constexpr int kMaxEchoDecimals = 6;  // decimals of the widest echo layout (F14.6)

bool is_gap(char c) { return c == ' ' || c == '\t'; }

void drop_cr(std::string& s) {
  if (!s.empty() && s.back() == '\r') s.pop_back();
}

// One line of a unit as it stands; false at the end of the input file.  At
// the end of the keyboard input the session cannot go on: EndOfInput.  A
// line of the input file that cannot be read, or is longer than the line
// cap, is an error (ReadError), never the end of the file.
bool fetch(State& st, int unit, std::string& text) {
  text.clear();
  switch (unit) {
    case 5:
      if (st.sys.con == nullptr || !st.sys.con->read_line(text)) throw EndOfInput();
      st.sys.screen_tail.clear();
      break;
    case 2: {
      if (!st.sys.in2.is_open()) return false;
      int error = 0;
      const LineRead got = read_capped_line(st.sys.in2, text, &error);
      if (got == LineRead::End) return false;
      ++st.sys.in2_line;
      if (got != LineRead::Line) {
        std::string name = st.sys.file2.path;
        if (name.empty()) name = st.io.infname.trimmed();
        if (name.empty()) name = "the input file";
        throw ReadError(name, st.sys.in2_line, line_read_reason(got, error));
      }
      break;
    }
    default:
      return false;
  }
  drop_cr(text);
  return true;
}

}  // namespace

bool read_line(State& st, int unit) {
  // The line is read into a buffer of its own and exchanged with the line
  // buffer's text, so that a long input file's lines are not copied twice;
  // at the end of the input the line buffer keeps the last line.
  static thread_local std::string text;
  if (!fetch(st, unit, text)) return false;
  auto& line = st.pass.line;
  line.c.swap(text);
  if (line.size() < 80) line.resize(80);
  return true;
}

bool read_raw(State& st, int unit, std::string& text) { return fetch(st, unit, text); }

void getwrd(State& st, int& notget, int& length) {
  auto& line = st.pass.line;
  auto& lstring = st.pass.lstring;
  const int columns = line.size();
  notget = 0;
  length = 0;
  lstring.fill(' ');
  int i = 1;
  while (i <= columns && is_gap(line(i))) ++i;
  if (i > columns) {
    notget = 1;
    return;
  }
  int j = i;
  while (j <= columns && !is_gap(line(j))) ++j;
  length = j - i;
  lstring.resize(length);
  std::memcpy(lstring.data(), line.data() + (i - 1), size_t(length));
  if (j > columns) {  // the word ran to the end of the line
    line.fill(' ');
    return;
  }
  // Shift the rest left: the delimiter that ended the word goes to column 1.
  const size_t rest = size_t(columns - j + 1);
  std::memmove(line.data(), line.data() + (j - 1), rest);
  std::memset(line.data() + rest, ' ', size_t(columns) - rest);
}

int igtrslt(State& st, int& length) {
  read_line(st, 5);
  int notget = 0;
  getwrd(st, notget, length);
  if (notget == 1) write_free(st, kScreen, {"   --- no data entered ---"});
  return notget;
}

// A number word is an optional sign, digits with at most one decimal point
// (at least one digit), and an optional exponent: E or e, an optional sign
// and at least one digit.  The whole word must have this form; a word
// without a point is a whole number ("12" is 12).  The word is converted
// whole, whatever its length, and correctly rounded (std::from_chars); a
// value beyond the range of a double is not a number.
//
// Decimals counted: a word of up to 11 characters counts the characters
// after its point when it has no exponent, and none when it has one.  A
// longer word (as written by other programs, such as 1.826463485055099145e+00)
// counts the decimals its value is written to -- the digits after the point
// less the exponent -- at most kMaxEchoDecimals, the most that the echo and
// the critical-value layouts show.
void tonum(std::string_view word, double& rnum, int& ierr, int& maxd) {
  if (plain_number(word, rnum, maxd)) {
    ierr = 0;
    return;
  }
  rnum = 0;
  ierr = 1;
  const size_t n = word.size();
  size_t i = 0;
  if (i < n && (word[i] == '+' || word[i] == '-')) ++i;
  const size_t body = i;  // from_chars takes a minus sign but not a plus
  long digits = 0, after = 0;
  bool point = false;
  for (; i < n; ++i) {
    const char c = word[i];
    if (c >= '0' && c <= '9') {
      ++digits;
      if (point) ++after;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return;
  bool has_exp = false;
  long expo = 0;
  if (i < n && (word[i] == 'e' || word[i] == 'E')) {
    has_exp = true;
    ++i;
    bool neg = false;
    if (i < n && (word[i] == '+' || word[i] == '-')) neg = word[i++] == '-';
    const size_t first = i;
    for (; i < n && word[i] >= '0' && word[i] <= '9'; ++i)
      if (expo < 100000) expo = expo * 10 + (word[i] - '0');
    if (i == first) return;
    if (neg) expo = -expo;
  }
  if (i != n) return;

  const char* from = word.data() + (word[0] == '+' ? body : 0);
  const char* to = word.data() + n;
  double value = 0;
  const auto res = std::from_chars(from, to, value, std::chars_format::general);
  if (res.ptr != to) return;
  if (res.ec == std::errc::result_out_of_range) {
    // Beyond the range of a double: too large is not a number; too small
    // rounds to zero or a subnormal value, as strtod gives it.
    const std::string text(from, to);
    value = std::strtod(text.c_str(), nullptr);
  } else if (res.ec != std::errc()) {
    return;
  }
  if (!std::isfinite(value)) return;

  int ndec = 0;
  if (n <= 11) {
    if (point && !has_exp) ndec = int(after);
  } else {
    ndec = int(std::clamp<long>(after - expo, 0, kMaxEchoDecimals));
  }
  rnum = value;
  ierr = 0;
  if (maxd < ndec) maxd = ndec;
}

void tonum(int len, const TextLine<80>& linput, double& rnum, int& ierr, int& maxd) {
  const int n = std::clamp(len, 0, linput.size());
  tonum(std::string_view(linput.data(), size_t(n)), rnum, ierr, maxd);
}

// Only codes above that of 'a' are lowered by 32: 'a' itself stays as it is
// and characters above 'z' are shifted too.  This is the program's published
// behaviour, kept as it is; no answer the program accepts depends on 'a'.
char toupper1(char lchar) {
  unsigned code = static_cast<unsigned char>(lchar);
  if (code > 97) code -= 32;
  return static_cast<char>(code);
}

int chkval(State& st, char& lchar, char lchar2, char lchar3) {
  int length = 0;
  if (igtrslt(st, length) != 0) return 1;
  lchar = toupper1(st.pass.lstring(1));
  if (lchar == lchar2 || lchar == lchar3) return 0;
  write_free(st, kScreen, {" you must enter ", lchar2, " or ", lchar3});
  return 2;
}

std::string word(const State& st, int length) {
  const int n = std::clamp(length, 0, st.pass.lstring.size());
  return std::string(st.pass.lstring.data(), size_t(n));
}

size_t utf8_cut(std::string_view text, size_t n) {
  if (text.size() <= n) return text.size();
  // A continuation byte has the bits 10xxxxxx; a character has at most three.
  size_t at = n;
  while (at > 0 && n - at < 3 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80 ? n : at;
}

}  // namespace talven::textio
