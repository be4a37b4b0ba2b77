// The input file of an analysis command: checked and opened on the input
// unit of a state, as the dialogue's readers read it.
//
// An input that cannot be used is named with its real reason: no such
// file, a folder, a pipe, a FIFO or a device (not a regular file), no
// permission to read it, a file that is not text (NUL bytes, UTF-16, a
// spreadsheet workbook), or lines that end with CR alone.  The name "-" is
// the standard input: it is read once, whole, into memory, and then read as
// a file (every analysis of the command reads the same bytes).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "state/state.hpp"

namespace talven::cli {

// Opens `path` on unit 2 of `st` (st.sys.in2, no line read yet) and makes
// it the input of the readers: io.nin the input unit, no new input file,
// io.infname its file name.  False when it cannot be used, with the reason
// in `why` ("cannot open the input file (no such file)").
bool open_input_file(State& st, const std::string& path, std::string& why);

// An input held whole in memory, read once: a command that reads it more
// than once (each pass of analyze's --each and --all) opens the same bytes
// each time, however the file changes meanwhile, and reads the file itself
// once.  The checks and messages are open_input_file's; a file whose reading
// fails midway is named at the line it failed on, as the readers name it.
class HeldInput {
 public:
  HeldInput() = default;
  ~HeldInput();
  HeldInput(const HeldInput&) = delete;
  HeldInput& operator=(const HeldInput&) = delete;

  // Reads `path` ("-": the standard input) whole into memory.  False when it
  // cannot be used, with the reason in `why`.
  bool hold(const std::string& path, std::string& why);
  // Opens the bytes held on unit 2 of `st` as open_input_file opens a file
  // (no line read yet).  False when none are held, with the reason in `why`
  // (hold's).
  bool open(State& st, std::string& why) const;
  // The line of the file on which reading it failed, 0 for none.
  long failed_line() const { return why_line_; }

 private:
  bool take(const std::string& path, std::string& why);

  std::string path_;
  std::string why_ = "no input is held";  // why none is held
  long why_line_ = 0;                      // the line it concerns, 0 for none
  int fd_ = -1;         // the file in memory
  bool owned_ = false;  // closed with this (the standard input's is the process's)
};

// Closes the input unit of `st` when it is open.
void close_input_file(State& st);

// The first bytes (64 KiB) of the input open on unit 2 of `st`, read from
// its start; the unit is left at its start.  Called before the first line
// is read.
std::string input_head(State& st);

// A file whose first lines are not a title line and then the marker line
// (or an old-form type line): the line the fault shows on and what to do.
struct OpeningFault {
  long line = 0;
  std::string text;
};

// The fault of the opening lines of an input whose first bytes are `head`,
// or nothing when they can be an input's.  An input begins with a title
// line (any text) and then the marker line "VEN" (the current form) or the
// type line of an old-form file (L or S, or a number of categories).  A
// file whose title line is missing reads its marker line as the title and
// its descriptions as the old form's type line; one whose title and marker
// lines are both missing reads its descriptions as the title.  Each is
// named as such; any other second line that is neither a marker nor a type
// line is named as that.  The lines are found as the readers find them:
// the title is the first line with a character other than a blank or TAB,
// the marker or type line the next line with a word.
std::optional<OpeningFault> opening_fault(std::string_view head);

}  // namespace talven::cli
