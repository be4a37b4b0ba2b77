// A library preloaded into the real program by the tests of outputs: at the
// first write() to a regular file the program has opened (descriptors above
// 2), it writes half of the bytes and then acts, as a user or another
// program might at that moment:
//
//   TALVEN_AT_WRITE_SIGNAL  a signal number sent to the program itself
//                           (15 for SIGTERM, 9 for SIGKILL)
//   TALVEN_AT_WRITE_LINK    "NAME=TARGET": NAME is replaced by a hard link to
//                           TARGET (say, the report's name to the input)
//
// Without the variables every write is the platform's own.
#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using WriteFn = ssize_t (*)(int, const void*, size_t);

WriteFn real_write() {
  static WriteFn fn = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
  return fn;
}

bool acted = false;

}  // namespace

extern "C" ssize_t write(int fd, const void* buf, size_t n) {
  const char* sig = std::getenv("TALVEN_AT_WRITE_SIGNAL");
  const char* link_spec = std::getenv("TALVEN_AT_WRITE_LINK");
  struct stat sb {};
  if (acted || (sig == nullptr && link_spec == nullptr) || fd <= 2 || fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode))
    return real_write()(fd, buf, n);
  acted = true;
  const ssize_t half = real_write()(fd, buf, n / 2);
  if (sig != nullptr) kill(getpid(), std::atoi(sig));
  if (link_spec != nullptr) {
    const std::string spec = link_spec;
    const size_t eq = spec.find('=');
    const std::string name = spec.substr(0, eq), target = spec.substr(eq + 1);
    unlink(name.c_str());
    link(target.c_str(), name.c_str());
  }
  if (half < 0) return half;
  const ssize_t rest = real_write()(fd, static_cast<const char*>(buf) + half, n - size_t(half));
  return rest < 0 ? rest : half + rest;
}
