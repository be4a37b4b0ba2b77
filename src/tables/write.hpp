// A study written out: as a TALVEN input file (current form, list data) or
// as a wide table, each value in the shortest text that reads back as the
// same number, so that a file converted one way and back holds the same
// values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pipeline/study.hpp"
#include "results/results.hpp"

namespace talven::tables {

struct CaseIds;

// `text`, read as Latin-1 (ISO 8859-1), in UTF-8.
std::string latin1_to_utf8(std::string_view text);

// `text` cut to at most `bytes` bytes without splitting a UTF-8 character.
std::string cut_utf8(std::string_view text, std::size_t bytes);

// The study as an input file: title, "VEN", the quoted descriptions (cut to
// 12 characters, with a notice), one preference word per condition (CLL,
// CSL, DNL or D1L), the actually-negative case lines, "******", the
// actually-positive case lines, "******"; "#" for a missing value; lines end
// with CR LF.  `name` names the source in notices.  An input file holds at
// most five data sets and 80 columns a line: a study that does not fit is
// refused with a message in `error` (the text returned is then empty).
std::string write_input_file(const pipeline::Study& study, std::string_view name,
                             std::vector<results::Notice>& notices, std::string& error);

// The study as a wide table separated by `delimiter`: a column "truth"
// (0 actually-negative, 1 actually-positive) and one column per condition
// named by its description (made unique), one row per case; a missing value
// is an empty cell.  Category counts become one row per case with the
// category number as its value.  A notice gives the options that analyse the
// table as the study was analysed (ratings and directions, which a table
// does not hold).
//
// With `ids` (the cases' identifiers, one per case of each group) the table
// begins with their column.
std::string write_wide_table(const pipeline::Study& study, char delimiter, std::string_view out_name,
                             std::vector<results::Notice>& notices, const CaseIds* ids = nullptr);

}  // namespace talven::tables
