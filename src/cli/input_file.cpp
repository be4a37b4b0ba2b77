// The input file of an analysis command (see input_file.hpp).
#include "cli/input_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "input/input_kind.hpp"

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

// The standard input, read once: a file in memory that every analysis of
// the command opens anew (-1 until it is read).
int stdin_copy = -1;

// Reads the whole standard input into a file in memory; false with the
// reason in `why`.
bool read_standard_input(std::string& why) {
  if (stdin_copy >= 0) return true;
  const int fd = ::memfd_create("talven-standard-input", MFD_CLOEXEC);
  if (fd < 0) {
    why = std::string("cannot keep the standard input in memory: ") + std::strerror(errno);
    return false;
  }
  std::string head;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(0, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      why = std::string("cannot read the standard input: ") + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (head.size() < kProbe) head.append(buf, std::min(size_t(n), kProbe - head.size()));
    for (ssize_t done = 0; done < n;) {
      const ssize_t put = ::write(fd, buf + done, size_t(n - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) {
        why = std::string("cannot keep the standard input in memory: ") + std::strerror(errno);
        ::close(fd);
        return false;
      }
      done += put;
    }
  }
  if (const std::string bad = not_text(head); !bad.empty()) {
    why = bad;
    ::close(fd);
    return false;
  }
  stdin_copy = fd;
  return true;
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

}  // namespace

bool open_input_file(State& st, const std::string& path, std::string& why) {
  if (path == "-") {
    if (!read_standard_input(why)) return false;
    st.sys.in2.open("/proc/self/fd/" + std::to_string(stdin_copy), std::ios::in | std::ios::binary);
    if (!st.sys.in2.is_open()) {
      why = "cannot read the standard input kept in memory";
      return false;
    }
  } else {
    struct stat sb {};
    if (::stat(path.c_str(), &sb) != 0) {
      why = errno == ENOENT || errno == ENOTDIR ? "cannot open the input file (no such file)"
            : errno == EACCES                  ? "cannot open the input file: no permission to reach it"
                                               : std::string("cannot open the input file: ") + std::strerror(errno);
      return false;
    }
    if (!S_ISREG(sb.st_mode)) {
      why = not_regular(path, sb);
      return false;
    }
    // Opened once with open(2) to learn why it fails; the stream then opens
    // the same file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      why = errno == EACCES || errno == EPERM ? "cannot open the input file: no permission to read it"
                                              : std::string("cannot open the input file: ") + std::strerror(errno);
      return false;
    }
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
  st.sys.in2_line = 0;
  st.io.nin = kInputUnit;
  st.io.nnew = 0;
  st.io.infname = path == "-" ? std::string("-") : fs::path(path).filename().string();
  return true;
}

void close_input_file(State& st) {
  if (st.sys.in2.is_open()) st.sys.in2.close();
}

}  // namespace talven::cli
