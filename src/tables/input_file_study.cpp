// An input file read into a study (see input_file_study.hpp).
//
// The file is read by the reading of an analysis (pipeline::read_input),
// with every data set selected, so that the decimals of each are counted,
// and the data taken before any categorisation: the case values as written
// (not yet negated for their direction), and the category counts before
// empty categories are collapsed.
#include "tables/input_file_study.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "input/input.hpp"
#include "pipeline/run.hpp"
#include "pipeline/stages.hpp"
#include "pipeline/tests.hpp"
#include "textio/answers.hpp"

namespace talven::tables {

namespace {

// Nobody watches the screen, and no answer is ever typed.
class NoScreen : public Console {
 public:
  bool read_line(std::string&) override { return false; }
  void write(std::string_view) override {}
};

// Why the reading stops: a reader's error (with its line), or what the
// reading met.
struct Stop {
  std::string text;
  long line = 0;
};

std::string at(std::string_view name, long line) {
  return line > 0 ? fmt::format("{}:{}", name, line) : std::string(name);
}

class Reader : public pipeline::ReadQuestions {
 public:
  Reader(State& st, std::string_view name) : st_(st), name_(name) {
    st_.sys.con = &screen_;
    st_.sys.clock = nullptr;
    st_.sys.unattended = true;
    auto& prefs = st_.prf.prefs;
    prefs(1) = 'C';
    prefs(2) = 'N';
    prefs(3) = 'F';
    prefs(6) = 'L';
    prefs(7) = '2';
    prefs(8) = '0';
    st_.io.nout = kScreen;
    st_.blk1.tcode = 0;
  }
  ~Reader() override { st_.sys.con = nullptr; }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  TableStudy read() {
    TableStudy s;
    try {
      read_data(s);
      note_further_lines();
    } catch (const Stop& stop) {
      s.error = fmt::format("{}: {}", at(name_, stop.line), stop.text);
    } catch (const EndOfInput&) {
      const auto e = first_error();
      s.error = e ? fmt::format("{}: {}", at(name_, e->line), e->text)
                  : fmt::format("{}: the input cannot be read without answers at the keyboard", at(name_, st_.sys.in2_line));
    } catch (const ReadError& e) {
      s.error = fmt::format("{}: {}", at(name_, e.line), e.reason);
    }
    if (s.error.empty() && !s.study.conditions.empty()) {
      s.source = input_file_source(st_, int(s.study.conditions.size()), counts_);
    }
    // What the readers said, with the file and line in front, as a table's
    // notices are told.  (An error is the reading's error, told above.)
    for (results::Notice& n : pipeline::take_notices(st_)) {
      if (n.kind == results::NoticeKind::Error) continue;
      n.text = fmt::format("{}: {}", at(name_, n.line), n.text);
      s.notices.push_back(std::move(n));
    }
    for (results::Notice& n : further_) s.notices.push_back(std::move(n));
    return s;
  }

  // --- The answers to the reading's questions -----------------------------

  // An old-form file is read as it is: no new input file.
  bool convert_old_file(State&, bool) override { return true; }

  // Every data set is read as a condition: all pairs, so that each one's
  // decimals are counted (an old-form matrix file: its first two).
  void choose_datasets(State& st) override {
    const int described = st.tstor.itests;
    st.tstor.tindx(1) = 1;
    st.tstor.tindx(2) = described >= 2 ? 2 : 1;
    st.prf.all = described >= 2 ? 1 : 0;
  }

  // No new input file is written: never asked.
  char new_file_form(State&) override { return 'M'; }

  // An input file is never typed: never asked.
  void typed_datasets(State&) override { throw Stop{"the data are typed, not read from a file"}; }
  void typed_preferences(State&) override { throw Stop{"the data are typed, not read from a file"}; }

  // After each stage of reading, the readers' first error stops it; the
  // title is taken as read.
  void stage_read(State& st, pipeline::Stage stage, const pipeline::InputRun&) override {
    stop_on_errors();
    if (stage != pipeline::Stage::Title) return;
    title_ = pipeline::input_title(st);
  }

