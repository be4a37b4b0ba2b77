// Writing records to the units: the console (6, and 0 and 5, which name the
// same screen), the output file (3) and the new input file (12).  A unit that
// is not open takes nothing.  A write that fails is reported once, naming
// the file and the reason (textio/files.hpp).
//
// The report idiom: a report line goes to the screen and then, when an output
// file is open (nout = 3), to the output file as well.
#include <cerrno>
#include <string>
#include <string_view>

#include "textio/files.hpp"
#include "textio/format.hpp"

namespace talven::textio {
namespace {

// Keep the last characters written to the screen since the last keyboard
// line: enough for the longest question.
void remember_screen(State& st, std::string_view text) {
  constexpr size_t kKept = 4096;
  std::string& tail = st.sys.screen_tail;
  tail.append(text);
  if (tail.size() > kKept) tail.erase(0, tail.size() - kKept);
}

bool is_screen(int unit) { return unit == 0 || unit == 5 || unit == 6; }

// The screen of a run that nobody attends (an analysis run from the command
// line, or from a study held in memory) is never shown: it takes nothing,
// so that its records need not be made at all (such a run writes many).
bool unwatched(const State& st) { return st.sys.unattended; }

void emit(State& st, int unit, std::string_view text) {
  if (is_screen(unit) && unwatched(st)) return;
  switch (unit) {
    case 0:
    case 5:
    case 6:
      if (st.sys.con != nullptr) st.sys.con->write(text);
      remember_screen(st, text);
      break;
    case 3:
      if (st.sys.out3.is_open()) {
        errno = 0;
        st.sys.out3.write(text.data(), std::streamsize(text.size()));
        check_unit(st, 3);
      } else if (st.sys.out3_stream != nullptr) {
        st.sys.out3_stream->write(text.data(), std::streamsize(text.size()));
      }
      break;
    case 12:
      // The new input file holds what the user typed: keep it on disk as it
      // is written.
      if (st.sys.new12.is_open()) {
        errno = 0;
        st.sys.new12.write(text.data(), std::streamsize(text.size()));
        st.sys.new12.flush();
        check_unit(st, 12);
      }
      break;
    default:
      break;
  }
}

// The report units for the current nout: the screen, then the output file
// when one is open.  (nout is 0 during the file set-up dialogue: the screen.)
int report_units(const State& st) { return st.io.nout == 3 ? 2 : 1; }

}  // namespace

void write(State& st, int unit, std::string_view layout, const Values& values) {
  if (is_screen(unit) && unwatched(st)) return;
  emit(st, unit, format(layout, values));
}

void write_free(State& st, int unit, const Values& values) {
  if (is_screen(unit) && unwatched(st)) return;
  emit(st, unit, free_form(values));
}

void write_raw(State& st, int unit, std::string_view text) { emit(st, unit, text); }

void report(State& st, std::string_view layout, const Values& values) {
  if (report_units(st) == 1 && unwatched(st)) return;
  std::string text = format(layout, values);
  for (int i = 1; i <= report_units(st); ++i) emit(st, 9 - 3 * i, text);
}

void report_free(State& st, const Values& values) {
  if (report_units(st) == 1 && unwatched(st)) return;
  std::string text = free_form(values);
  for (int i = 1; i <= report_units(st); ++i) emit(st, 9 - 3 * i, text);
}

}  // namespace talven::textio
