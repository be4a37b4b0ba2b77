// Converting between the file forms: a table (wide or long, .csv or .tsv)
// into a TALVEN input file (.roc), an input file into a wide table, or a
// table into a wide table of the other delimiter.  The form of each file
// comes from its extension.  Values are written so that they read back as
// the same numbers.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "results/results.hpp"
#include "tables/tables.hpp"

namespace talven::tables {

enum class FileForm { InputFile, CsvTable, TsvTable };

// The form named by a file's extension (.roc, .csv, .tsv), if any.
std::optional<FileForm> form_of(const std::string& path);

// Reads an input file into a study (the command line's own route); its
// error text is empty when the file was read.
using InputFileReader = std::function<TableStudy(const std::string& path)>;

struct Conversion {
  std::string error;                     // "file:line: ..." when nothing was written
  bool usage = false;                    // the error is in the command (the forms)
  std::vector<results::Notice> notices;  // refused rows, cut descriptions, how to analyse
  std::string text;                      // prepare_conversion: the whole file to write
};

// The conversion of `in` into the form of `out`, made but not written: the
// file's whole text in `text` (empty on an error).  A table is read by
// `options`; an input file by `read_input`.  `out` names the form and is
// checked not to be `in`.
Conversion prepare_conversion(const std::string& in, const std::string& out, const TableOptions& options,
                              const InputFileReader& read_input);

// prepare_conversion, and `out` written: only when the whole conversion
// succeeded, whole (through a scratch file renamed into place), and never
// over `in`.
Conversion convert(const std::string& in, const std::string& out, const TableOptions& options,
                   const InputFileReader& read_input);

}  // namespace talven::tables
