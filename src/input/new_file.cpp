// Writing a new input file in the current form (unit 12).
//
// Every line ends with CR LF.  Descriptions and preference words are each
// followed by a TAB, so that the file reads back word by word; values are
// written with five significant digits in 13-column fields.
#include <string>

#include "input/input.hpp"
#include "input/input_util.hpp"
#include "textio/format.hpp"

namespace talven::input {

void new_title_lines(State& st, const Str<80>& ititle) {
  std::string title = ititle.str().substr(0, 60);
  title += "    ";
  new_raw(st, title + "\r\n");
  new_raw(st, "VEN\r\n");
}

void new_desc_line(State& st, int ntests) {
  std::string text;
  for (int i = 1; i <= ntests && i <= 5; ++i) {
    text += '"';
    text += st.des.desc(i).trimmed();
    text += "\"\t";
  }
  new_raw(st, text + "\r\n");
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
  st.desbuff = textio::format_text("(1X,G12.6E2)", {value});
  new_padded_line(st, st.desbuff.str());
}

void new_close(State& st) {
  st.sys.new12.flush();
  st.sys.new12.close();
  st.io.nnew = 6;
}

}  // namespace talven::input
