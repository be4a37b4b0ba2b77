// The outputs of a command (see outputs.hpp).
//
// A file output is written as a new file beside its destination, named
// ".NAME.talven-XXXXXX", and renamed over the destination once it is whole
// (rename(2) replaces a file in one step within a folder).  While it is
// written, SIGINT, SIGTERM, SIGHUP and SIGQUIT remove the temporary file
// before the program ends with the signal; a SIGKILL can leave the temporary
// file, but never a fragment under the destination's name.
#include "cli/outputs.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string_view>

#include "cli/source.hpp"
#include "results/writers.hpp"

namespace talven::cli {

namespace fs = std::filesystem;

namespace {

using Identity = std::pair<dev_t, ino_t>;

std::optional<Identity> descriptor_identity(int fd, bool* regular = nullptr) {
  struct stat sb {};
  if (::fstat(fd, &sb) != 0) return std::nullopt;
  if (regular != nullptr) *regular = S_ISREG(sb.st_mode);
  return std::make_pair(sb.st_dev, sb.st_ino);
}

// The identity of the input: standard input for "-".
std::optional<Identity> input_identity(const std::string& input) {
  if (input == "-") return descriptor_identity(0);
  return input.empty() ? std::nullopt : file_identity(input);
}

// Standard output's identity, none when it is /dev/null (which any number of
// outputs may share) or cannot be told.
std::optional<Identity> standard_output_identity(bool& regular) {
  regular = false;
  const auto id = descriptor_identity(1, &regular);
  if (id && id == file_identity("/dev/null")) return std::nullopt;
  return id;
}

// The temporary file being written, for the signal handler: its path and
// whether it is set.  Written only with the signals blocked.
char pending_path[PATH_MAX];
volatile sig_atomic_t pending_set = 0;

constexpr std::array<int, 4> kCleanedSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void remove_pending_and_end(int sig) {
  if (pending_set != 0) ::unlink(pending_path);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

std::string reason(int code) { return std::strerror(code != 0 ? code : EIO); }

bool write_all(int fd, const char* data, size_t n, int& code) {
  while (n > 0) {
    const ssize_t put = ::write(fd, data, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      code = errno;
      return false;
    }
    data += put;
    n -= size_t(put);
  }
  return true;
}

// Hands `text` to `sink` in pieces, each CR LF turned into LF when `unix` is
// set; the text is converted a piece at a time, never copied whole.
template <class Sink>
bool for_each_piece(std::string_view text, bool unix, Sink&& sink) {
  if (!unix) return sink(text.data(), text.size());
  constexpr size_t kPiece = 64 * 1024;
  std::string piece;
  piece.reserve(kPiece);
  for (size_t i = 0; i < text.size(); ++i) {
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) piece += text[i];
    if (piece.size() >= kPiece) {
      if (!sink(piece.data(), piece.size())) return false;
      piece.clear();
    }
  }
  return piece.empty() || sink(piece.data(), piece.size());
}

bool write_text(int fd, std::string_view text, bool unix, int& code) {
  return for_each_piece(text, unix, [&](const char* data, size_t n) { return write_all(fd, data, n, code); });
}

// A file written under a temporary name beside its destination and renamed
// into place by commit(); removed when it is not committed.
class PendingFile {
 public:
  PendingFile() = default;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() { abandon(); }

