// `talven analyze FILE`: the analyses of an input file without the dialogue.
//
// The run goes through the same stages and routines as a dialogue that reads
// the same file: the title and marker, the descriptions, the preference line,
// the case lists or matrices, categorisation, the echo, the test, pairing and
// areas, and the analysis run itself -- with the choices that the dialogue
// asks for (the data sets, the test, its FPF, the report's detail) taken
// from the options.  The report written to unit 3 is therefore what the
// dialogue writes to its output file, and the numbers are the same.
//
// Chosen: only the first input of a file is analysed (a file may hold more,
// one after the other); the rest is named in a notice.  The screen of the
// dialogue is kept by a console of our own: what the readers say about the
// file while it is read goes to standard error with the file's line.
#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli.hpp"
#include "cli/input_file.hpp"
#include "cli/outputs.hpp"
#include "input/input.hpp"
#include "pipeline/measures_record.hpp"
#include "pipeline/stages.hpp"
#include "results/results.hpp"
#include "results/writers.hpp"
#include "session/dialogue.hpp"
#include "session/keyboard_entry.hpp"
#include "session/session.hpp"
#include "textio/answers.hpp"
#include "textio/format.hpp"

namespace talven::cli {

namespace {

// The dialogue's screen when nobody is at the keyboard: every line written is
// kept with the number of the input-file line read last; an answer asked for
// ends the input (EndOfInput).
class Screen : public Console {
 public:
  explicit Screen(const long& line) : line_(line) {}
  bool read_line(std::string&) override { return false; }
  void write(std::string_view text) override {
    for (char ch : text) {
      if (ch == '\n') {
        lines_.push_back({line_, pending_});
        pending_.clear();
      } else if (ch != '\r') {
        pending_ += ch;
      }
    }
  }
  struct Line {
    long at;
    std::string text;
  };
  size_t mark() const { return lines_.size(); }
  // The lines written since `from` that hold more than blanks, trimmed.
  std::vector<Line> said_since(size_t from) const {
    std::vector<Line> out;
    for (size_t i = from; i < lines_.size(); ++i) {
      const std::string& t = lines_[i].text;
      const size_t b = t.find_first_not_of(' ');
      if (b == std::string::npos) continue;
      out.push_back({lines_[i].at, t.substr(b, t.find_last_not_of(' ') - b + 1)});
    }
    if (pending_.find_first_not_of(' ') != std::string::npos) out.push_back({line_, pending_});
    return out;
  }

