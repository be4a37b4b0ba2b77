// What the wide and the long reader share: the header row taken apart, a
// column found by an option or by its usual names, and rows refused with a
// notice (or, when reading strictly, as an error).
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tables/roles.hpp"
#include "tables/tables.hpp"

namespace talven::tables::detail {

// The column names of the header row, trimmed, into `header`: an error text
// when a name is not UTF-8 or two columns have the same name.
std::string take_header(std::span<const std::string_view> cells, std::string_view name, long line,
                        std::vector<std::string>& header);

// The column a role reads: the one `option` (named by `flag`, "--truth")
// names, or else the first of `usual` in the header.  `what` names the role
// in the message ("truth column").  Sets `error` when there is none, and
// `option_error` too when the option names a column the header lacks.
std::size_t pick_column(std::span<const std::string> header, const std::string& option,
                        std::string_view flag, std::span<const std::string_view> usual,
                        std::string_view what, std::string_view name, long line,
                        std::string& error, bool& option_error);
inline constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

// Rows that cannot be used: recorded in the source (the first
// Source::kRefusalsKept with their reasons, all counted) and the first
// kNamed told in a notice each, the rest in one summary notice; or, when
// reading strictly, the error that stops the reading.
struct Refuser {
  static constexpr std::size_t kNamed = 10;  // refused rows told one by one
  std::string_view name;
  bool strict = false;
  Source* source = nullptr;
  std::vector<results::Notice>* notices = nullptr;
  // Returns the error text when strict, else an empty text.
  std::string refuse(long line, const std::string& reason);
  // After the last row: the summary of the rows refused beyond those told.
  void finish();
};

// The reason for a row whose cell count differs from the header's.
std::string cell_count_reason(std::size_t cells, std::size_t columns);

// The notice that a file writes decimals with commas.
results::Notice decimal_comma_notice(std::string_view name, long line);

}  // namespace talven::tables::detail
