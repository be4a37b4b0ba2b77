// Telling tables from input files and from files that are neither.
#include "input/input_kind.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <fstream>

namespace talven::input {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
}  // namespace

FileKind sniff(std::string_view head) {
  if (head.empty()) return FileKind::Empty;
  auto starts = [&](std::string_view magic) { return head.substr(0, magic.size()) == magic; };
  if (starts("PK\x03\x04")) return FileKind::Workbook;
  if (starts("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return FileKind::OldWorkbook;
  if (starts("\xFF\xFE") || starts("\xFE\xFF")) return FileKind::Utf16;
  // UTF-16 without its mark: every other byte of ASCII text is zero.
  if (head.size() >= 4 && ((head[0] != 0 && head[1] == 0 && head[3] == 0) ||
                           (head[0] == 0 && head[1] != 0 && head[2] == 0)))
    return FileKind::Utf16;
  for (unsigned char c : head) {
    if (c == 0) return FileKind::Binary;
    if (c < 32 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 26) return FileKind::Binary;
  }
  return FileKind::Text;
}

std::string not_text_reason(FileKind kind) {
  switch (kind) {
    case FileKind::Text: return {};
    case FileKind::Empty: return "is empty";
    case FileKind::Binary:
      return "is not a text file (it holds binary data): give a TALVEN input file or a table saved "
             "as CSV";
    case FileKind::Utf16:
      return "is UTF-16 text: save it as UTF-8 (in a spreadsheet: CSV UTF-8) and give that file";
    case FileKind::Workbook:
      return "is a spreadsheet workbook (.xlsx or .ods), not a table in text form: save the sheet "
             "as CSV and give that file";
    case FileKind::OldWorkbook:
      return "is an Excel 97-2003 workbook (.xls), not a table in text form: save the sheet as CSV "
             "and give that file";
  }
  return {};
}

char find_delimiter(std::string_view line) {
  constexpr std::array<char, 3> candidates{',', ';', '\t'};
  std::array<long, 3> counts{};
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    for (std::size_t i = 0; i < candidates.size(); ++i)
      if (c == candidates[i]) ++counts[i];
  }
  auto best = std::max_element(counts.begin(), counts.end());  // the first of equals: comma
  return *best == 0 ? '\0' : candidates[best - counts.begin()];
}


std::string extension(std::string_view name) {
  const auto slash = name.find_last_of('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const auto dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string ext(name.substr(dot + 1));
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return ext;
}

namespace {

// The first two lines of `head` that hold more than blanks.
void first_two_lines(std::string_view head, std::string_view& first, std::string_view& second) {
  int found = 0;
  while (!head.empty() && found < 2) {
    const auto nl = head.find('\n');
    std::string_view line = head.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" \t") != std::string_view::npos) (found++ == 0 ? first : second) = line;
    if (nl == std::string_view::npos) break;
    head.remove_prefix(nl + 1);
  }
}

// The marker line of an input file: its first word begins with V, F or C,
// and the line holds no delimiter of a table's rows.
bool is_marker_line(std::string_view line, char delimiter) {
  const auto first = line.find_first_not_of(" \t");
  line = first == std::string_view::npos ? std::string_view{} : line.substr(first);
  if (line.empty() || line.find(delimiter) != std::string_view::npos) return false;
  const char c = line.front();
  return c == 'V' || c == 'v' || c == 'F' || c == 'f' || c == 'C' || c == 'c';
}

}  // namespace

Detected detect_input(std::string_view name, std::string_view head) {
  if (const FileKind kind = sniff(head.substr(0, 4096)); kind != FileKind::Text && kind != FileKind::Empty)
    return {InputKind::NotText, not_text_reason(kind)};
  const std::string ext = extension(name);
  if (ext == "csv" || ext == "tsv") return {InputKind::Table, {}};
  if (ext != "txt") return {InputKind::InputFile, {}};
  if (head.substr(0, kBom.size()) == kBom) head.remove_prefix(kBom.size());
  std::string_view first, second;
  first_two_lines(head, first, second);
  const char delimiter = find_delimiter(first);
  if (delimiter == '\0' || is_marker_line(second, delimiter)) return {InputKind::InputFile, {}};
  return {InputKind::Table, {}};
}

Detected detect_input_file(const std::string& path) {
  // Only a regular file is looked into: opening a FIFO (or a device) to read
  // its first bytes would wait for a writer, or take bytes its reader needs.
  struct stat sb {};
  if (::stat(path.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode)) return {InputKind::InputFile, {}};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {InputKind::InputFile, {}};
  std::string head(8192, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return detect_input(path, head);
}

std::string table_given(const std::string& path) {
  if (detect_input_file(path).kind != InputKind::Table) return {};
  return "The input file " + path + " is a table, not a TALVEN input file: analyse it with  talven analyze " + path;
}

}  // namespace talven::input
