// The options that say how a table is read (`talven analyze data.csv`):
// its form, the columns of its roles, the truth codes, which test columns
// hold ratings and which end of each test indicates an actually-positive
// case.  They are registered on the analyze command
// beside the options every input shares, and taken into Options::table once
// the command line is parsed.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/cli.hpp"
#include "results/results.hpp"
#include "tables/roles.hpp"

namespace CLI {
class App;
}

namespace talven::cli {

// The table options as given on the command line, before they are checked.
struct TableArgs {
  std::string truth, positive, negative, tests, ratings;
  std::vector<std::string> directions;
  bool long_form = false;
  std::string case_column, reader, modality, value;
};

// Adds the table options to `command` (in their own group of its help).
void add_table_options(CLI::App& command, TableArgs& args);

// The option of a column role (--case, --truth, ...) with its aliases, its
// help naming the role's usual names from their declaration: "`prefix`The
// case column (default: case, case_id, caseid or id`note`)".  An empty
// value is refused with the message `empty`.
CLI::Option* add_role_option(CLI::App& command, const tables::ColumnRole& role, std::string& value,
                             const std::string& prefix, const std::string& group, const std::string& note = "",
                             const std::string& empty = "takes a column name");

// --positive and --negative, the truth codes, their defaults from
// tables::TruthCodes.
void add_truth_code_options(CLI::App& command, std::string& positive, std::string& negative,
                            const std::string& group);

// The truth codes given (empty texts: the defaults kept) into `codes`.
void take_truth_codes(const std::string& positive, const std::string& negative, tables::TruthCodes& codes);

// Takes the table options into o.table and o.table_flags; a usage error
// text (a malformed --direction, a long-table option without --long), or
// an empty text.
std::string take_table_options(const TableArgs& args, Options& o);

// A table's notice for standard error: its text, which begins with the file
// (and line), the kind marked after them as for an input file's notices:
// "scores.csv:12: warning: row refused: ...".
std::string marked_notice(const results::Notice& n);

}  // namespace talven::cli
