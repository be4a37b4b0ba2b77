// `talven analyze data.csv`: a table analysed without the dialogue.
//
// The table is read into a study held in memory (one condition per test
// column of a wide table, per test -- or reader and test -- of a long one),
// and the study goes through the engine's in-memory entry with the choices
// the options give.  The conditions are numbered by the order of the test
// columns, so that --datasets, --all and --each mean for a table what they
// mean for an input file; a table may hold more than five of them.  The
// outputs (report, JSON results, plots) are those of an input file, and the
// JSON tells what the table gave: its form, the columns of each condition,
// the rows read and the rows refused.
//
// A table that cannot be read is named with its file and line on standard
// error (status 1); an option that names what the table does not hold is a
// usage error (status 2), as --datasets 3 is for a file of two data sets.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "cli/outputs.hpp"
#include "cli/table_options.hpp"
#include "input/input_kind.hpp"
#include "pipeline/study.hpp"
#include "results/results.hpp"
#include "tables/analyze.hpp"
#include "tables/cells.hpp"

namespace talven::cli {

namespace {

constexpr int kMaxDataSets = 5;  // the data sets an input file holds at most

// A column name (or list) given to an option must not be empty.
std::string not_empty(const std::string& s) {
  return tables::trim(s).empty() ? std::string("takes a column name") : std::string();
}

results::Source source_of(const tables::Source& s) {
  results::Source r;
  r.form = s.form;
  r.columns = s.columns;
  r.rows_read = s.rows_read;
  for (const tables::Refusal& f : s.refused) r.refused.push_back({f.line, f.reason});
  return r;
}

// "tests 1 (logistic) and 2 (forest)" or "test 1 (logistic)".
std::string conditions_named(const pipeline::Study& study, const std::array<int, 2>& d) {
  auto one = [&](int i) {
    const bool held = i >= 1 && i <= int(study.conditions.size());
    return held ? fmt::format("{} ({})", i, study.conditions[std::size_t(i - 1)].description) : std::to_string(i);
  };
  if (d[0] == d[1]) return "test " + one(d[0]);
  return fmt::format("tests {} and {}", one(d[0]), one(d[1]));
}

const char* status_word(results::Status s) {
  switch (s) {
    case results::Status::Ok: return "ok";
    case results::Status::Degenerate: return "degenerate data";
    case results::Status::NotConverged: return "no convergence";
    case results::Status::Failed: return "no final estimates";
  }
  return "";
}

// The names of the test columns (or tests) of a study, for a message.
std::string condition_list(const pipeline::Study& study) {
  std::string out;
  for (const auto& c : study.conditions) out += (out.empty() ? "" : ", ") + c.description;
  return out;
}

}  // namespace

std::string marked_notice(const results::Notice& n) {
  const char* kind = n.kind == results::NoticeKind::Warning ? "warning: "
                     : n.kind == results::NoticeKind::Info  ? "notice: "
                                                            : "";
  const std::size_t at = n.text.find(": ");
  if (at == std::string::npos) return kind + n.text;
  return n.text.substr(0, at + 2) + kind + n.text.substr(at + 2);
}

namespace {

class TableRun {
 public:
  TableRun(const Options& o, std::ostream& out, std::ostream& err, Clock& clock)
      : o_(o), out_(out), err_(err), clock_(clock) {}

