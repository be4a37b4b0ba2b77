// The table source of `talven analyze` (cli/source.hpp): a table analysed
// without the dialogue, and the options that say how a table is read.
//
// The table is read into a study held in memory (one condition per test
// column of a wide table, per test -- or reader and test -- of a long one),
// and the study goes through the engine's in-memory entry with the choices
// the options give.  The conditions are numbered by the order of the test
// columns, so that --datasets, --all and --each mean for a table what they
// mean for an input file; a table may hold more than five of them.  The
// outputs (report, JSON results, plots) are those of an input file, and the
// JSON tells what the table gave: its form, the columns of each condition,
// the rows read and the rows refused.  The table is read once, at the
// command's first pass.
//
// A table that cannot be read is named with its file and line on standard
// error (status 1); an option that names what the table does not hold is a
// usage error (status 2), as --datasets 3 is for a file of two data sets.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "cli/source.hpp"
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
  r.delimiter = s.delimiter;
  r.columns = s.columns;
  r.rows_read = s.rows_read;
  for (const tables::Refusal& f : s.refused) r.refused.push_back({f.line, f.reason});
  r.refused_total = s.refused_total;
  r.case_column = s.case_column;
  return r;
}

}  // namespace

std::string marked_notice(const results::Notice& n) {
  const char* kind = results::notice_kind_mark(n.kind);
  const std::size_t at = n.text.find(": ");
  if (at == std::string::npos) return kind + n.text;
  return n.text.substr(0, at + 2) + kind + n.text.substr(at + 2);
}

namespace {

// A table as a source of the command.
class TableSource : public Source {
 public:
  explicit TableSource(std::string file) : file_(std::move(file)) {}

  Pass analyse(const Options& o, Clock& clock, std::ostream* report, bool first, bool last) override {
    Pass p;
    if (first) {
      if (o.text) {
        std::istringstream held{std::string(*o.text)};
        study_ = tables::read_table(held, o.file, o.table);
      } else {
        study_ = tables::read_table_file(o.file, o.table);
      }
      p.results.input = o.file;
      p.results.title = study_.study.title;
      p.results.source = source_of(study_.source);
      p.results.notices = study_.notices;
      if (!study_.error.empty()) {
        if (study_.option_error) {
          p.status = kUsageError;
          p.usage = study_.error;
          return p;
        }
        // A table that could not be read leaves an existing report file as
        // it was.
        p.status = kNotFinal;
        p.report_made = false;
        results::Analysis failed;
        failed.datasets = o.datasets ? std::array<int, 2>{o.datasets->first, o.datasets->second}
                                     : std::array<int, 2>{1, 1};
        failed.status = results::Status::Failed;
        failed.messages.push_back(study_.error);
        failed.notices.push_back({results::NoticeKind::Error, 0, study_.error});
        p.results.analyses.push_back(std::move(failed));
        read_ = false;
        return p;
      }
      read_ = true;
      for (const auto& c : study_.study.conditions) conditions_.push_back({c.description, c.type, c.direction});
      // Tests of the table that no analysis takes are named, with the way
      // to include them.
      if (!o.datasets && !o.all && !o.each)
        if (auto left = tables::tests_left_out(study_.study, o.file)) p.results.notices.push_back(std::move(*left));
    }
    if (!read_) return p;
    const int n = int(conditions_.size());
    p.held = n;
    if (const std::string why = check_choices(o); !why.empty()) {
      p.status = kUsageError;
      p.usage = why;
      return p;
    }
    pipeline::Choices c;
    c.test = o.test;
    c.fpf = o.fpf;
    if (o.pauc) c.pauc = std::array<double, 2>{o.pauc->first, o.pauc->second};
    c.reads = o.reads;
    c.simultaneous_band = o.band == results::PlotBand::Simultaneous;
    c.report = report != nullptr;
    c.concise = o.concise;
    c.clock = &clock;
    c.all_pairs = o.all;
    if (o.all) c.conditions = {1, 2};
    else if (o.datasets) c.conditions = {o.datasets->first, o.datasets->second};
    else c.conditions = {1, n >= 2 ? 2 : 1};
    // analyze_table_study puts the table's notices at the head of its
    // record's notices: they are the first pass's already.
    const std::size_t table_notices = study_.notices.size();
    // The study is handed over to the last pass, copied before.
    tables::TableAnalysis a = last ? tables::analyze_table_study(std::move(study_), o.file, c, report)
                                   : tables::analyze_table_study(study_, o.file, c, report);
    for (results::Analysis& an : a.results.analyses) {
      word_area_below_chance(an);
      p.results.analyses.push_back(std::move(an));
    }
    for (std::size_t i = table_notices; i < a.results.notices.size(); ++i)
      p.results.notices.push_back(a.results.notices[i]);
    return p;
  }

