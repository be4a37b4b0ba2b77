// The real console (standard input and output) and the local clock.
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>

#include "session/session.hpp"

namespace talven::session {
namespace {

class StdioConsole : public Console {
 public:
  bool read_line(std::string& line) override {
    std::fflush(stdout);
    if (!std::getline(std::cin, line)) return false;
    return true;
  }
  void write(std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
};

class LocalClock : public Clock {
 public:
  std::tm now() override {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
  }
};

}  // namespace

int run_console_program() {
  std::ios::sync_with_stdio(false);
  StdioConsole con;
  LocalClock clock;
  int rc = run_program(con, clock);
  std::fflush(stdout);
  return rc;
}

}  // namespace talven::session
