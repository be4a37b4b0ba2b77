// Splitting table files: delimiters found from the header row, RFC 4180
// quoting, line ends, the byte-order mark, the line each row starts on, and
// files that are not tables.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tables/csv.hpp"

namespace talven::tables {
namespace {

// Feeds read_rows text held in memory and compares the rows, the dialect and the error it gives
// back. read_text flattens each row into one string, its line number and then its cells, so a
// whole table compares as one vector. Rows arrive through a callback, which means those delivered
// before an error stay in Read beside that error. The other tests cover sniff, which tells kinds
// of files by their first bytes, quote_cell, whose output is read back through read_rows, and
// is_utf8.
struct Read {
  std::string error;
  Dialect dialect;
  std::vector<std::string> rows;  // "line: cell|cell|cell"
};

// The name is an input too: it begins the error messages, and its extension can settle the
// delimiter. The default t.csv leaves the delimiter to be found from the content.
Read read_text(const std::string& text, const char* name = "t.csv") {
  Read r;
  std::istringstream in(text);
  r.error = read_rows(in, name, r.dialect, [&](std::span<const std::string_view> cells, long line) {
    std::string row = std::to_string(line) + ":";
    for (std::size_t i = 0; i < cells.size(); ++i) row += (i ? "|" : " ") + std::string(cells[i]);
    r.rows.push_back(row);
    return true;
  });
  return r;
}

struct DialectCase {
  const char* what;
  std::string text;
  char delimiter;
  bool bom;
  std::vector<std::string> rows;
};

TEST(ReadRows, DialectsQuotingLineEndsAndLines) {
  const DialectCase cases[] = {
      {"comma, LF", "truth,score\n0,1.5\n1,2.5\n", ',', false, {"1: truth|score", "2: 0|1.5", "3: 1|2.5"}},
      {"semicolon, CRLF", "truth;score\r\n0;1,5\r\n1;2,5\r\n", ';', false,
       {"1: truth|score", "2: 0|1,5", "3: 1|2,5"}},
      {"TAB, blanks kept inside cells", "truth\tscore\tnote\n0\t1\ta b\n", '\t', false,
       {"1: truth|score|note", "2: 0|1|a b"}},
      {"TAB, an empty cell between TABs", "a\tb\tc\n1\t\t3\n", '\t', false, {"1: a|b|c", "2: 1||3"}},
      {"TAB, blanks around cells trimmed", "a\tb\n 1 \t 2\n", '\t', false, {"1: a|b", "2: 1|2"}},
      {"comma, blanks and TABs around cells trimmed", "truth , score\n 0\t,\t1.5 \n", ',', false,
       {"1: truth|score", "2: 0|1.5"}},
      {"byte-order mark", "\xEF\xBB\xBFtruth,score\n1,2\n", ',', true, {"1: truth|score", "2: 1|2"}},
      {"quoted delimiter, quote and line end; the next row keeps its line",
       "name,truth\n\"a, \"\"b\"\"\",1\n\"two\nlines\",0\nlast,1\n", ',', false,
       {"1: name|truth", "2: a, \"b\"|1", "3: two\nlines|0", "5: last|1"}},
      {"blank lines skipped, lines still counted", "\n\ntruth,score\n\n0,1\r\n\r\n1,2", ',', false,
       {"3: truth|score", "5: 0|1", "7: 1|2"}},
      {"more semicolons than commas", "a;b;c,d\n1;2;3,4\n", ';', false, {"1: a|b|c,d", "2: 1|2|3,4"}},
      {"a delimiter inside quotes does not count", "\"a;b\",c\n1,2\n", ',', false, {"1: a;b|c", "2: 1|2"}},
      {"empty cells at the end", "a,b,c\n1,,\n", ',', false, {"1: a|b|c", "2: 1||"}},
      // A lone CR ends a line as LF and CR LF do.
      {"CR line ends counted", "truth,score\r0,1\r\r1,2\r", ',', false, {"1: truth|score", "2: 0|1", "4: 1|2"}},
      {"CR, CR LF and LF mixed", "a,b\r1,2\r\n3,4\n\r5,6", ',', false, {"1: a|b", "2: 1|2", "3: 3|4", "5: 5|6"}},
      {"a CR inside a quoted cell counts", "name,truth\r\"two\rlines\",0\rlast,1\r", ',', false,
       {"1: name|truth", "2: two\rlines|0", "4: last|1"}},
      // The delimiter is looked for in the first row, whose quoted cells may
      // hold line ends.
      {"a quoted line end in the first header cell", "\"truth\nstatus\";score\n0;1\n", ';', false,
       {"1: truth\nstatus|score", "3: 0|1"}},
      {"a quoted CR LF in the header, after blank lines", "\r\n\"a\r\nb\"\tc\r\n1\t2\r\n", '\t', false,
       {"2: a\r\nb|c", "4: 1|2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Read r = read_text(c.text);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.dialect.delimiter, c.delimiter);
    EXPECT_EQ(r.dialect.bom, c.bom);
    EXPECT_EQ(r.rows, c.rows);
  }
}

// A file named .tsv is split at TABs; otherwise a tie between delimiters in
// the first row is decided by the data rows (as many cells as the first
// row, cells that are numbers), and the choice is told.
TEST(ReadRows, TheDelimiterOfATie) {
  // Counting cells alone does not settle each tie. Under the header "truth;score (0,1)" the row
  // "0;0,5" splits into two cells either way, but commas give "0;0", which is no number, while
  // semicolons give 0 and 0,5. In "a,b,c;d" two commas beat one semicolon, so there is no tie and
  // the choice stays empty.
  const struct {
    const char* what;
    const char* name;
    std::string text;
    char delimiter;
    std::string choice;
  } cases[] = {
      {"a TAB file whose header holds a comma", "t.csv", "truth\tscore, log\n0\t1.5\n1\t2.5\n", '\t',
       "the first row holds as many commas as TABs: the cells are read as separated by TABs, which split the "
       "data rows into its columns and into numbers"},
      {"a semicolon file whose header holds a comma", "t.csv", "truth;score (0,1)\n0;0,5\n1;1,5\n", ';',
       "the first row holds as many commas as semicolons: the cells are read as separated by semicolons, "
       "which split the data rows into its columns and into numbers"},
      {"a comma file whose header holds a semicolon", "t.txt", "truth,a;b\n0,1\n1,2\n", ',',
       "the first row holds as many commas as semicolons: the cells are read as separated by commas, which "
       "split the data rows into its columns and into numbers"},
      {"a tie without data rows", "t.csv", "a;b,c\n", ',',
       "the first row holds as many commas as semicolons: the cells are read as separated by commas (no data "
       "row tells them apart)"},
      {"no tie: nothing told", "t.csv", "a,b,c;d\n1,2,3;4\n", ',', ""},
      {"a .tsv file is split at TABs", "t.tsv", "a,b,c\td\n1,2,3\t4\n", '\t', ""},
      {"a .TSV file too", "T.TSV", "x,y\tz\n1,2\t3\n", '\t', ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Read r = read_text(c.text, c.name);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.dialect.delimiter, c.delimiter);
    EXPECT_EQ(r.dialect.choice, c.choice);
  }
  // A .tsv name rules out falling back to another delimiter: the commas here would split the rows
  // well, yet the file is refused.
  EXPECT_EQ(read_text("a,b\n1,2\n", "t.tsv").error,
            "t.tsv:1: the first row holds no TAB: a .tsv file's cells are separated by TABs (name the file .csv "
            "when they are separated by commas or semicolons)");
}

TEST(ReadRows, RowsLongerThanOneBlockOfTheFile) {
  // Rows cross the boundaries of the blocks the file is read in.
  std::string text = "truth,score\n";
  // The second cell carries the row's own index, so a row lost, repeated or damaged where two
  // blocks meet shows up in the callback's check.
  for (int i = 0; i < 200000; ++i) text += std::to_string(i % 2) + "," + std::to_string(i) + ".25\n";
  long rows = 0;
  long last_line = 0;
  bool in_order = true;
  std::istringstream in(text);
  Dialect d;
  const std::string error = read_rows(in, "big.csv", d, [&](std::span<const std::string_view> cells, long line) {
    // When rows is 0 the row is the header and is not checked. After that, row number rows was
    // written with i = rows - 1, so the second data row must hold "1.25".
    if (rows > 0 && cells[1] != std::to_string(rows - 1) + ".25") in_order = false;
    ++rows;
    last_line = line;
    return true;
  });
  EXPECT_EQ(error, "");
  // The header and 200000 data rows make 200001, and as each row takes one line, the last line has
  // the same number.
  EXPECT_EQ(rows, 200001);
  EXPECT_EQ(last_line, 200001);
  EXPECT_TRUE(in_order);
}

TEST(ReadRows, BrokenQuotingNamesTheLine) {
  const struct {
    std::string text;
    std::string error_start;
  } cases[] = {
      {"a,b\n1,2\n3,\"4\"x\n", "t.csv:3: a quoted cell is not closed where it should be"},
      {"a,b\n1,2\n3,4\"5\n", "t.csv:3: a quoted cell is not closed where it should be"},
      {"a,b\n1,2\n3,\"4\n5,6\n", "t.csv:3: a quoted cell that begins in this row is never closed"},
      {"a,b\n1,2\n\n\r\n3,\"4\n5,6\n", "t.csv:5: a quoted cell that begins in this row is never closed"},
      {"a,b\r1,2\r3,\"4\"x\r", "t.csv:3: a quoted cell is not closed where it should be"},
      {"a,b\r\"x\ry\",1\r3,\"4\"x\r", "t.csv:4: a quoted cell is not closed where it should be"},
      {"a,b\n\"x\ny\",1\n3,\"4\"x\n", "t.csv:4: a quoted cell is not closed where it should be"},
      {"a b c\n1 2 3\n", "t.csv:1: the first row does not name columns separated by commas, semicolons or TABs"},
      {"\n \n", "t.csv: holds no rows"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Read r = read_text(c.text);
    // Only the beginning of the message is compared, so its wording may go on after that; the full
    // text is printed on failure.
    EXPECT_EQ(r.error.substr(0, c.error_start.size()), c.error_start) << r.error;
  }
}

TEST(ReadRows, ARowPastTheLongestIsRefusedWithItsLine) {
  // A row may be as long as the longest; a row past it is refused at its
  // first line (the rows before it are read), whatever makes it long.
  const std::string head = "a,b\n1,2\n";
  // The first three cases are one byte over the limit. In the last one the two halves come to at
  // least the limit less one byte, and the five bytes 3,"4 and line end before them carry the row
  // past it.
  const struct {
    const char* what;
    std::string text;
    std::string error_start;
  } cases[] = {
      {"one long cell", head + std::string(kMaxRowBytes + 1, 'x') + "\n3,4\n",
       "t.csv:3: this row runs on past " + max_row_text() + " without a line end"},
      {"empty cells only", head + std::string(kMaxRowBytes + 1, ',') + "\n3,4\n",
       "t.csv:3: this row runs on past " + max_row_text() + " without a line end"},
      {"the last row, without a line end", head + std::string(kMaxRowBytes + 1, 'x'),
       "t.csv:3: this row runs on past " + max_row_text() + " without a line end"},
      {"a quote left open over many lines", head + "3,\"4\n" + std::string(kMaxRowBytes / 2, '\n') +
                                                std::string(kMaxRowBytes / 2, 'y') + "\n5,6\n",
       "t.csv:3: a quoted cell that begins in this row runs on past " + max_row_text() +
           " without its closing quote"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Read r = read_text(c.text);
    // The message shown on failure is cut to 200 bytes to keep the output readable.
    EXPECT_EQ(r.error.substr(0, c.error_start.size()), c.error_start) << r.error.substr(0, 200);
    // The row after the long one, where there is one, must not appear: reading ends at the
    // refusal.
    EXPECT_EQ(r.rows, (std::vector<std::string>{"1: a|b", "2: 1|2"}));
  }
  // As long as the longest: read whole.
  const std::string cell(kMaxRowBytes - 2, 'z');
  const Read within = read_text(head + "3," + cell + "\n");
  EXPECT_EQ(within.error, "");
  ASSERT_EQ(within.rows.size(), 3u);
  EXPECT_EQ(within.rows[2], "3: 3|" + cell);
}

TEST(Sniff, FilesThatAreNotTablesAreNamed) {
  using namespace std::string_literals;
  // The s suffix keeps NUL bytes inside the strings, where a plain literal would end at the first
  // one. "\x7F" stands apart from "ELF" because E is a hexadecimal digit and would be taken into
  // the escape.
  const struct {
    std::string head;
    FileKind kind;
    const char* words;
  } cases[] = {
      {"truth,score\n1,2\n", FileKind::Text, ""},
      {"", FileKind::Empty, "is empty"},
      {"PK\x03\x04\x14\x00\x06\x00"s, FileKind::Workbook, ".xlsx"},
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\x00\x00"s, FileKind::OldWorkbook, ".xls"},
      {"\xFF\xFEt\x00r\x00"s, FileKind::Utf16, "UTF-16"},
      {"t\x00r\x00u\x00t\x00"s, FileKind::Utf16, "UTF-16"},
      {"\x7F" "ELF\x02\x01\x01\x00"s, FileKind::Binary, "binary"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    EXPECT_EQ(sniff(c.head), c.kind);
    // Empty words are found in whatever text is returned, so for the Text case this line checks
    // nothing and the kind alone counts.
    EXPECT_NE(not_text_reason(c.kind).find(c.words), std::string::npos);
    if (c.kind != FileKind::Text) {
      const Read r = read_text(c.head);
      // read_rows must refuse such content itself, with the same reason and before it delivers a
      // row, even though the name ends in .csv.
      EXPECT_EQ(r.error, "t.csv: " + not_text_reason(c.kind));
      EXPECT_TRUE(r.rows.empty());
    }
  }
}

TEST(QuoteCell, CellsReadBackAsWritten) {
  const std::vector<std::string> cells = {"plain", "a,b", "say \"hi\"", "two\nlines", " padded ", "", "x;y"};
  for (char delim : {',', ';', '\t'}) {
    std::string text;
    for (std::size_t i = 0; i < cells.size(); ++i)
      text += (i ? std::string(1, delim) : "") + quote_cell(cells[i], delim);
    // The delimiter is found from the first row, so this header holds only the one under test. It
    // has two cells and the row below it seven, and read_rows must still deliver that row whole.
    text = "h1" + std::string(1, delim) + "h2\n" + text + "\n";
    std::vector<std::string> got;
    std::istringstream in(text);
    Dialect d;
    long row = 0;
    EXPECT_EQ(read_rows(in, "q.csv", d, [&](std::span<const std::string_view> cs, long) {
                // row counts callbacks, not lines, so 1 is the row of cells even though one of
                // them holds a line end.
                if (row++ == 1)
                  for (auto c : cs) got.emplace_back(c);
                return true;
              }),
              "");
    // The delimiter is printed as its character code, since a TAB would be invisible in the
    // message.
    EXPECT_EQ(got, cells) << "delimiter " << int(delim);
  }
}

TEST(Utf8, WellFormedTextOnly) {
  EXPECT_TRUE(is_utf8("Größe 試験"));
  EXPECT_TRUE(is_utf8(""));
  // The literal is split before the e, which is a hexadecimal digit and would otherwise be read as
  // part of the escape.
  EXPECT_FALSE(is_utf8("Gr\xF6\xDF" "e"));  // Latin-1
  EXPECT_FALSE(is_utf8("\xC3"));            // cut short
  EXPECT_FALSE(is_utf8("\xC0\xAF"));        // overlong
  EXPECT_FALSE(is_utf8("\xED\xA0\x80"));    // a surrogate
}

}  // namespace
}  // namespace talven::tables
