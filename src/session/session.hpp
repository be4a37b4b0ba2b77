// The session driver: the program's entry and its outer loop.
#pragma once

#include "state/state.hpp"

namespace talven::session {

// Run the program with the given console and clock until it ends; returns the
// process exit status.
int run_program(Console& con, Clock& clock);

// Run the program on standard input and output with the local clock.
int run_console_program();

}  // namespace talven::session
