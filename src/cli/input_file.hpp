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

#include <string>

#include "state/state.hpp"

namespace talven::cli {

// Opens `path` on unit 2 of `st` (st.sys.in2, no line read yet) and makes
// it the input of the readers: io.nin the input unit, no new input file,
// io.infname its file name.  False when it cannot be used, with the reason
// in `why` ("cannot open the input file (no such file)").
bool open_input_file(State& st, const std::string& path, std::string& why);

// Closes the input unit of `st` when it is open.
void close_input_file(State& st);

}  // namespace talven::cli
