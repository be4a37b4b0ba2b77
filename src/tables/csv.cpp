// Splitting a table file into rows of cells, with libcsv doing the RFC 4180
// part.  The file is read in large blocks and fed to the parser whole.  The
// parser reports every line end outside a quoted cell (CSV_REPALL_NL), which
// counts the lines, together with the line ends inside quoted cells (which
// the parser hands over as part of the cell); a row that holds a quoted line
// end keeps the line of its first cell.
#include "tables/csv.hpp"

#include <csv.h>

#include <algorithm>
#include <array>
#include <vector>

#include <fmt/format.h>

namespace talven::tables {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The blanks that libcsv trims around an unquoted cell: blanks and TABs
// (its own test, unless told otherwise), except that a TAB-separated file
// trims blanks only.
int blank_only(unsigned char c) { return c == ' '; }

struct RowCollector {
  const RowHandler* on_row = nullptr;
  std::string cells;                           // the cells of the current row, end to end
  std::vector<std::size_t> ends;               // where each cell ends in `cells`
  std::vector<std::string_view> views;
  long line = 1;              // the line the current row starts on
  long inner_line_ends = 0;   // line ends inside the current row's quoted cells
  bool stopped = false;

  static void on_cell(void* data, std::size_t len, void* self) {
    auto& c = *static_cast<RowCollector*>(self);
    if (c.stopped) return;
    if (len > 0) {
      const char* text = static_cast<const char*>(data);
      c.cells.append(text, len);
      // Cells are short: counted inline rather than searched for first.
      c.inner_line_ends += std::count(text, text + len, '\n');
    }
    c.ends.push_back(c.cells.size());
  }

  // The end of a row (a line end or the end of the file), or a line end
  // outside any row (a blank line, the LF of a CR LF).
  static void on_row_end(int ch, void* self) {
    auto& c = *static_cast<RowCollector*>(self);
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
    if (ch == '\n') ++c.line;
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

}  // namespace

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

std::string read_rows(std::istream& in, std::string_view name, Dialect& dialect,
                      const RowHandler& on_row) {
  constexpr std::size_t kBlock = 1 << 20;
  std::string block(kBlock, '\0');

  in.read(block.data(), static_cast<std::streamsize>(kBlock));
  std::size_t got = static_cast<std::size_t>(in.gcount());
  std::string_view data(block.data(), got);

  if (FileKind kind = sniff(data.substr(0, 4096)); kind != FileKind::Text)
    return fmt::format("{}: {}", name, not_text_reason(kind));
  dialect.bom = data.substr(0, kBom.size()) == kBom;
  if (dialect.bom) data.remove_prefix(kBom.size());

  // The header is the first line that holds more than blanks.
  {
    std::string_view rest = data;
    long line = 1;
    for (;;) {
      std::size_t nl = rest.find('\n');
      std::string_view first = rest.substr(0, nl);
      if (first.find_first_not_of(" \t\r") != std::string_view::npos) {
        dialect.delimiter = find_delimiter(first);
        if (dialect.delimiter == '\0')
          return fmt::format(
              "{}:{}: the first row does not name columns separated by commas, semicolons or "
              "TABs: a table's first row names its columns, for example truth,score",
              name, line);
        break;
      }
      if (nl == std::string_view::npos) return fmt::format("{}: holds no rows", name);
      rest.remove_prefix(nl + 1);
      ++line;
    }
  }

  Parser parser(CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL);
  if (!parser.ready) return fmt::format("{}: could not start reading (out of memory)", name);
  csv_set_delim(&parser.p, static_cast<unsigned char>(dialect.delimiter));
  if (dialect.delimiter == '\t') csv_set_space_func(&parser.p, blank_only);

  RowCollector rows;
  rows.on_row = &on_row;
  while (!data.empty()) {
    const std::size_t used = csv_parse(&parser.p, data.data(), data.size(), RowCollector::on_cell,
                                       RowCollector::on_row_end, &rows);
    if (rows.stopped) return {};
    if (used != data.size()) {
      // The line of the fault: the row's first line and the line ends in
      // its quoted cells before it.
      if (csv_error(&parser.p) == CSV_EPARSE) return quoting_error(name, rows.line + rows.inner_line_ends);
      return fmt::format("{}:{}: {}", name, rows.line, csv_strerror(csv_error(&parser.p)));
    }
    if (!in) break;
    in.read(block.data(), static_cast<std::streamsize>(kBlock));
    got = static_cast<std::size_t>(in.gcount());
    data = std::string_view(block.data(), got);
  }
  if (csv_fini(&parser.p, RowCollector::on_cell, RowCollector::on_row_end, &rows) != 0 ||
      csv_error(&parser.p) == CSV_EPARSE)
    return fmt::format(
        "{}:{}: a quoted cell that begins in this row is never closed: add its closing quote",
        name, rows.line);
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
