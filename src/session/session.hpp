// The session driver: the program's entry and its outer loop.
#pragma once

#include "state/state.hpp"

namespace talven::session {

// The program's outer loop on an initialised state (console and clock
// wired): the banner, the file set-up dialogue and the runs, until the user
// quits or the input cannot be used.  Returns the process exit status.
int main(State& st);

// The current local date into st.the_date (DD-Mon-YY) and time into
// st.the_time (HH:MM:SS).
void MYDATEANDTIME(State& st);

// Run the program with the given console and clock until it ends; returns the
// process exit status.
int run_program(Console& con, Clock& clock);

// Run the program on standard input and output with the local clock.
int run_console_program();

}  // namespace talven::session
