// The input file of an analysis command: checked and opened on the input
// unit of a state, as the dialogue's readers read it.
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