  // "tests 1 (logistic) and 2 (forest)" or "test 1 (logistic)".
  std::string analysis_name(const results::Analysis& an) const override {
    auto one = [&](int i) {
      const bool held = i >= 1 && i <= int(conditions_.size());
      return held ? fmt::format("{} ({})", i, conditions_[std::size_t(i - 1)].name) : std::to_string(i);
    };
    if (an.datasets[0] == an.datasets[1]) return "test " + one(an.datasets[0]);
    return fmt::format("tests {} and {}", one(an.datasets[0]), one(an.datasets[1]));
  }

  // Each notice as the reader said it, the file and line at its head.
  std::vector<std::string> said(const std::vector<results::Notice>& notices) const override {
    std::vector<std::string> lines;
    for (const results::Notice& n : notices) lines.push_back(marked_notice(n));
    return lines;
  }

  std::string failure_line(const results::Notice& n) const override { return marked_notice(n); }

 private:
  struct Condition {
    std::string name;
    pipeline::DataType type;
    pipeline::Direction direction;
  };

  // What the options choose, held against the tests the table holds.
  std::string check_choices(const Options& o) const {
    const int n = int(conditions_.size());
    std::string names;
    for (const Condition& c : conditions_) names += (names.empty() ? "" : ", ") + c.name;
    const std::string holds = fmt::format("{} holds {} test{} ({})", o.file, n, n == 1 ? "" : "s", names);
    if (o.datasets) {
      const auto [i, j] = *o.datasets;
      if (i > n || j > n)
        return fmt::format("--datasets {}{}: {}", i, i == j ? "" : fmt::format(",{}", j), holds);
    }
    if (o.all && n < 2) return "--all needs two or more tests; " + holds;
    const bool two = o.all || (o.datasets ? o.datasets->first != o.datasets->second : n >= 2);
    if ((o.test || o.fpf) && !two && !o.each)
      return std::string(o.test ? "--test" : "--fpf") + " compares two tests; the analysis has one";
    const int code = o.test.value_or(2);
    if (code == 3 && !o.fpf) return "the TPF test needs its false-positive fraction: give --fpf X (0 < X < 1)";
    if (code != 3 && o.fpf) return "--fpf applies to the TPF test only (--test tpf)";
    return {};
  }

  // The note of a fitted area below 0.5, worded for a table: the direction
  // of a test is given with --direction NAME=low (a table has no
  // preference words).
  void word_area_below_chance(results::Analysis& an) const {
    auto& notices = an.notices;
    const auto first = std::find_if(notices.begin(), notices.end(), [](const results::Notice& n) {
      return n.topic == results::NoticeTopic::AreaBelowChance;
    });
    if (first == notices.end()) return;
    const std::size_t at = std::size_t(first - notices.begin());
    notices.erase(std::remove_if(notices.begin(), notices.end(),
                                 [](const results::Notice& n) {
                                   return n.topic == results::NoticeTopic::AreaBelowChance;
                                 }),
                  notices.end());
    std::vector<results::Notice> worded;
    for (std::size_t c = 0; c < an.conditions.size() && c < 2; ++c) {
      if (!(an.conditions[c].az < 0.5)) continue;
      const int i = an.datasets[c];
      if (i < 1 || i > int(conditions_.size())) continue;
      const Condition& t = conditions_[std::size_t(i - 1)];
      char value[32];
      std::snprintf(value, sizeof value, "%.4f", an.conditions[c].az);
      const bool low = t.direction == pipeline::Direction::Low;
      const std::string end = t.type == pipeline::DataType::Rating ? (low ? "its highest category" : "category 1")
                                                                   : (low ? "high values" : "low values");
      worded.push_back({results::NoticeKind::Info, 0,
                        fmt::format("the fitted area Az of test {} (\"{}\") is {}, below 0.5: if {} of {} {} "
                                    "an actually-positive case, give --direction {}={}",
                                    i, t.name, value, end, t.name,
                                    t.type == pipeline::DataType::Rating ? "indicates" : "indicate", t.name,
                                    low ? "high" : "low"),
                        results::NoticeTopic::AreaBelowChance});
    }
    notices.insert(notices.begin() + std::ptrdiff_t(std::min(at, notices.size())), worded.begin(), worded.end());
  }

  std::string file_;
  tables::TableStudy study_;
  bool read_ = false;
  std::vector<Condition> conditions_;  // the study's tests, for messages
};

}  // namespace

