// The session driver: the program's entry and its outer loop.
#pragma once

#include <memory>
#include <ostream>

#include "pipeline/stages.hpp"
#include "state/state.hpp"

namespace talven::session {

// The program's outer loop on an initialised state (console and clock
// wired): the banner, the file set-up dialogue and the runs, until the user
// quits or the input cannot be used.  Returns the process exit status.
int main(State& st);


// Run the program with the given console and clock until it ends; returns the
// process exit status (0, or 1 when the input could not be read, ended while
// a question other than the first waited, memory ran out, or a file could
// not be written).  Errors are also written to `err` when given.
int run_program(Console& con, Clock& clock, std::ostream* err = nullptr);

// Run the program on standard input and output with the local clock.
int run_console_program();

// The local date and time.
std::unique_ptr<Clock> make_local_clock();

}  // namespace talven::session
