// Test helpers: a console fed from a string and a clock that always tells the
// same date and time.
//
// StringConsole takes the whole keyboard input at construction; read_line
// hands it out line by line (split at '\n', a trailing '\r' dropped) and
// returns false once it is used up.  Everything written is kept and returned
// by output().  FixedClock returns the std::tm it was given.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "state/ports.hpp"

namespace talven::textio {

class StringConsole : public Console {
 public:
  explicit StringConsole(std::string input = {}) : input_(std::move(input)) {}

  bool read_line(std::string& line) override {
    if (pos_ >= input_.size()) return false;
    size_t nl = input_.find('\n', pos_);
    size_t end = (nl == std::string::npos) ? input_.size() : nl;
    line.assign(input_, pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pos_ = (nl == std::string::npos) ? input_.size() : nl + 1;
    ++lines_read_;
    return true;
  }

  void write(std::string_view text) override { out_.append(text); }

  // Everything written so far.
  const std::string& output() const { return out_; }
  // Forget what was written (the input position is kept).
  void clear_output() { out_.clear(); }
  // Number of lines handed out so far.
  int lines_read() const { return lines_read_; }
  // True when every input line has been read.
  bool exhausted() const { return pos_ >= input_.size(); }

 private:
  std::string input_;
  size_t pos_ = 0;
  int lines_read_ = 0;
  std::string out_;
};

class FixedClock : public Clock {
 public:
  explicit FixedClock(const std::tm& when) : when_(when) {}
  // A convenience: the given date and time (month 1..12, full year).
  FixedClock(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    when_ = std::tm{};
    when_.tm_year = year - 1900;
    when_.tm_mon = month - 1;
    when_.tm_mday = day;
    when_.tm_hour = hour;
    when_.tm_min = minute;
    when_.tm_sec = second;
    when_.tm_isdst = 0;
  }
  std::tm now() override { return when_; }

 private:
  std::tm when_{};
};

}  // namespace talven::textio
