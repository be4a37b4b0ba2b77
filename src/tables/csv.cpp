// Splitting a table file into rows of cells, with libcsv doing the RFC 4180
// part.  The file is read in large blocks, fed to the parser a slice at a
// time so that a row growing past the longest a table may hold is caught
// within a slice of that length.  The
// parser reports every line end outside a quoted cell (CSV_REPALL_NL), which
// counts the lines, together with the line ends inside quoted cells (which
// the parser hands over as part of the cell); a row that holds a quoted line
// end keeps the line of its first cell.
#include "tables/csv.hpp"

#include <csv.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "tables/cells.hpp"

namespace talven::tables {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The blanks that libcsv trims around an unquoted cell: blanks and TABs
// (its own test, unless told otherwise), except that a TAB-separated file
// trims blanks only.
int blank_only(unsigned char c) { return c == ' '; }

// Line ends inside a cell's text: LF, CR LF and a lone CR each end a line.
long line_ends(const char* text, std::size_t len) {
  long n = 0;
  for (std::size_t i = 0; i < len; ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == len || text[i + 1] != '\n'))) ++n;
  return n;
}

struct RowCollector {
  const RowHandler* on_row = nullptr;
  std::string cells;                           // the cells of the current row, end to end
  std::vector<std::size_t> ends;               // where each cell ends in `cells`
  std::vector<std::string_view> views;
  long line = 1;              // the line the current row starts on
  long inner_line_ends = 0;   // line ends inside the current row's quoted cells
  bool after_cr = false;      // the last line end seen was a CR (its LF, if any, comes next)
  bool stopped = false;

  long too_long_line = 0;     // the line of a row past kMaxRowBytes, which ends the reading

  // The bytes of the current row taken so far: its cells' text and the
  // delimiter after each cell taken (an empty cell costs its place in
  // `ends`).
  std::size_t row_bytes() const { return cells.size() + ends.size(); }

  static void on_cell(void* data, std::size_t len, void* self) {
    auto& c = *static_cast<RowCollector*>(self);
    c.after_cr = false;
    if (c.stopped) return;
    if (len > 0) {
      const char* text = static_cast<const char*>(data);
      c.cells.append(text, len);
      c.inner_line_ends += line_ends(text, len);
    }
    c.ends.push_back(c.cells.size());
  }

  // The end of a row (a line end or the end of the file), or a line end
  // outside any row (a blank line, the LF of a CR LF).  A CR and an LF
  // each end a line, except the LF right after a CR.
  static void on_row_end(int ch, void* self) {
    auto& c = *static_cast<RowCollector*>(self);
    if (!c.stopped && !c.ends.empty() && c.row_bytes() - 1 > kMaxRowBytes) {
      // A row that ended within the slice that took it past the longest.
      c.too_long_line = c.line;
      c.stopped = true;
    }
    if (!c.stopped && !c.ends.empty()) {
      c.views.clear();
      std::size_t begin = 0;
      for (std::size_t end : c.ends) {
        c.views.emplace_back(c.cells.data() + begin, end - begin);
        begin = end;
      }
      if (!(*c.on_row)(c.views, c.line)) c.stopped = true;
    }
    c.cells.clear();
    c.ends.clear();
    c.line += c.inner_line_ends;
    c.inner_line_ends = 0;
    if (ch == '\r' || (ch == '\n' && !c.after_cr)) ++c.line;
    c.after_cr = ch == '\r';
  }
};

struct Parser {
  csv_parser p{};
  bool ready = false;
  explicit Parser(unsigned char options) { ready = csv_init(&p, options) == 0; }
  ~Parser() {
    if (ready) csv_free(&p);
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
};

std::string quoting_error(std::string_view name, long line) {
  return fmt::format(
      "{}:{}: a quoted cell is not closed where it should be (a quote inside a quoted cell is "
      "written twice, \"\"; a quote must not stand inside an unquoted cell): correct the quoting "
      "of this row",
      name, line);
}

// The row that starts on `line` has grown past kMaxRowBytes; `quoted` when
// the parser is inside a quoted cell, whose closing quote is then the
// likely fault.
std::string too_long_error(std::string_view name, long line, bool quoted) {
  if (quoted)
    return fmt::format(
        "{}:{}: a quoted cell that begins in this row runs on past {} without its closing quote: add "
        "the closing quote (a quote inside a quoted cell is written twice, \"\")",
        name, line, max_row_text());
  return fmt::format(
      "{}:{}: this row runs on past {} without a line end, longer than any table's row: check that the "
      "file is the table meant",
      name, line, max_row_text());
}

}  // namespace