  // Creates the temporary file for `destination` (with the destination's
  // permissions when it exists, else those of a new file).
  bool open(const fs::path& destination, std::string& why) {
    destination_ = destination;
    const fs::path folder = destination.has_parent_path() ? destination.parent_path() : fs::path(".");
    std::string hidden = ".";  // appended, not "." + ...: GCC 12 warns falsely (-Wrestrict) on the latter
    hidden += destination.filename().string();
    hidden += ".talven-XXXXXX";
    const std::string pattern = (folder / hidden).string();
    if (pattern.size() >= sizeof pending_path) {
      why = reason(ENAMETOOLONG);
      return false;
    }
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // The signals wait while the file is created and its name recorded, so
    // that no temporary file is left unnamed to the handler.
    sigset_t all, old;
    sigemptyset(&all);
    for (int s : kCleanedSignals) sigaddset(&all, s);
    ::sigprocmask(SIG_BLOCK, &all, &old);
    fd_ = ::mkstemp(name.data());
    const int code = errno;
    if (fd_ >= 0) {
      std::memcpy(pending_path, name.data(), name.size());
      pending_set = 1;
      install_handlers();
    }
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
    if (fd_ < 0) {
      why = reason(code);
      return false;
    }
    temp_ = name.data();
    struct stat sb {};
    mode_t mode = 0;
    if (::stat(destination.c_str(), &sb) == 0) {
      mode = sb.st_mode & 07777;
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    ::fchmod(fd_, mode);
    return true;
  }

  int fd() const { return fd_; }

  bool write(std::string_view text, bool unix, std::string& why) {
    int code = 0;
    if (write_text(fd_, text, unix, code)) return true;
    why = reason(code);
    return false;
  }

  // Closes the file and renames it over the destination, unless the
  // destination has become `forbidden` meanwhile (then `why` says so).
  bool commit(const std::vector<Identity>& forbidden, const std::string& forbidden_why, std::string& why) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      why = reason(errno);
      return false;
    }
    if (const auto now = file_identity(destination_.string());
        now && std::find(forbidden.begin(), forbidden.end(), *now) != forbidden.end()) {
      why = forbidden_why;
      return false;
    }
    if (::rename(temp_.c_str(), destination_.c_str()) != 0) {
      why = reason(errno);
      return false;
    }
    temp_.clear();
    release();
    return true;
  }

 private:
  void install_handlers() {
    for (size_t i = 0; i < kCleanedSignals.size(); ++i) {
      struct sigaction was {};
      ::sigaction(kCleanedSignals[i], nullptr, &was);
      saved_[i] = was;
      if (was.sa_handler == SIG_IGN) continue;  // a signal the caller ignores stays ignored
      struct sigaction now {};
      now.sa_handler = remove_pending_and_end;
      sigemptyset(&now.sa_mask);
      ::sigaction(kCleanedSignals[i], &now, nullptr);
    }
    handlers_ = true;
  }

  void release() {
    if (!handlers_) return;
    sigset_t all, old;
    sigemptyset(&all);
    for (int s : kCleanedSignals) sigaddset(&all, s);
    ::sigprocmask(SIG_BLOCK, &all, &old);
    pending_set = 0;
    for (size_t i = 0; i < kCleanedSignals.size(); ++i) ::sigaction(kCleanedSignals[i], &saved_[i], nullptr);
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
    handlers_ = false;
  }

  void abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    release();
  }

  fs::path destination_;
  std::string temp_;
  int fd_ = -1;
  bool handlers_ = false;
  std::array<struct sigaction, kCleanedSignals.size()> saved_{};
};

// Writes `text` into an existing file that is not a regular file (a device
// such as /dev/null, a FIFO), as it is.
bool write_in_place(const std::string& path, std::string_view text, bool unix, std::string& why) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = reason(errno);
    return false;
  }
  int code = 0;
  const bool ok = write_text(fd, text, unix, code);
  if (::close(fd) != 0 && ok) code = errno;
  if (!ok || code != 0) {
    why = reason(code);
    return false;
  }
  return true;
}

// Writes `text` to `path` whole or not at all; `forbidden` are identities the
// destination must not have at the rename.
bool write_whole(const std::string& path, std::string_view text, bool unix, const std::vector<Identity>& forbidden,
                 const std::string& forbidden_why, std::string& why) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (fs::exists(status) && !fs::is_regular_file(status)) return write_in_place(path, text, unix, why);
  // A link is followed: the file it names is replaced, the link kept.
  std::error_code link_ec;
  const fs::path destination = fs::exists(status) ? fs::canonical(path, link_ec) : fs::path(path);
  if (link_ec) {
    why = link_ec.message();
    return false;
  }
  PendingFile file;
  return file.open(destination, why) && file.write(text, unix, why) && file.commit(forbidden, forbidden_why, why);
}

