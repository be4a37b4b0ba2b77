// Records: lines built from a record layout and a list of values.
//
// A layout is written exactly in the program's layout notation, e.g.
//   report(st, "(/,18X,'a = ',F7.4,/,18X,'b = ',F7.4,/)", {ai(k), bi(k)});
// Items: 'text', nX, Iw, Iw.m, Fw.d, Gw.dEe, Aw, A, /, n(...), repeat counts
// (2F7.4, 80A1), ':' and '$' (prompt: the line is not ended).  Each distinct
// layout is parsed once and cached.  Lines end with CR LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/state.hpp"

namespace talven::textio {

// One value of a record: an integer, a real, a text or a logical.
class Value {
 public:
  enum class Kind { Int, Real, Text, Logical };
  Value(int v) : kind_(Kind::Int), i_(v) {}                       // NOLINT
  Value(long v) : kind_(Kind::Int), i_(v) {}                      // NOLINT
  Value(long long v) : kind_(Kind::Int), i_(v) {}                 // NOLINT
  Value(double v) : kind_(Kind::Real), d_(v) {}                   // NOLINT
  Value(const char* s) : kind_(Kind::Text), s_(s) {}              // NOLINT
  Value(std::string s) : kind_(Kind::Text), s_(std::move(s)) {}   // NOLINT
  Value(std::string_view s) : kind_(Kind::Text), s_(s) {}         // NOLINT
  Value(char c) : kind_(Kind::Text), s_(1, c) {}                  // NOLINT
  Value(bool b) : kind_(Kind::Logical), b_(b) {}                  // NOLINT
  Value(unsigned v) : kind_(Kind::Int), i_(v) {}                  // NOLINT
  Value(unsigned long v) : kind_(Kind::Int), i_((long long)v) {}  // NOLINT
  template <int N>
  Value(const Str<N>& s) : kind_(Kind::Text), s_(s.str()) {}      // NOLINT

  Kind kind() const { return kind_; }
  long long as_int() const { return i_; }
  double as_real() const { return d_; }
  const std::string& as_text() const { return s_; }
  bool as_logical() const { return b_; }

 private:
  Kind kind_;
  long long i_ = 0;
  double d_ = 0;
  std::string s_;
  bool b_ = false;
};

using Values = std::vector<Value>;

// The record as text: every line ended with CR LF, except the last line of a
// prompt layout ('$'), which is left open.
std::string format(std::string_view layout, const Values& values);

// An internal write: the record as text without any line end (a layout that
// produces several lines gives them joined by CR LF).
std::string format_text(std::string_view layout, const Values& values);

// A free-form record: one blank, then the values; ended with CR LF.
std::string free_form(const Values& values);

// Write a formatted or free-form record to a unit: 6 (or 0, 5) the console,
// 3 the output file, 12 the new input file.
void write(State& st, int unit, std::string_view layout, const Values& values);
void write_free(State& st, int unit, const Values& values);

// Write raw text to a unit (no editing, no line end added).
void write_raw(State& st, int unit, std::string_view text);

// The report idiom: the record to the screen, then to the output file when
// one is open (nout == 3).
void report(State& st, std::string_view layout, const Values& values);
void report_free(State& st, const Values& values);

// The field editors of the layout items, usable on their own.
//   edit_i: Iw (m < 0) or Iw.m;  edit_f: Fw.d;  edit_g: Gw.dEe;
//   edit_a: Aw, or the whole text when w < 0 (plain A).
// A value that does not fit, or a real that is not finite, fills the field
// with w asterisks.
std::string edit_i(long long v, int w, int m = -1);
std::string edit_f(double v, int w, int d);
std::string edit_g(double v, int w, int d, int e);
std::string edit_a(std::string_view text, int w);

// The Fw.d field of v appended to `out`: the text of edit_f, built in place.
// Long lists of values (the input echo) are edited this way, without a
// string per value.
void append_f(std::string& out, double v, int w, int d);

// Fw.d by the rounding rule itself, on the 17-digit expansion.  edit_f and
// append_f give the same text, most values by a shorter way: the value
// scaled by 10^d, when it is clear of a half and below 10^15.
std::string edit_f_exact(double v, int w, int d);

}  // namespace talven::textio