CLI::Option* add_role_option(CLI::App& command, const tables::ColumnRole& role, std::string& value,
                             const std::string& prefix, const std::string& group, const std::string& note,
                             const std::string& empty) {
  std::string names(role.option);
  if (!role.aliases.empty()) names += "," + std::string(role.aliases);
  std::string help = prefix + "The " + std::string(role.role) + " column (default: " + tables::names_text(role);
  help += note + ")";
  return command.add_option(names, value, help)
      ->type_name("COL")
      ->check([empty](const std::string& s) { return tables::trim(s).empty() ? empty : std::string(); })
      ->group(group);
}

void add_truth_code_options(CLI::App& command, std::string& positive, std::string& negative,
                            const std::string& group) {
  const tables::TruthCodes defaults;
  command
      .add_option("--positive", positive,
                  "The actually-positive truth codes (default: " + tables::list_codes(defaults.positive) +
                      "), separated by commas")
      ->type_name("VALUES")
      ->check(not_empty)
      ->group(group);
  command
      .add_option("--negative", negative,
                  "The actually-negative truth codes (default: " + tables::list_codes(defaults.negative) +
                      "), separated by commas")
      ->type_name("VALUES")
      ->check(not_empty)
      ->group(group);
}

void take_truth_codes(const std::string& positive, const std::string& negative, tables::TruthCodes& codes) {
  if (!positive.empty()) codes.positive = tables::split_list(positive);
  if (!negative.empty()) codes.negative = tables::split_list(negative);
}

void add_table_options(CLI::App& an, TableArgs& a) {
  const std::string group = "Tables (.csv, .tsv, .txt)";
  auto column = [&](const std::string& names, std::string& into, const std::string& what,
                    const std::string& type = "COL") {
    an.add_option(names, into, what)->type_name(type)->check(not_empty)->group(group);
  };
  add_role_option(an, tables::kTruthRole, a.truth, "", group);
  add_truth_code_options(an, a.positive, a.negative, group);
  column("--tests", a.tests,
         "A wide table's test columns, in their order (default: every column but the truth and the case "
         "column, one named " +
             tables::names_text(tables::kCaseRole) + ")",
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
  add_role_option(an, tables::kCaseRole, a.case_column, "With --long: ", group);
  add_role_option(an, tables::kReaderRole, a.reader, "With --long: ", group, ", if any");
  add_role_option(an, tables::kModalityRole, a.modality, "With --long: ", group);
  add_role_option(an, tables::kValueRole, a.value, "With --long: ", group,
                  "; rating makes every test a rating");
}

std::string take_table_options(const TableArgs& a, Options& o) {
  tables::TableOptions& t = o.table;
  auto given = [&](bool is, const char* name) {
    if (is) o.table_flags.push_back(name);
    return is;
  };
  if (given(!a.truth.empty(), "--truth")) t.wide.truth_column = std::string(tables::trim(a.truth));
  given(!a.positive.empty(), "--positive");
  given(!a.negative.empty(), "--negative");
  take_truth_codes(a.positive, a.negative, t.wide.truth);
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

std::unique_ptr<Source> table_source(const std::string& file) { return std::make_unique<TableSource>(file); }

std::unique_ptr<Source> open_source(const Options& o, std::ostream& err) {
  // A table held in memory (the Python module's columns).
  if (o.text) return table_source(o.file);
  if (o.file == "-") {
    if (o.table_flags.empty()) return input_file_source(o.file);
    err << "talven analyze: " << o.table_flags.front()
        << " applies to tables, which are read from their file: standard input ('-') is read as an input "
           "file\n";
    return nullptr;
  }
  // A file that is not text at all is named by the input file's opening.
  const input::Detected d = input::detect_input_file(o.file);
  if (d.kind == input::InputKind::Table) return table_source(o.file);
  // A file that is no text (a workbook named .csv) with table options: the
  // table reader names what it is, as the input file's opening does
  // without them.
  if (d.kind == input::InputKind::NotText && !o.table_flags.empty()) return table_source(o.file);
  if (o.table.long_form && input::extension(o.file) != "roc") return table_source(o.file);
  if (o.datasets && std::max(o.datasets->first, o.datasets->second) > kMaxDataSets) {
    err << "talven analyze: --datasets: an input file holds at most " << kMaxDataSets << " data sets\n";
    return nullptr;
  }
  if (!o.table_flags.empty()) {
    err << "talven analyze: " << o.table_flags.front() << " applies to tables; " << o.file
        << " is an input file (its own lines say how it is read)\n";
    return nullptr;
  }
  return input_file_source(o.file);
}

}  // namespace talven::cli
