// talven: receiver operating characteristic analysis, an interactive console
// program.  Wires the real console, clock and file system into a session.
#include "session/session.hpp"

int main() { return talven::session::run_console_program(); }
