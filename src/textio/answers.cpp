// Reading answers and input-file lines.
//
// A line is always held as exactly 80 columns in the line buffer; its words
// (runs of characters that are neither blank nor TAB) are taken off from the
// left into the word buffer.  A word is then converted to a number, counting
// its decimals, or its first letter is raised and checked against the two
// letters a question allows.
#include <cstdint>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "textio/answers.hpp"
#include "textio/format.hpp"

namespace talven::textio {
namespace {

constexpr int kColumns = 80;       // columns of a line
constexpr int kWindow = 12;        // columns read by the (1X,G12.5E2) conversion
constexpr int kImpliedDecimals = 5;  // the d of G12.5 when the field has no point

bool is_gap(char c) { return c == ' ' || c == '\t'; }

void drop_cr(std::string& s) {
  if (!s.empty() && s.back() == '\r') s.pop_back();
}

// One line of a unit as it stands; false at the end of the input file.  At
// the end of the keyboard input the session cannot go on: EndOfInput.
bool fetch(State& st, int unit, std::string& text) {
  text.clear();
  switch (unit) {
    case 5:
      if (st.sys.con == nullptr || !st.sys.con->read_line(text)) throw EndOfInput();
      break;
    case 2:
      if (!st.sys.in2.is_open() || !std::getline(st.sys.in2, text)) return false;
      break;
    default:
      return false;
  }
  drop_cr(text);
  return true;
}

// Read a real from a field the way a G12.5 edit descriptor reads it: blanks
// count for nothing; an optional sign, digits with at most one decimal point,
// an optional exponent (E or e, an optional sign and at least one digit).  A
// field without a point has five implied decimals.  False when the field is
// not of this form or the value is not finite.
bool read_g(std::string_view field, double& value) {
  std::string s;
  for (char c : field)
    if (c != ' ') s.push_back(c);
  size_t i = 0;
  std::string sign;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) sign = s[i++];
  std::string mant;
  bool point = false;
  long after_point = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      mant.push_back(c);
      if (point) ++after_point;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (mant.empty()) return false;
  long expo = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    size_t first = i;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
      if (expo < 100000) expo = expo * 10 + (s[i] - '0');
    if (i == first) return false;
    if (neg) expo = -expo;
  }
  if (i != s.size()) return false;
  long scale = expo - (point ? after_point : kImpliedDecimals);
  std::string text = sign + mant + "e" + std::to_string(scale);
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (end == nullptr || *end != '\0') return false;
  if (!std::isfinite(v)) return false;  // overflow
  value = v;
  return true;
}

}  // namespace

bool read_line(State& st, int unit) {
  std::string text;
  if (!fetch(st, unit, text)) return false;
  auto& line = st.pass.line;
  for (int i = 1; i <= kColumns; ++i) line(i) = i <= int(text.size()) ? text[size_t(i - 1)] : ' ';
  return true;
}

bool read_raw(State& st, int unit, std::string& text) { return fetch(st, unit, text); }

void getwrd(State& st, int& notget, int& length) {
  auto& line = st.pass.line;
  auto& lstring = st.pass.lstring;
  notget = 0;
  length = 0;
  lstring.fill(' ');
  int i = 1;
  while (i <= kColumns && is_gap(line(i))) ++i;
  if (i > kColumns) {
    notget = 1;
    return;
  }
  int j = i;
  while (j <= kColumns && !is_gap(line(j))) {
    lstring(j - i + 1) = line(j);
    ++j;
  }
  length = j - i;
  if (j > kColumns) {  // the word ran to column 80
    line.fill(' ');
    return;
  }
  // Shift the rest left: the delimiter that ended the word goes to column 1.
  for (int k = j; k <= kColumns; ++k) line(k - j + 1) = line(k);
  for (int k = kColumns - j + 2; k <= kColumns; ++k) line(k) = ' ';
}

