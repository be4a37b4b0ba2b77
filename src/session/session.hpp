// The session driver: the program's entry and its outer loop.
#pragma once

#include <memory>

#include "state/state.hpp"

namespace talven::session {

// The program's outer loop on an initialised state (console and clock
// wired): the banner, the file set-up dialogue and the runs, until the user
// quits or the input cannot be used.  Returns the process exit status.
int main(State& st);

// The current local date into st.the_date (DD-Mon-YY) and time into
// st.the_time (HH:MM:SS).
void MYDATEANDTIME(State& st);

// ---- Stages of a run, shared by the dialogue and the command line ----------

// Working counts of a run: the numbers of actually-negative and
// actually-positive cases handed to the readers and the trapezoidal area, and
// the number of data sets of the input (itests is lowered to the number of
// conditions analysed).
struct RunCounts {
  int mn = 1;
  int ms = 1;
  int ttests = 0;
};

// The first total of a matrix-form input file (condition 1's actually-
// negative cases) into blk2.emn(2).  Returns 0; 1 when the file ended first
// (after its message: the session starts over); 2 when the total is not a
// number (after its messages: the program ends).
int read_first_total(State& st);

// The case lists of the input (actually-negative, then actually-positive
// cases) and the pairing of the selected data sets; itests becomes the
// number of conditions analysed.
void read_case_lists(State& st, RunCounts& rc);

// The category-count matrices of the input.  False when the input ended
// early (after its message: the session starts over).
bool read_matrix_data(State& st, RunCounts& rc);

// Categorisation and collapsing of the selected pair's case lists.
void categorize_pair(State& st);

// After the echo and the test choice: the pairing of the cases (paired,
// unpaired or partially paired), the trapezoidal areas and the category
// slots of each condition.
void pair_and_areas(State& st, RunCounts& rc);

// With all pairs: advance to the next pair and take its data sets'
// preferences and cases.  False when no pair is left.
bool next_pair(State& st, const RunCounts& rc);

// Run the program with the given console and clock until it ends; returns the
// process exit status.
int run_program(Console& con, Clock& clock);

// Run the program on standard input and output with the local clock.
int run_console_program();

// The local date and time.
std::unique_ptr<Clock> make_local_clock();

}  // namespace talven::session
