// From a table to a study in memory: the conditions with their type and
// direction, the case lists paired by row (wide tables) or by case
// identifier (long tables), and the checks that a study can be analysed at
// all: both truth groups have cases, and every condition has values in both
// and at least two different values.
#include <algorithm>
#include <charconv>
#include <fstream>
#include <unordered_map>

#include <fmt/format.h>

#include "tables/rows.hpp"
#include "tables/tables.hpp"

namespace talven::tables {

// Adds to `out` and stops at the first malformed part, so after an error `out` may already hold
// the parts before it.
std::string parse_directions(std::string_view text,
                             std::vector<std::pair<std::string, pipeline::Direction>>& out) {
  for (const std::string& part : split_list(text)) {
    // The last equals sign separates the two, so a column name may contain one itself: "a=b=low"
    // gives column "a=b" and end "low". Without any sign both stay empty and the part is refused.
    const auto eq = part.rfind('=');
    std::string_view column = eq == std::string::npos ? std::string_view{} : trim(std::string_view(part).substr(0, eq));
    std::string_view end = eq == std::string::npos ? std::string_view{} : trim(std::string_view(part).substr(eq + 1));
    if (column.empty() || !(same_text(end, "low") || same_text(end, "high")))
      return fmt::format("--direction \"{}\": write COLUMN=low (small values, or category 1, "
                         "indicate actually-positive cases) or COLUMN=high",
                         part);
    out.emplace_back(std::string(column),
                     same_text(end, "low") ? pipeline::Direction::Low : pipeline::Direction::High);
  }
  return {};
}

bool is_case_column_name(std::string_view name) {
  for (std::string_view n : kCaseRole.names)
    if (same_text(trim(name), n)) return true;
  return false;
}

std::string table_title(std::string_view name) {
  // Only the part after the last slash is kept: "data/ct.csv" gives "ct.csv", and a name without a
  // slash is used whole.
  const auto slash = name.find_last_of('/');
  return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

namespace {

// Whether a cell is written as a number, even one the analysis refuses
// ("1e999", "inf"): such a cell is a faulty value, not an identifier.
bool number_form(std::string_view cell) {
  std::string text(cell);
  // std::from_chars accepts neither a decimal comma nor a leading plus sign, so the comma becomes
  // a point and one sign is removed before the attempt.
  std::replace(text.begin(), text.end(), ',', '.');
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.erase(0, 1);
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be used up: "12a" stops before the letter and is no number. "1e999" is
  // used up but out of range, which still counts as the form of a number.
  return !text.empty() && end == text.data() + text.size() &&
         (ec == std::errc() || ec == std::errc::result_out_of_range);
}

// Applies the ratings and directions to the conditions, each named by one of
// `names` (per condition, the names it answers to).  An option naming no
// condition is an error.
std::string apply_condition_options(const ConditionOptions& o, pipeline::Study& study,
                                    const std::vector<std::vector<std::string>>& names,
                                    std::string_view what) {
  auto matches = [&](std::size_t c, std::string_view n) {
    return std::any_of(names[c].begin(), names[c].end(),
                       [&](const std::string& m) { return same_text(m, n); });
  };
  auto all_names = [&] {
    std::vector<std::string> first;
    for (const auto& n : names) first.push_back(n.front());
    return list_names(first);
  };
  // Sets the type of every condition first, so that the ratings named one by one can then change
  // single conditions.
  for (auto& c : study.conditions)
    c.type = o.all_ratings ? pipeline::DataType::Rating : pipeline::DataType::Continuous;
  for (const std::string& r : o.ratings) {
    bool found = false;
    // The search goes on after a match, because one name can stand for several conditions: in a
    // long table with readers, "CT" matches both "R1/CT" and "R2/CT", while "R1/CT" matches one.
    for (std::size_t c = 0; c < study.conditions.size(); ++c)
      if (matches(c, r)) study.conditions[c].type = pipeline::DataType::Rating, found = true;
    if (!found)
      return fmt::format("--ratings names \"{}\", which is not one of the {}: {}", r, what, all_names());
  }
  // Directions are applied in the order given, so the later of two for the same condition holds.
  for (const auto& [n, dir] : o.directions) {
    bool found = false;
    for (std::size_t c = 0; c < study.conditions.size(); ++c)
      if (matches(c, n)) study.conditions[c].direction = dir, found = true;
    if (!found)
      return fmt::format("--direction names \"{}\", which is not one of the {}: {}", n, what, all_names());
  }
  return {};
}

// Both truth groups have cases, and every condition has values in both
// groups and at least two different values.
std::string check_study(const pipeline::Study& study, std::string_view name,
                        std::string_view truth_column, const TruthCodes& codes,
                        std::string_view condition_kind) {
  // The first condition can speak for all, since both readers give every condition the same number
  // of cases per group. There must be at least one condition; callers make sure of it before they
  // call.
  const auto& first = study.conditions.front();
  if (first.negative.empty())
    return fmt::format("{}: no actually-negative case: column \"{}\" holds no {} (give the "
                       "actually-negative codes with --negative)",
                       name, truth_column, list_codes(codes.negative));
  if (first.positive.empty())
    return fmt::format("{}: no actually-positive case: column \"{}\" holds no {} (give the "
                       "actually-positive code with --positive)",
                       name, truth_column, list_codes(codes.positive));
  for (const auto& c : study.conditions) {
    bool any_neg = false, any_pos = false, two = false;
    // Shared by both calls of `look`, so values are compared across the groups: negatives all 1
    // and positives all 2 pass, while 3 everywhere fails. kNoValue here means that no value has
    // been met yet.
    double seen = pipeline::kNoValue;
    auto look = [&](const std::vector<double>& values, bool& any) {
      for (double v : values) {
        if (pipeline::is_missing(v)) continue;
        any = true;
        if (pipeline::is_missing(seen)) seen = v;
        else if (v != seen) two = true;
      }
    };
    look(c.negative, any_neg);
    look(c.positive, any_pos);
    if (!any_neg || !any_pos)
      return fmt::format("{}: {} \"{}\": no actually-{} case has a value: a test needs values of "
                         "both actually-negative and actually-positive cases",
                         name, condition_kind, c.description, any_neg ? "positive" : "negative");
    // Both groups are known to have a value by now, so `seen` holds a real number for the message.
    if (!two)
      return fmt::format("{}: {} \"{}\" holds one value only ({}): a test needs at least two "
                         "different values",
                         name, condition_kind, c.description, seen);
  }
  return {};
}

}  // namespace

// Turns the list of readings into one column of values per reader and modality. The cases are
// first given fixed places within their truth group, then each reading is written to its case's
// place, so the order of the rows within the table does not disturb the pairing.
TableStudy long_table_study(const LongTable& table, std::string_view name,
                            const ConditionOptions& options, bool keep_case_ids) {
  TableStudy s;
  s.dialect = table.dialect;
  s.notices = table.notices;
  s.source.form = "long table";
  s.source.case_column = table.case_column;
  if (!table.header.empty()) s.source.delimiter = delimiter_name(table.dialect.delimiter);
  s.source.rows_read = table.rows_read;
  s.source.refused = table.refused;
  s.source.refused_total = table.refused_total;
  s.study.title = table_title(name);
  s.study.file_name = s.study.title;
  // The source and the notices are filled in before this return, so a failed reading still tells
  // what was read and refused.
  if (!table.error.empty()) {
    s.error = table.error;
    s.option_error = table.option_error;
    return s;
  }

  // Each case's place in its group, in the order of the cases' first rows.
  std::vector<std::size_t> place(table.cases.size());
  std::size_t negatives = 0, positives = 0;
  // Each group counts on its own: for cases A negative, B positive, C negative and D positive the
  // places are 0, 0, 1 and 1. Afterwards the two counters are the group sizes.
  for (std::size_t c = 0; c < table.cases.size(); ++c)
    place[c] = table.case_positive[c] ? positives++ : negatives++;
  // Cases are visited in the same order as for their places, so the identifier at a position
  // belongs to the value at that position in every condition.
  if (keep_case_ids) {
    s.case_ids.column = table.case_column;
    for (std::size_t c = 0; c < table.cases.size(); ++c)
      (table.case_positive[c] ? s.case_ids.positive : s.case_ids.negative).push_back(table.cases[c]);
  }

  // One condition per reader and modality, in the order of their first reading.
  const bool with_readers = !table.reader_column.empty();
  std::unordered_map<std::uint64_t, std::size_t> condition_of;
  std::vector<std::vector<std::string>> names;
  for (const Reading& r : table.readings) {
    // The same packing as in read_long_table: reader number in the upper half, modality number in
    // the lower.
    const std::uint64_t key = (std::uint64_t(r.reader) << 32) | std::uint64_t(r.modality);
    // Offers the next free position as the condition's number; for a pair already known the old
    // number stays.
    auto [it, added] = condition_of.emplace(key, s.study.conditions.size());
    if (added) {
      pipeline::StudyCondition c;
      const std::string& mod = table.modalities[r.modality];
      c.description = with_readers ? fmt::format("{}/{}", table.readers[r.reader], mod) : mod;
      // Every place starts as missing, so a case that this reader or modality has no row for stays
      // missing here and still holds its place for pairing.
      c.negative.assign(negatives, pipeline::kNoValue);
      c.positive.assign(positives, pipeline::kNoValue);
      // Conditions, decimals, names and source columns each grow by one entry here and must stay
      // in step, since one number indexes them all.
      s.study.conditions.push_back(std::move(c));
      s.decimals.push_back(0);
      // A condition answers to its full description and to its modality alone, so one option can
      // address a modality across all readers.
      names.push_back({s.study.conditions.back().description, mod});
      // The record tells which rows and which column the values came from, for example
      // "reader=R1", "modality=CT" and "value".
      std::vector<std::string> columns;
      if (with_readers) columns.push_back(fmt::format("{}={}", table.reader_column, table.readers[r.reader]));
      columns.push_back(fmt::format("{}={}", table.modality_column, mod));
      columns.push_back(table.value_column);
      s.source.columns.push_back(std::move(columns));
    }
    // Taken only after the insertion above, because growth of the vector would invalidate an
    // earlier reference.
    auto& c = s.study.conditions[it->second];
    // The largest number of decimals counts: 0.5 and 0.25 together give 2.
    s.decimals[it->second] = std::max(s.decimals[it->second], r.decimals);
    (table.case_positive[r.case_index] ? c.positive : c.negative)[place[r.case_index]] = r.value;
  }
  // Has to come before the checks below, which look at the first condition.
  if (s.study.conditions.empty()) {
    s.error = fmt::format("{}: holds no readings", name);
    return s;
  }
  ConditionOptions o = options;
  // A value column with such a name marks all its conditions as ratings without an option. The
  // options are copied because the caller's are const.
  if (same_text(table.value_column, "rating") || same_text(table.value_column, "ratings"))
    o.all_ratings = true;
  s.error = apply_condition_options(o, s.study, names, "tests");
  // Set before the data are checked, so only an option that names no condition is marked as an
  // option error, and a fault in the data is not.
  s.option_error = !s.error.empty();
  if (s.error.empty())
    s.error = check_study(s.study, name, table.truth_column, table.truth, "test");
  return s;
}

// The header row chooses the truth and test columns, and each later row is one case, added to the
// same group of every condition. Equal positions in the conditions therefore mean the same row,
// which is what keeps the tests paired.
TableStudy read_wide_table(std::istream& in, std::string_view name, const WideOptions& options) {
  TableStudy s;
  s.source.form = "wide table";
  s.study.title = table_title(name);
  s.study.file_name = s.study.title;
  detail::Refuser refuser{name, options.strict, &s.source, &s.notices};
  std::optional<NumberReader> numbers;
  std::vector<std::string> header;
  std::size_t c_truth = 0;
  std::vector<std::size_t> c_tests;
  std::vector<std::size_t> c_unnamed;
  bool header_done = false;
  std::string error;
  const TruthReader truth_reader(options.truth);
  std::vector<double> values;
  // Columns taken as identifiers because their first row holds text (with
  // that text and its line), when no tests are named.
  struct TextColumn {
    std::size_t column;
    std::string first;
    long line;
  };
  std::vector<TextColumn> text_columns;
  std::size_t c_case = detail::kNoColumn;  // the identifier column, when there is one
  bool first_row = true;
  // Missing test values, and the rows that hold none at all (left out).
  long missing_values = 0, rows_without_values = 0;
  std::vector<long> lines_without_values;

  // The first row used, with no tests named: a column whose cell is text
  // that is not a number (a patient code, "P025") is taken as an identifier
  // of the cases and left out, with a notice; every later cell of it must
  // be text too.  Returns false on an error.
  auto take_text_columns = [&](std::span<const std::string_view> cells, long line) -> bool {
    // A reader of its own, so that the cells tried here leave no mark on `numbers`, whose decimal
    // comma is reported at the end.
    NumberReader probe(s.dialect.delimiter);
    std::vector<std::size_t> kept;
    std::string first_fault;
    for (std::size_t k = 0; k < c_tests.size(); ++k) {
      const std::string_view cell = trim(cells[c_tests[k]]);
      // A missing cell, a number and a faulty number all keep the column as a test; the main loop
      // then reports the fault. Only plain text such as "P025" makes it an identifier. The
      // comparison depends on the exact wording NumberReader gives for text.
      if (is_missing(cell) || probe.read(cell, line) || probe.why() != "is not a number" || number_form(cell)) {
        kept.push_back(k);
        continue;
      }
      if (first_fault.empty())
        first_fault = fmt::format("{}:{}: column \"{}\": \"{}\" is not a number", name, line, header[c_tests[k]], cell);
      text_columns.push_back({c_tests[k], std::string(cell), line});
    }
    if (text_columns.empty()) return true;
    // With nothing but text there would be no test left, so the first such cell is reported as a
    // faulty value instead.
    if (kept.empty()) {
      error = first_fault + " (no test column holds numbers: name the test columns with --tests)";
      return false;
    }
    for (const TextColumn& t : text_columns) {
      // A column already found by its name stays the case column. Otherwise the first text column
      // takes that role, and further ones are just left out.
      if (s.source.case_column.empty()) s.source.case_column = header[t.column], c_case = t.column;
      s.notices.push_back({results::NoticeKind::Info, line,
                           fmt::format("{}:{}: column \"{}\" holds text (\"{}\"), not numbers: it is taken as an "
                                       "identifier of the cases and left out of the analysis (name the test "
                                       "columns with --tests to choose them)",
                                       name, line, header[t.column], t.first)});
    }
    std::vector<std::size_t> tests;
    std::vector<pipeline::StudyCondition> conditions;
    std::vector<std::vector<std::string>> columns;
    // Rebuilds the three parallel lists with the kept columns only, so that one index again serves
    // them all: if the first of three tests is dropped, the second becomes number 0. No values
    // have been stored yet, so none are lost.
    for (std::size_t k : kept) {
      tests.push_back(c_tests[k]);
      conditions.push_back(std::move(s.study.conditions[k]));
      columns.push_back(std::move(s.source.columns[k]));
    }
    c_tests = std::move(tests);
    s.study.conditions = std::move(conditions);
    s.source.columns = std::move(columns);
    values.resize(c_tests.size());
    s.decimals.assign(c_tests.size(), 0);
    return true;
  };

  auto row = [&](std::span<const std::string_view> cells, long line) -> bool {
    if (!header_done) {
      header_done = true;
      numbers.emplace(s.dialect.delimiter);
      error = detail::take_header(cells, name, line, header);
      c_truth = detail::pick_column(header, options.truth_column, "--truth",
                                    kTruthRole.names,
                                    "truth column", name, line, error, s.option_error);
      if (!error.empty()) return false;
      if (!options.tests.empty()) {
        // The conditions follow the order of the option, not that of the columns in the file.
        for (const std::string& t : options.tests) {
          auto i = find_column(header, t);
          if (!i) {
            error = fmt::format("{}:{}: no column \"{}\" (--tests): the columns are {}", name, line,
                                t, list_names(header));
            s.option_error = true;
            return false;
          }
          if (*i == c_truth) {
            error = fmt::format("{}:{}: column \"{}\" is the truth column and cannot be a test too",
                                name, line, header[*i]);
            s.option_error = true;
            return false;
          }
          if (std::find(c_tests.begin(), c_tests.end(), *i) != c_tests.end()) {
            error = fmt::format("{}:{}: --tests names column \"{}\" twice", name, line, header[*i]);
            s.option_error = true;
            return false;
          }
          c_tests.push_back(*i);
        }
        // The identifier column, when the tests named leave one.
        for (std::size_t i = 0; i < header.size() && s.source.case_column.empty(); ++i)
          if (i != c_truth && is_case_column_name(header[i]) &&
              std::find(c_tests.begin(), c_tests.end(), i) == c_tests.end())
            s.source.case_column = header[i], c_case = i;
      } else {
        for (std::size_t i = 0; i < header.size(); ++i) {
          if (i == c_truth || header[i].empty()) continue;
          // Every column with a usual case name is kept out of the tests, but only the first is
          // recorded: with "id, case, truth, CT" the case column is "id" and the only test is
          // "CT".
          if (is_case_column_name(header[i])) {
            if (s.source.case_column.empty()) s.source.case_column = header[i], c_case = i;
            continue;
          }
          c_tests.push_back(i);
        }
        if (c_tests.empty()) {
          error = fmt::format("{}:{}: no test column beside the truth column \"{}\": a wide table "
                              "has one column per test (columns: {})",
                              name, line, header[c_truth], list_names(header));
          return false;
        }
      }
      // An unnamed column, such as one made by a delimiter at the end of each line, is tolerated
      // as long as its cells are empty; the data rows check that.
      for (std::size_t i = 0; i < header.size(); ++i)
        if (header[i].empty()) c_unnamed.push_back(i);
      for (std::size_t i : c_tests) {
        pipeline::StudyCondition c;
        c.description = header[i];
        s.study.conditions.push_back(std::move(c));
        s.source.columns.push_back({header[i]});
      }
      values.resize(c_tests.size());
      s.decimals.assign(c_tests.size(), 0);
      return true;
    }

    ++s.source.rows_read;
    if (cells.size() != header.size()) {
      error = refuser.refuse(line, detail::cell_count_reason(cells.size(), header.size()));
      return error.empty();
    }
    // A value here could be a test whose name was forgotten, so the reading stops instead of
    // dropping the column silently.
    for (std::size_t i : c_unnamed)
      if (!trim(cells[i]).empty()) {
        error = fmt::format("{}:{}: column {} has no name in the first row but holds \"{}\": name "
                            "it (or empty it)",
                            name, line, i + 1, trim(cells[i]));
        return false;
      }
    const Truth truth = truth_reader.read(cells[c_truth]);
    if (truth == Truth::Missing) {
      error = refuser.refuse(line, fmt::format("column \"{}\" is empty: the case's truth is not known",
                                               header[c_truth]));
      return error.empty();
    }
    if (truth == Truth::Other) {
      error = fmt::format(
          "{}:{}: column \"{}\": \"{}\" is neither actually-positive ({}) nor actually-negative "
          "({}): give the codes with --positive and --negative",
          name, line, header[c_truth], trim(cells[c_truth]), list_codes(options.truth.positive),
          list_codes(options.truth.negative));
      return false;
    }
    // Placed after the checks of length and truth, so that a refused row does not decide which
    // columns are text. When tests are named this step is skipped, and text in one of them is
    // reported as a faulty value below.
    if (first_row && options.tests.empty() && !take_text_columns(cells, line)) return false;
    first_row = false;
    for (const TextColumn& t : text_columns) {
      const std::string_view cell = trim(cells[t.column]);
      // A number in a column set aside for its text puts that choice in doubt: after "P025" a
      // later "26" ends the reading. Missing cells are allowed.
      if (!is_missing(cell) && NumberReader(s.dialect.delimiter).read(cell, line)) {
        error = fmt::format("{}:{}: column \"{}\": \"{}\" is a number, but the column was taken as an identifier "
                            "of the cases for its text (\"{}\" on line {}): name the test columns with --tests",
                            name, line, header[t.column], cell, t.first, t.line);
        return false;
      }
    }
    // The row is gathered in `values` and added to the conditions only once all its cells are
    // read, so the conditions stay equally long.
    bool any = false;
    for (std::size_t k = 0; k < c_tests.size(); ++k) {
      std::string_view cell = cells[c_tests[k]];
      if (is_missing(cell)) {
        values[k] = pipeline::kNoValue;
        // Counts cells, not rows, and includes the cells of rows that turn out to hold no value at
        // all.
        ++missing_values;
        continue;
      }
      const auto v = numbers->read(cell, line, s.decimals[k]);
      if (!v) {
        error = fmt::format("{}:{}: column \"{}\": \"{}\" {}", name, line, header[c_tests[k]],
                            trim(cell), numbers->why());
        return false;
      }
      values[k] = *v;
      any = true;
    }
    if (!any) {
      // An ordinary missing value ("NA"): counted, and told once at the end.
      ++rows_without_values;
      // Only the first ten lines are kept for the message; the count above goes on.
      if (lines_without_values.size() < detail::Refuser::kNamed) lines_without_values.push_back(line);
      return true;
    }
    // A value missing in some tests is stored as kNoValue there, so the case keeps the same
    // position in every condition.
    for (std::size_t k = 0; k < c_tests.size(); ++k) {
      auto& c = s.study.conditions[k];
      (truth == Truth::Positive ? c.positive : c.negative).push_back(values[k]);
    }
    // Added only for rows that were stored, so the identifiers line up with the case values; rows
    // left out have returned before this.
    if (options.keep_case_ids && c_case != detail::kNoColumn)
      (truth == Truth::Positive ? s.case_ids.positive : s.case_ids.negative).emplace_back(trim(cells[c_case]));
    return true;
  };

  std::string read_error = read_rows(in, name, s.dialect, row);
  if (!read_error.empty()) error = read_error;
  if (error.empty()) refuser.finish();
  if (error.empty() && missing_values > 0) {
    std::string text = fmt::format("{}: {} test value{} missing (empty, NA, NaN, . or #)", name, missing_values,
                                   missing_values == 1 ? " is" : "s are");
    if (rows_without_values > 0) {
      std::string lines;
      for (long l : lines_without_values) lines += (lines.empty() ? "" : ", ") + std::to_string(l);
      // With twelve such rows, ten lines are listed and "and 2 more" follows.
      if (rows_without_values > long(lines_without_values.size()))
        lines += fmt::format(", and {} more", rows_without_values - long(lines_without_values.size()));
      text += fmt::format("; {} row{} no value in any test column and {} left out (line{} {})",
                          rows_without_values, rows_without_values == 1 ? " holds" : "s hold",
                          rows_without_values == 1 ? "is" : "are", rows_without_values == 1 ? "" : "s", lines);
    }
    s.notices.push_back({results::NoticeKind::Info, 0, text});
  }
  // Recorded even after an error, provided that a header row was reached.
  if (header_done) s.source.delimiter = delimiter_name(s.dialect.delimiter);
  if (c_case != detail::kNoColumn && options.keep_case_ids) s.case_ids.column = header[c_case];
  if (error.empty() && !s.dialect.choice.empty())
    s.notices.insert(s.notices.begin(), {results::NoticeKind::Info, 0, fmt::format("{}: {}", name, s.dialect.choice)});
  if (error.empty() && !header_done) error = fmt::format("{}: holds no rows", name);
  // Inserted last and at the front, so it stands before the notice of the dialect's choice.
  if (error.empty() && numbers && numbers->decimal_comma())
    s.notices.insert(s.notices.begin(), detail::decimal_comma_notice(name, numbers->mark_line()));
  // The options wait until all rows are read, because the first data row can still remove
  // conditions when no tests are named.
  if (error.empty()) {
    std::vector<std::vector<std::string>> names;
    for (const auto& c : s.study.conditions) names.push_back({c.description});
    error = apply_condition_options(options.conditions, s.study, names, "test columns");
    s.option_error = !error.empty();
  }
  // Runs only when the options fitted, and leaves option_error unset, as a fault found here lies
  // in the data.
  if (error.empty())
    error = check_study(s.study, name, header[c_truth], options.truth, "column");
  s.error = error;
  return s;
}

TableStudy read_table_file(const std::string& path, const TableOptions& options) {
  // Answered before any attempt to open it, so "-" is not taken for the name of a file.
  if (path == "-") {
    TableStudy s;
    s.error = "-: a table is read from its file, not from standard input: give the table's file name";
    return s;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    TableStudy s;
    s.error = fmt::format("{}: cannot be opened: check the name", path);
    return s;
  }
  return read_table(in, path, options);
}

TableStudy read_table(std::istream& in, const std::string& name, const TableOptions& options) {
  if (!options.long_form) return read_wide_table(in, name, options.wide);
  LongOptions o = options.long_columns;
  // The truth codes and strictness are held in the wide options for both forms and overwrite those
  // of the long ones. The truth column is borrowed only when the long options name none.
  o.truth = options.wide.truth;
  o.strict = options.wide.strict;
  if (o.truth_column.empty()) o.truth_column = options.wide.truth_column;
  // An error of the reading needs no test here, since long_table_study passes it on in its result.
  return long_table_study(read_long_table(in, name, o), name, options.wide.conditions, options.wide.keep_case_ids);
}

}  // namespace talven::tables