 private:
  std::optional<Stop> first_error() const {
    for (const StageNotice& n : st_.notices.list)
      if (n.severity == Severity::Error) return Stop{n.text, n.line};
    return std::nullopt;
  }
  void stop_on_errors() const {
    if (auto e = first_error()) throw *e;
  }
  [[noreturn]] void fail(std::string_view fallback) const {
    throw first_error().value_or(Stop{std::string(fallback), st_.sys.in2_line});
  }

  // The file read as an analysis reads it, then its data taken: the case
  // values as written, or the counts before empty categories are collapsed.
  void read_data(TableStudy& s) {
    pipeline::InputRun run;
    if (const auto end = pipeline::read_input(st_, *this, run)) fail(pipeline::unread_reason(*end));
    s.study.title = title_;
    s.study.file_name = table_title(name_);
    rc_ = run.counts;
    if (run.matrix) {
      stop_on_errors();
      counts_ = true;
      take_counts(s);
    } else {
      refuse_commas();
      stop_on_errors();
      take_case_lists(s);
    }
  }

  // Case lines whose values hold commas stop the reading: the file is
  // written in another form (commas between the values, or decimal commas),
  // and its lines without a comma would be converted while the others are
  // skipped.
  void refuse_commas() const {
    std::string text = pipeline::comma_lines_fault(st_.input_marks);
    if (text.empty()) return;
    text += "; correct the lines, or write the data as a table (one row per case, with a truth column), which "
            "needs no conversion";
    throw Stop{text, st_.input_marks.first_comma_line};
  }

  // The type and direction of data set i: from its preference word (an
  // old-form file: from its type lines).
  void describe(pipeline::StudyCondition& c, int i) const {
    const char type = st_.inp.nfmt == 1 ? st_.prf.prefs(i == 1 ? 4 : 9) : st_.prf.words(1, i);
    c.type = type == 'D' || type == 'd' ? pipeline::DataType::Rating : pipeline::DataType::Continuous;
    c.direction = st_.key(i) < 0 ? pipeline::Direction::Low : pipeline::Direction::High;
    c.description = st_.des.desc(i).trimmed();
  }

  void take_case_lists(TableStudy& s) {
    const int n = rc_.ttests;
    s.study.conditions.resize(std::size_t(n));
    s.decimals.resize(std::size_t(n));
    for (int i = 1; i <= n; ++i) {
      pipeline::StudyCondition& c = s.study.conditions[std::size_t(i - 1)];
      describe(c, i);
      c.decimals = st_.deciml.maxdec(i);
      s.decimals[std::size_t(i - 1)] = st_.deciml.maxdec(i);
    }
    for (int g = 1; g <= 2; ++g) {
      const auto& f = g == 1 ? st_.actn : st_.actsn;
      const int stored = st_.cases.ncase(g);
      // The readers keep the cases that have a value for the selected pair
      // first: put them back in the order of their lines.
      std::vector<int> slot(std::size_t(stored), 0);
      for (int c = 1; c <= stored; ++c) {
        const int reading = st_.cases.iread(g, c);
        if (reading >= 1 && reading <= stored) slot[std::size_t(reading - 1)] = c;
      }
      for (int i = 1; i <= n; ++i) {
        auto& list = g == 1 ? s.study.conditions[std::size_t(i - 1)].negative
                            : s.study.conditions[std::size_t(i - 1)].positive;
        list.reserve(std::size_t(stored));
        for (int c : slot) {
          const double v = f(i, c);
          list.push_back(std::fabs(v) == kMissing ? pipeline::kNoValue : v);
        }
      }
    }
  }

