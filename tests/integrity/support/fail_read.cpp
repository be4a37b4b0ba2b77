// A library preloaded into the real program by the tests of read errors: it
// makes read() fail with EIO, as a failing disk or a dropped network mount
// does, at a chosen place of a chosen input.
//
//   TALVEN_FAIL_READ_FD   "0" for the standard input, "files" for every
//                         regular file the program opens (descriptors above 2)
//   TALVEN_FAIL_READ_AT   the byte from which reads fail: a file's offset, or
//                         the count of bytes read from the standard input
//
// A read that would pass the byte is shortened to end before it, so the
// bytes before it are read as usual.  Without the variables every read is
// the platform's own.
#include <dlfcn.h>
#include <errno.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

using ReadFn = ssize_t (*)(int, void*, size_t);

ReadFn real_read() {
  static ReadFn fn = reinterpret_cast<ReadFn>(dlsym(RTLD_NEXT, "read"));
  return fn;
}

// Bytes read so far from the standard input.
long long stdin_count = 0;

}  // namespace

extern "C" ssize_t read(int fd, void* buf, size_t n) {
  const char* which = std::getenv("TALVEN_FAIL_READ_FD");
  const char* at_text = std::getenv("TALVEN_FAIL_READ_AT");
  if (which == nullptr || at_text == nullptr) return real_read()(fd, buf, n);
  const long long at = std::atoll(at_text);
  long long pos = -1;
  if (std::strcmp(which, "0") == 0 && fd == 0) {
    pos = stdin_count;
  } else if (std::strcmp(which, "files") == 0 && fd > 2) {
    struct stat sb {};
    if (fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode)) pos = lseek(fd, 0, SEEK_CUR);
  }
  if (pos < 0) return real_read()(fd, buf, n);
  if (pos >= at) {
    errno = EIO;
    return -1;
  }
  if (pos + (long long)n > at) n = size_t(at - pos);
  const ssize_t got = real_read()(fd, buf, n);
  if (got > 0 && fd == 0) stdin_count += got;
  return got;
}
