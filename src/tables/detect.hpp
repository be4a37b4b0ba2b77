// Which kind of input a file is: a TALVEN input file, a table, or neither
// (binary data, UTF-16 text, a spreadsheet workbook), from its name and its
// first bytes.
//
// A file named .csv or .tsv is a table.  A file named .txt is a table when
// its first line holds delimiters (commas, semicolons or TABs) and the line
// after it is not the marker line of an input file ("VEN"): such a file is
// never taken for an input file of the old form, whose title line may hold
// a comma but whose data are not a table.  Any other file is an input file.
#pragma once

#include <string>
#include <string_view>

namespace talven::tables {

enum class InputKind { InputFile, Table, NotText };

struct Detected {
  InputKind kind = InputKind::InputFile;
  std::string why;  // NotText: what the file is and what to do
};

// From the file's name and its first bytes (a few kilobytes).
Detected detect_input(std::string_view name, std::string_view head);

// From the file itself; a file that cannot be opened is an InputFile (its
// reader names the fault).
Detected detect_input_file(const std::string& path);

// The dialogue's one line for an input file that is a table, or an empty
// text: "The input file scores.csv is a table: ..." with the commands that
// analyse it or convert it into an input file.
std::string table_given(const std::string& path);

// The extension of `name` in lower case, without the dot ("csv"), or "".
std::string extension(std::string_view name);

}  // namespace talven::tables
