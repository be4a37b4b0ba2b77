// The header row, the choice of columns, and refused rows, shared by the
// wide and the long table readers.
#include "tables/rows.hpp"

#include <unordered_map>

#include <fmt/format.h>

namespace talven::tables::detail {

// On success `header` has one entry per cell, so a position in it is also a position in the data
// rows. On an error it holds only the names before the faulty one.
std::string take_header(std::span<const std::string_view> cells, std::string_view name, long line,
                        std::vector<std::string>& header) {
  header.clear();
  header.reserve(cells.size());
  // Each name compared through a hash of its folded form (ASCII letters in
  // lower case), so that a header of many thousands of columns costs time
  // in proportion to its length.
  std::unordered_map<std::string, std::size_t> seen;
  seen.reserve(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    std::string_view cell = trim(cells[i]);
    if (!is_utf8(cell))
      return fmt::format(
          "{}:{}: the name of column {} is not UTF-8 text: save the file as UTF-8 (in a "
          "spreadsheet: CSV UTF-8)",
          name, line, i + 1);
    // Empty names are kept in the header but not compared, so several columns may be unnamed.
    if (!cell.empty()) {
      // Positions are counted from 0 but told from 1: the header "Case, value, CASE" reports
      // columns 1 and 3.
      const auto [at, added] = seen.emplace(folded(cell), i);
      if (!added)
        return fmt::format("{}:{}: columns {} and {} are both named \"{}\": give each column its own name",
                           name, line, at->second + 1, i + 1, cell);
    }
    header.emplace_back(cell);
  }
  return {};
}

std::size_t pick_column(std::span<const std::string> header, const std::string& option,
                        std::string_view flag, std::span<const std::string_view> usual,
                        std::string_view what, std::string_view name, long line,
                        std::string& error, bool& option_error) {
  // An earlier error is left as it is, which lets callers chain several picks and test once at the
  // end.
  if (!error.empty()) return kNoColumn;
  if (!option.empty()) {
    // A column asked for by option is not replaced by a usual name when it is missing; that would
    // read other data than was asked for.
    if (auto i = find_column(header, option)) return *i;
    error = fmt::format("{}:{}: no column \"{}\" ({} {}): the columns are {}", name, line, option,
                        flag, option, list_names(header));
    option_error = true;
    return kNoColumn;
  }
  if (auto i = find_first_column(header, usual)) return *i;
  error = fmt::format("{}:{}: no {}: name one with {} (columns: {})", name, line, what, flag,
                      list_names(header));
  return kNoColumn;
}

std::string Refuser::refuse(long line, const std::string& reason) {
  // In strict reading the row is neither counted nor recorded, because the returned error ends the
  // reading.
  if (strict)
    return fmt::format("{}:{}: {} (--strict makes this an error; without it the row is refused "
                       "and named)",
                       name, line, reason);
  ++source->refused_total;
  if (source->refused.size() < Source::kRefusalsKept) source->refused.push_back({line, reason});
  // The total already includes this row, so the tenth refusal still gets its own notice and the
  // eleventh is only recorded and counted.
  if (source->refused_total <= long(kNamed))
    notices->push_back({results::NoticeKind::Warning, line,
                        fmt::format("{}:{}: row refused: {}", name, line, reason)});
  return {};
}

void Refuser::finish() {
  const long total = source->refused_total;
  // With ten refusals or fewer each has had its own notice, and a summary would only repeat them.
  if (total <= long(kNamed)) return;
  const long kept = long(source->refused.size());
  // The two numbers differ only when more rows were refused than Source::kRefusalsKept, and the
  // reasons of the rest were not stored.
  const std::string listed =
      kept == total ? std::string("each is listed with its reason in the source of the JSON results")
                    : fmt::format("the first {} are listed with their reasons in the source of the JSON results, "
                                  "the other {} counted",
                                  kept, total - kept);
  notices->push_back({results::NoticeKind::Warning, 0,
                      fmt::format("{}: {} rows refused in all (the first {} named above; {})", name, total,
                                  kNamed, listed)});
}

std::string cell_count_reason(std::size_t cells, std::size_t columns) {
  return fmt::format("it has {} cell{} where the first row names {} column{}", cells,
                     cells == 1 ? "" : "s", columns, columns == 1 ? "" : "s");
}

results::Notice decimal_comma_notice(std::string_view name, long line) {
  return {results::NoticeKind::Info, line,
          fmt::format("{}: numbers read with decimal commas (0,5 as 0.5), as the file writes "
                      "them from line {} on",
                      name, line)};
}

}  // namespace talven::tables::detail
