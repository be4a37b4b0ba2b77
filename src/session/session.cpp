// The session driver: the program's entry and its outer loops.
//
// A session chooses its files; then the inputs follow one after the other,
// each run by the pipeline (pipeline::analyse_input: the title, the data
// sets' descriptions, preferences and data, then pair by pair the echo, the
// test and the fit with its report), which puts its questions to the
// dialogue's routines.  With an input file the inputs go on until the file
// ends; typed data make one input.  Then the files are chosen again.
//
// The program ends when the user quits at the first question, when an input
// holds no usable descriptions, or when a matrix-form file's first total is
// not a number -- and, in this implementation, when the console input ends.
#include "session/session.hpp"

#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "input/input.hpp"
#include "input/input_kind.hpp"
#include "pipeline/run.hpp"
#include "pipeline/stages.hpp"
#include "session/dialogue.hpp"
#include "session/keyboard_entry.hpp"
#include "textio/answers.hpp"
#include "textio/files.hpp"
#include "textio/format.hpp"

namespace talven::session {

using textio::Values;

namespace {

// Exit status of a program stopped by an input it cannot use.
constexpr int kBadInputStatus = 1;

void say(State& st, const Values& values) { textio::write_free(st, kScreen, values); }

// Exit status of a program that could not write one of its files in full.
constexpr int kWriteFailedStatus = 1;

// Close every open file, keeping what was written; a file that could not be
// written in full is reported.
void close_files(State& st) {
  for (int unit : {kInputUnit, kOutputUnit, kNewUnit}) textio::close_unit(st, unit);
}

// How the analysis of one input ended.
enum class InputEnd {
  Next,       // analysed: the file's next input follows
  StartOver,  // the input is done with (typed data analysed, the file ended,
              // or an input it cannot use): the files are chosen again
  Stop        // an input that ends the program
};

// The files of a session: the banner, then the file set-up dialogue.  False
// when the user quits at its first question.
bool set_up_files(State& st) {
  auto& io = st.io;
  auto& prefs = st.prf.prefs;
  // Files left open by a run that ended early are closed before the files
  // are chosen again.
  close_files(st);
  io.nin = kKeyboard;
  io.nout = kScreen;
  prefs(7) = '2';
  prefs(8) = '0';
  prefs(6) = 'L';
  banner(st, true);
  int iend = 0;
  iofile(st, iend);
  st.blk1.tcode = 0;
  return iend == 0;
}

// An input file that cannot hold an input is named with the reason: the
// session starts over.  False then.
bool usable_input_file(State& st) {
  std::string why = input::unusable_input_file(st);
  if (why.empty()) why = input::table_given(st.sys.file2.path);
  if (why.empty()) return true;
  say(st, {why});
  return false;
}

// The end of the input file: the output file closes with the date and time,
// and every file is closed.
void end_of_input_file(State& st) {
  pipeline::MYDATEANDTIME(st);
  if (st.io.nout == kOutputUnit) {
    textio::write(st, kOutputUnit, "(60X,'Date - ',A,/,61X,'Time - ',A)", {st.the_date, st.the_time});
  }
  close_files(st);
}

// One input, run through the pipeline with the dialogue's answers.
InputEnd analyse_input(State& st) {
  pipeline::InputRun run;
  switch (pipeline::analyse_input(st, dialogue_questions(), run)) {
    case pipeline::InputEnd::Analysed:
      // Typed data make one input (so does a file whose test the keyboard
      // had to give).
      return st.io.nin == kKeyboard ? InputEnd::StartOver : InputEnd::Next;
    case pipeline::InputEnd::NoInput:
      end_of_input_file(st);
      return InputEnd::StartOver;
    case pipeline::InputEnd::NoDataSets:
    case pipeline::InputEnd::FirstTotalNotNumber:
      return InputEnd::Stop;
    case pipeline::InputEnd::EndedBeforeData:
    case pipeline::InputEnd::EndedBeforePreferences:
    case pipeline::InputEnd::FirstTotalMissing:
    case pipeline::InputEnd::DataUnusable:
      return InputEnd::StartOver;
  }
  return InputEnd::StartOver;
}

}  // namespace

int main(State& st) {
  // Start-up.  Arithmetic is IEEE double with rounding to nearest and every
  // exception masked, the platform's default: an invalid operation gives a
  // NaN and the program goes on.
  st.mach.scn = true;

  // Sessions: the files are chosen, then the inputs are analysed one after
  // the other until the file ends (typed data make one input), and the
  // files are chosen again.
  for (;;) {
    if (!set_up_files(st)) {
      close_files(st);
      return 0;
    }
    if (st.io.nin == kInputUnit && !usable_input_file(st)) continue;
    InputEnd end = InputEnd::Next;
    while (end == InputEnd::Next) end = analyse_input(st);
    if (end == InputEnd::Stop) {
      close_files(st);
      return kBadInputStatus;
    }
  }
}

namespace {

// The question that waited for an answer when the input ended: the last line
// written to the screen since the last answer, with the line before it when
// the last is only the list of answers, "(y/n, or r to restart)".
std::string waiting_question(const std::string& tail) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from <= tail.size()) {
    size_t end = tail.find('\n', from);
    if (end == std::string::npos) end = tail.size();
    std::string l = tail.substr(from, end - from);
    for (char& c : l)
      if (c == '\r' || c == '\t') c = ' ';
    const size_t a = l.find_first_not_of(' ');
    if (a != std::string::npos) lines.push_back(l.substr(a, l.find_last_not_of(' ') - a + 1));
    from = end + 1;
  }
  if (lines.empty()) return {};
  std::string q = lines.back();
  if (q.front() == '(' && lines.size() > 1) q = lines[lines.size() - 2] + " " + q;
  return q;
}

