// Telling tables from input files and from files that are neither.
#include "tables/detect.hpp"

#include <fstream>

#include <fmt/format.h>

#include "tables/cells.hpp"
#include "tables/csv.hpp"

namespace talven::tables {

// The directory part is cut first, so a dot in a folder name is not taken for the extension's:
// "runs.v2/Scores.CSV" gives "csv" and "runs.v2/scores" gives nothing. A name whose only dot leads
// it, such as ".csv", has none either.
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
  // Both results are views into `head`, and one stays as passed in when too few non-blank lines
  // exist.
  int found = 0;
  while (!head.empty() && found < 2) {
    const auto nl = head.find('\n');
    std::string_view line = head.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" \t") != std::string_view::npos) (found++ == 0 ? first : second) = line;
    // At the last line `nl + 1` would wrap to 0 and remove nothing, so the same line would be read
    // again.
    if (nl == std::string_view::npos) break;
    head.remove_prefix(nl + 1);
  }
}

// The marker line of an input file: its first word begins with V, F or C,
// and the line holds no delimiter of a table's rows.
bool is_marker_line(std::string_view line, char delimiter) {
  line = trim(line);
  if (line.empty() || line.find(delimiter) != std::string_view::npos) return false;
  const char c = line.front();
  return c == 'V' || c == 'v' || c == 'F' || c == 'f' || c == 'C' || c == 'c';
}

}  // namespace

Detected detect_input(std::string_view name, std::string_view head) {
  // The contents are tested before the name, so a binary file named .csv is still refused; an
  // empty file goes on to be judged by its name.
  if (const FileKind kind = sniff(head.substr(0, 4096)); kind != FileKind::Text && kind != FileKind::Empty)
    return {InputKind::NotText, not_text_reason(kind)};
  const std::string ext = extension(name);
  if (ext == "csv" || ext == "tsv") return {InputKind::Table, {}};
  if (ext != "txt") return {InputKind::InputFile, {}};
  if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
  std::string_view first, second;
  first_two_lines(head, first, second);
  const char delimiter = find_delimiter(first);
  // With "truth,score" first, a second line "1,0.5" holds the comma and gives a table, while
  // "Cont" gives an input file. A header with no second line stays a table.
  if (delimiter == '\0' || is_marker_line(second, delimiter)) return {InputKind::InputFile, {}};
  return {InputKind::Table, {}};
}

Detected detect_input_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened counts as an input file, so table_given returns an empty text for
  // it.
  if (!in) return {InputKind::InputFile, {}};
  std::string head(8192, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // Cut to the bytes read, or a short file's zero padding would be tested as its contents.
  head.resize(static_cast<std::size_t>(in.gcount()));
  return detect_input(path, head);
}

std::string table_given(const std::string& path) {
  if (detect_input_file(path).kind != InputKind::Table) return {};
  std::string roc = path;
  const auto dot = roc.find_last_of('.');
  const auto slash = roc.find_last_of('/');
  // Only a dot after the last slash is cut: "data/scores.csv" is suggested as "data/scores.roc".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) roc.erase(dot);
  return fmt::format(
      "The input file {} is a table, not a TALVEN input file: analyse it with  talven analyze {}  "
      "or make an input file of it with  talven convert {} {}.roc",
      path, path, path, roc);
}

}  // namespace talven::tables