  int go() {
    tables::TableStudy s = tables::read_table_file(o_.file, o_.table);
    results_.input = o_.file;
    results_.title = s.study.title;
    results_.source = source_of(s.source);
    for (const results::Notice& n : s.notices) {
      err_ << "talven: " << marked_notice(n) << "\n";
      results_.notices.push_back(n);
    }
    const bool other_on_stdout = (o_.json && *o_.json == "-") || (o_.plot && *o_.plot == "-");
    report_wanted_ = o_.report.has_value() || (!o_.quiet && !other_on_stdout);
    // A report file is written as the report is made (a Full report is far
    // larger than the table), and put into place at the end; a report for
    // standard output is kept until the end.
    if (report_wanted_ && !open_streamed_report(o_, streamed_, out_, err_)) return kNotFinal;

    if (!s.error.empty()) {
      if (s.option_error) return usage(s.error);
      err_ << "talven: " << s.error << "\n";
      results::Analysis failed;
      failed.datasets = o_.datasets ? std::array<int, 2>{o_.datasets->first, o_.datasets->second}
                                    : std::array<int, 2>{1, 1};
      failed.status = results::Status::Failed;
      failed.messages.push_back(s.error);
      failed.notices.push_back({results::NoticeKind::Error, 0, s.error});
      results_.analyses.push_back(std::move(failed));
      return finish(kNotFinal);
    }

    const int n = int(s.study.conditions.size());
    if (const std::string why = check_choices(s.study); !why.empty()) return usage(why);

    pipeline::Choices base;
    base.test = o_.test;
    base.fpf = o_.fpf;
    base.report = report_wanted_;
    base.concise = o_.concise;
    base.clock = &clock_;
    std::ostream* report = !report_wanted_      ? nullptr
                           : streamed_.is_open() ? &streamed_.stream()
                                                 : static_cast<std::ostream*>(&report_);

    // The analyses in the order of an input file's: with --each every test
    // alone first, then the pairs of --all, or the one analysis chosen.
    std::vector<pipeline::Choices> runs;
    if (o_.each) {
      for (int i = 1; i <= n; ++i) {
        pipeline::Choices c = base;
        c.conditions = {i, i};
        c.test.reset();
        c.fpf.reset();
        runs.push_back(c);
      }
    }
    if (o_.all) {
      pipeline::Choices c = base;
      c.all_pairs = true;
      c.conditions = {1, 2};
      runs.push_back(c);
    } else if (!o_.each) {
      pipeline::Choices c = base;
      if (o_.datasets) c.conditions = {o_.datasets->first, o_.datasets->second};
      else c.conditions = {1, n >= 2 ? 2 : 1};
      runs.push_back(c);
    }
    const pipeline::Study study_names = names_only(s.study);
    // analyze_table_study puts the table's notices at the head of its
    // record's notices: they were told once, above.
    const std::size_t table_notices = s.notices.size();
    for (std::size_t k = 0; k < runs.size(); ++k) {
      // The study is handed on whole to its last analysis, copied before.
      tables::TableAnalysis a = k + 1 == runs.size()
                                    ? tables::analyze_table_study(std::move(s), o_.file, runs[k], report)
                                    : tables::analyze_table_study(s, o_.file, runs[k], report);
      for (results::Analysis& an : a.results.analyses) results_.analyses.push_back(std::move(an));
      for (std::size_t i = table_notices; i < a.results.notices.size(); ++i)
        results_.notices.push_back(a.results.notices[i]);
      report_made_ = report != nullptr;
    }

    int status = kAllFinal;
    for (const results::Analysis& an : results_.analyses) {
      if (an.status == results::Status::Ok) continue;
      status = kNotFinal;
      std::string text;
      for (const std::string& m : an.messages) text += (text.empty() ? "" : " ") + m;
      err_ << "talven: " << o_.file << ": " << conditions_named(study_names, an.datasets) << ": "
           << status_word(an.status) << ": " << text << "\n";
    }
    return finish(status);
  }

 private:
  // The study's conditions with their names and no values, for messages.
  static pipeline::Study names_only(const pipeline::Study& s) {
    pipeline::Study names;
    for (const auto& c : s.conditions) {
      pipeline::StudyCondition d;
      d.description = c.description;
      names.conditions.push_back(std::move(d));
    }
    return names;
  }

  // What the options choose, held against the tests the table holds.
  std::string check_choices(const pipeline::Study& study) const {
    const int n = int(study.conditions.size());
    const std::string holds =
        fmt::format("{} holds {} test{} ({})", o_.file, n, n == 1 ? "" : "s", condition_list(study));
    if (o_.datasets) {
      const auto [i, j] = *o_.datasets;
      if (i > n || j > n)
        return fmt::format("--datasets {}{}: {}", i, i == j ? "" : fmt::format(",{}", j), holds);
    }
    if (o_.all && n < 2) return "--all needs two or more tests; " + holds;
    const bool two = o_.all || (o_.datasets ? o_.datasets->first != o_.datasets->second : n >= 2);
    if ((o_.test || o_.fpf) && !two && !o_.each)
      return std::string(o_.test ? "--test" : "--fpf") + " compares two tests; the analysis has one";
    const int code = o_.test.value_or(2);
    if (code == 3 && !o_.fpf) return "the TPF test needs its false-positive fraction: give --fpf X (0 < X < 1)";
    if (code != 3 && o_.fpf) return "--fpf applies to the TPF test only (--test tpf)";
    return {};
  }

  int usage(const std::string& why) {
    err_ << "talven analyze: " << why << "\n";
    return kUsageError;
  }

  int finish(int status) {
    // A table that could not be read leaves an existing report file as it
    // was.
    if (!write_analysis_outputs(o_, results_, std::move(report_).str(), report_wanted_ && report_made_, out_, err_,
                                &streamed_))
      status = kNotFinal;
    out_.flush();
    return status;
  }