// A stream buffer that writes to a descriptor, each CR LF as LF, through a
// buffer of 64 KiB; the first write error is kept.
class UnixLinesBuffer : public std::streambuf {
 public:
  explicit UnixLinesBuffer(int fd) : fd_(fd) { out_.reserve(kSize); }
  // Writes what is buffered (and a CR held back at the end); the error
  // code, 0 when every byte was written.
  int finish() {
    if (cr_) out_ += '\r';
    cr_ = false;
    drain();
    return code_;
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    put(traits_type::to_char_type(c));
    return code_ == 0 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i) put(s[i]);
    return code_ == 0 ? n : 0;
  }
  int sync() override {
    drain();
    return code_ == 0 ? 0 : -1;
  }

 private:
  static constexpr size_t kSize = 64 * 1024;
  void put(char c) {
    if (cr_) {
      cr_ = false;
      if (c != '\n') out_ += '\r';
    }
    if (c == '\r') {
      cr_ = true;
      return;
    }
    out_ += c;
    if (out_.size() >= kSize) drain();
  }
  void drain() {
    if (code_ == 0 && !out_.empty()) write_all(fd_, out_.data(), out_.size(), code_);
    out_.clear();
  }

  int fd_;
  std::string out_;
  bool cr_ = false;  // a CR held back: the next character decides
  int code_ = 0;
};

// The name of an output of standard output in a message.
struct StdoutUse {
  bool used = false;
  std::string name;
};

// The input file that no output may overwrite: none for a text held in
// memory, whose name is no file's.
std::string input_file(const Options& o) { return o.text ? std::string() : o.file; }

StdoutUse standard_output_use(const Options& o) {
  const OutputPaths paths = output_paths(o);
  for (std::size_t k = 0; k < kOutputs.size(); ++k)
    if (paths[k] && *paths[k] == "-") return {true, std::string(kOutputs[k].option) + " -"};
  if (!o.quiet) return {true, "the summary (the default)"};
  return {};
}

// The field of an analyze command's options that holds an output's path.
template <class O>
auto& path_in(O& o, Output id) {
  switch (id) {
    case Output::Report: return o.report;
    case Output::Json: return o.json;
    case Output::Table: return o.results_table;
    case Output::Plot: return o.plot;
  }
  return o.report;  // not reached: every output is named above
}

// What `name` gives for each form of a plot, joined as a list: "a, b or c".
template <class Name>
std::string listed(const std::string& sep, const std::string& last, Name name) {
  std::string text;
  for (std::size_t k = 0; k < results::kPlotFormats.size(); ++k) {
    if (k > 0) text += k + 1 == results::kPlotFormats.size() ? last : sep;
    text += name(results::kPlotFormats[k]);
  }
  return text;
}

std::string plot_form_names() {
  return listed(", ", " or ", [](const results::PlotFormatKind& f) { return std::string(f.name); });
}

std::string plot_endings() {
  return listed(", ", " or ", [](const results::PlotFormatKind& f) { return std::string(f.ending); });
}

}  // namespace

std::string plot_forms_help() {
  return "; as " + plot_form_names() + " by the name's ending (" + plot_endings() + "), SVG on standard output";
}

std::string output_help(const OutputKind& kind) { return std::string(kind.help) + (kind.plot ? plot_forms_help() : ""); }

OutputPaths output_paths(const Options& o) {
  OutputPaths paths;
  for (std::size_t k = 0; k < kOutputs.size(); ++k) paths[k] = path_in(o, kOutputs[k].id);
  return paths;
}

std::optional<std::string>& output_path(Options& o, Output id) { return path_in(o, id); }

