// The input-file source of `talven analyze` (cli/source.hpp): the analyses
// of an input file, or of standard input read as one, without the dialogue.
//
// The run is the dialogue's own (pipeline::analyse_input: the title and
// marker, the descriptions, the preference line, the case lists or matrices,
// categorisation, the echo, the test, pairing and areas, and the analysis run
// itself), with the choices that the dialogue asks for (the data sets, the
// test, its FPF) answered from the options and the file's test line, and the
// report's detail set from them.  The report written to unit 3 is therefore
// what the dialogue writes to its output file, and the numbers are the same.
//
// Chosen: only the first input of a file is analysed (a file may hold more,
// one after the other); the rest is named in a notice.  The screen of the
// dialogue is discarded: what the readers and stages say is read from their
// notices (kind, line, text), printed on standard error with the file's line
// and kept in the JSON results.  An error of a reader fails the run.  The
// file is read once, whole, into memory (HeldInput); each pass of the
// command (--each, --all) runs the readers over it anew, since what they keep
// of the data depends on the data sets the pass selects.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli.hpp"
#include "cli/input_file.hpp"
#include "cli/source.hpp"
#include "input/input.hpp"
#include "pipeline/measures_record.hpp"
#include "pipeline/collect.hpp"
#include "pipeline/run.hpp"
#include "pipeline/stages.hpp"
#include "pipeline/tests.hpp"
#include "results/results.hpp"
#include "results/writers.hpp"
#include "tables/input_file_study.hpp"
#include "textio/answers.hpp"
#include "textio/format.hpp"

namespace talven::cli {

namespace {

// ":LINE" after a file's name, or nothing for a notice of no line.  (Built
// by appending: GCC 12 warns falsely, -Wrestrict, on ":" + std::to_string.)
std::string at_line(long line) {
  std::string s;
  if (line > 0) {
    s += ':';
    s += std::to_string(line);
  }
  return s;
}

// The dialogue's screen when nobody is at the keyboard: what is written is
// dropped (the notices say it as data), and no answer is ever typed.
class NoScreen : public Console {
 public:
  bool read_line(std::string&) override { return false; }
  void write(std::string_view) override {}
};

// The answer to the questions of typed data, which an input file never asks.
constexpr const char* kTypedData =
    "data are typed in the dialogue only (start talven without arguments); the command line reads a file";

// Why an analysis of the run cannot go on.
struct Stop {
  int status;           // kNotFinal (the input) or kUsageError
  std::string message;
  long line = 0;        // the input-file line it concerns, 0 for none
};

// The run of the input as the options choose it: the answers to the run's
// questions come from the options and the file's test line, and after each
// stage of reading the readers' first error ends the run.
class Run : public pipeline::RunQuestions {
 public:
  // `report`: where the report is written, none when it is not wanted.
  Run(const Options& o, const HeldInput& input, Clock& clock, std::ostream* report)
      : o_(o), input_(input), st_(std::make_unique<State>()), report_(report) {
    st_->sys.con = &screen_;
    st_->sys.clock = &clock;
    st_->sys.unattended = true;
  }

  // The analyses of the input, their report written and their results
  // recorded.
  Pass pass() {
    State& st = *st_;
    results_.input = o_.file;
    Pass p;
    std::optional<Stop> stop;
    try {
      open_files();
      read_and_analyse();
    } catch (const Stop& s) {
      stop = s;
    } catch (const EndOfInput&) {
      // A question that only the keyboard can answer (the dialogue waits
      // for Enter after some reader errors): the reader's error says why.
      stop = first_error().value_or(Stop{kNotFinal, "the input cannot be read without answers at the keyboard",
                                         st.sys.in2_line});
    } catch (const ReadError& e) {
      stop = Stop{kNotFinal, e.reason, e.line};
    }
    take_file_notices();
    close_files();
    p.held = run_.counts.ttests;
    p.uncounted_warnings = dropped_warnings_;
    p.summaries = summaries();
    if (stop) {
      if (stop->status == kUsageError) {
        p.status = kUsageError;
        p.usage = stop->message;
        return p;
      }
      p.status = kNotFinal;
      // An input that could not be analysed at all leaves an existing report
      // file as it was, rather than replacing it with an empty one.
      if (results_.analyses.empty() && o_.report && *o_.report != "-") p.report_made = false;
      results::Analysis failed;
      failed.datasets = {st.tstor.tindx(1), st.tstor.tindx(2)};
      failed.status = results::Status::Failed;
      // The errors of the readers are the analysis's; the stop itself when
      // no reader said it.
      std::vector<results::Notice> rest;
      for (results::Notice& n : results_.notices)
        (n.kind == results::NoticeKind::Error ? failed.notices : rest).push_back(std::move(n));
      results_.notices = std::move(rest);
      if (failed.notices.empty()) failed.notices.push_back({results::NoticeKind::Error, stop->line, stop->message});
      for (const results::Notice& n : failed.notices)
        failed.messages.push_back(o_.file + at_line(n.line) + ": " + n.text);
      results_.analyses.push_back(failed);
    }
    p.results = std::move(results_);
    return p;
  }

