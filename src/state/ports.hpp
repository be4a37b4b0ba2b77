// The outside world of a session: the console, the clock and the open files.
//
// Production wires standard input/output and the local time; tests wire
// strings and a fixed date.  The files are the units of the report idiom:
// unit 2 the input file, unit 3 the output (report) file, unit 12 the new
// input file being written.
#pragma once

#include <ctime>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace talven {

// Unit numbers of the records: the keyboard, the screen, and the three files.
constexpr int kInputUnit = 2;
constexpr int kOutputUnit = 3;
constexpr int kKeyboard = 5;
constexpr int kScreen = 6;
constexpr int kNewUnit = 12;

// Line-oriented text console.
class Console {
 public:
  virtual ~Console() = default;
  // Read one line of keyboard input without its line end.  Returns false at
  // the end of input (nothing more will ever be typed).
  virtual bool read_line(std::string& line) = 0;
  // Write text exactly as given (line ends included by the caller).
  virtual void write(std::string_view text) = 0;
};

// Local date and time.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::tm now() = 0;
};

// The local date and time of the machine.
class LocalClock : public Clock {
 public:
  std::tm now() override {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
  }
};

// Raised when the console input has ended while the program waits for an
// answer: the session closes its files and the program ends cleanly.
struct EndOfInput : std::runtime_error {
  EndOfInput() : std::runtime_error("end of console input") {}
};

// Raised when a line of the input cannot be read: the platform reported an
// error, or the line is longer than the program reads.  Never taken for the
// end of the input: the front end names the file, the line and the reason,
// and ends with a failure status.
struct ReadError : std::runtime_error {
  ReadError(std::string source, long line, std::string reason)
      : std::runtime_error(source + ", line " + std::to_string(line) + ": " + reason),
        source(std::move(source)), line(line), reason(std::move(reason)) {}
  std::string source;  // the file's name, or "the standard input"
  long line;           // the number of the line that could not be read
  std::string reason;  // what went wrong, and what to do
};

// What the session knows of the file open on a unit: the path it was opened
// by, its identity (device and inode, links followed), and the first error
// met while writing it (0 while every write has succeeded).
struct UnitFile {
  std::string path;
  unsigned long long dev = 0;
  unsigned long long ino = 0;
  bool known = false;  // dev and ino were read when the file was opened
  int error = 0;
};

struct Ports {
  Console* con = nullptr;
  Clock* clock = nullptr;
  std::ifstream in2;   // unit 2: the input file
  std::ofstream out3;  // unit 3: the output (report) file
  std::ofstream new12; // unit 12: the new input file

  // Unit 3 wired to a stream that is not a file of its own (the command
  // line's standard output); used while out3 is not open.
  std::ostream* out3_stream = nullptr;
  // The number of the input-file line read last (1 for the first line).
  long in2_line = 0;
  // Analyses run from the command line: nobody answers at the keyboard.  The
  // questions that the dialogue asks about an input file itself (whether to
  // convert an old-form file, which data sets of an old-form matrix file to
  // analyse) are not asked: no new file is written, and the data sets chosen
  // beforehand (tstor.tindx) are kept.
  bool unattended = false;
  UnitFile file2, file3, file12;  // the files of units 2, 3 and 12
  // Where the description line of the new input file begins (-1 before it
  // is written), so that it can be written again in place when an old-form
  // file turns out to hold a second condition.
  std::streamoff new12_desc_at = -1;
  bool write_failed = false;      // a file could not be written in full

  // Where errors are also written, besides the screen (the dialogue's
  // standard error); none when null.
  std::ostream* err = nullptr;
  // The screen text written since the last keyboard line was read (its
  // last few thousand characters): the question that waits for an answer.
  std::string screen_tail;
  // The question waiting is the first question of the file set-up dialogue,
  // where the end of the input is the ordinary end of a session.
  bool at_first_question = false;
};

}  // namespace talven
