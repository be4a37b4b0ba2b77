// talven: receiver operating characteristic analysis.  Without arguments the
// interactive console dialogue; with arguments the command line (talven
// analyze FILE ..., --help, --version).
#include "cli/cli.hpp"
#include "session/session.hpp"

int main(int argc, char** argv) {
  if (argc <= 1) return talven::session::run_console_program();
  return talven::cli::main(argc, argv);
}