  // The lines of the case lines the readers skipped (the first of them).
  const std::vector<long>& skipped_lines() const { return skipped_lines_; }

 private:
  [[noreturn]] void usage(const std::string& message) { throw Stop{kUsageError, message}; }

  // The first error the readers have said, as a stop.
  std::optional<Stop> first_error() const {
    for (const StageNotice& n : st_->notices.list)
      if (n.severity == Severity::Error) return Stop{kNotFinal, n.text, n.line};
    return std::nullopt;
  }

  // An input the readers could not use: their first error, else `fallback`
  // about the line read last.
  [[noreturn]] void input_error(const std::string& fallback) {
    throw first_error().value_or(Stop{kNotFinal, fallback, st_->sys.in2_line});
  }

  // After a reader: its errors end the run.
  void stop_on_errors() {
    if (auto stop = first_error()) throw *stop;
  }

  // What the readers said about the file, into the file's notices.
  void take_file_notices() {
    for (results::Notice& n : pipeline::take_notices(*st_)) results_.notices.push_back(std::move(n));
    skipped_case_lines_ = st_->notices.skipped_case_lines;
    skipped_lines_ = st_->notices.skipped_lines;
    dropped_notices_ = st_->notices.dropped;
    dropped_warnings_ = st_->notices.dropped_warnings;
  }

  // The summaries of what the file's notices do not hold one by one: the
  // skipped case lines, all counted, and the notices said beyond those
  // kept.  Said on standard error and kept in the JSON, so that neither
  // hides how many lines were left out.
  std::vector<results::Notice> summaries() const {
    std::vector<results::Notice> said;
    if (skipped_case_lines_ > 0) {
      std::string lines;
      for (size_t k = 0; k < skipped_lines_.size(); ++k) lines += (k ? ", " : "") + std::to_string(skipped_lines_[k]);
      if (skipped_case_lines_ > long(skipped_lines_.size()))
        lines += ", and " + std::to_string(skipped_case_lines_ - long(skipped_lines_.size())) + " more";
      said.push_back({results::NoticeKind::Warning, 0,
                      std::to_string(skipped_case_lines_) + " case line" +
                          (skipped_case_lines_ == 1 ? " was" : "s were") + " skipped (line" +
                          (skipped_case_lines_ == 1 ? " " : "s ") + lines +
                          "); their cases are not in the analysis"});
    }
    if (dropped_notices_ > 0)
      said.push_back(
          {results::NoticeKind::Info, 0, std::to_string(dropped_notices_) + " further notices were not kept"});
    return said;
  }

  void open_files() {
    State& st = *st_;
    if (std::string why; !input_.open(st, why)) throw Stop{kNotFinal, why, input_.failed_line()};

    // The report is kept by the command until the run has ended: a usage
    // error found on the way (say a TPF test line without --fpf) leaves no
    // half report behind.
    if (report_ != nullptr) {
      st.sys.out3_stream = report_;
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
      {
        std::string given = std::to_string(i);
        if (i != j) {
          given += ',';
          given += std::to_string(j);
        }
        usage("--datasets " + given + ": " + o_.file + " holds " + std::to_string(n) + " data set" +
              (n == 1 ? "" : "s"));
      }
      tindx(1) = i;
      tindx(2) = j;
    } else {
      tindx(1) = 1;
      tindx(2) = n >= 2 ? 2 : 1;
    }
  }

  // The run of the file's first input, then what the file holds beyond it
  // and the end of the report.
  void read_and_analyse() {
    State& st = *st_;
    head_ = input_head(st);
    const pipeline::InputEnd end = pipeline::analyse_input(st, *this, run_);
    if (end != pipeline::InputEnd::Analysed) input_error(std::string(pipeline::unread_reason(end)));
    note_further_input();
    // The end of the input file, as the dialogue marks it in its output file.
    pipeline::MYDATEANDTIME(st);
    if (st.io.nout == kOutputUnit && !keyboard_took_over_)
      textio::write(st, kOutputUnit, "(60X,'Date - ',A,/,61X,'Time - ',A)", {st.the_date, st.the_time});
  }

