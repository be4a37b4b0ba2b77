// Writing a new input file in the current form (unit 12).
//
// Every line ends with CR LF.  Descriptions and preference words are each
// followed by a TAB, so that the file reads back word by word.  A value is
// written in its 13-column field (five significant digits) when that text
// reads back as the same value, and otherwise as the shortest text that
// does, so that a new file always holds exactly the values typed or read.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "input/input.hpp"
#include "input/input_util.hpp"
#include "textio/answers.hpp"
#include "textio/files.hpp"
#include "textio/format.hpp"

namespace talven::input {

namespace {

// True when `text` (blanks around it allowed) reads back as exactly `value`.
bool reads_back(std::string_view text, double value) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  const size_t last = text.find_last_not_of(' ');
  const std::string_view word = text.substr(first, last - first + 1);
  double back = 0;
  int ierr = 1, maxd = 0;
  textio::tonum(word, back, ierr, maxd);
  // The same double, the sign of a zero included.
  return ierr == 0 && back == value && std::signbit(back) == std::signbit(value);
}

}  // namespace

std::string shortest_text(double value) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  std::string text(buf, res.ptr);
  // The exponent without its plus sign and leading zeros: 1e+300 -> 1e300.
  const size_t e = text.find('e');
  if (e != std::string::npos) {
    std::string mant = text.substr(0, e);
    std::string expo = text.substr(e + 1);
    bool neg = false;
    if (!expo.empty() && (expo[0] == '+' || expo[0] == '-')) {
      neg = expo[0] == '-';
      expo.erase(0, 1);
    }
    const size_t nz = expo.find_first_not_of('0');
    expo = nz == std::string::npos ? "0" : expo.substr(nz);
    text = mant + "e" + (neg ? "-" : "") + expo;
  }
  return text;
}

std::string new_value_field(double value, std::string_view layout) {
  std::string field = textio::format_text(layout, {value});
  if (reads_back(field, value)) return field;
  // Built by appending: the optimised build of `a + b` draws a false
  // overlap warning from GCC 12.
  std::string text(1, ' ');
  text += shortest_text(value);
  return text;
}

std::string new_case_line(const std::vector<std::string>& fields,
                          const std::vector<std::string>& words, std::string_view rest) {
  constexpr size_t kColumns = 80;  // the columns a reader takes of a line
  const int n = int(fields.size());
  std::string text;
  for (const auto& f : fields) {
    text += f;
    text += '\t';
  }
  if (text.size() > kColumns) {
    // Long values of four or five data sets: each value as the shorter of
    // its field (without blanks) and its word as typed or read, one TAB
    // between them.  The words fitted on an 80-column line, so these do.
    text.clear();
    for (int i = 0; i < n; ++i) {
      std::string f = fields[size_t(i)];
      f.erase(0, f.find_first_not_of(' '));
      f.erase(f.find_last_not_of(' ') + 1);
      const std::string& w = words[size_t(i)];
      text += w.size() < f.size() ? w : f;
      if (i + 1 < n) text += '\t';
    }
  }
  // The comment: the text after the last value, from the delimiter that
  // follows it, in a column of 64 - 13n characters (less when wider values
  // leave less room before column 80), or whole when it is longer.
  const size_t last = rest.find_last_not_of(' ');
  const size_t keep = last == std::string_view::npos ? 0 : last + 1;
  const size_t room = text.size() < kColumns ? kColumns - text.size() : 0;
  const size_t column = std::min(size_t(std::max(64 - 13 * n, 0)), room);
  const size_t ncom = std::min(rest.size(), std::max(keep, column));
  text.append(rest.substr(0, ncom));
  return text;
}

void new_title_lines(State& st, const Str<80>& ititle) {
  std::string title = ititle.str().substr(0, 60);
  title += "    ";
  new_raw(st, title + "\r\n");
  new_raw(st, "VEN\r\n");
}

namespace {

std::string desc_line(const State& st, int ntests) {
  std::string text;
  for (int i = 1; i <= ntests && i <= 5; ++i) {
    text += '"';
    text += st.des.desc(i).trimmed();
    text += "\"\t";
  }
  return text + "\r\n";
}

}  // namespace

void new_desc_line(State& st, int ntests) {
  auto& f = st.sys.new12;
  st.sys.new12_desc_at = f.is_open() ? std::streamoff(f.tellp()) : -1;
  new_raw(st, desc_line(st, ntests));
}

void new_desc_line_again(State& st, int ntests) {
  auto& f = st.sys.new12;
  if (!f.is_open() || st.sys.new12_desc_at < 0) return;
  f.seekp(st.sys.new12_desc_at);
  new_raw(st, desc_line(st, ntests));
}

void new_pref_word(State& st, std::string_view group) {
  std::string text = "    ";
  text += group;
  text += "   \t";
  new_raw(st, text);
}

void new_line_end(State& st) { new_raw(st, "\r\n"); }

void new_padded_line(State& st, std::string_view text) {
  std::string line(text);
  if (line.size() < 80) line.resize(80, ' ');
  new_raw(st, line + "\r\n");
}

void new_first_value(State& st, double value) {
  st.desbuff = new_value_field(value, "(1X,G12.6E2)");
  new_padded_line(st, st.desbuff.str());
}

void new_close(State& st) {
  textio::close_unit(st, kNewUnit);
  st.io.nnew = kScreen;
  st.sys.new12_desc_at = -1;
}

}  // namespace talven::input
