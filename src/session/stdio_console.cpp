// The real console (standard input and output) and the local clock.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>

#include "session/session.hpp"
#include "textio/files.hpp"

namespace talven::session {
namespace {

// Standard input and output.  An answer line longer than the line cap of
// the input files, or one that cannot be read, is an error (ReadError), not
// the end of the input.  The first failure to write standard output is
// kept, so that the program can name it and end with a failure status.
class StdioConsole : public Console {
 public:
  bool read_line(std::string& line) override {
    flush();
    int error = 0;
    const textio::LineRead got = textio::read_capped_line(std::cin, line, &error);
    if (got == textio::LineRead::End) return false;
    ++lines_;
    if (got != textio::LineRead::Line)
      throw ReadError("the standard input", lines_, textio::line_read_reason(got, error));
    return true;
  }
  void write(std::string_view text) override {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) note_failure();
  }
  void flush() {
    errno = 0;
    if (std::fflush(stdout) != 0) note_failure();
  }
  // The error that stopped standard output, 0 when none.
  int error() const { return error_; }

 private:
  void note_failure() {
    if (error_ == 0) error_ = errno != 0 ? errno : EIO;
  }
  int error_ = 0;
  long lines_ = 0;  // lines read so far
};

// Exit status of a program whose standard output could not be written.
constexpr int kOutputFailedStatus = 1;

}  // namespace

std::unique_ptr<Clock> make_local_clock() { return std::make_unique<LocalClock>(); }

int run_console_program() {
  std::ios::sync_with_stdio(false);
  StdioConsole con;
  LocalClock clock;
  int rc = run_program(con, clock, &std::cerr);
  con.flush();
  if (con.error() != 0) {
    std::fprintf(stderr, "talven: could not write the standard output: %s\n", std::strerror(con.error()));
    if (rc == 0) rc = kOutputFailedStatus;
  }
  return rc;
}

}  // namespace talven::session
