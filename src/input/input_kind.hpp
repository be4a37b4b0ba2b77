// Which kind of input a file is: a TALVEN input file, a table, or neither
// (binary data, UTF-16 text, a spreadsheet workbook), from its name and its
// first bytes.  The dialogue and the command line both ask this before they
// read a file, so that a table is never taken for an input file of the old
// form and a workbook is named as what it is.
//
// A file named .csv or .tsv is a table.  A file named .txt is a table when
// its first line holds delimiters (commas, semicolons or TABs) and the line
// after it is not the marker line of an input file ("VEN"): an old-form
// input file's title may hold a comma, but its next line holds none.  Any
// other file is an input file.
#pragma once

#include <string>
#include <string_view>

namespace talven::input {

// What the first bytes of a file say it is.
enum class FileKind { Text, Empty, Binary, Utf16, Workbook, OldWorkbook };

// The kind of the file that begins with `head` (its first few kilobytes).
FileKind sniff(std::string_view head);

// The reason a file of kind `kind` cannot be read as a table or an input
// file, with what to do ("is an Excel workbook (.xlsx): save it as CSV ..."),
// or an empty text for Text.
std::string not_text_reason(FileKind kind);

// The delimiter of a header row: the one of comma, semicolon and TAB that
// occurs most often outside quotes (comma on a tie), or '\0' when none does.
char find_delimiter(std::string_view header_line);

enum class InputKind { InputFile, Table, NotText };

struct Detected {
  InputKind kind = InputKind::InputFile;
  std::string why;  // NotText: what the file is and what to do
};

// From the file's name and its first bytes (a few kilobytes).
Detected detect_input(std::string_view name, std::string_view head);

// From the file itself; a file that cannot be opened, or is no regular file
// (a folder, a FIFO, a device: never opened here), is an InputFile (its
// reader names the fault).
Detected detect_input_file(const std::string& path);

// The dialogue's one line for an input file that is a table, or an empty
// text: "The input file scores.csv is a table, ..." with the command that
// analyses it.
std::string table_given(const std::string& path);

// The extension of `name` in lower case, without the dot ("csv"), or "".
std::string extension(std::string_view name);

}  // namespace talven::input