std::string plot_path_fault(const std::string& path) {
  if (path == "-" || results::plot_format_for(path)) return {};
  // A device or FIFO (/dev/null, a shell's /dev/fd/N) takes the plot as
  // SVG, whatever its name.
  std::error_code ec;
  const auto type = std::filesystem::status(path, ec).type();
  if (type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::regular) return {};
  return "the plot is written as " + plot_form_names() + " by the file name's ending; give a name ending in " +
         plot_endings() + " (or '-' for SVG on standard output)";
}

std::string plot_look_fault(const PlotLook& look, bool plot) {
  if (plot || (!look.title && !look.size)) return {};
  return std::string(look.title ? "--plot-title" : "--plot-size") + " sets the plot's " +
         (look.title ? "title" : "size") + ", and no plot is written: give --plot PATH too";
}

std::string output_paths_fault(const OutputPaths& paths) {
  std::vector<std::string> on_stdout;
  for (std::size_t k = 0; k < kOutputs.size(); ++k) {
    const OutputKind& kind = kOutputs[k];
    if (!paths[k]) continue;
    const std::string& path = *paths[k];
    if (path == "-") {
      on_stdout.push_back(std::string(kind.option) + " -");
      continue;
    }
    if (kind.plot)
      if (const std::string why = plot_path_fault(path); !why.empty())
        return std::string(kind.option) + " " + path + ": " + why;
  }
  if (on_stdout.size() > 1)
    return on_stdout[0] + " and " + on_stdout[1] + " would both write to standard output; give one of them a file";
  return {};
}

bool write_text_file(const std::string& path, const std::string& text, std::string& why) {
  return write_whole(path, text, false, {}, "", why);
}

struct StreamedFile::Impl {
  PendingFile file;
  std::unique_ptr<UnixLinesBuffer> buffer;
  std::unique_ptr<std::ostream> stream;
  std::string path;
};

StreamedFile::StreamedFile() = default;
StreamedFile::~StreamedFile() = default;

bool StreamedFile::suits(const std::string& path) {
  if (path == "-") return false;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  return !fs::exists(status) || fs::is_regular_file(status);
}

bool StreamedFile::open(const std::string& path, std::string& why) {
  auto impl = std::make_unique<Impl>();
  std::error_code ec;
  const fs::path destination = fs::exists(path, ec) ? fs::canonical(path, ec) : fs::path(path);
  if (ec) {
    why = ec.message();
    return false;
  }
  if (!impl->file.open(destination, why)) return false;
  impl->buffer = std::make_unique<UnixLinesBuffer>(impl->file.fd());
  impl->stream = std::make_unique<std::ostream>(impl->buffer.get());
  impl->path = path;
  impl_ = std::move(impl);
  return true;
}

bool StreamedFile::is_open() const { return impl_ != nullptr; }

std::ostream& StreamedFile::stream() { return *impl_->stream; }

void StreamedFile::abandon() { impl_.reset(); }

std::optional<std::pair<dev_t, ino_t>> file_identity(const std::string& path) {
  struct stat sb {};
  if (::stat(path.c_str(), &sb) != 0) return std::nullopt;
  return std::make_pair(sb.st_dev, sb.st_ino);
}

