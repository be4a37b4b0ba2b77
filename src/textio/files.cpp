// The files of a session: opening, identity, checked writes and closing, and
// line reading with a bounded length.
#include "textio/files.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

#include "textio/format.hpp"

namespace talven::textio {
namespace {

UnitFile* unit_file(State& st, int unit) {
  switch (unit) {
    case 2: return &st.sys.file2;
    case 3: return &st.sys.file3;
    case 12: return &st.sys.file12;
    default: return nullptr;
  }
}

bool unit_open(State& st, int unit) {
  switch (unit) {
    case 2: return st.sys.in2.is_open();
    case 3: return st.sys.out3.is_open();
    case 12: return st.sys.new12.is_open();
    default: return false;
  }
}

std::ofstream* out_stream(State& st, int unit) {
  if (unit == 3) return &st.sys.out3;
  if (unit == 12) return &st.sys.new12;
  return nullptr;
}

// Remember the path and identity of the file just opened on a unit.
void remember(State& st, int unit, const std::string& path) {
  UnitFile& f = *unit_file(st, unit);
  f = UnitFile{};
  f.path = path;
  f.known = file_identity(path, f.dev, f.ino);
}

// The error of a failed stream operation: errno when the platform set one.
int failure_code() { return errno != 0 ? errno : EIO; }

void report_failure(State& st, int unit, int code) {
  UnitFile& f = *unit_file(st, unit);
  f.error = code;
  st.sys.write_failed = true;
  const std::string text = std::string("Error: could not write ") + unit_role(unit) + " " + f.path +
                           ": " + std::strerror(code);
  write_free(st, kScreen, {text});
  if (st.sys.err != nullptr) *st.sys.err << "talven: " << text << "\n" << std::flush;
}

}  // namespace

LineRead read_capped_line(std::istream& in, std::string& line, int* error) {
  // One read of at most the cap; a longer line leaves the stream failed with
  // the cap read, and its rest is then skipped up to the line feed.  A read
  // that the platform failed leaves the stream bad (the buffer's error is
  // caught by the stream), with errno telling why.
  static thread_local std::vector<char> buf(kLineCap + 1);
  errno = 0;
  in.getline(buf.data(), std::streamsize(buf.size()));
  const std::streamsize n = in.gcount();
  if (in.bad()) {
    if (error != nullptr) *error = errno != 0 ? errno : EIO;
    line.assign(buf.data(), size_t(std::max<std::streamsize>(n, 0)));
    return LineRead::Failed;
  }
  if (in.fail() && !in.eof() && n == std::streamsize(kLineCap)) {
    in.clear();
    line.assign(buf.data(), kLineCap);
    errno = 0;
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    if (in.bad()) {
      if (error != nullptr) *error = errno != 0 ? errno : EIO;
      return LineRead::Failed;
    }
    return LineRead::TooLong;
  }
  if (in.fail()) {  // the end of the input before any character
    line.clear();
    return LineRead::End;
  }
  // Ended by a line feed (counted in n, not stored) or by the end of input.
  line.assign(buf.data(), in.eof() ? size_t(n) : size_t(n) - 1);
  return LineRead::Line;
}

std::string line_read_reason(LineRead what, int error) {
  if (what == LineRead::TooLong)
    return "the line is longer than " + std::to_string(kLineCap) +
           " characters; a line of an input holds one case, its values and a comment: "
           "check that this is the right file, or split the line";
  return std::string("it could not be read (") + std::strerror(error != 0 ? error : EIO) +
         "); nothing more of it is used: check the file or its device and run again";
}

bool file_identity(const std::string& path, unsigned long long& dev, unsigned long long& ino) {
  struct stat sb {};
  if (::stat(path.c_str(), &sb) != 0) return false;
  dev = static_cast<unsigned long long>(sb.st_dev);
  ino = static_cast<unsigned long long>(sb.st_ino);
  return true;
}

int unit_holding(State& st, const std::string& path) {
  unsigned long long dev = 0, ino = 0;
  if (!file_identity(path, dev, ino)) return 0;
  for (int unit : {2, 3, 12}) {
    const UnitFile& f = *unit_file(st, unit);
    if (unit_open(st, unit) && f.known && f.dev == dev && f.ino == ino) return unit;
  }
  return 0;
}

const char* unit_role(int unit) {
  switch (unit) {
    case 2: return "the input file";
    case 3: return "the output file";
    case 12: return "the new input file";
    default: return "the file";
  }
}

int open_input_unit(State& st, const std::string& path) {
  close_unit(st, 2);
  auto& in2 = st.sys.in2;
  in2.clear();
  errno = 0;
  in2.open(path, std::ios::in | std::ios::binary);
  if (!in2.is_open()) return failure_code();
  remember(st, 2, path);
  return 0;
}

int create_unit(State& st, int unit, const std::string& path) {
  std::ofstream* out = out_stream(st, unit);
  if (out == nullptr) return EINVAL;
  close_unit(st, unit);
  out->clear();
  errno = 0;
  // Lines carry their own CR LF, so the stream is binary.
  out->open(path, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!out->is_open()) return failure_code();
  remember(st, unit, path);
  return 0;
}

void check_unit(State& st, int unit) {
  std::ofstream* out = out_stream(st, unit);
  if (out == nullptr || !out->fail()) return;
  const int code = failure_code();
  if (unit_file(st, unit)->error == 0) report_failure(st, unit, code);
}

void close_unit(State& st, int unit) {
  if (!unit_open(st, unit)) return;
  if (unit == 2) {
    st.sys.in2.close();
    st.sys.file2 = UnitFile{};
    return;
  }
  std::ofstream& out = *out_stream(st, unit);
  errno = 0;
  out.flush();
  check_unit(st, unit);
  errno = 0;
  out.close();  // a failure to write the last data or to close sets failbit
  check_unit(st, unit);
  out.clear();
  *unit_file(st, unit) = UnitFile{};
}

}  // namespace talven::textio
