// The files of a session: opening them on their units with their identity,
// checking every write, closing them, and reading lines of bounded length.
//
// A file is known by its identity (device and inode, links followed), not by
// its name, so that no spelling of a name can open for writing a file that
// this session is already reading or writing.  Every write to the output file
// (unit 3) and the new input file (unit 12) is checked; the first failure is
// reported at once, naming the file and the reason, and marks the session as
// failed so that the program ends with a non-zero status.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

#include "state/state.hpp"

namespace talven::textio {

// The most characters of one line that are read; a longer line is refused
// (its rest is skipped), so that no line grows memory without bound.
constexpr std::size_t kLineCap = 64 * 1024;

// What one read of a line gave.
enum class LineRead {
  Line,     // a line, in `line` (without its line feed)
  End,      // the end of the input: nothing more was there
  TooLong,  // a line longer than kLineCap: its first kLineCap characters are
            // in `line`, the rest up to its line feed has been skipped
  Failed,   // the platform reported an error; `error` holds its number
};

// Read one line (without its line feed) into `line`.  An error of the
// platform is never taken for the end of the input.
LineRead read_capped_line(std::istream& in, std::string& line, int* error = nullptr);

// The reason of a line that could not be read, in words, with what to do.
std::string line_read_reason(LineRead what, int error);

// The device and inode of the file named by `path` (links followed).  False
// when the file does not exist or cannot be examined.
bool file_identity(const std::string& path, unsigned long long& dev, unsigned long long& ino);

// The unit (2, 3 or 12) on which this session has the file named by `path`
// open, or 0 when it has not.
int unit_holding(State& st, const std::string& path);

// How the file of a unit is named in messages: "the input file", "the
// output file", "the new input file".
const char* unit_role(int unit);

// Open `path` as the input file (unit 2), closing any file open there.
// Returns 0, or the platform's error number.
int open_input_unit(State& st, const std::string& path);

// Create or replace `path` as the output file (unit 3) or the new input file
// (unit 12), closing any file open there.  Returns 0, or the platform's error
// number.
int create_unit(State& st, int unit, const std::string& path);

// After a write to unit 3 or 12: when the file has failed, note it and report
// it (once per file).
void check_unit(State& st, int unit);

// Flush and close the file of unit 2, 3 or 12 (nothing when it is not open);
// a write that failed, at the flush or the close, is reported.
void close_unit(State& st, int unit);

}  // namespace talven::textio
