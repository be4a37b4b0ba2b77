// Text file choosers on the console, in place of the platform's file dialogs.
//
// Each chooser is one prompt line and one answer line (and, before a file is
// replaced, one question line and its answer), so that a whole session can be
// driven by piping its answers into the program.  The path typed is used only
// as the name of a file to open: it is never handed to a shell or a command.
#include "session/file_chooser.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "textio/answers.hpp"
#include "textio/files.hpp"
#include "textio/format.hpp"

namespace talven::session {
namespace {

// The name buffers of the choosers hold 260 characters.
constexpr size_t kMaxPath = 260;

// The typed line without the blanks and TABs around it.
std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Read the path line; an empty line (or a path too long for the buffers)
// gives an empty text.
std::string read_path(State& st) {
  std::string text;
  textio::read_raw(st, kKeyboard, text);
  std::string path = trim(text);
  if (path.size() > kMaxPath) {
    textio::write_free(st, kScreen, {"File name too long: at most 260 characters"});
    return {};
  }
  return path;
}

// What a name stands for on disk (links followed).
enum class Kind { Missing, Regular, Folder, Other };

Kind kind_of(const std::string& path) {
  struct stat sb {};
  if (::stat(path.c_str(), &sb) != 0) return Kind::Missing;
  if (S_ISREG(sb.st_mode)) return Kind::Regular;
  if (S_ISDIR(sb.st_mode)) return Kind::Folder;
  return Kind::Other;
}

// A refused choice, with the names filled so that the caller can name the
// file, and the line saying why.
ChooserResult refuse(const std::string& path, Str<260>& pathname, Str<260>& filename,
                     const std::string& reason, int code) {
  pathname = path;
  filename = base_name(path);
  ChooserResult r;
  r.choice = Choice::Refused;
  r.why = path + ": " + reason;
  r.code = code;
  return r;
}

// The reason a name of this kind cannot be opened or written as a file.
bool kind_refused(Kind kind, std::string& reason, int& code) {
  if (kind == Kind::Folder) {
    reason = "it is a folder, not a file";
    code = EISDIR;
    return true;
  }
  if (kind == Kind::Other) {
    reason = "it is not a regular file";
    code = EINVAL;
    return true;
  }
  return false;
}

}  // namespace

std::string base_name(std::string_view path) {
  size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string with_default_extension(std::string_view path, std::string_view ext) {
  std::string name = base_name(path);
  if (name.empty() || name == "." || name == "..") return std::string(path);
  // A leading point marks a hidden file, not an extension.
  if (name.find('.', 1) != std::string::npos) return std::string(path);
  return std::string(path) + "." + std::string(ext);
}

std::string open_failure(const std::string& path, int code) {
  std::string reason;
  switch (code) {
    case ENOENT: reason = "there is no such file"; break;
    case EISDIR: reason = "it is a folder, not a file"; break;
    case EACCES:
    case EPERM: reason = "no permission to open it"; break;
    default: reason = std::strerror(code); break;
  }
  return path + ": " + reason;
}

ChooserResult choose_open_file(State& st, Str<260>& pathname, Str<260>& filename) {
  pathname = "";
  filename = "";
  textio::write_free(st, kScreen,
                     {"Input file to open [ROC Files (*.roc); All Files (*.*); "
                      "Text Files (*.txt); Input Files (*.inp)] (empty line cancels):"});
  std::string typed = read_path(st);
  if (typed.empty()) return {};
  // The name as typed when it is a file; otherwise with the default
  // extension, unless only the name as typed exists.
  std::string path = typed;
  Kind kind = kind_of(typed);
  if (kind != Kind::Regular) {
    std::string extended = with_default_extension(typed, "roc");
    Kind ekind = extended == typed ? kind : kind_of(extended);
    if (ekind != Kind::Missing || kind == Kind::Missing) {
      path = extended;
      kind = ekind;
    }
  }
  if (path.size() > kMaxPath) {
    return refuse(path, pathname, filename, "the name is longer than 260 characters", ENAMETOOLONG);
  }
  std::string reason;
  int code = 0;
  if (kind == Kind::Missing) return refuse(path, pathname, filename, "there is no such file", ENOENT);
  if (kind_refused(kind, reason, code)) return refuse(path, pathname, filename, reason, code);
  pathname = path;
  filename = base_name(path);
  ChooserResult r;
  r.choice = Choice::Chosen;
  return r;
}

ChooserResult choose_save_file(State& st, SaveTarget target, Str<260>& pathname,
                               Str<260>& filename) {
  pathname = "";
  filename = "";
  const char* what = target == SaveTarget::OutputFile ? "Output file to save" : "New input file to save";
  textio::write_free(st, kScreen,
                     {what, " [Text Files (*.txt); All Files (*.*)] (empty line cancels):"});
  std::string typed = read_path(st);
  if (typed.empty()) return {};
  std::string reason;
  int code = 0;
  if (typed.back() == '/') {
    return refuse(typed, pathname, filename, "the name ends in a folder separator, not a file name",
                  EISDIR);
  }
  // Something that exists under the name as typed and is not a file is not
  // to be written, nor is a file to be made beside it with the extension.
  if (kind_refused(kind_of(typed), reason, code)) return refuse(typed, pathname, filename, reason, code);

  const std::string path = with_default_extension(typed, "txt");
  if (path.size() > kMaxPath) {
    return refuse(path, pathname, filename, "the name is longer than 260 characters", ENAMETOOLONG);
  }
  const Kind kind = kind_of(path);
  if (kind_refused(kind, reason, code)) return refuse(path, pathname, filename, reason, code);
  if (int unit = textio::unit_holding(st, path); unit != 0) {
    return refuse(path, pathname, filename,
                  std::string("it is ") + textio::unit_role(unit) + " of this session, open already",
                  EBUSY);
  }
  pathname = path;
  filename = base_name(path);
  ChooserResult r;
  r.choice = Choice::Chosen;
  if (kind == Kind::Regular) {
    textio::write_free(st, kScreen, {path, " already exists. Replace it? (y/n)"});
    std::string answer;
    textio::read_raw(st, kKeyboard, answer);
    answer = trim(answer);
    if (answer.empty() || (answer[0] != 'y' && answer[0] != 'Y')) r.choice = Choice::Kept;
  }
  return r;
}

}  // namespace talven::session
