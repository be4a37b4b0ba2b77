// The input file of an analysis command (see input_file.hpp).
#include "cli/input_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "input/input_kind.hpp"
#include "textio/answers.hpp"
#include "textio/files.hpp"

namespace talven::cli {

namespace fs = std::filesystem;

namespace {

// The first bytes examined for the kind of text a file holds: as many as
// the longest line an input may hold.
constexpr size_t kProbe = 64 * 1024;

// What makes the text `head` (the first bytes of an input) unusable, or "".
std::string not_text(std::string_view head) {
  using input::FileKind;
  const FileKind kind = input::sniff(head.substr(0, 4096));
  // A stray control character is left to the readers, which name its line;
  // a NUL byte or another encoding is no input at all.
  if (kind == FileKind::Utf16 || kind == FileKind::Workbook || kind == FileKind::OldWorkbook ||
      head.find('\0') != std::string_view::npos) {
    const FileKind named = kind == FileKind::Text ? FileKind::Binary : kind;
    return "the input file " + input::not_text_reason(named);
  }
  // Lines ended by CR alone (as old Macintosh programs wrote them) make the
  // whole file one line.
  if (head.find('\n') == std::string_view::npos && head.find('\r') != std::string_view::npos &&
      head.find('\r') + 1 < head.size())
    return "the input file's lines end with CR alone (old Macintosh line ends), which makes it one "
           "line: convert its line ends to LF, for example with: tr '\\r' '\\n' < FILE > NEW";
  return {};
}

// Why the existing non-regular file `path` cannot be the input.
std::string not_regular(const std::string& path, const struct stat& sb) {
  const std::string use_dash = "; to analyse what another program writes, pipe it into 'talven analyze -'";
  if (S_ISDIR(sb.st_mode)) return "cannot use the input file: it is a folder, not a file";
  if (S_ISFIFO(sb.st_mode)) {
    // An unnamed pipe (given as /dev/stdin or /dev/fd/N) is reached by a link
    // whose target reads "pipe:[inode]".
    std::error_code ec;
    fs::path p = path;
    for (int hops = 0; hops < 8 && fs::is_symlink(p, ec); ++hops) {
      const fs::path target = fs::read_symlink(p, ec);
      if (ec) break;
      if (target.string().rfind("pipe:", 0) == 0)
        return "cannot use the input file: it is a pipe, not a regular file" + use_dash;
      p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return "cannot use the input file: it is a FIFO (named pipe), not a regular file" + use_dash;
  }
  if (S_ISCHR(sb.st_mode) || S_ISBLK(sb.st_mode))
    return "cannot use the input file: it is a device, not a regular file";
  if (S_ISSOCK(sb.st_mode)) return "cannot use the input file: it is a socket, not a regular file";
  return "cannot use the input file: it is not a regular file";
}

// Copies what can be read from `from` into a new file in memory: its
// descriptor, or -1 with the reason in `why` (`what` names the source, as
// "the standard input").  The first bytes are kept in `head`.  When reading
// fails, `read_error` is its error number and `line` the line it failed on.
int copy_to_memory(int from, const std::string& what, std::string& head, std::string& why, int& read_error,
                   long& line) {
  line = 1;
  read_error = 0;
  const int fd = ::memfd_create("talven-input", MFD_CLOEXEC);
  if (fd < 0) {
    why = "cannot keep " + what + " in memory: " + std::strerror(errno);
    return -1;
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(from, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      read_error = errno;
      why = "cannot read " + what + ": " + std::strerror(errno);
      ::close(fd);
      return -1;
    }
    line += long(std::count(buf, buf + n, '\n'));
    if (head.size() < kProbe) head.append(buf, std::min(size_t(n), kProbe - head.size()));
    for (ssize_t done = 0; done < n;) {
      const ssize_t put = ::write(fd, buf + done, size_t(n - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) {
        why = "cannot keep " + what + " in memory: " + std::strerror(errno);
        ::close(fd);
        return -1;
      }
      done += put;
    }
  }
  return fd;
}

// The standard input, read once: a file in memory that every analysis of
// the command opens anew (-1 until it is read).
int stdin_copy = -1;

// Reads the whole standard input into a file in memory; false with the
// reason in `why`.
bool read_standard_input(std::string& why) {
  if (stdin_copy >= 0) return true;
  std::string head;
  int read_error = 0;
  long line = 0;
  const int fd = copy_to_memory(0, "the standard input", head, why, read_error, line);
  if (fd < 0) return false;
  if (const std::string bad = not_text(head); !bad.empty()) {
    why = bad;
    ::close(fd);
    return false;
  }
  stdin_copy = fd;
  return true;
}

// The regular file `path` opened for reading (open(2), which tells why it
// fails): its descriptor, or -1 with the reason in `why`.
int open_regular(const std::string& path, std::string& why) {
  struct stat sb {};
  if (::stat(path.c_str(), &sb) != 0) {
    why = errno == ENOENT || errno == ENOTDIR ? "cannot open the input file (no such file)"
          : errno == EACCES                  ? "cannot open the input file: no permission to reach it"
                                             : std::string("cannot open the input file: ") + std::strerror(errno);
    return -1;
  }
  if (!S_ISREG(sb.st_mode)) {
    why = not_regular(path, sb);
    return -1;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = errno == EACCES || errno == EPERM ? "cannot open the input file: no permission to read it"
                                            : std::string("cannot open the input file: ") + std::strerror(errno);
    return -1;
  }
  return fd;
}

// The first bytes of the open input.
std::string first_bytes(std::ifstream& in) {
  std::string head(kProbe, '\0');
  in.read(head.data(), std::streamsize(head.size()));
  head.resize(size_t(in.gcount()));
  in.clear();
  in.seekg(0);
  return head;
}

// The input unit of `st` opened on a file in memory.
bool open_memory_file(State& st, int fd) {
  st.sys.in2.open("/proc/self/fd/" + std::to_string(fd), std::ios::in | std::ios::binary);
  return st.sys.in2.is_open();
}

// The input opened on unit 2 made the input of the readers.
void make_input_unit(State& st, const std::string& path) {
  st.sys.in2_line = 0;
  st.io.nin = kInputUnit;
  st.io.nnew = 0;
  st.io.infname = path == "-" ? std::string("-") : fs::path(path).filename().string();
}

}  // namespace

bool open_input_file(State& st, const std::string& path, std::string& why) {
  if (path == "-") {
    if (!read_standard_input(why)) return false;
    if (!open_memory_file(st, stdin_copy)) {
      why = "cannot read the standard input kept in memory";
      return false;
    }
  } else {
    // Opened once with open(2) to learn why it fails; the stream then opens
    // the same file.
    const int fd = open_regular(path, why);
    if (fd < 0) return false;
    ::close(fd);
    st.sys.in2.open(path, std::ios::in | std::ios::binary);
    if (!st.sys.in2.is_open()) {
      why = "cannot open the input file";
      return false;
    }
    if (const std::string bad = not_text(first_bytes(st.sys.in2)); !bad.empty()) {
      st.sys.in2.close();
      why = bad;
      return false;
    }
  }
  make_input_unit(st, path);
  return true;
}

HeldInput::~HeldInput() {
  if (owned_ && fd_ >= 0) ::close(fd_);
}

bool HeldInput::hold(const std::string& path, std::string& why) {
  path_ = path;
  if (!take(path, why)) {
    why_ = why;
    return false;
  }
  return true;
}

bool HeldInput::take(const std::string& path, std::string& why) {
  if (path == "-") {
    if (!read_standard_input(why)) return false;
    fd_ = stdin_copy;
    return true;
  }
  const int file = open_regular(path, why);
  if (file < 0) return false;
  std::string head;
  int read_error = 0;
  long line = 0;
  const int fd = copy_to_memory(file, "the input file", head, why, read_error, line);
  ::close(file);
  if (fd < 0) {
    // A file that fails midway is named at its line, as the readers name it.
    if (read_error != 0) {
      why = textio::line_read_reason(textio::LineRead::Failed, read_error);
      why_line_ = line;
    }
    return false;
  }
  if (const std::string bad = not_text(head); !bad.empty()) {
    ::close(fd);
    why = bad;
    return false;
  }
  fd_ = fd;
  owned_ = true;
  return true;
}

bool HeldInput::open(State& st, std::string& why) const {
  if (fd_ < 0) {
    why = why_;
    return false;
  }
  if (!open_memory_file(st, fd_)) {
    why = path_ == "-" ? "cannot read the standard input kept in memory" : "cannot read the input file kept in memory";
    return false;
  }
  make_input_unit(st, path_);
  return true;
}

void close_input_file(State& st) {
  if (st.sys.in2.is_open()) st.sys.in2.close();
}

std::string input_head(State& st) {
  if (!st.sys.in2.is_open()) return {};
  return first_bytes(st.sys.in2);
}

namespace {

bool is_gap(char c) { return c == ' ' || c == '\t'; }

// The first word of a line (blanks and TABs separate words), or "".
std::string_view first_word(std::string_view line) {
  size_t b = 0;
  while (b < line.size() && is_gap(line[b])) ++b;
  size_t e = b;
  while (e < line.size() && !is_gap(line[e])) ++e;
  return line.substr(b, e - b);
}

bool is_marker_word(std::string_view w) {
  if (w.size() != 3) return false;
  const auto up = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
  return up(w[0]) == 'V' && up(w[1]) == 'E' && up(w[2]) == 'N';
}

// A line as a message shows it: without its surrounding blanks, and cut
// (at a character boundary) when long.
std::string shown(std::string_view line) {
  size_t b = 0, e = line.size();
  while (b < e && is_gap(line[b])) ++b;
  while (e > b && is_gap(line[e - 1])) --e;
  std::string_view t = line.substr(b, e - b);
  constexpr size_t kShown = 40;
  if (t.size() <= kShown) return std::string(t);
  return std::string(t.substr(0, textio::utf8_cut(t, kShown))) + "...";
}

// What the first two lines of an input must be, and the remedy.
constexpr const char* kOpening =
    "an input file begins with two lines, its title (any text, up to 60 characters) and then the marker line VEN";

}  // namespace

std::optional<OpeningFault> opening_fault(std::string_view head) {
  // The lines of the head with their numbers (a CR before the LF dropped).
  struct Line {
    long number;
    std::string_view text;
  };
  std::vector<Line> lines;
  for (size_t at = 0; at < head.size() && lines.size() < 64;) {
    size_t end = head.find('\n', at);
    if (end == std::string_view::npos) end = head.size();
    std::string_view text = head.substr(at, end - at);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    lines.push_back({long(lines.size()) + 1, text});
    at = end + 1;
  }
  size_t t = 0;  // the title line
  while (t < lines.size() && first_word(lines[t].text).empty()) ++t;
  size_t f = t + 1;  // the marker or type line
  while (f < lines.size() && first_word(lines[f].text).empty()) ++f;
  if (f >= lines.size()) return std::nullopt;  // the file ends first: said by the readers

  const Line& title = lines[t];
  const Line& form = lines[f];
  const std::string_view word = first_word(form.text);
  const char c = word[0];
  const bool title_is_descriptions = first_word(title.text)[0] == '"';
  const auto no_title_nor_marker = [&] {
    return OpeningFault{title.number,
                        "the file has no title line and no marker line: line " + std::to_string(title.number) +
                            " holds the data sets' descriptions (" + shown(title.text) + "); " + kOpening +
                            ", before its descriptions: add those two lines above line " +
                            std::to_string(title.number)};
  };
  if (c == 'V' || c == 'v' || c == 'F' || c == 'f' || c == 'C' || c == 'c') {
    // The current form.  Descriptions read as the title, and a preference
    // word (CLL) as the marker, leave the descriptions' line without a quote.
    if (!title_is_descriptions || is_marker_word(word)) return std::nullopt;
    const bool quoted = f + 1 < lines.size() && lines[f + 1].text.find('"') != std::string_view::npos;
    if (quoted) return std::nullopt;
    return no_title_nor_marker();
  }
  // The old form: a type line L or S (continuous data) or a number of
  // categories.
  if (c == 'L' || c == 'l' || c == 'S' || c == 's' || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')
    return std::nullopt;
  if (is_marker_word(first_word(title.text)))
    return OpeningFault{title.number,
                        "the file has no title line: line " + std::to_string(title.number) +
                            " is the marker line VEN, which follows the title; " + kOpening +
                            ": add a title line above line " + std::to_string(title.number)};
  if (title_is_descriptions) return no_title_nor_marker();
  return OpeningFault{form.number,
                      "line " + std::to_string(form.number) + " (" + shown(form.text) +
                          ") is neither the marker line VEN nor the type line of an old-form file (L, S or a "
                          "number of categories); " + kOpening + ": check the first two lines of the file"};
}

}  // namespace talven::cli
