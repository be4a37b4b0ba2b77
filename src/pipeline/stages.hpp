// The stages of the analysis of one input, as named steps that ask nothing
// themselves.  The dialogue and the command line call them in the same
// order (read the title and descriptions, the preferences, the data; then
// for each pair: categorise, echo, choose the test, pair and areas, fit and
// report, next pair), and the in-memory entry (analyze_study) fills the
// state as the readers would and runs the pair stages alike.
//
// Every stage works on the shared analysis state it is given and on nothing
// else: two states may be analysed at once on separate threads.
#pragma once

#include <optional>

#include "pipeline/measures_record.hpp"
#include "input/input.hpp"
#include "results/results.hpp"
#include "state/state.hpp"

namespace talven::pipeline {

// Working counts of a run: the numbers of actually-negative and
// actually-positive cases handed to the readers and the trapezoidal area, and
// the number of data sets of the input (itests is lowered to the number of
// conditions analysed).
struct RunCounts {
  int mn = 1;
  int ms = 1;
  int ttests = 0;
};

// The current local date into st.the_date (DD-Mon-YY) and time into
// st.the_time (HH:MM:SS), from the state's clock.  Without a clock the
// fields are left as they are.
void MYDATEANDTIME(State& st);

// The start of a run, once its title has been read: no pair in turn, no
// pairing known, no cases counted, no decimals seen, one data set selected,
// and condition 1's categories from the preference digits prefs(7), prefs(8).
// (The direction signs are cleared before the title is read, since an
// old-form file's type line sets the first one.)
void start_run(State& st, RunCounts& rc);

// The first total of a matrix-form input file (condition 1's actually-
// negative cases) into blk2.emn(2).  Returns 0; 1 when the file ended first
// (after its message: the session starts over); 2 when the total is not a
// number (after its messages: the program ends).
int read_first_total(State& st);

// The matrices of category counts of the input (from the file or the
// keyboard, `questions` asked on the way when given; see input::readcmd),
// held by stored category as read.  False when the input ended early or its
// counts cannot be used (after its message: the dialogue starts over).
bool read_matrix_counts(State& st, input::ReaderQuestions* questions);

// The end of reading category counts, once they are held by stored
// category: the case counts, the data sets read, unpaired data when the
// second condition has no matrix, the keys of conditions whose category 1
// is the most indicative one, and the collapsing of empty categories.
// Shared by the run of an input (pipeline/run.cpp) and a study's counts
// (pipeline/study.cpp).
void end_matrix_data(State& st, RunCounts& rc);

// The case lists of the input (actually-negative, then actually-positive
// cases) and the pairing of the selected data sets; itests becomes the
// number of conditions analysed.
void read_case_lists(State& st, RunCounts& rc);

// Categorisation and collapsing of the selected pair's case lists.
void categorize_pair(State& st);

// After the echo and the test choice: the pairing of the cases (paired,
// unpaired or partially paired), the trapezoidal areas and the category
// slots of each condition.
void pair_and_areas(State& st, RunCounts& rc);

// The analysis run of the prepared pair (estimation, which writes the
// report) and the record of its results, with the notices said since they
// were last taken (the categorisation of the pair, the fit) first.
results::Analysis fit_and_report(State& st);

// fit_and_report, and then the measures beyond the report added to the
// record of a successful analysis (empirical areas, DeLong's test, the
// thresholds, and partial areas over `band` when one is given).  The case
// values are taken before the fit, which may merge categories.
results::Analysis fit_and_measure(State& st, const std::optional<Band>& band);
// The same with every measure choice: the band, the figures read off the
// curves and the simultaneous band.
results::Analysis fit_and_measure(State& st, const MeasureChoice& choice);
// The notices the readers and stages have said since they were last taken,
// as results notices; the state forgets them.
std::vector<results::Notice> take_notices(State& st);

// With all pairs: advance to the next pair and take its data sets'
// preferences and cases.  False when no pair is left.
bool next_pair(State& st, const RunCounts& rc);

// The two decimal digits of a category number held in prefs(p), prefs(p+1)
// as a number, and a number of categories (0 to 99) written into them.
int category_digits(char tens, char units);
void set_category_digits(char& tens, char& units, int n);

}  // namespace talven::pipeline
