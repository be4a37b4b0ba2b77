// The cells of a table: missing values, numbers (with the decimal point or,
// in semicolon-separated files, the decimal comma of European spreadsheets),
// the truth of a case, and column names.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talven::tables {

// A cell without its surrounding blanks and TABs.
std::string_view trim(std::string_view cell);

// Whether a cell holds no value: empty, NA, NaN, "." or "#" (NA and NaN in
// any case).
bool is_missing(std::string_view cell);

// Column names and codes are compared without regard to case (ASCII).
bool same_text(std::string_view a, std::string_view b);
// The form of a text that same_text compares: ASCII letters in lower case.
std::string folded(std::string_view text);

// The position of the column named `wanted` in `header`, if any.
std::optional<std::size_t> find_column(std::span<const std::string> header, std::string_view wanted);

// The first of `names` that names a column of `header`.
std::optional<std::size_t> find_first_column(std::span<const std::string> header,
                                             std::span<const std::string_view> names);

// "a, b, c": the column names for a message.
std::string list_names(std::span<const std::string> names);

// Splits "A,B,C" at commas, each part trimmed; empty parts are dropped.
std::vector<std::string> split_list(std::string_view text);

// Why a number is refused when its magnitude reaches the largest
// single-precision number, which an input file holds as a missing value.
std::string too_large_reason();

// Numbers of one file.  A comma- or TAB-separated file writes decimals with
// a point.  A semicolon-separated file may write them with a comma
// ("0,5471"): the first number written with a decimal mark decides, and from
// then on every number of the file must use that same mark.
class NumberReader {
 public:
  explicit NumberReader(char delimiter) : either_mark_(delimiter == ';') {}

  // The value of a cell that is not missing, or nullopt with why() telling
  // what is wrong ("is not a number", ...).  `line` is the cell's line; the
  // decimals the number is written with raise `decimals`.
  std::optional<double> read(std::string_view cell, long line, int& decimals);
  std::optional<double> read(std::string_view cell, long line) {
    int ignored = 0;
    return read(cell, line, ignored);
  }
  const std::string& why() const { return why_; }

  // Whether the file writes decimals with commas, and the line that showed it.
  bool decimal_comma() const { return mark_ == ','; }
  long mark_line() const { return mark_line_; }

 private:
  bool either_mark_;
  char mark_ = '\0';  // the decimal mark seen first, '\0' before any
  long mark_line_ = 0;
  std::string why_;
  std::string work_;
};

// The truth of a case: which cell values mean actually-positive and which
// actually-negative.  Values are compared as text without regard to case,
// and as numbers when both are numbers ("1.0" is "1").
struct TruthCodes {
  std::vector<std::string> positive{"1"};
  std::vector<std::string> negative{"0"};
};

enum class Truth { Negative, Positive, Missing, Other };

// The truth of cells, with the codes taken apart once.
class TruthReader {
 public:
  explicit TruthReader(const TruthCodes& codes);
  Truth read(std::string_view cell) const;

 private:
  struct Code {
    std::string text;
    std::optional<double> number;
    bool positive;
  };
  std::vector<Code> codes_;  // the positive codes first
};

Truth read_truth(const TruthCodes& codes, std::string_view cell);

// "1" or "1, yes": a list of codes for a message.
std::string list_codes(const std::vector<std::string>& codes);

}  // namespace talven::tables
