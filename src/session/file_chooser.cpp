// Text file choosers on the console, in place of the platform's file dialogs.
//
// Each chooser is one prompt line and one answer line, so that a whole
// session can be driven by piping its answers into the program.  The path
// typed is used only as the name of a file to open: it is never handed to a
// shell or a command.
#include "session/file_chooser.hpp"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "textio/answers.hpp"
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

bool is_directory(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

}  // namespace

std::string base_name(std::string_view path) {
  size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string with_default_extension(std::string_view path, std::string_view ext) {
  std::string name = base_name(path);
  // A leading point marks a hidden file, not an extension.
  if (name.find('.', 1) != std::string::npos) return std::string(path);
  return std::string(path) + "." + std::string(ext);
}

bool choose_open_file(State& st, Str<260>& pathname, Str<260>& filename) {
  pathname = "";
  filename = "";
  textio::write_free(st, kScreen,
                     {"Input file to open [ROC Files (*.roc); All Files (*.*); "
                      "Text Files (*.txt); Input Files (*.inp)] (empty line cancels):"});
  std::string path = read_path(st);
  if (path.empty()) return false;
  path = with_default_extension(path, "roc");
  pathname = path;
  filename = base_name(path);
  if (is_directory(path)) return false;
  std::ifstream probe(path, std::ios::binary);
  return bool(probe);
}

bool choose_save_file(State& st, SaveTarget target, Str<260>& pathname,
                      Str<260>& filename) {
  pathname = "";
  filename = "";
  const char* what = target == SaveTarget::OutputFile ? "Output file to save" : "New input file to save";
  textio::write_free(st, kScreen,
                     {what, " [Text Files (*.txt); All Files (*.*)] (empty line cancels):"});
  std::string path = read_path(st);
  if (path.empty()) return false;
  path = with_default_extension(path, "txt");
  if (exists(path) && !is_directory(path)) {
    textio::write_free(st, kScreen, {path, " already exists. Replace it? (y/n)"});
    std::string answer;
    textio::read_raw(st, kKeyboard, answer);
    answer = trim(answer);
    if (answer.empty() || (answer[0] != 'y' && answer[0] != 'Y')) return false;
  }
  pathname = path;
  filename = base_name(path);
  return true;
}

}  // namespace talven::session
