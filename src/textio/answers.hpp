// Reading answers and input-file lines: lines read whole (at least 80
// columns), words separated by blanks or TABs, numbers, and two-letter
// questions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "state/state.hpp"

namespace talven::textio {

// Read one line of unit `unit` (5 the keyboard, 2 the input file) whole into
// st.pass.line, blank-padded to at least 80 columns (a trailing CR is
// dropped).  Returns false at the end of the input file.  At the end of
// console input it throws EndOfInput; a line of the input file that cannot
// be read or is longer than the line cap throws ReadError.
bool read_line(State& st, int unit);

// Read one raw line of a unit, as it stands (without CR LF).  Same end rules.
bool read_raw(State& st, int unit, std::string& text);

// Take the next word off st.pass.line into st.pass.lstring (whole, however
// long).
void getwrd(State& st, int& notget, int& length);

// The next word of `line` at or after position `at` (0-based), a run of
// characters that are neither blank nor TAB, as getwrd would take it off;
// `at` moves past it.  Empty when only blanks and TABs remain.  Reads the
// line where it stands, so that a case line's words are taken without
// shifting the line after each.
inline std::string_view next_word(std::string_view line, size_t& at) {
  const size_t n = line.size();
  size_t i = at;
  while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
  size_t j = i;
  while (j < n && line[j] != ' ' && line[j] != '\t') ++j;
  at = j;
  return line.substr(i, j - i);
}

// Read one keyboard line and take its first word; returns notget (1: nothing
// entered, after the message "   --- no data entered ---").
int igtrslt(State& st, int& length);

// Convert the word linput(1..len) to a number, whole and correctly rounded
// whatever its length; ierr = 0 on success, 1 when it is not a number (or
// lies beyond the range of a double).  maxd is raised to the word's number
// of decimals: for a word of up to 11 characters the characters after its
// point (none when it has an exponent); for a longer word the decimals its
// value is written to, at most 6.
void tonum(int len, const TextLine<80>& linput, double& rnum, int& ierr, int& maxd);
void tonum(std::string_view word, double& rnum, int& ierr, int& maxd);

// The common shape of a number in a case line -- an optional sign, digits and
// at most one point, at most 11 characters and 15 digits -- converted
// directly, as tonum converts it (its first step), and maxd raised to the
// digits after the point.  The value is the integer of its digits divided by
// a power of ten: both are exact doubles, so the one division rounds
// correctly, exactly as the general conversion does.  Returns false, with
// nothing changed, for any other word.
inline bool plain_number(std::string_view word, double& rnum, int& maxd) {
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

// Raise one letter to upper case (codes above 97 are lowered by 32).
char toupper1(char lchar);

// Read an answer and check its first letter against two allowed letters:
// 0 accepted (letter in lchar), 1 nothing entered, 2 another letter.
int chkval(State& st, char& lchar, char lchar2, char lchar3);

// The current word as text (its first `length` characters).
std::string word(const State& st, int length);

// Where to cut `text` to keep at most `n` bytes without splitting a UTF-8
// character: n itself, or less when byte n + 1 continues a character; the
// whole text when it is not longer than n.
size_t utf8_cut(std::string_view text, size_t n);

}  // namespace talven::textio
