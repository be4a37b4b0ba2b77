// Reading answers and input-file lines: 80-column lines, words separated by
// blanks or TABs, numbers, and two-letter questions.
#pragma once

#include <string>
#include <string_view>

#include "state/state.hpp"

namespace talven::textio {

// Read one line of unit `unit` (5 the keyboard, 2 the input file) into
// st.pass.line as exactly 80 columns (blank-padded, cut after column 80; a
// trailing CR is dropped).  Returns false at the end of the input file.  At
// the end of console input it throws EndOfInput.
bool read_line(State& st, int unit);

// Read one raw line of a unit, as it stands (without CR LF).  Same end rules.
bool read_raw(State& st, int unit, std::string& text);

// Take the next word off st.pass.line into st.pass.lstring.
void getwrd(State& st, int& notget, int& length);

// Read one keyboard line and take its first word; returns notget (1: nothing
// entered, after the message "   --- no data entered ---").
int igtrslt(State& st, int& length);

// Convert the word linput(1..len) to a number, whole and correctly rounded
// whatever its length; ierr = 0 on success, 1 when it is not a number (or
// lies beyond the range of a double).  maxd is raised to the word's number
// of decimals: for a word of up to 11 characters the characters after its
// point (none when it has an exponent); for a longer word the decimals its
// value is written to, at most 6.
void tonum(int len, const Vec<char, 80>& linput, double& rnum, int& ierr, int& maxd);
void tonum(std::string_view word, double& rnum, int& ierr, int& maxd);

// Raise one letter to upper case (codes above 97 are lowered by 32).
char toupper1(char lchar);

// Read an answer and check its first letter against two allowed letters:
// 0 accepted (letter in lchar), 1 nothing entered, 2 another letter.
int chkval(State& st, char& lchar, char lchar2, char lchar3);

// The current word as text (its first `length` characters).
std::string word(const State& st, int length);

}  // namespace talven::textio
