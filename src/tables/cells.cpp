// Cells of a table: numbers read by the input files' own number reader
// (correctly rounded, whatever their length), so that a value and its count
// of decimals are the same from a table and from an input file; missing
// values, truth codes and column names.
#include "tables/cells.hpp"

#include <cmath>

#include <fmt/format.h>

#include "state/state.hpp"
#include "textio/answers.hpp"

namespace talven::tables {

std::string_view trim(std::string_view cell) {
  // Two characters tested in place: a search for either of them in a set
  // costs a call a character, and every cell of a table comes through here.
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t first = 0, last = cell.size();
  while (first < last && blank(cell[first])) ++first;
  while (last > first && blank(cell[last - 1])) --last;
  return cell.substr(first, last - first);
}

bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string folded(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

bool is_missing(std::string_view cell) {
  cell = trim(cell);
  return cell.empty() || cell == "." || cell == "#" || same_text(cell, "NA") || same_text(cell, "NaN");
}

std::optional<std::size_t> find_column(std::span<const std::string> header, std::string_view wanted) {
  for (std::size_t i = 0; i < header.size(); ++i)
    if (same_text(header[i], trim(wanted))) return i;
  return std::nullopt;
}

std::optional<std::size_t> find_first_column(std::span<const std::string> header,
                                             std::span<const std::string_view> names) {
  for (std::string_view n : names)
    if (auto i = find_column(header, n)) return i;
  return std::nullopt;
}

std::string list_names(std::span<const std::string> names) {
  std::string out;
  for (const auto& n : names) {
    if (!out.empty()) out += ", ";
    out += n.empty() ? "(unnamed)" : n;
  }
  return out;
}

std::vector<std::string> split_list(std::string_view text) {
  std::vector<std::string> out;
  while (true) {
    const auto comma = text.find(',');
    std::string_view part = trim(text.substr(0, comma));
    if (!part.empty()) out.emplace_back(part);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

std::string too_large_reason() {
  return fmt::format(
      "is too large: values must be smaller in magnitude than {} (the largest single-precision number, "
      "which an input file holds as a missing value): rescale the column",
      kMissing);
}

namespace {

// The value of a number written with a decimal point, or an error text;
// the decimals it is written with raise `decimals`.  A number of magnitude
// kMissing (the largest single-precision number) or more is refused: an
// input file holds a missing value as that number, so the analysis cannot
// tell it from a missing value, and an input file written from the table
// would read it back as one.
std::optional<double> parse_point_number(std::string_view text, std::string& why, int& decimals) {
  double value = 0;
  int ierr = 0;
  textio::tonum(text, value, ierr, decimals);
  if (ierr != 0) {
    why = "is not a number";
    return std::nullopt;
  }
  if (!(std::fabs(value) < kMissing)) {
    why = too_large_reason();
    return std::nullopt;
  }
  return value;
}

std::optional<double> parse_point_number(std::string_view text, std::string& why) {
  int decimals = 0;
  return parse_point_number(text, why, decimals);
}

}  // namespace

std::optional<double> NumberReader::read(std::string_view cell, long line, int& decimals) {
  cell = trim(cell);
  if (!either_mark_) {
    // Decimal points only: the number as it stands (a comma makes it no number).
    return parse_point_number(cell, why_, decimals);
  }
  const bool comma = cell.find(',') != std::string_view::npos;
  const bool point = cell.find('.') != std::string_view::npos;
  if (comma && point) {
    why_ = "is not a number";
    return std::nullopt;
  }
  if (comma || point) {
    const char mark = comma ? ',' : '.';
    if (mark_ == '\0') {
      mark_ = mark;
      mark_line_ = line;
    } else if (mark != mark_) {
      why_ = fmt::format(
          "is not a number here: this file writes its decimals with {} (as on line {}); write "
          "every number of the file the same way",
          mark_ == ',' ? "commas" : "points", mark_line_);
      return std::nullopt;
    }
  }
  if (!comma) return parse_point_number(cell, why_, decimals);
  work_.assign(cell);
  for (char& c : work_)
    if (c == ',') c = '.';
  return parse_point_number(work_, why_, decimals);
}

TruthReader::TruthReader(const TruthCodes& codes) {
  std::string ignored;
  for (int positive = 1; positive >= 0; --positive)
    for (const auto& c : positive ? codes.positive : codes.negative) {
      Code code{std::string(trim(c)), parse_point_number(trim(c), ignored), positive == 1};
      codes_.push_back(std::move(code));
    }
}

Truth TruthReader::read(std::string_view cell) const {
  cell = trim(cell);
  // The codes as text first: the usual case, and a code may itself look
  // missing ("." or "NA" named with --negative).
  for (const Code& c : codes_)
    if (!cell.empty() && same_text(c.text, cell)) return c.positive ? Truth::Positive : Truth::Negative;
  if (is_missing(cell)) return Truth::Missing;
  std::string ignored;
  const std::optional<double> number = parse_point_number(cell, ignored);
  if (number)
    for (const Code& c : codes_)
      if (c.number && *c.number == *number) return c.positive ? Truth::Positive : Truth::Negative;
  return Truth::Other;
}

Truth read_truth(const TruthCodes& codes, std::string_view cell) { return TruthReader(codes).read(cell); }

std::string list_codes(const std::vector<std::string>& codes) {
  std::string out;
  for (const auto& c : codes) {
    if (!out.empty()) out += ", ";
    out += c;
  }
  return out;
}

}  // namespace talven::tables