std::string max_row_text() { return fmt::format("{} MiB", kMaxRowBytes >> 20); }

bool is_utf8(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(text[i]);
    int more = 0;
    unsigned min = 0;
    unsigned cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      more = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3, cp = c & 0x07, min = 0x10000;
    } else {
      return false;
    }
    if (i + more >= n) return false;
    for (int k = 1; k <= more; ++k) {
      const auto d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

std::string delimiter_name(char delimiter) {
  switch (delimiter) {
    case ',': return "comma";
    case ';': return "semicolon";
    case '\t': return "TAB";
  }
  return std::string(1, delimiter);
}

namespace {

std::string plural(char delimiter) { return delimiter_name(delimiter) + "s"; }

// The record at the start of `rest`: its text up to the first CR or LF
// outside quotes; `rest` moves past its line end (CR LF as one), and `lines`
// counts the line ends passed, inside quotes too.
std::string_view take_record(std::string_view& rest, long& lines) {
  bool quoted = false;
  std::size_t i = 0;
  for (; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '\r' || c == '\n') {
      if (!quoted) break;
      if (c == '\n' || i + 1 == rest.size() || rest[i + 1] != '\n') ++lines;
    }
  }
  const std::string_view record = rest.substr(0, i);
  if (i < rest.size()) {
    ++lines;
    if (rest[i] == '\r' && i + 1 < rest.size() && rest[i + 1] == '\n') ++i;
    ++i;
  }
  rest.remove_prefix(i);
  return record;
}

bool blank(std::string_view record) { return record.find_first_not_of(" \t") == std::string_view::npos; }

// The cells of a record split at `delimiter` outside quotes, as written
// (quotes kept).
std::vector<std::string_view> split_record(std::string_view record, char delimiter) {
  std::vector<std::string_view> cells;
  bool quoted = false;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < record.size(); ++i) {
    if (record[i] == '"') quoted = !quoted;
    else if (record[i] == delimiter && !quoted) cells.push_back(record.substr(begin, i - begin)), begin = i + 1;
  }
  cells.push_back(record.substr(begin));
  return cells;
}