  const Options& o_;
  std::ostream& out_;
  std::ostream& err_;
  Clock& clock_;
  results::Results results_;
  StreamedFile streamed_;       // the report file, written as the report is made
  std::ostringstream report_;   // else the report, until the end
  bool report_wanted_ = false;
  bool report_made_ = false;    // an analysis has written its report
};

}  // namespace

void add_table_options(CLI::App& an, TableArgs& a) {
  const std::string group = "Tables (.csv, .tsv, .txt)";
  auto column = [&](const std::string& names, std::string& into, const std::string& what,
                    const std::string& type = "COL") {
    an.add_option(names, into, what)->type_name(type)->check(not_empty)->group(group);
  };
  column("--truth", a.truth,
         "The truth column (default: truth, else disease, status, label, class or outcome)");
  column("--positive", a.positive, "The actually-positive truth code (default: 1); several separated by commas",
         "VALUE");
  column("--negative", a.negative, "The actually-negative truth codes (default: 0), separated by commas",
         "VALUES");
  column("--tests", a.tests,
         "A wide table's test columns, in their order (default: every column but the truth and one named id, "
         "case or case_id)",
         "A,B,...");
  column("--ratings", a.ratings, "The tests that hold ratings (the others are continuous)", "A,B,...");
  an.add_option("--direction", a.directions,
                "A=low: small values of test A (for ratings: category 1) indicate actually-positive cases "
                "(default: high); may be repeated")
      ->type_name("A=low|high")
      ->group(group);
  an.add_flag("--long", a.long_form,
              "A long table: one row per reading (case, truth, test or modality, value, and optionally reader)")
      ->group(group);
  column("--case", a.case_column, "With --long: the case column (default: case, case_id, caseid or id)");
  column("--reader", a.reader, "With --long: the reader column (default: reader or reader_id, if any)");
  column("--modality,--treatment", a.modality,
         "With --long: the test or modality column (default: modality, treatment or test)");
  column("--value,--rating,--score", a.value,
         "With --long: the value column (default: value, rating or score; rating makes every test a rating)");
}

std::string take_table_options(const TableArgs& a, Options& o) {
  tables::TableOptions& t = o.table;
  auto given = [&](bool is, const char* name) {
    if (is) o.table_flags.push_back(name);
    return is;
  };
  if (given(!a.truth.empty(), "--truth")) t.wide.truth_column = std::string(tables::trim(a.truth));
  if (given(!a.positive.empty(), "--positive")) t.wide.truth.positive = tables::split_list(a.positive);
  if (given(!a.negative.empty(), "--negative")) t.wide.truth.negative = tables::split_list(a.negative);
  if (given(!a.tests.empty(), "--tests")) t.wide.tests = tables::split_list(a.tests);
  if (given(!a.ratings.empty(), "--ratings")) t.wide.conditions.ratings = tables::split_list(a.ratings);
  if (given(!a.directions.empty(), "--direction"))
    for (const std::string& d : a.directions)
      if (std::string why = tables::parse_directions(d, t.wide.conditions.directions); !why.empty()) return why;
  t.long_form = given(a.long_form, "--long");
  // --strict (any warning fails) makes a row that cannot be used an error.
  t.wide.strict = o.strict;
  const std::pair<const std::string*, const char*> long_only[] = {
      {&a.case_column, "--case"}, {&a.reader, "--reader"}, {&a.modality, "--modality"}, {&a.value, "--value"}};
  for (const auto& [value, name] : long_only) {
    if (!given(!value->empty(), name)) continue;
    if (!a.long_form) return fmt::format("{} names a column of a long table: add --long", name);
  }
  if (a.long_form && !a.tests.empty())
    return "--tests names the test columns of a wide table; a long table's tests are the values of its "
           "modality column (--modality)";
  t.long_columns.case_column = std::string(tables::trim(a.case_column));
  t.long_columns.reader_column = std::string(tables::trim(a.reader));
  t.long_columns.modality_column = std::string(tables::trim(a.modality));
  t.long_columns.value_column = std::string(tables::trim(a.value));
  return {};
}

int analyze_table(const Options& o, std::ostream& out, std::ostream& err, Clock& clock) {
  TableRun run(o, out, err, clock);
  return run.go();
}

std::optional<int> analyze_if_table(const Options& o, std::ostream& out, std::ostream& err, Clock& clock) {
  if (o.file == "-") {
    if (o.table_flags.empty()) return std::nullopt;
    err << "talven analyze: " << o.table_flags.front()
        << " applies to tables, which are read from their file: standard input ('-') is read as an input "
           "file\n";
    return kUsageError;
  }
  // A file that is not text at all is named by the input file's opening.
  const input::Detected d = input::detect_input_file(o.file);
  if (d.kind == input::InputKind::Table) return analyze_table(o, out, err, clock);
  if (o.table.long_form && input::extension(o.file) != "roc") return analyze_table(o, out, err, clock);
  if (o.datasets && std::max(o.datasets->first, o.datasets->second) > kMaxDataSets) {
    err << "talven analyze: --datasets: an input file holds at most " << kMaxDataSets << " data sets\n";
    return kUsageError;
  }
  if (!o.table_flags.empty()) {
    err << "talven analyze: " << o.table_flags.front() << " applies to tables; " << o.file
        << " is an input file (its own lines say how it is read)\n";
    return kUsageError;
  }
  return std::nullopt;
}

}  // namespace talven::cli
