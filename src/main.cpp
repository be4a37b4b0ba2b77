// talven: receiver operating characteristic analysis.  Without arguments the
// interactive console dialogue; with arguments the command line (talven
// analyze FILE ..., --help, --version).
//
// Before anything is opened, standard input, output and error that the
// caller left closed are opened on /dev/null: otherwise the first file the
// program opens would take the number of standard output, and the screen
// text would be written into it.  Out of memory, either front end says so
// in one line and ends with status 1 instead of aborting; so does a line of
// the input that cannot be read.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>

#include "cli/cli.hpp"
#include "session/session.hpp"

namespace {

// Exit status of a run that could not go on.
constexpr int kFailedStatus = 1;

void open_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is taken, which is fd itself.
    const int got = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (got >= 0 && got != fd) {
      ::dup2(got, fd);
      ::close(got);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  open_closed_standard_descriptors();
  try {
    if (argc <= 1) return talven::session::run_console_program();
    return talven::cli::main(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("talven: not enough memory to go on with this input: the run ends "
               "(close other programs, or analyse a smaller input)\n",
               stderr);
  } catch (const talven::ReadError& e) {
    std::fprintf(stderr, "talven: %s:%ld: %s\n", e.source.c_str(), e.line, e.reason.c_str());
  }
  return kFailedStatus;
}