int igtrslt(State& st, int& length) {
  read_line(st, 5);
  int notget = 0;
  getwrd(st, notget, length);
  if (notget == 1) write_free(st, 6, {"   --- no data entered ---"});
  return notget;
}

// The word is put into a working text behind one blank, a decimal point is
// supplied where the word has none (so that "12" reads as 12, not as 12 with
// implied decimals), and the first 12 columns after the blank are read as a
// G12.5 field.  The decimals counted are the characters after a point the
// word itself holds.
// The common shape of a number in a case line — an optional sign, digits and
// at most one point, at most 11 characters and 15 digits — converted without
// the working text.  Such a word lies wholly inside the conversion window, and
// its value is the integer of its digits divided by a power of ten: both are
// exact doubles, so the one division rounds correctly, exactly as the general
// conversion does.  Returns false for any other word.
static bool tonum_plain(std::string_view word, double& rnum, int& maxd) {
  static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11};
  if (word.empty() || word.size() > 11) return false;
  size_t i = 0;
  bool neg = false;
  if (word[0] == '+' || word[0] == '-') {
    neg = word[0] == '-';
    i = 1;
  }
  std::int64_t mant = 0;
  int digits = 0, after = 0;
  bool point = false;
  for (; i < word.size(); ++i) {
    const char c = word[i];
    if (c >= '0' && c <= '9') {
      mant = mant * 10 + (c - '0');
      ++digits;
      if (point) ++after;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (digits == 0 || digits > 15) return false;
  const double v = double(mant) / kPow10[after];
  rnum = neg ? -v : v;
  if (maxd < after) maxd = after;
  return true;
}

void tonum(std::string_view word, double& rnum, int& ierr, int& maxd) {
  if (tonum_plain(word, rnum, maxd)) {
    ierr = 0;
    return;
  }
  const int len = int(word.size());
  rnum = 0;
  int ndec = 0;
  // Columns 1 .. len + 3: the blank, the word, room for a supplied point.
  std::string wt(size_t(std::max(kColumns, len + 3)), ' ');
  auto col = [&](int c) -> char& { return wt[size_t(c - 1)]; };
  for (int k = 1; k <= len; ++k) col(k + 1) = word[size_t(k - 1)];

  size_t e = wt.find('e');
  if (e == std::string::npos) e = wt.find('E');
  size_t p = wt.find('.');
  const bool has_exp = e != std::string::npos;
  const bool has_point = p != std::string::npos;
  if (!has_point && !has_exp) {
    col(len + 2) = '.';
  } else if (has_exp && !has_point) {
    // The point goes just before the exponent letter.  Such a word has no
    // decimals written: its count stays 0.
    wt.insert(e, 1, '.');
  } else if (has_point && !has_exp) {
    ndec = len + 1 - int(p + 1);
  }

  double value = 0;
  if (!read_g(std::string_view(wt).substr(1, kWindow), value)) {
    ierr = 1;
    return;
  }
  // The first character that is neither blank nor point must be a sign or a
  // digit (a character from '+' to '9').
  int c = 1;
  while (c <= kColumns && (col(c) == ' ' || col(c) == '.')) ++c;
  if (c > kColumns || col(c) < '+' || col(c) > '9') {
    ierr = 1;
    return;
  }
  rnum = value;
  ierr = 0;
  if (maxd < ndec) maxd = ndec;
}

void tonum(int len, const Vec<char, 80>& linput, double& rnum, int& ierr, int& maxd) {
  int n = len < 0 ? 0 : (len > 80 ? 80 : len);
  tonum(std::string_view(linput.data(), size_t(n)), rnum, ierr, maxd);
}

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
  write_free(st, 6, {" you must enter ", lchar2, " or ", lchar3});
  return 2;
}

std::string word(const State& st, int length) {
  int n = length < 0 ? 0 : (length > 80 ? 80 : length);
  return std::string(st.pass.lstring.data(), size_t(n));
}

}  // namespace talven::textio