  // --- The answers to the run's questions ---------------------------------

  // An old-form file is read as it is: no new input file.
  bool convert_old_file(State&, bool) override { return true; }

  // The data sets to analyse: among those the file describes, as the
  // options say; for an old-form rating file, whose conditions are known
  // only once read, the data sets of --datasets (else 1 and 2) when it holds
  // them, else the first (--datasets beyond them is named after the data
  // are read).
  void choose_datasets(State& st) override {
    if (!(st.inp.nfmt == 1 && st.prf.prefs(6) == 'M')) {
      select(st.tstor.itests);
      return;
    }
    auto& tindx = st.tstor.tindx;
    tindx(1) = o_.datasets ? o_.datasets->first : 1;
    tindx(2) = o_.datasets ? o_.datasets->second : 2;
    if (tindx(1) > st.tstor.itests || tindx(2) > st.tstor.itests) {
      tindx(1) = 1;
      tindx(2) = 1;
    }
  }

  // No new input file is written: never asked.
  char new_file_form(State&) override { return 'M'; }

  // Data are typed in the dialogue only: an input file never asks these.
  void typed_datasets(State&) override { throw Stop{kNotFinal, kTypedData}; }
  void typed_preferences(State&) override { throw Stop{kNotFinal, kTypedData}; }

  pipeline::FitChoice fit_choice() const override {
    pipeline::FitChoice fit;
    fit.measures = true;
    if (o_.pauc) fit.band = pipeline::Band{o_.pauc->first, o_.pauc->second};
    fit.reads = o_.reads;
    fit.simultaneous_band = o_.band == results::PlotBand::Simultaneous;
    return fit;
  }

  void analysed(State&, results::Analysis an) override { results_.analyses.push_back(std::move(an)); }

  // After each stage of reading: the readers' first error ends the run; a
  // file without its title line is named as such; what the file gave is
  // recorded once its data are read.
  void stage_read(State& st, pipeline::Stage stage, const pipeline::InputRun& run) override {
    switch (stage) {
      case pipeline::Stage::Title:
        title_read(st);
        break;
      case pipeline::Stage::Descriptions:
      case pipeline::Stage::Preferences:
        stop_on_errors();
        break;
      case pipeline::Stage::Data:
        data_read(st, run);
        break;
    }
  }

  void title_read(State& st) {
    // A file without its title line (or without its title and marker
    // lines) is named as such, instead of by what the readers then make of
    // its marker or descriptions.
    if (const auto fault = opening_fault(head_)) {
      auto& said = st.notices.list;
      said.erase(std::remove_if(said.begin(), said.end(),
                                [](const StageNotice& n) { return n.severity == Severity::Error; }),
                 said.end());
      throw Stop{kNotFinal, fault->text, fault->line};
    }
    stop_on_errors();
    results_.title = pipeline::input_title(st);
  }

  void data_read(State& st, const pipeline::InputRun& run) {
    if (run.matrix) {
      stop_on_errors();
      if (st.inp.nfmt == 1) {
        // An old-form rating file: the data sets asked for that it does not hold.
        const int n = run.counts.ttests;
        if (o_.datasets && (o_.datasets->first > n || o_.datasets->second > n))
          usage("--datasets: " + o_.file + " holds " + std::to_string(n) + " data set" + (n == 1 ? "" : "s"));
        if (o_.all && n < 2) usage("--all needs two or more data sets; " + o_.file + " holds 1");
      }
    } else {
      refuse_commas();
      stop_on_errors();
    }
    // What the file gave (read before its notices are taken: the skipped
    // case lines are the rows it refused).
    results_.source = tables::source_record(tables::input_file_source(st, run.counts.ttests, run.matrix));
    // What the readers said concerns the file; the notes of the
    // categorisation (next) belong to the first analysis.
    take_file_notices();
    if (st.tstor.itests == 1 && (o_.test || o_.fpf))
      usage(std::string(o_.test ? "--test" : "--fpf") + " compares two data sets; the analysis has one");
  }

  // Case lines whose values hold commas end the run with one error that
  // names the first of them.  Such a file is written in another form
  // (commas between the values, or decimal commas) whose lines without a
  // comma (whole numbers, say) would be read while the others are skipped:
  // an analysis of what is left would not be one of the data.
  void refuse_commas() {
    std::string text = pipeline::comma_lines_fault(st_->input_marks);
    if (text.empty()) return;
    text +=
        "; correct the lines, or give the data as a table (one row per case, with a truth column) and analyse it "
        "with 'talven analyze FILE.csv' (docs/GUIDE.md, section \"Tables\")";
    throw Stop{kNotFinal, text, st_->input_marks.first_comma_line};
  }

