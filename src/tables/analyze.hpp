// A table analysed as an input file is: its study read, its conditions'
// decimals kept for the report's echo, and the study handed to the engine.
// A table may hold any number of tests; the engine takes up to five
// conditions at once, so a table of more is analysed pair by pair, each pair
// numbered by its columns.
#pragma once

#include <optional>
#include <ostream>
#include <string_view>
#include <string>

#include "pipeline/study.hpp"
#include "results/results.hpp"
#include "tables/tables.hpp"

namespace talven::tables {

// When a study of more than two tests is analysed by its first two only (no
// tests chosen), the notice that says which were left out and how to
// include them; nothing otherwise.
std::optional<results::Notice> tests_left_out(const pipeline::Study& study, std::string_view name);

struct TableAnalysis {
  std::string error;         // the table cannot be used: "file:line: ..."
  results::Results results;  // input, title, analyses, the table's notices
  Source source;             // what the table gave
};

// The analyses of the table file `path`, as `choices` say (conditions are
// numbered by the order of the test columns, or of the tests of a long
// table).  The report is appended to `report_text` when it is given.
TableAnalysis analyze_table(const std::string& path, const TableOptions& options,
                            const pipeline::Choices& choices, std::string* report_text = nullptr);

// The same for a study already read, the report of each analysis written
// to `report` (when given) as it is made.
TableAnalysis analyze_table_study(TableStudy study, const std::string& path,
                                  const pipeline::Choices& choices, std::ostream* report);

}  // namespace talven::tables
