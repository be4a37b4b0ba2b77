// Reader studies from files: the iMRMC form (header lines, then after a
// line "BEGIN DATA:" one reading a row, `reader,case,modality,score`, with
// truth rows `-1,case,<any>,0|1`) and long tables (one reading a row,
// `reader,modality,case,truth,rating`, columns found by name).
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "mrmc/study.hpp"
#include "results/results.hpp"
#include "tables/cells.hpp"

namespace talven::mrmc {

// The columns of a long table; empty names are found by their usual names.
// Its truth codes (an iMRMC file's truth is 0 or 1).
struct TableColumns {
  std::string reader, modality, case_id, truth, value;
  tables::TruthCodes truth_codes;
};

// A study read from a file, or what keeps it from being read (`error`,
// "file:line: what is wrong: what to do").
struct StudyFile {
  std::string error;
  std::string form;  // "iMRMC" or "long table"
  std::vector<std::string> header;  // a long table's column names, as its first row gives them
  ReaderStudy study;
  std::vector<results::Notice> notices;
};

// Whether a file's text is in the iMRMC form: a line "BEGIN DATA:".
bool is_imrmc(std::string_view text);

// The study of an iMRMC text named `name` in messages.  Header lines "NR:",
// "N0:", "N1:" and "NM:" (readers, actually-negative and actually-positive
// cases, modalities), when present, must agree with the data.
StudyFile read_imrmc(std::string_view text, const std::string& name);

// The study of a file in either form; `strict` makes a refused table row an
// error.
StudyFile read_study_file(const std::string& path, const TableColumns& columns, bool strict);

// The same for the text of a file already read, named `name` in messages.
StudyFile read_study_text(const std::string& text, const std::string& name, const TableColumns& columns,
                          bool strict);

}  // namespace talven::mrmc