// Whether a cell reads as a number or a missing value (for a semicolon
// file, with a decimal comma too).
bool number_like(std::string_view cell, char delimiter) {
  cell = trim(cell);
  if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') cell = trim(cell.substr(1, cell.size() - 2));
  if (is_missing(cell)) return true;
  std::string text(cell);
  if (delimiter == ';') std::replace(text.begin(), text.end(), ',', '.');
  if (!text.empty() && text.front() == '+') text.erase(0, 1);
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

char choose_delimiter(std::string_view head, std::string_view name, std::string& choice, long* header_line) {
  // The first row that holds more than blanks.
  long lines = 0;
  std::string_view header;
  for (;;) {
    if (head.empty()) {
      if (header_line) *header_line = 0;
      return '\0';
    }
    const long before = lines;
    header = take_record(head, lines);
    if (!blank(header)) {
      if (header_line) *header_line = before + 1;
      break;
    }
  }
  if (input::extension(name) == "tsv") return header.find('\t') != std::string_view::npos ? '\t' : '\0';

  constexpr char kCandidates[] = {',', ';', '\t'};  // on a tie that the data leave open: the first
  std::vector<char> tied;
  std::size_t most = 0;
  for (char d : kCandidates) {
    const std::size_t n = split_record(header, d).size() - 1;
    if (n == 0 || n < most) continue;
    if (n > most) tied.clear(), most = n;
    tied.push_back(d);
  }
  if (tied.empty()) return '\0';
  if (tied.size() == 1) return tied.front();

  // A tie: the data rows decide.  Each delimiter scores the rows it splits
  // into as many cells as the first row, then the cells that are numbers.
  constexpr int kRowsLooked = 100;
  std::vector<std::pair<long, long>> score(tied.size());
  int rows = 0;
  while (!head.empty() && rows < kRowsLooked) {
    const std::string_view record = take_record(head, lines);
    if (blank(record)) continue;
    ++rows;
    for (std::size_t k = 0; k < tied.size(); ++k) {
      const auto cells = split_record(record, tied[k]);
      if (cells.size() == most + 1) ++score[k].first;
      for (std::string_view c : cells) score[k].second += number_like(c, tied[k]);
    }
  }
  std::size_t best = 0;
  for (std::size_t k = 1; k < tied.size(); ++k)
    if (score[k] > score[best]) best = k;
  std::string names;
  for (std::size_t k = 0; k < tied.size(); ++k)
    names += (k == 0 ? "" : k + 1 == tied.size() ? " as " : ", ") + plural(tied[k]);
  const bool decided = std::count(score.begin(), score.end(), score[best]) == 1;
  choice = fmt::format("the first row holds as many {}: the cells are read as separated by {}{}", names,
                       plural(tied[best]),
                       decided ? ", which split the data rows into its columns and into numbers"
                               : " (no data row tells them apart)");
  return tied[best];
}

std::string read_rows(std::istream& in, std::string_view name, Dialect& dialect,
                      const RowHandler& on_row) {
  // The block is not zero-filled: only the bytes read are looked at, and a
  // small table touches only the first pages of it.
  constexpr std::size_t kBlock = 1 << 20;
  const std::unique_ptr<char[]> block = std::make_unique_for_overwrite<char[]>(kBlock);

  in.read(block.get(), static_cast<std::streamsize>(kBlock));
  std::size_t got = static_cast<std::size_t>(in.gcount());
  std::string_view data(block.get(), got);

  if (FileKind kind = sniff(data.substr(0, 4096)); kind != FileKind::Text)
    return fmt::format("{}: {}", name, not_text_reason(kind));
  dialect.bom = data.substr(0, kBom.size()) == kBom;
  if (dialect.bom) data.remove_prefix(kBom.size());

  // The header is the first row that holds more than blanks.
  {
    long line = 1;
    const char delimiter = choose_delimiter(data, name, dialect.choice, &line);
    if (delimiter == '\0') {
      if (line == 0) return fmt::format("{}: holds no rows", name);
      if (input::extension(name) == "tsv")
        return fmt::format(
            "{}:{}: the first row holds no TAB: a .tsv file's cells are separated by TABs (name the file .csv "
            "when they are separated by commas or semicolons)",
            name, line);
      return fmt::format(
          "{}:{}: the first row does not name columns separated by commas, semicolons or "
          "TABs: a table's first row names its columns, for example truth,score",
          name, line);
    }
    dialect.delimiter = delimiter;
  }

  Parser parser(CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL);
  if (!parser.ready) return fmt::format("{}: could not start reading (out of memory)", name);
  csv_set_delim(&parser.p, static_cast<unsigned char>(dialect.delimiter));
  if (dialect.delimiter == '\t') csv_set_space_func(&parser.p, blank_only);

  RowCollector rows;
  rows.on_row = &on_row;
  constexpr std::size_t kSlice = 64 * 1024;
  while (!data.empty()) {
    for (std::string_view rest = data; !rest.empty();) {
      const std::string_view slice = rest.substr(0, kSlice);
      rest.remove_prefix(slice.size());
      const std::size_t used = csv_parse(&parser.p, slice.data(), slice.size(), RowCollector::on_cell,
                                         RowCollector::on_row_end, &rows);
      if (rows.too_long_line > 0) return too_long_error(name, rows.too_long_line, false);
      if (rows.stopped) return {};
      if (used != slice.size()) {
        // The line of the fault: the row's first line and the line ends in
        // its quoted cells before it.
        if (csv_error(&parser.p) == CSV_EPARSE) return quoting_error(name, rows.line + rows.inner_line_ends);
        return fmt::format("{}:{}: {}", name, rows.line, csv_strerror(csv_error(&parser.p)));
      }
      if (rows.row_bytes() + parser.p.entry_pos > kMaxRowBytes)
        return too_long_error(name, rows.line, parser.p.quoted != 0);
    }
    if (!in) break;
    in.read(block.get(), static_cast<std::streamsize>(kBlock));
    got = static_cast<std::size_t>(in.gcount());
    data = std::string_view(block.get(), got);
  }
  if (csv_fini(&parser.p, RowCollector::on_cell, RowCollector::on_row_end, &rows) != 0 ||
      csv_error(&parser.p) == CSV_EPARSE)
    return fmt::format(
        "{}:{}: a quoted cell that begins in this row is never closed: add its closing quote",
        name, rows.line);
  if (rows.too_long_line > 0) return too_long_error(name, rows.too_long_line, false);
  return {};
}

std::string quote_cell(std::string_view cell, char delimiter) {
  bool needs = cell.find_first_of(std::string{delimiter} + "\"\r\n") != std::string_view::npos;
  if (!cell.empty() && (cell.front() == ' ' || cell.front() == '\t' || cell.back() == ' ' ||
                        cell.back() == '\t'))
    needs = true;
  if (!needs) return std::string(cell);
  std::string out = "\"";
  for (char c : cell) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace talven::tables
