// Tables as input: a wide table (one row per case: a truth column and one
// column per test) or a long table (one row per reading: case, truth, test
// or modality, value, and optionally the reader), read into a study held in
// memory for the engine, or, for reader studies, into the readings
// themselves.
//
// Nothing here stops at the first odd row in silence: a cell that cannot be
// read is an error naming the file, line, column and what was expected; a
// row that cannot be used (a cell count that does not match the header, a
// missing truth or identifier) is refused and named in a notice, or is an
// error when strict reading is asked for.
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pipeline/study.hpp"
#include "results/results.hpp"
#include "tables/cells.hpp"
#include "tables/csv.hpp"

namespace talven::tables {

// A row of the table that was not used, with the reason.
struct Refusal {
  long line = 0;
  std::string reason;
};

// What a table gave: its form, the columns each condition's values came
// from, the rows read (the header not counted) and the rows refused.  A
// table of millions of faulty rows costs no memory for each: the first
// kRefusalsKept refusals are kept with their reasons, the rest only counted
// (`refused_total` counts them all).
struct Source {
  static constexpr std::size_t kRefusalsKept = 1000;
  std::string form;                              // "wide table" or "long table"
  std::string delimiter;                         // "comma", "semicolon" or "TAB"
  std::vector<std::vector<std::string>> columns; // per condition
  std::string case_column;                       // the cases' identifier column ("" for none)
  long rows_read = 0;
  std::vector<Refusal> refused;                  // the first kRefusalsKept
  long refused_total = 0;                        // every row refused
};

// --- Long tables: one row per reading ------------------------------------

// The columns of a long table.  An empty name means: found by its usual
// names (without regard to case): case, case_id, caseid, id; truth, disease,
// status, label, class, outcome; reader, reader_id; modality, treatment,
// test; value, rating, score.  Only the reader column may be absent.
struct LongOptions {
  std::string case_column, truth_column, reader_column, modality_column, value_column;
  TruthCodes truth;
  bool strict = false;  // a refused row is an error
};

// One reading: indices into the identifier lists of its table.
struct Reading {
  std::size_t reader = 0;
  std::size_t modality = 0;
  std::size_t case_index = 0;
  double value = pipeline::kNoValue;  // NaN when the cell is missing
  long line = 0;
  int decimals = 0;                   // the decimals the value is written with
};

struct LongTable {
  // Empty when the table was read; otherwise "file:line: what is wrong: what
  // to do", and the rest of the record is incomplete.
  std::string error;
  // The error comes from the options: they name a column the table does not
  // have.
  bool option_error = false;
  Dialect dialect;
  std::vector<std::string> header;
  // The columns used, as the header names them (reader_column empty when the
  // table has none).
  std::string case_column, truth_column, reader_column, modality_column, value_column;
  TruthCodes truth;  // the codes the truth column was read with
  // Identifiers as text, in the order of their first row.  Without a reader
  // column `readers` holds one empty name.
  std::vector<std::string> readers, modalities, cases;
  std::vector<char> case_positive;  // per case: 1 actually-positive, 0 actually-negative
  std::vector<long> case_line;      // per case: the first line that gave its truth
  std::vector<Reading> readings;    // in the order of the file
  long rows_read = 0;
  std::vector<Refusal> refused;  // the first Source::kRefusalsKept
  long refused_total = 0;        // every row refused
  std::vector<results::Notice> notices;  // decimal commas, refused rows
};

LongTable read_long_table(std::istream& in, std::string_view name, const LongOptions& options);
LongTable read_long_table_file(const std::string& path, const LongOptions& options);

// --- Conditions of a study -----------------------------------------------

// How the conditions (test columns, or tests of a long table) are analysed:
// the ones whose results are ratings (the others are continuous), and the
// ones whose small values (for ratings: category 1) indicate an
// actually-positive case.
struct ConditionOptions {
  std::vector<std::string> ratings;
  std::vector<std::pair<std::string, pipeline::Direction>> directions;
  bool all_ratings = false;  // every condition is a rating
};

// "A=low" or "A=high" (several separated by commas) added to `out`; an error
// text, or an empty text.
std::string parse_directions(std::string_view text,
                             std::vector<std::pair<std::string, pipeline::Direction>>& out);

// The identifiers of a study's cases, by group and position (as the
// conditions' values), and the column they came from.
struct CaseIds {
  std::string column;
  std::vector<std::string> negative, positive;
};

// A study read from a table, with what the table gave and what was said.
struct TableStudy {
  std::string error;  // as LongTable::error
  bool option_error = false;  // as LongTable::option_error, or a test the options name
  Dialect dialect;
  pipeline::Study study;
  std::vector<int> decimals;  // per condition: the most decimals its values are written with
  Source source;
  std::vector<results::Notice> notices;
  CaseIds case_ids;  // when asked for (keep_case_ids) and the table has them
};

// The study of a long table: one condition per test (per reader and test
// when the table has readers), the cases paired by their identifiers, a
// missing reading a missing value.
TableStudy long_table_study(const LongTable& table, std::string_view name,
                            const ConditionOptions& conditions, bool keep_case_ids = false);

// --- Wide tables: one row per case ---------------------------------------

// Whether a wide table's column of this name (without regard to case) holds
// the case identifiers, which are not a test: one of the case role's names.
// A test written into a wide table under such a name is renamed.
bool is_case_column_name(std::string_view name);

// The columns of a wide table.  An empty truth column is found by name
// (truth, then disease, status, label, class, outcome); no tests named means
// every other column except one named id, case, case_id or caseid (the
// cases' identifier, named in the source).
struct WideOptions {
  std::string truth_column;
  TruthCodes truth;
  std::vector<std::string> tests;
  ConditionOptions conditions;
  bool strict = false;
  bool keep_case_ids = false;  // the cases' identifiers into TableStudy::case_ids (either form)
};

TableStudy read_wide_table(std::istream& in, std::string_view name, const WideOptions& options);

// --- Either form ----------------------------------------------------------

// The options of a table on the command line: the form, the columns, the
// truth codes, the conditions' types and directions, strict reading.
struct TableOptions {
  bool long_form = false;
  WideOptions wide;   // its truth codes, conditions and strict flag serve both forms
  LongOptions long_columns;
};

// The study of the table file `path`, wide or long as the options say.
TableStudy read_table_file(const std::string& path, const TableOptions& options);

// The same for a table read from `in`, named `name` in messages.
TableStudy read_table(std::istream& in, const std::string& name, const TableOptions& options);

// The title a table's study gets: its file name without the folders.
std::string table_title(std::string_view name);

}  // namespace talven::tables