// An error that ends the session: on the screen and on standard error.
void session_error(State& st, const std::string& text) {
  textio::write_free(st, kScreen, {text});
  if (st.sys.err != nullptr) *st.sys.err << "talven: " << text << "\n" << std::flush;
}

// Close the files of a session that ended early, and say why on the screen
// (and on standard error).  A new input file still open holds only what was
// read or typed so far: it is kept, and named as incomplete.
void close_after_early_end(State& st, Console& con, const std::string& why) {
  const bool partial = st.sys.new12.is_open();
  const std::string partial_name = st.sys.file12.path;
  close_files(st);
  if (why.empty()) {
    con.write("\r\n End of input: the session ends.\r\n");
  } else {
    session_error(st, why);
  }
  if (partial) {
    textio::write_free(st, kScreen,
                       {"The new input file ", partial_name,
                        " is incomplete: it holds only what was entered before the input ended."});
  }
}

}  // namespace

int run_program(Console& con, Clock& clock, std::ostream* err) {
  std::unique_ptr<State> owned;
  try {
    owned = std::make_unique<State>();
  } catch (const std::bad_alloc&) {
    con.write("\r\n not enough memory to start the session.\r\n");
    return kBadInputStatus;
  }
  State* st = owned.get();
  st->sys.con = &con;
  st->sys.clock = &clock;
  st->sys.err = err;
  int status = 0;
  try {
    status = main(*st);
  } catch (const EndOfInput&) {
    // The end of the input at the first question is the ordinary end of a
    // scripted session; anywhere else a question was left unanswered.
    const bool first = st->sys.at_first_question;
    const std::string question = waiting_question(st->sys.screen_tail);
    close_after_early_end(*st, con, {});
    if (!first) {
      session_error(*st, "The input ended while this question was waiting for an answer: " + question);
      status = kBadInputStatus;
    }
  } catch (const ReadError& e) {
    close_after_early_end(*st, con,
                          "Error: " + e.source + ", line " + std::to_string(e.line) + ": " + e.reason);
    status = kBadInputStatus;
  } catch (const std::bad_alloc&) {
    // Whatever was being built is released with the exception; the state
    // itself is still whole, so the files are closed as they stand.
    close_after_early_end(*st, con,
                          "Error: not enough memory to go on with this input (close other programs, "
                          "or analyse a smaller input)");
    status = kBadInputStatus;
  }
  if (st->sys.write_failed && status == 0) status = kWriteFailedStatus;
  return status;
}

}  // namespace talven::session
