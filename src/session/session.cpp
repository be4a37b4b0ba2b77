// The session driver: the program's entry and its outer loops.
//
// A session chooses its files; then the inputs follow one after the other,
// each reading a title, the data sets' descriptions, preferences and data,
// then, pair by pair, echoing the input, choosing the test and handing over
// to the estimation run driver.  With an input file the inputs go on until
// the file ends; typed data make one input.  With "all pairs" the
// categorisation, echo and analysis are repeated for the pairs (1,2), (1,3),
// ..., (n-1,n).  Then the files are chosen again.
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
#include "pipeline/stages.hpp"
#include "prep/prep.hpp"
#include "session/dialogue.hpp"
#include "session/keyboard_entry.hpp"
#include "textio/answers.hpp"
#include "textio/files.hpp"
#include "textio/format.hpp"

namespace talven::session {

using textio::Values;

namespace {


constexpr const char* kBanner =
    "(/,/,19X,A,/,/,13X,'Maximum Likelihood ',/,13X,'Estimation of a Binormal ROC Curve',"
    "/,13X,'From Discrete-Category or Continuously-Distributed',"
    "/,13X,'Test Results to compare Conditions',/,13X,'in the presence of case variation')";
constexpr const char* kBannerText = "TALVEN (WINDOWS version 1.0.1 BETA 2):";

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

// The number row of the data-set listing: 1 ... n.
Values numbers(int n) {
  Values v;
  for (int i = 1; i <= n; ++i) v.push_back(i);
  return v;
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
  textio::write(st, kScreen, kBanner, {Str<60>(kBannerText)});
  say(st, {});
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

// The pairs of the input, one after the other (one unless all pairs are
// analysed): the case lists are categorised for each pair (matrices come
// categorised), then the echo, the test, the pairing and areas, and the
// analysis run with its report.
void analyse_pairs(State& st, pipeline::RunCounts& rc, bool categorise) {
  for (;;) {
    if (categorise) pipeline::categorize_pair(st);
    pipeline::MYDATEANDTIME(st);
    input::echo_input(st);

    if (st.tstor.itests == 2 && st.blk1.tcode == 0) readt(st);

    pipeline::pair_and_areas(st, rc);

    pipeline::fit_and_report(st);

    if (!pipeline::next_pair(st, rc)) return;
    categorise = true;
  }
}

// One input: its title, descriptions, preferences and data, then its pairs.
InputEnd analyse_input(State& st) {
  auto& io = st.io;
  auto& prefs = st.prf.prefs;
  auto& tstor = st.tstor;
  pipeline::RunCounts rc;
  int length = 0;

  st.key.fill(0);
  int iend = 0;
  input::readhl(st, st.des.ident, iend, &dialogue_questions());
  if (iend == 1) {
    end_of_input_file(st);
    return InputEnd::StartOver;
  }

  pipeline::start_run(st, rc);

  if (io.nin == kKeyboard) {
    textio::write(st, kScreen, kBanner, {});
    say(st, {});
    ndata_sets(st);
  } else {
    say(st, {"--- program is reading input data; please wait ---"});
    say(st, {});
    say(st, {});
    if (st.inp.nfmt == 1) input::rd_old_fmt(st, rc.mn, st.actn, length);
  }

  input::getdesc(st, st.des.ident, tstor.itests, length);
  if (tstor.itests == 0) return InputEnd::Stop;

  if (tstor.itests == 2 && st.inp.nfmt == 1) {
    int ierror = 0;
    input::det_fmt(st, ierror);
    if (ierror == -1) {
      say(st, {"ERROR: End of file encountered while ", "reading input"});
      return InputEnd::StartOver;
    }
  }

  if (io.nnew == kNewUnit) {
    input::new_desc_line(st, tstor.itests);
    if (prefs(6) != 'M' && io.nin != kKeyboard) {
      int n = tstor.itests < 2 ? tstor.itests : 2;
      for (int k = 0; k < n; ++k) {
        std::string group{prefs(5 * k + 4), prefs(5 * k + 5), prefs(5 * k + 6)};
        input::new_pref_word(st, group);
      }
    }
  }

  if (io.nin == kKeyboard) kbd_prfs(st);

  bool matrix = prefs(6) == 'M';
  if (matrix) {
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
      gettests(st);
      if (st.inp.nfmt == 0 && gprfs(st) != 0) return InputEnd::StartOver;
      if (prefs(6) == 'M') {
        const int status = pipeline::read_first_total(st);
        if (status == 1) return InputEnd::StartOver;
        if (status == 2) return InputEnd::Stop;
        matrix = true;
      }
    }
  }

  if (matrix) {
    if (!pipeline::read_matrix_data(st, rc, &dialogue_questions())) return InputEnd::StartOver;
  } else {
    pipeline::read_case_lists(st, rc);
  }

  analyse_pairs(st, rc, !matrix);
  // Typed data make one input.
  return io.nin == kKeyboard ? InputEnd::StartOver : InputEnd::Next;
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