 private:
  const long& line_;
  std::vector<Line> lines_;
  std::string pending_;
};

bool starts_with(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

// Lines of the screen while a file is read that only inform.
bool informs(const std::string& t) {
  return starts_with(t, "Analyzing file comparing datasets") || starts_with(t, "1. ") || starts_with(t, "2. ") ||
         starts_with(t, "End of file reached.") || starts_with(t, "This file contains") ||
         starts_with(t, "THESE DATA WERE ENTERED AS INDEPENDENT") || starts_with(t, "TALVEN WILL TREAT THE DATA");
}

// The test code of a test word (its first letter), 0 when it is none.
int test_code(char c) {
  if (c == 'b' || c == 'B') return 1;
  if (c == 'a' || c == 'A') return 2;
  if (c == 't' || c == 'T') return 3;
  return 0;
}

// Why an analysis of the run cannot go on.
struct Stop {
  int status;           // kNotFinal (the input) or kUsageError
  std::string message;
  long line = 0;        // the input-file line it concerns, 0 for none
};

class Run {
 public:
  // `streamed`: the report file written as the report is made, when open.
  Run(const Options& o, std::ostream& out, std::ostream& err, Clock& clock, StreamedFile* streamed)
      : o_(o), out_(out), err_(err), st_(std::make_unique<State>()), screen_(st_->sys.in2_line),
        streamed_(streamed) {
    st_->sys.con = &screen_;
    st_->sys.clock = &clock;
    st_->sys.unattended = true;
  }

  int go() {
    int status = analyses();
    if (status == kUsageError) return status;
    if (!write_analysis_outputs(o_, results_, std::move(report_).str(), report_wanted_, out_, err_, streamed_))
      status = kNotFinal;
    close_files();
    return status;
  }

  // The analyses of the input, their report kept and their results
  // recorded, nothing written yet: kAllFinal, kNotFinal, or kUsageError
  // (after its message).
  int analyses() {
    State& st = *st_;
    results_.input = o_.file;
    int status = kAllFinal;
    std::optional<Stop> stop;
    try {
      open_files();
      read_input();
      analyse();
    } catch (const Stop& s) {
      stop = s;
    } catch (const EndOfInput&) {
      // A question that only the keyboard can answer: the file ended where
      // the dialogue would wait or ask.  Its last message says why.
      std::string said = "the input cannot be read without answers at the keyboard";
      long line = st.sys.in2_line;
      for (const auto& l : screen_.said_since(0)) {
        if (informs(l.text)) continue;
        said = l.text;
        line = l.at;
      }
      stop = Stop{kNotFinal, said, line};
    }
    if (stop) {
      if (stop->status == kUsageError) {
        err_ << "talven analyze: " << stop->message << "\n";
        close_files();
        return kUsageError;
      }
      status = kNotFinal;
      // An input that could not be analysed at all leaves an existing report
      // file as it was, rather than replacing it with an empty one.
      if (results_.analyses.empty() && o_.report && *o_.report != "-") report_wanted_ = false;
      const std::string where = o_.file + (stop->line > 0 ? ":" + std::to_string(stop->line) : "");
      err_ << "talven: " << where << ": " << stop->message << "\n";
      results::Analysis failed;
      failed.datasets = {st.tstor.tindx(1), st.tstor.tindx(2)};
      failed.status = results::Status::Failed;
      failed.messages.push_back(where + ": " + stop->message);
      failed.notices.push_back({results::NoticeKind::Error, stop->line, stop->message});
      results_.analyses.push_back(failed);
    }
    if (status == kAllFinal) {
      for (const results::Analysis& an : results_.analyses) {
        if (an.status == results::Status::Ok) continue;
        status = kNotFinal;
        std::string text;
        for (const std::string& m : an.messages) text += (text.empty() ? "" : " ") + m;
        const bool pair = an.datasets[0] != an.datasets[1];
        err_ << "talven: " << o_.file << ": data set" << (pair ? "s " : " ") << an.datasets[0];
        if (pair) err_ << " and " << an.datasets[1];
        err_ << ": " << status_word(an.status) << ": " << text << "\n";
      }
    }
    return status;
  }

  // The number of data sets the input holds (0 when it could not be read).
  int datasets_in_file() const { return rc_.ttests; }

  // Another run's analyses and report after this run's.
  void absorb(const Run& other) {
    results_.analyses.insert(results_.analyses.end(), other.results_.analyses.begin(), other.results_.analyses.end());
    if (results_.title.empty()) results_.title = other.results_.title;
    report_ << other.report_.str();
  }

  // Writes the outputs as `o` asks (the options of the whole command).
  int finish(const Options& o, int status) {
    if (!write_analysis_outputs(o, results_, std::move(report_).str(), report_wanted_, out_, err_, streamed_))
      status = kNotFinal;
    close_files();
    return status;
  }

 private:
  static const char* status_word(results::Status s) {
    switch (s) {
      case results::Status::Ok: return "ok";
      case results::Status::Degenerate: return "degenerate data";
      case results::Status::NotConverged: return "no convergence";
      case results::Status::Failed: return "no final estimates";
    }
    return "";
  }

  [[noreturn]] void usage(const std::string& message) { throw Stop{kUsageError, message}; }

  // An input error: the message the reading routines wrote since `from`,
  // else `fallback`, with the line it concerns.
  [[noreturn]] void input_error(size_t from, const std::string& fallback) {
    const auto said = screen_.said_since(from);
    std::string text;
    long line = st_->sys.in2_line;
    for (const auto& l : said) {
      if (informs(l.text)) continue;
      if (text.empty()) line = l.at;
      text += (text.empty() ? "" : " ") + l.text;
    }
    throw Stop{kNotFinal, text.empty() ? fallback : text, line};
  }

  // The notices of the readers about lines they skipped or doubted.
  void pass_on_notices(size_t from) {
    for (const auto& l : screen_.said_since(from)) {
      if (informs(l.text)) continue;
      err_ << "talven: " << o_.file << ":" << l.at << ": " << l.text << "\n";
      results_.notices.push_back({results::NoticeKind::Warning, l.at, l.text});
    }
  }

  void open_files() {
    State& st = *st_;
    if (std::string why; !open_input_file(st, o_.file, why)) throw Stop{kNotFinal, why};

    // The report is kept until the run has ended: a usage error found on the
    // way (say a TPF test line without --fpf) leaves no half report behind.
    // Standard output holds one output: the report goes there unless it has
    // a file, --quiet is given, or another output is '-'.
    const bool other_on_stdout = (o_.json && *o_.json == "-") || (o_.plot && *o_.plot == "-");
    report_wanted_ = o_.report || (!o_.quiet && !other_on_stdout);
    if (report_wanted_) {
      st.sys.out3_stream = streamed_ != nullptr && streamed_->is_open() ? &streamed_->stream() : &report_;
      st.io.nout = kOutputUnit;
    } else {
      st.io.nout = kScreen;
    }
    auto& prefs = st.prf.prefs;
    prefs(1) = 'C';  // the screen is not shown: keep it short
    prefs(2) = st.io.nout == kOutputUnit ? 'Y' : 'N';
    prefs(3) = o_.concise ? 'C' : 'F';
    prefs(6) = 'L';
    prefs(7) = '2';
    prefs(8) = '0';
    st.blk1.tcode = 0;
  }

  void close_files() {
    State& st = *st_;
    close_input_file(st);
    st.sys.out3_stream = nullptr;
    out_.flush();
  }

  // The data sets to analyse among n, as the options say.
  void select(int n) {
    State& st = *st_;
    auto& tindx = st.tstor.tindx;
    if (o_.all) {
      if (n < 2) usage("--all needs two or more data sets; " + o_.file + " holds " + std::to_string(n));
      st.prf.all = 1;
      tindx(1) = 1;
      tindx(2) = 2;
    } else if (o_.datasets) {
      const auto [i, j] = *o_.datasets;
      if (i > n || j > n)
        usage("--datasets " + std::to_string(i) + (i == j ? "" : "," + std::to_string(j)) + ": " + o_.file +
              " holds " + std::to_string(n) + " data set" + (n == 1 ? "" : "s"));
      tindx(1) = i;
      tindx(2) = j;
    } else {
      tindx(1) = 1;
      tindx(2) = n >= 2 ? 2 : 1;
    }
  }

  void read_input() {
    State& st = *st_;
    auto& prefs = st.prf.prefs;
    size_t from = screen_.mark();

    st.key.fill(0);
    int iend = 0;
    session::readhl(st, st.des.ident, iend);
    if (iend == 1) input_error(from, "the file holds no input (it ends before its title and marker lines)");
    results_.title = st.des.ident.trimmed();
    if (results_.title.size() > 60) results_.title.resize(60);
    while (!results_.title.empty() && results_.title.back() == ' ') results_.title.pop_back();

    // A new run, as the dialogue starts one.
    pipeline::start_run(st, rc_);

    int length = 0;
    if (st.inp.nfmt == 1) input::rd_old_fmt(st, rc_.mn, st.actn, length);
    input::getdesc(st, st.des.ident, st.tstor.itests, length);
    if (st.tstor.itests == 0) input_error(from, "the file names no data sets");
    if (st.tstor.itests == 2 && st.inp.nfmt == 1) {
      int ierror = 0;
      input::det_fmt(st, ierror);
      if (ierror == -1) input_error(from, "the file ends before its data");
    }

    bool matrix = prefs(6) == 'M';
    if (!matrix) {
      // The data-set listing: the centred descriptions open the report.
      pass_on_notices(from);
      session::list_descriptions(st);
      textio::write_free(st, kScreen, {});
      if (st.io.nout == kOutputUnit) textio::write_free(st, kOutputUnit, {});
      from = screen_.mark();
      select(st.tstor.itests);
      if (st.inp.nfmt == 0 && session::gprfs(st) != 0) input_error(from, "the file ends before its preference line");
      if (prefs(6) == 'M') {
        if (pipeline::read_first_total(st) != 0) input_error(from, "the matrix data cannot be read");
        matrix = true;
      }
    } else {
      // An old-form rating file: its conditions are known only once read.
      if (o_.datasets) {
        st.tstor.tindx(1) = o_.datasets->first;
        st.tstor.tindx(2) = o_.datasets->second;
      } else {
        st.tstor.tindx(1) = 1;
        st.tstor.tindx(2) = 2;
      }
    }

    if (matrix) {
      const bool old_form = st.inp.nfmt == 1 && prefs(6) == 'M';
      if (!session::read_matrix_data(st, rc_)) input_error(from, "the matrix data cannot be read");
      if (old_form) {
        if (o_.datasets && (o_.datasets->first > rc_.ttests || o_.datasets->second > rc_.ttests))
          usage("--datasets: " + o_.file + " holds " + std::to_string(rc_.ttests) + " data set" +
                (rc_.ttests == 1 ? "" : "s"));
        if (o_.all && rc_.ttests < 2) usage("--all needs two or more data sets; " + o_.file + " holds 1");
      }
    } else {
      pipeline::read_case_lists(st, rc_);
      pipeline::categorize_pair(st);
    }
    pass_on_notices(from);

    if (st.tstor.itests == 1 && (o_.test || o_.fpf))
      usage(std::string(o_.test ? "--test" : "--fpf") + " compares two data sets; the analysis has one");
  }

  // The test of the pair: the option, else the file's test line, else the
  // area test.  The line after the data is the test line when its first word
  // begins with b, a or t (as the dialogue reads it).
  void choose_test() {
    State& st = *st_;
    int from_file = 0;
    if (st.sys.in2.is_open() && textio::read_line(st, kInputUnit)) {
      int notget = 0, length = 0;
      textio::getwrd(st, notget, length);
      if (notget == 0) from_file = test_code(st.pass.lstring(1));
      if (from_file == 0) unread_ = st.sys.in2_line;  // not a test line: further input
    }
    // Without a test line the dialogue asks at the keyboard, which then
    // keeps the session: it does not close the report with the date.
    if (from_file == 0) keyboard_took_over_ = true;
    const int code = o_.test ? *o_.test : (from_file != 0 ? from_file : 2);
    std::optional<double> fp = o_.fpf;
    if (from_file == 3 && st.inp.nfmt == 1) {
      // An old-form file gives the FPF on the line after its test line.
      const size_t from = screen_.mark();
      double v = 0;
      if (read_fpf_line(v)) {
        if (!fp) fp = v;
      } else if (!fp && code == 3) {
        input_error(from, "the TPF test's false-positive fraction is missing or not a number between 0 and 1");
      }
    }
    if (code == 3 && !fp) usage("the TPF test needs its false-positive fraction: give --fpf X (0 < X < 1)");
    if (code != 3 && o_.fpf) usage("--fpf applies to the TPF test only (--test tpf)");
    st.blk1.tcode = code;
    if (code == 3) st.blk1.fp = *fp;
  }

  // The FPF line of an old-form file: one number strictly between 0 and 1.
  bool read_fpf_line(double& v) {
    State& st = *st_;
    if (!textio::read_line(st, kInputUnit)) return false;
    int notget = 0, length = 0;
    textio::getwrd(st, notget, length);
    if (notget != 0) return false;
    int ierr = 0, maxd = 0;
    textio::tonum(length, st.pass.lstring, v, ierr, maxd);
    if (ierr != 0 || !(v > 0 && v < 1)) return false;
    textio::getwrd(st, notget, length);
    return notget != 0;
  }

  void analyse() {
    State& st = *st_;
    for (;;) {
      pipeline::MYDATEANDTIME(st);
      input::echo_input(st);
      if (st.tstor.itests == 2 && st.blk1.tcode == 0) choose_test();
      pipeline::pair_and_areas(st, rc_);
      std::optional<pipeline::Band> band;
      if (o_.pauc) band = pipeline::Band{o_.pauc->first, o_.pauc->second};
      results_.analyses.push_back(pipeline::fit_and_measure(st, band));
      if (!pipeline::next_pair(st, rc_)) break;
      pipeline::categorize_pair(st);
    }
    note_further_input();
    // The end of the input file, as the dialogue marks it in its output file.
    pipeline::MYDATEANDTIME(st);
    if (st.io.nout == kOutputUnit && !keyboard_took_over_)
      textio::write(st, kOutputUnit, "(60X,'Date - ',A,/,61X,'Time - ',A)", {st.the_date, st.the_time});
  }

  // A file that holds more than its first input (or lines the run did not
  // read) is named in a notice.
  void note_further_input() {
    State& st = *st_;
    long first = unread_;
    bool test_line_seen = st.blk1.tcode != 0;
    while (first == 0 && st.sys.in2.is_open() && textio::read_line(st, kInputUnit)) {
      int notget = 0, length = 0;
      textio::getwrd(st, notget, length);
      if (notget != 0) continue;
      if (!test_line_seen && test_code(st.pass.lstring(1)) != 0) {
        test_line_seen = true;  // the test line of a single data set's file
        continue;
      }
      first = st.sys.in2_line;
    }
    if (first != 0) {
      const std::string text = "the file holds further lines from here on; only its first input is analysed";
      err_ << "talven: " << o_.file << ":" << first << ": notice: " << text << "\n";
      results_.notices.push_back({results::NoticeKind::Info, first, text});
    }
  }

  const Options& o_;
  std::ostream& out_;
  std::ostream& err_;
  std::unique_ptr<State> st_;
  Screen screen_;
  pipeline::RunCounts rc_;
  results::Results results_;
  std::ostringstream report_;  // the report, unless it is streamed to its file
  StreamedFile* streamed_;
  bool report_wanted_ = false;
  long unread_ = 0;  // a line after the data that is not a test line
  bool keyboard_took_over_ = false;
};

}  // namespace

int analyze(const Options& o, std::ostream& out, std::ostream& err, Clock& clock) {
  if (!outputs_are_distinct(o, out, err)) return kUsageError;
  // A report file is written as the report is made (the report of a large
  // input is larger than its data), and put into place at the end.
  StreamedFile report_file;
  if (!open_streamed_report(o, report_file, out, err)) return kNotFinal;
  if (!o.each) {
    Run run(o, out, err, clock, &report_file);
    return run.go();
  }
  // --each: every data set alone, in turn, then (with --all) every pair; one
  // report, one JSON document, a plot per analysis.
  Options single = o;
  single.all = false;
  single.each = false;
  single.test.reset();
  single.fpf.reset();
  single.datasets = std::make_pair(1, 1);
  Run first(single, out, err, clock, &report_file);
  int status = first.analyses();
  if (status == kUsageError) return status;
  auto worse = [](int a, int b) { return std::max(a, b); };
  const int n = first.datasets_in_file();
  for (int i = 2; i <= n; ++i) {
    single.datasets = std::make_pair(i, i);
    Run run(single, out, err, clock, &report_file);
    const int s = run.analyses();
    if (s == kUsageError) return s;
    status = worse(status, s);
    first.absorb(run);
  }
  if (o.all && n > 0) {
    Options pairs = o;
    pairs.each = false;
    Run run(pairs, out, err, clock, &report_file);
    const int s = run.analyses();
    if (s == kUsageError) return s;
    status = worse(status, s);
    first.absorb(run);
  }
  return first.finish(o, status);
}

}  // namespace talven::cli
