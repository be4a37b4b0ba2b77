// The reading and the run of one input (see run.hpp).
#include "pipeline/run.hpp"

#include <string>

#include "input/input.hpp"
#include "textio/answers.hpp"
#include "textio/format.hpp"

namespace talven::pipeline {

namespace {

void say(State& st, const textio::Values& values) { textio::write_free(st, kScreen, values); }

// The number row of the data-set listing: 1 ... n.
textio::Values numbers(int n) {
  textio::Values v;
  for (int i = 1; i <= n; ++i) v.push_back(i);
  return v;
}

// The lines of a new input file that follow the descriptions: the
// description line, and, for case lists read from a file, the preference
// words of the data sets in turn (typed data write theirs as they are
// asked).
void new_file_descriptions(State& st) {
  auto& prefs = st.prf.prefs;
  const int itests = st.tstor.itests;
  input::new_desc_line(st, itests);
  if (prefs(6) != 'M' && st.io.nin != kKeyboard) {
    const int n = itests < 2 ? itests : 2;
    for (int k = 0; k < n; ++k) {
      std::string group{prefs(5 * k + 4), prefs(5 * k + 5), prefs(5 * k + 6)};
      input::new_pref_word(st, group);
    }
  }
}

}  // namespace

std::optional<InputEnd> read_input(State& st, ReadQuestions& questions, InputRun& run) {
  auto& io = st.io;
  auto& prefs = st.prf.prefs;
  auto& tstor = st.tstor;
  run = InputRun{};
  int length = 0;

  // The title and the form of the input.
  st.key.fill(0);
  int iend = 0;
  input::readhl(st, st.des.ident, iend, &questions);
  if (iend == 1) return InputEnd::NoInput;
  questions.stage_read(st, Stage::Title, run);

  start_run(st, run.counts);

  // The descriptions of the data sets (an old-form file gives its first
  // value, or its first condition's type, before them).
  if (io.nin == kKeyboard) {
    questions.typed_datasets(st);
  } else {
    say(st, {"--- program is reading input data; please wait ---"});
    say(st, {});
    say(st, {});
    if (st.inp.nfmt == 1) input::rd_old_fmt(st, run.counts.mn, st.actn, length);
  }
  input::getdesc(st, st.des.ident, tstor.itests, length);
  if (tstor.itests == 0) return InputEnd::NoDataSets;
  if (tstor.itests == 2 && st.inp.nfmt == 1) {
    int ierror = 0;
    input::det_fmt(st, ierror);
    if (ierror == -1) {
      say(st, {"ERROR: End of file encountered while ", "reading input"});
      return InputEnd::EndedBeforeData;
    }
  }
  questions.stage_read(st, Stage::Descriptions, run);

  if (io.nnew == kNewUnit) new_file_descriptions(st);

  // The preferences: typed, or from an input file's preference line (an
  // old-form file's came with its type line).
  if (io.nin == kKeyboard) questions.typed_preferences(st);
  run.matrix = prefs(6) == 'M';
  if (run.matrix) {
    // Typed matrices: end the line of descriptions left open in the output
    // file.
    if (io.nin == kKeyboard && io.nout == kOutputUnit) textio::write_free(st, kOutputUnit, {});
  } else {
    // Case lists (or a matrix-form file, known from its preference line).
    if (io.nin != kKeyboard) {
      textio::write(st, kScreen, "(/,9X,' This file contains ',I2,' datasets',/)", {tstor.itests});
      textio::write(st, kScreen, "(5(6X,I2,6X))", numbers(tstor.itests));
      input::list_descriptions(st);
    }
    say(st, {});
    if (io.nout == kOutputUnit) textio::write_free(st, kOutputUnit, {});

    if (io.nin != kKeyboard) {
      questions.choose_datasets(st);
      if (st.inp.nfmt == 0 && input::read_preferences(st) != 0) return InputEnd::EndedBeforePreferences;
      questions.stage_read(st, Stage::Preferences, run);
      if (prefs(6) == 'M') {
        const int status = read_first_total(st);
        if (status == 1) return InputEnd::FirstTotalMissing;
        if (status == 2) return InputEnd::FirstTotalNotNumber;
        run.matrix = true;
      }
    }
  }

  // The data.
  if (run.matrix) {
    if (!read_matrix_counts(st, &questions)) return InputEnd::DataUnusable;
  } else {
    read_case_lists(st, run.counts);
  }
  return std::nullopt;
}

std::string_view unread_reason(InputEnd end) {
  switch (end) {
    case InputEnd::Analysed: return {};
    case InputEnd::NoInput: return "the file holds no input (it ends before its title and marker lines)";
    case InputEnd::NoDataSets: return "the file names no data sets";
    case InputEnd::EndedBeforeData: return "the file ends before its data";
    case InputEnd::EndedBeforePreferences: return "the file ends before its preference line";
    case InputEnd::FirstTotalMissing:
    case InputEnd::FirstTotalNotNumber:
    case InputEnd::DataUnusable: return "the matrix data cannot be read";
  }
  return {};
}

std::string comma_lines_fault(const InputMarks& marks) {
  if (marks.comma_lines == 0) return {};
  std::string shown = marks.first_comma_text;
  if (shown.size() > 60) shown = shown.substr(0, textio::utf8_cut(shown, 60)) + "...";
  std::string text = "the case line \"" + shown + "\" writes its values with commas";
  if (marks.comma_lines > 1) text += " (as " + std::to_string(marks.comma_lines) + " case lines do)";
  text += ": a case line separates its values by blanks or TABs and writes a decimal point (0.5, not 0,5)";
  return text;
}

std::string input_title(const State& st) {
  std::string title = st.des.ident.trimmed();
  if (title.size() > 60) title.resize(60);
  while (!title.empty() && title.back() == ' ') title.pop_back();
  return title;
}

InputEnd analyse_input(State& st, RunQuestions& questions, InputRun& run) {
  if (const auto end = read_input(st, questions, run)) return *end;
  if (run.matrix) end_matrix_data(st, run.counts);
  questions.stage_read(st, Stage::Data, run);
  analyse_pairs(st, run.counts, !run.matrix, questions);
  return InputEnd::Analysed;
}

void analyse_pairs(State& st, RunCounts& rc, bool categorise, PairQuestions& questions) {
  const FitChoice fit = questions.fit_choice();
  for (;;) {
    if (categorise) categorize_pair(st);
    MYDATEANDTIME(st);
    input::echo_input(st);
    if (st.tstor.itests == 2 && st.blk1.tcode == 0) questions.choose_test(st);
    pair_and_areas(st, rc);
    questions.analysed(st, fit.measures ? fit_and_measure(st, MeasureChoice{fit.band, fit.reads, fit.simultaneous_band})
                                            : fit_and_report(st));
    if (!next_pair(st, rc)) return;
    categorise = true;
  }
}

}  // namespace talven::pipeline
