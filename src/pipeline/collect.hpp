// Filling the results record from the shared analysis state at the end of an
// analysis: the one place where the record is written.
#pragma once

#include <string>

#include "estimation/estimation.hpp"
#include "results/results.hpp"
#include "state/state.hpp"
#include "textio/format.hpp"

namespace talven::pipeline {

// The record of the analysis just run by estimation::bvest2, which ended
// as `end`.  Its failure messages are also its error notices.
results::Analysis collect(const State& st, estimation::RunEnd end);

// The text of a record layout as one line: its lines joined by single
// blanks, surrounding blanks dropped.
std::string one_line(const char* layout, const textio::Values& values);

}  // namespace talven::pipeline