std::string unix_lines(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

std::string pair_plot_path(const std::string& plot, int i, int j) {
  std::string stem = plot;
  const std::string_view named = results::plot_ending_of(plot);
  const std::string ext = named.empty() ? std::string(".svg") : std::string(named);
  stem.resize(stem.size() - named.size());
  stem += '_';
  stem += std::to_string(i);
  if (i != j) {
    stem += '_';
    stem += std::to_string(j);
  }
  return stem + ext;
}

OutputFiles::OutputFiles(std::string input, std::ostream& out, std::ostream& err)
    : input_(std::move(input)), input_id_(input_identity(input_)), out_(out), err_(err) {
  if (&out_ == &std::cout) stdout_id_ = standard_output_identity(stdout_regular_);
}

bool OutputFiles::refused(const std::string& what, const std::string& path, const std::string& why) {
  err_ << "talven: cannot write " << what << " " << (path == "-" ? "standard output" : path) << ": " << why
       << "\n";
  return false;
}

bool OutputFiles::put(const std::string& what, const std::string& path, const std::string& text) {
  return put_text(what, path, text, false);
}

bool OutputFiles::put_unix_lines(const std::string& what, const std::string& path, const std::string& text) {
  return put_text(what, path, text, true);
}

bool OutputFiles::put_plot(const std::string& path, const std::string& svg,
                           const std::optional<results::PlotSize>& size) {
  const std::string what = "the plot";
  const results::PlotFormat format =
      path == "-" ? results::PlotFormat::Svg : results::plot_format_for(path).value_or(results::PlotFormat::Svg);
  std::string drawn;
  try {
    drawn = results::render_plot(svg, format, size);
  } catch (const std::exception& e) {
    return refused(what, path, e.what());
  }
  return put(what, path, drawn);
}

bool OutputFiles::check(const std::string& what, const std::string& path) {
  const auto id = file_identity(path);
  std::error_code ec;
  if (id && fs::is_directory(path, ec)) return refused(what, path, "it is a folder");
  if (id && (id == input_id_ || id == input_identity(input_))) return refused(what, path, "it is the input file");
  if (id && std::find(written_.begin(), written_.end(), *id) != written_.end())
    return refused(what, path, "this run has written it already");
  if (id && id == stdout_id_ && stdout_regular_)
    return refused(what, path, "it is the file that standard output goes to");
  // A read-only file is not replaced (as cp will not): its permissions say
  // it is to be kept, even where the folder would let a new file take its
  // place, and even for the superuser.
  if (id && fs::is_regular_file(path, ec)) {
    const fs::perms p = fs::status(path, ec).permissions();
    const fs::perms any_write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if (!ec && ((p & any_write) == fs::perms::none || ::access(path.c_str(), W_OK) != 0))
      return refused(what, path, "it is read-only: make it writable (chmod u+w) or name another file");
  }
  return true;
}

bool OutputFiles::commit(const std::string& what, StreamedFile& streamed) {
  if (!streamed.is_open()) return false;
  StreamedFile::Impl& f = *streamed.impl_;
  const std::string path = f.path;
  f.stream->flush();
  std::string why;
  if (const int code = f.buffer->finish(); code != 0) {
    streamed.abandon();
    return refused(what, path, reason(code));
  }
  if (!check(what, path)) {
    streamed.abandon();
    return false;
  }
  std::vector<Identity> forbidden = written_;
  for (const auto& in : {input_id_, input_identity(input_)})
    if (in) forbidden.push_back(*in);
  const bool done = f.file.commit(forbidden, "it is the input file", why);
  streamed.abandon();
  if (!done) return refused(what, path, why);
  if (const auto id = file_identity(path)) written_.push_back(*id);
  return true;
}

bool OutputFiles::put_text(const std::string& what, const std::string& path, std::string_view text, bool unix) {
  auto seen = [this](const std::optional<Identity>& id) {
    return id && std::find(written_.begin(), written_.end(), *id) != written_.end();
  };
  if (path == "-") {
    if (stdout_id_ && stdout_id_ == input_id_) return refused(what, path, "it is the input file " + input_);
    if (seen(stdout_id_)) return refused(what, path, "this run has written it already");
    for_each_piece(text, unix, [this](const char* data, size_t n) { return bool(out_.write(data, std::streamsize(n))); });
    if (stdout_id_) written_.push_back(*stdout_id_);
    return true;
  }
  if (!check(what, path)) return false;
  std::vector<Identity> forbidden = written_;
  for (const auto& in : {input_id_, input_identity(input_)})
    if (in) forbidden.push_back(*in);
  std::string why;
  if (!write_whole(path, text, unix, forbidden, "it is the input file", why)) return refused(what, path, why);
  // /dev/null takes any number of outputs.
  if (const auto done = file_identity(path); done && done != file_identity("/dev/null")) written_.push_back(*done);
  return true;
}

bool outputs_are_distinct(const Options& o, std::ostream& out, std::ostream& err) {
  if (&out != &std::cout) return true;
  bool regular = false;
  const auto stdout_id = standard_output_identity(regular);
  if (!stdout_id) return true;
  if (stdout_id == input_identity(o.file)) {
    err << "talven analyze: standard output is the input file " << (o.file == "-" ? "(standard input)" : o.file)
        << "; what the command writes would go into it: send standard output to another file\n";
    return false;
  }
  const StdoutUse use = standard_output_use(o);
  const OutputPaths paths = output_paths(o);
  for (std::size_t k = 0; k < kOutputs.size(); ++k) {
    const std::string_view option = kOutputs[k].option;
    const std::optional<std::string>* path = &paths[k];
    if (!*path || **path == "-" || file_identity(**path) != stdout_id) continue;
    if (use.used) {
      err << "talven analyze: " << option << " " << **path << " is standard output, where " << use.name
          << " goes too; the two would be mixed in one stream: give " << option << " a file of its own\n";
      return false;
    }
    if (regular) {
      err << "talven analyze: standard output goes to " << **path << ", which " << option
          << " names too; give " << option << " another file, or send standard output elsewhere\n";
      return false;
    }
  }
  return true;
}

bool open_streamed_report(const Options& o, StreamedFile& file, std::ostream& out, std::ostream& err) {
  if (!o.report || !StreamedFile::suits(*o.report)) return true;
  OutputFiles files(input_file(o), out, err);
  const std::string what = "the report file";
  if (!files.check(what, *o.report)) return false;
  if (std::string why; !file.open(*o.report, why)) {
    err << "talven: cannot write " << what << " " << *o.report << ": " << why << "\n";
    return false;
  }
  return true;
}

bool write_analysis_outputs(const Options& o, const results::Results& results, const std::string& report,
                            bool report_wanted, std::ostream& out, std::ostream& err, StreamedFile* streamed) {
  OutputFiles files(input_file(o), out, err);
  bool ok = true;
  if (o.json && !files.put("the JSON results to", *o.json, results::to_json(results))) ok = false;
  if (o.results_table && !files.put("the results table to", *o.results_table, results::results_table(results)))
    ok = false;
  if (o.plot) {
    results::PlotOptions options;
    options.caption = o.plot_caption;
    options.band = o.band;
    const std::string& title = o.plot_look.title ? *o.plot_look.title : results.title;
    for (const results::Analysis& an : results.analyses) {
      const std::string svg = results::to_svg(an, title, options);
      const std::string path = *o.plot == "-"              ? *o.plot
                               : o.all || o.each ? pair_plot_path(*o.plot, an.datasets[0], an.datasets[1])
                                                 : *o.plot;
      if (!files.put_plot(path, svg, o.plot_look.size)) ok = false;
    }
  }
  // The measures asked for (--pauc, --thresholds, the figures read off the
  // curves), a section of their own after the report.
  std::string measures;
  if (report_wanted && (o.pauc || o.thresholds || o.reads))
    for (const results::Analysis& an : results.analyses) measures += results::measures_text(an, o.thresholds);
  if (streamed != nullptr && streamed->is_open()) {
    // An input that could not be analysed leaves the file as it was.
    if (!report_wanted) {
      streamed->abandon();
    } else {
      streamed->stream() << measures;
      if (!files.commit("the report file", *streamed)) ok = false;
    }
  } else if (report_wanted) {
    const std::string& path = o.report ? *o.report : "-";
    if (!(measures.empty() ? files.put_unix_lines("the report file", path, report)
                           : files.put_unix_lines("the report file", path, report + measures)))
      ok = false;
  }
  if (summary_wanted(o) && !files.put("the summary to", "-", results::summary_text(results))) ok = false;
  return ok;
}

}  // namespace talven::cli
