// The options that say how a table is read (`talven analyze data.csv`):
// its form, the columns of its roles, the truth codes, which test columns
// hold ratings and which end of each test indicates an actually-positive
// case.  They are registered on the analyze command
// beside the options every input shares, and taken into Options::table once
// the command line is parsed.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli.hpp"
#include "results/results.hpp"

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

// Takes the table options into o.table and o.table_flags; a usage error
// text (a malformed --direction, a long-table option without --long), or
// an empty text.
std::string take_table_options(const TableArgs& args, Options& o);

// A table's notice for standard error: its text, which begins with the file
// (and line), the kind marked after them as for an input file's notices:
// "scores.csv:12: warning: row refused: ...".
std::string marked_notice(const results::Notice& n);

// `talven analyze` of a table: read into a study in memory, analysed through
// the engine's in-memory entry, its outputs written as for an input file.
int analyze_table(const Options& o, std::ostream& out, std::ostream& err, Clock& clock);

// The analysis of o.file when it is a table (by its name or first line, or
// as --long says).  Table options given for an input file (or for standard
// input, which is read as one) are a usage error.  Nothing (nullopt) for an
// input file.
std::optional<int> analyze_if_table(const Options& o, std::ostream& out, std::ostream& err, Clock& clock);

}  // namespace talven::cli