  void take_counts(TableStudy& s) {
    const auto& b1 = st_.blk1;
    const auto& b2 = st_.blk2;
    const int n = st_.tstor.itests;
    s.study.conditions.resize(std::size_t(n));
    for (int t = 1; t <= n; ++t) {
      pipeline::StudyCondition& c = s.study.conditions[std::size_t(t - 1)];
      describe(c, t);
      c.type = pipeline::DataType::Rating;
      c.direction = st_.prf.prefs(5 * t) == 'N' ? pipeline::Direction::High : pipeline::Direction::Low;
      const int kat = b1.kat(t);
      for (int k = 1; k <= kat; ++k) {
        c.negative_counts.push_back(b2.sumn(t, stored_category(kat, b1.ksn(t), k)));
        c.positive_counts.push_back(b2.sums(t, stored_category(kat, b1.ksn(t), k)));
      }
    }
    s.decimals.assign(std::size_t(n), 0);
  }

  // After the data: the test line (and an old-form file's FPF line), then
  // any further line, which belongs to an input the conversion leaves out.
  void note_further_lines() {
    if (!st_.sys.in2.is_open()) return;
    bool test_line_seen = false, fpf_next = false;
    while (textio::read_line(st_, kInputUnit)) {
      int notget = 0, length = 0;
      textio::getwrd(st_, notget, length);
      if (notget != 0) continue;
      const char first = st_.pass.lstring(1);
      const int code = pipeline::test_code_of_letter(first);
      const bool test = code != 0;
      if (fpf_next) {
        fpf_next = false;
        double v = 0;
        int ierr = 0, maxd = 0;
        textio::tonum(length, st_.pass.lstring, v, ierr, maxd);
        if (ierr == 0) continue;
      }
      if (!test_line_seen && test) {
        test_line_seen = true;
        fpf_next = st_.inp.nfmt == 1 && code == results::test_kind(results::TestName::Tpf).code;
        further_.push_back({results::NoticeKind::Info, st_.sys.in2_line,
                            fmt::format("{}: the test line \"{}\" is not written: a table holds the data, not the "
                                        "test (give it with --test when analysing)",
                                        at(name_, st_.sys.in2_line), textio::word(st_, length))});
        continue;
      }
      further_.push_back({results::NoticeKind::Warning, st_.sys.in2_line,
                          fmt::format("{}: the file holds further lines from here on (a further input); only its "
                                      "first input is converted",
                                      at(name_, st_.sys.in2_line))});
      return;
    }
  }

  State& st_;
  std::string_view name_;
  NoScreen screen_;
  pipeline::RunCounts rc_;
  std::string title_;
  bool counts_ = false;
  std::vector<results::Notice> further_;
};

}  // namespace

TableStudy read_input_file_study(State& st, std::string_view name) {
  Reader reader(st, name);
  return reader.read();
}

Source input_file_source(const State& st, int conditions, bool counts) {
  Source s;
  s.form = "roc";
  for (int i = 1; i <= conditions && i <= 5; ++i) s.columns.push_back({st.des.desc(i).trimmed()});
  if (counts) {
    double cases = 0;
    for (int k = 2; k <= 3; ++k) cases += st.blk2.emn(k) + st.blk2.ems(k);
    s.rows_read = long(cases);
  } else {
    // The first value of an old-form continuous file stands on a line of its
    // own, read before the case lines.
    const char type = st.prf.prefs(4);
    const bool first_value = st.inp.nfmt == 1 && conditions == 1 && (type == 'C' || type == 'c');
    s.rows_read = st.input_marks.case_lines + (first_value ? 1 : 0);
  }
  for (const StageNotice& n : st.notices.list)
    if (n.skipped_case) s.refused.push_back({n.line, n.text});
  s.refused_total = st.notices.skipped_case_lines;
  return s;
}

results::Source source_record(const Source& s) {
  results::Source r;
  r.form = s.form;
  r.delimiter = s.delimiter;
  r.columns = s.columns;
  r.case_column = s.case_column;
  r.rows_read = s.rows_read;
  for (const Refusal& f : s.refused) r.refused.push_back({f.line, f.reason});
  r.refused_total = s.refused_total;
  return r;
}

}  // namespace talven::tables
