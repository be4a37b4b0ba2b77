// A TALVEN input file read into a study in memory, so that it can be
// written as a table (talven convert) -- the inverse of writing a study as
// an input file.  The file is read by the input files' own readers, exactly
// as an analysis reads it, but with nothing asked and nothing analysed: the
// title, the descriptions, the preference words and the data of its first
// input.
#pragma once

#include <string_view>

#include "state/state.hpp"
#include "tables/tables.hpp"

namespace talven::tables {

// The study of the input file open on the input unit of `st` (as an
// analysis command opens it: unit 2, no line read yet); `name` names it in
// messages.  Every data set of the file becomes a condition, in the file's
// order: its description, its type and direction from its preference word,
// and either its case values (the actually-negative and actually-positive
// cases in the order of their lines, a missing value "#" as
// pipeline::kNoValue, each case line one case of every condition, so that
// paired cases stay paired; a line without any value is dropped, as the
// readers drop it) or its category counts (matrix form, each matrix
// independent data).  The decimals the values are written with are kept per
// condition.  Both forms are read: the current form, and the old form (one
// or two conditions, case lists or counts).
//
// The reading stops at the first error a reader reports (the error, with
// its line: "file:line: ..."), and at an input that needs an answer at the
// keyboard.  A case line the readers skip is refused (its line and why, in
// the source and a notice); lines after the first input -- further inputs,
// which a table cannot hold -- are named in a warning; the test line after
// the data is named in a notice (a table holds data, not the choice of
// test).
TableStudy read_input_file_study(State& st, std::string_view name);

// What an input file gave, once its data have been read into `st`: the
// form "roc" (also for the old form), each of its `conditions` data sets
// named by its description, the case lines read (for counts: the cases
// they count) and the case lines the readers skipped, from the notices
// still held in `st` (take them after this).
Source input_file_source(const State& st, int conditions, bool counts);

// The source as the results record holds it.
results::Source source_record(const Source& source);

}  // namespace talven::tables
