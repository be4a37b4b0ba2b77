// The run of one input, once for every driver: the title, the descriptions,
// the preferences and the data, then the analysis of each pair.
//
// The run asks nothing itself.  Every choice on the way (how many data sets
// are typed, which data sets to analyse, the preferences of typed data, the
// test and its FPF, whether an old-form file is converted, the form of a
// new input file) is put to the driver's RunQuestions.  The dialogue
// answers them at the keyboard with its own questions; the command line
// answers them from its options and the file's test line; the in-memory
// entry answers the pair questions from its choices.
//
// A driver's answer may throw to end the run (the command line does, on a
// wrong option or an input it cannot use); the state is then left as it
// stands and the driver ends the run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "input/input.hpp"
#include "pipeline/measures_record.hpp"
#include "pipeline/stages.hpp"
#include "results/results.hpp"
#include "state/state.hpp"

namespace talven::pipeline {

// What the fit of each pair gives beyond its report and record.
struct FitChoice {
  bool measures = false;       // the empirical areas, DeLong's test, the thresholds
  std::optional<Band> band;    // and, when given, the partial areas over it
  std::optional<ReadChoice> reads;  // the figures read off the curves, when given
  bool simultaneous_band = false;   // the simultaneous band of each fitted curve
};

// The choices of the analyses of the pairs of a prepared input.
class PairQuestions {
 public:
  virtual ~PairQuestions() = default;
  // The statistical test of two conditions into blk1.tcode (1 bivariate, 2
  // area, 3 TPF) and, for the TPF test, its false-positive fraction into
  // blk1.fp.  Asked once per input, at its first pair of two conditions.
  virtual void choose_test(State& st) = 0;
  // What each fit gives beyond the report: nothing unless asked.
  virtual FitChoice fit_choice() const { return {}; }
  // The record of each analysis as it is made (the pair in turn is still
  // the state's); dropped unless kept.
  virtual void analysed(State& st, results::Analysis an) {
    (void)st;
    (void)an;
  }
};

// The stages of the run after which a driver may look at what was read.
enum class Stage {
  Title,         // the title and the form of the input
  Descriptions,  // the descriptions of its data sets
  Preferences,   // an input file's preference line (case lists, or the
                 // current matrix form before its first total)
  Data           // its case lists or matrices
};

// What the run of one input holds besides the state.
struct InputRun {
  RunCounts counts;
  bool matrix = false;  // the data are category counts, not case lists
};

// Every choice of reading one input: the readers' questions (converting an
// old-form file, the data sets of an old-form matrix file, the form of a new
// input file -- choose_datasets also chooses the data sets of every other
// input file, once its descriptions are read) and the questions of typed
// data; and, after each stage, a look at what was read.
class ReadQuestions : public input::ReaderQuestions {
 public:
  // Typed data: the number of data sets to be typed, into tstor.itests.
  virtual void typed_datasets(State& st) = 0;
  // Typed data, once their descriptions are typed: the data sets to analyse
  // (tstor.tindx, prf.all) and the preferences of every data set.
  virtual void typed_preferences(State& st) = 0;
  // After each stage of reading: the driver may look at what was read (and
  // throw to end the run).  Nothing by default.
  virtual void stage_read(State& st, Stage stage, const InputRun& run) {
    (void)st;
    (void)stage;
    (void)run;
  }
};

// Every choice of the run of one input: those of its reading, and the pair
// questions.
class RunQuestions : public ReadQuestions, public PairQuestions {};

// How the run of one input ended.
enum class InputEnd {
  Analysed,                // every pair analysed
  NoInput,                 // the input ended before a title: nothing more to read
  NoDataSets,              // no usable descriptions
  EndedBeforeData,         // an old-form file ended before its second condition's data (said)
  EndedBeforePreferences,  // the file ended before its preference line (said)
  FirstTotalMissing,       // a matrix-form file ended before its first total (said)
  FirstTotalNotNumber,     // its first total is not a number (said)
  DataUnusable             // the matrices ended early or cannot be used (said)
};

// The reading of the next input on io.nin, the one sequence every reader of
// an input follows (the dialogue, the command line, the conversion of an
// input file to a table): its title and form, a new run's resets, its
// descriptions (an old-form file's first value or first condition's type
// before them, its second condition's type lines after them), the lines of a
// new input file, its preferences, and its data: the case lists with the
// pairing of the selected data sets, or the matrices' category counts as
// read (held by stored category, their empty categories not yet collapsed:
// end_matrix_data).  Nothing when the data were read; else why the reading
// ended (never InputEnd::Analysed).  `run` holds its counts.
std::optional<InputEnd> read_input(State& st, ReadQuestions& questions, InputRun& run);

// Why an input could not be read, as a driver that names the file says it
// when no reader has said an error of its own ("the file names no data
// sets"); "" for InputEnd::Analysed.
std::string_view unread_reason(InputEnd end);

// Case lines whose values hold commas (st.input_marks): the fault of such a
// file, which is written in another form (commas between the values, or
// decimal commas) whose lines without a comma would be read while the others
// are skipped -- the first of them shown, how many there are, and how a case
// line is written, for the reader to end with its remedy ("; correct the
// lines, or ...").  "" when no case line holds a comma.
std::string comma_lines_fault(const InputMarks& marks);

// The title of the input read last, as the results name it: at most 60
// characters, without trailing blanks.
std::string input_title(const State& st);

// The run of the next input on io.nin: its reading (read_input), the end of
// reading matrices (end_matrix_data), then its pairs (analyse_pairs).  `run`
// holds its counts.
InputEnd analyse_input(State& st, RunQuestions& questions, InputRun& run);

// The pairs of a prepared input, one after the other (one unless all pairs
// are analysed): for each, the categorisation of case lists (`categorise`:
// of the first pair too; the next pairs are always categorised), the echo,
// the test (once per input), the pairing and areas, and the fit with its
// report, its record handed to questions.analysed.
void analyse_pairs(State& st, RunCounts& rc, bool categorise, PairQuestions& questions);

}  // namespace talven::pipeline
