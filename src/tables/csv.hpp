// Table files as the spreadsheets and statistics packages write them: rows
// of cells separated by commas, semicolons or TABs, the first row naming the
// columns.
//
// The cells are split by libcsv (RFC 4180: a quoted cell may hold the
// delimiter, a line end, and a quote written twice).  Around it this file
// adds what real files need: the delimiter found from the header row (and
// the data rows on a tie), a UTF-8 byte-order mark skipped, LF, CR LF and CR
// line ends counted alike, the line each row starts on (for messages), and the recognition of files that are not tables at all
// (binary files, UTF-16 text, spreadsheet workbooks).
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <span>
#include <string>
#include <string_view>

#include "input/input_kind.hpp"

namespace talven::tables {

// The separators of a table file.
struct Dialect {
  char delimiter = ',';
  bool bom = false;  // the file began with a UTF-8 byte-order mark
  // Why the delimiter was chosen, when the first row alone did not decide
  // (it holds as many of two delimiters): what a notice tells the user.
  std::string choice;
};

// The name of a delimiter for messages and results: "comma", "semicolon",
// "TAB".
std::string delimiter_name(char delimiter);

// The delimiter of a table whose text begins with `head` (after any
// byte-order mark), named `name`: a TAB for a file named .tsv; otherwise
// the one of comma, semicolon and TAB that the first row (which may span
// lines inside quoted cells) holds most often outside quotes; a tie is
// decided by the data rows that follow (the delimiter that splits them into
// as many cells as the first row, into cells that are numbers).  '\0' when
// the first row holds none (a .tsv file: no TAB).  `choice` is set when the
// data rows decided; `header_line`, when given, receives the line the first
// row starts on (0 when the text holds no row).
char choose_delimiter(std::string_view head, std::string_view name, std::string& choice,
                      long* header_line = nullptr);

// What a file is, from its first bytes, and the delimiter of a header row.
using input::FileKind;
using input::find_delimiter;
using input::not_text_reason;
using input::sniff;

// True when `text` is well-formed UTF-8.
bool is_utf8(std::string_view text);

// The cells of one row and the line of the file it starts on (1 for the
// header).  Return false to stop reading.
using RowHandler = std::function<bool(std::span<const std::string_view> cells, long line)>;

// The longest row a table may hold, in bytes: far beyond any real table's
// rows (a header of 160,000 column names takes about 1.1 MB), so that a file
// that is no table, or a quote left open, is refused within this much
// memory rather than held whole.
constexpr std::size_t kMaxRowBytes = std::size_t{4} << 20;

// kMaxRowBytes for messages and documents: "4 MiB".
std::string max_row_text();

// Reads the table from `in` (named `name` in messages), calling `on_row` for
// every row, the header first; lines without any cell are skipped.  The
// dialect is found from the header row.  The file is read in blocks, and no
// more of it is held than the row being read.  Returns an empty text, or a
// message "name:line: what is wrong: what to do" when the file is not a
// table, its quoting is broken or a row is longer than kMaxRowBytes.
std::string read_rows(std::istream& in, std::string_view name, Dialect& dialect,
                      const RowHandler& on_row);

// A cell as a table file writes it: quoted (quotes doubled) when it holds the
// delimiter, a quote, a line end or surrounding blanks.
std::string quote_cell(std::string_view cell, char delimiter);

}  // namespace talven::tables