  // The test of the pair: the option, else the file's test line, else the
  // area test.  The line after the data is the test line when its first word
  // begins with b, a or t (as the dialogue reads it).
  void choose_test(State& st) override {
    int from_file = 0;
    if (st.sys.in2.is_open() && textio::read_line(st, kInputUnit)) {
      int notget = 0, length = 0;
      textio::getwrd(st, notget, length);
      if (notget == 0) from_file = pipeline::test_code_of_letter(st.pass.lstring(1));
      if (from_file == 0) unread_ = st.sys.in2_line;  // not a test line: further input
    }
    // Without a test line the dialogue asks at the keyboard, which then
    // keeps the session: it does not close the report with the date.
    if (from_file == 0) keyboard_took_over_ = true;
    const int code = o_.test ? *o_.test : (from_file != 0 ? from_file : 2);
    std::optional<double> fp = o_.fpf;
    if (from_file == 3 && st.inp.nfmt == 1) {
      // An old-form file gives the FPF on the line after its test line.
      double v = 0;
      if (read_fpf_line(v)) {
        if (!fp) fp = v;
      } else if (!fp && code == 3) {
        input_error("the TPF test's false-positive fraction is missing or not a number between 0 and 1");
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
      if (!test_line_seen && pipeline::test_code_of_letter(st.pass.lstring(1)) != 0) {
        test_line_seen = true;  // the test line of a single data set's file
        continue;
      }
      first = st.sys.in2_line;
    }
    if (first != 0) {
      const std::string text = "the file holds further lines from here on; only its first input is analysed";
      results_.notices.push_back({results::NoticeKind::Info, first, text});
    }
  }

  const Options& o_;
  const HeldInput& input_;
  std::unique_ptr<State> st_;
  NoScreen screen_;
  long skipped_case_lines_ = 0;      // case lines the readers skipped
  std::vector<long> skipped_lines_;  // the first of them
  long dropped_notices_ = 0;         // notices said beyond those kept
  long dropped_warnings_ = 0;        // the warnings among them
  pipeline::InputRun run_;
  std::string head_;  // the file's first bytes, for the faults of its opening lines
  results::Results results_;
  std::ostream* report_;  // the report, when it is wanted
  long unread_ = 0;  // a line after the data that is not a test line
  bool keyboard_took_over_ = false;
};

// An input file (or standard input) as a source of the command.
class InputFileSource : public Source {
 public:
  explicit InputFileSource(std::string file) : file_(std::move(file)) {}

  Pass analyse(const Options& o, Clock& clock, std::ostream* report, bool first, bool) override {
    if (!read_) {
      read_ = true;
      std::string why;
      input_.hold(file_, why);  // when it fails, each pass says why
    }
    Run run(o, input_, clock, report);
    Pass p = run.pass();
    if (first) skipped_lines_ = run.skipped_lines();
    return p;
  }

  std::string analysis_name(const results::Analysis& an) const override {
    const bool pair = an.datasets[0] != an.datasets[1];
    return std::string("data set") + (pair ? "s " : " ") + std::to_string(an.datasets[0]) +
           (pair ? " and " + std::to_string(an.datasets[1]) : "");
  }

  // Every error and warning about the file and its notices that name a line
  // of it; the skipped case lines are named one by one up to a few (a
  // summary counts them all).
  std::vector<std::string> said(const std::vector<results::Notice>& notices) const override {
    std::vector<std::string> lines;
    long named = 0;
    for (const results::Notice& n : notices) {
      const bool skipped = n.kind == results::NoticeKind::Warning &&
                           std::find(skipped_lines_.begin(), skipped_lines_.end(), n.line) != skipped_lines_.end();
      if (skipped && ++named > long(Notices::kLinesNamed)) continue;
      if (n.kind == results::NoticeKind::Info && n.line == 0) continue;
      lines.push_back(failure_line(n));
    }
    return lines;
  }

  // "FILE:LINE: [warning: |notice: ]TEXT".
  std::string failure_line(const results::Notice& n) const override {
    return file_ + at_line(n.line) + ": " + results::notice_kind_mark(n.kind) + n.text;
  }

 private:
  std::string file_;
  HeldInput input_;  // the file's bytes, read once
  bool read_ = false;
  std::vector<long> skipped_lines_;
};

}  // namespace

std::unique_ptr<Source> input_file_source(const std::string& file) {
  return std::make_unique<InputFileSource>(file);
}

}  // namespace talven::cli
