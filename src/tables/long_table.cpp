// Long tables: one row per reading (case, truth, test or modality, value,
// and the reader when there is one).  Identifiers are any text; each is kept
// once, in the order of its first row, and the readings refer to them by
// number.  A case's truth must agree on all its rows, and a reading may be
// given once only: both faults name the two lines.
#include <fstream>
#include <functional>
#include <unordered_map>

#include <fmt/format.h>

#include "tables/rows.hpp"
#include "tables/tables.hpp"

namespace talven::tables {

namespace {

// Hashing through string_view gives a stored std::string and a view of the same text the same
// value. With is_transparent and std::equal_to<>, the index can then be searched by a cell's view,
// without building a string for each cell looked up.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Identifiers of one kind, numbered in the order they first appear.
class Identifiers {
 public:
  // The list belongs to the caller and must outlive this object. A number is a position in that
  // list, so nothing else may add to or reorder it while numbers are being given out.
  explicit Identifiers(std::vector<std::string>& names) : names_(names) {}
  // The number of `id`; `added` tells whether it is new.
  std::size_t number(std::string_view id, bool& added) {
    if (auto it = index_.find(id); it != index_.end()) {
      added = false;
      return it->second;
    }
    added = true;
    names_.emplace_back(id);
    // The index holds its own copy of the text, so growth of the list cannot leave a key pointing
    // at moved strings.
    index_.emplace(names_.back(), names_.size() - 1);
    return names_.size() - 1;
  }

 private:
  std::vector<std::string>& names_;
  std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> index_;
};

std::string quoted_id(std::string_view kind, const std::string& id) {
  return fmt::format("{} \"{}\"", kind, id);
}

}  // namespace

// The first row settles which column plays which role, and each later row is checked, numbered and
// added as one reading. A fault ends up in the table's error text, beside whatever was read before
// it, so a caller must look at the error before using the readings.
LongTable read_long_table(std::istream& in, std::string_view name, const LongOptions& options) {
  LongTable t;
  t.truth = options.truth;
  Source source;
  source.form = "long table";
  detail::Refuser refuser{name, options.strict, &source, &t.notices};
  // Made at the header row, because it needs the delimiter from the dialect that is handed to
  // read_rows.
  std::optional<NumberReader> numbers;
  // Only the reader column may be absent, so only it starts as kNoColumn. The other four are set
  // from the header before a data row uses them.
  std::size_t c_case = 0, c_truth = 0, c_reader = detail::kNoColumn, c_mod = 0, c_value = 0;
  Identifiers readers(t.readers), modalities(t.modalities), cases(t.cases);
  // The line of each (reader and modality, case) reading given so far: in
  // proportion to the readings, however many cases the readers share (a
  // dense row of cases per reader and modality would grow with readers
  // times cases when each reader has cases of their own).
  struct ReadingKey {
    std::uint64_t reader_modality, case_index;
    bool operator==(const ReadingKey&) const = default;
  };
  struct ReadingHash {
    // Multiplying first keeps small numbers from cancelling out: a plain exclusive or would give
    // the pairs (1, 2) and (2, 1) the same hash. A collision costs time only, since equality
    // compares both parts.
    std::size_t operator()(const ReadingKey& k) const {
      return std::hash<std::uint64_t>()(k.reader_modality * 0x9E3779B97F4A7C15ull ^ k.case_index);
    }
  };
  std::unordered_map<ReadingKey, long, ReadingHash> seen;
  const TruthReader truth_reader(options.truth);
  bool header_done = false;
  std::string error;

  // Returns false once `error` is set. A refused row returns true when reading is not strict, so
  // the reading goes on past it.
  auto row = [&](std::span<const std::string_view> cells, long line) -> bool {
    if (!header_done) {
      header_done = true;
      numbers.emplace(t.dialect.delimiter);
      error = detail::take_header(cells, name, line, t.header);
      // pick_column does nothing once `error` is set, so these calls can follow one another
      // unchecked and the first fault is the one reported.
      c_case = detail::pick_column(t.header, options.case_column, "--case",
                                   kCaseRole.names, "case column", name, line, error, t.option_error);
      c_truth = detail::pick_column(t.header, options.truth_column, "--truth",
                                    kTruthRole.names,
                                    "truth column", name, line, error, t.option_error);
      c_mod = detail::pick_column(t.header, options.modality_column, "--modality",
                                  kModalityRole.names, "modality or test column",
                                  name, line, error, t.option_error);
      c_value = detail::pick_column(t.header, options.value_column, "--value",
                                    kValueRole.names, "value column", name, line, error, t.option_error);
      if (error.empty()) {
        // The reader is optional: a column named by the option must exist, but finding none of the
        // usual names is no error.
        if (!options.reader_column.empty()) {
          c_reader = detail::pick_column(t.header, options.reader_column, "--reader", {}, "reader column",
                                         name, line, error, t.option_error);
        } else if (auto r = find_first_column(t.header, kReaderRole.names)) {
          c_reader = *r;
        }
      }
      if (error.empty()) {
        // Two roles can meet in one column through the options: "--value truth" beside a truth
        // column found by its usual name gives both the same index. An absent reader is left out
        // of the comparison.
        const std::size_t used[] = {c_case, c_truth, c_mod, c_value, c_reader};
        for (std::size_t i = 0; i < 5 && error.empty(); ++i)
          for (std::size_t j = i + 1; j < 5; ++j)
            if (used[i] != detail::kNoColumn && used[i] == used[j]) {
              error = fmt::format("{}:{}: column \"{}\" is named for two roles: give each of case, "
                                  "truth, modality, value and reader its own column",
                                  name, line, t.header[used[i]]);
              break;
            }
      }
      if (!error.empty()) return false;
      t.case_column = t.header[c_case];
      t.truth_column = t.header[c_truth];
      t.modality_column = t.header[c_mod];
      t.value_column = t.header[c_value];
      // Without a reader column the list holds one unnamed reader, at number 0.
      if (c_reader != detail::kNoColumn) t.reader_column = t.header[c_reader];
      else t.readers.emplace_back();
      return true;
    }

    // Counted before the checks, so refused rows are included in the rows read.
    ++source.rows_read;
    // This check has to come first: the accesses to `cells` below rely on the row being as long as
    // the header.
    if (cells.size() != t.header.size()) {
      error = refuser.refuse(line, detail::cell_count_reason(cells.size(), t.header.size()));
      return error.empty();
    }
    // Every check comes before any identifier is kept, so that a refused
    // row leaves no trace in the identifier lists.
    const std::size_t id_columns[] = {c_case, c_mod, c_reader};
    for (std::size_t column : id_columns)
      if (column != detail::kNoColumn && trim(cells[column]).empty()) {
        error = refuser.refuse(line, fmt::format("column \"{}\" is empty", t.header[column]));
        return error.empty();
      }
    const Truth truth = truth_reader.read(cells[c_truth]);
    if (truth == Truth::Missing) {
      error = refuser.refuse(line, fmt::format("column \"{}\" is empty: the case's truth is not known",
                                               t.truth_column));
      return error.empty();
    }
    // Unlike an empty truth cell, which costs one row, an unknown code ends the reading, as the
    // codes themselves may need to be given.
    if (truth == Truth::Other) {
      error = fmt::format(
          "{}:{}: column \"{}\": \"{}\" is neither actually-positive ({}) nor actually-negative "
          "({}): give the codes with --positive and --negative",
          name, line, t.truth_column, trim(cells[c_truth]), list_codes(options.truth.positive),
          list_codes(options.truth.negative));
      return false;
    }
    Reading r;
    r.line = line;
    // A missing value still makes a reading: its case is numbered, its truth compared, and a
    // second row for the same reading counts as a duplicate.
    if (!is_missing(cells[c_value])) {
      const auto v = numbers->read(cells[c_value], line, r.decimals);
      if (!v) {
        error = fmt::format("{}:{}: column \"{}\": \"{}\" {}", name, line, t.value_column,
                            trim(cells[c_value]), numbers->why());
        return false;
      }
      r.value = *v;
    }
    // Only a new identifier needs the UTF-8 check, since a known one passed it on its first row.
    auto identifier = [&](std::size_t column, Identifiers& ids) -> std::size_t {
      std::string_view cell = trim(cells[column]);
      bool added = false;
      const std::size_t number = ids.number(cell, added);
      if (added && !is_utf8(cell))
        error = fmt::format("{}:{}: column \"{}\": the identifier is not UTF-8 text: save the file "
                            "as UTF-8 (in a spreadsheet: CSV UTF-8)",
                            name, line, t.header[column]);
      return number;
    };
    r.case_index = identifier(c_case, cases);
    r.modality = identifier(c_mod, modalities);
    if (c_reader != detail::kNoColumn) r.reader = identifier(c_reader, readers);
    if (!error.empty()) return false;

    const char positive = truth == Truth::Positive;
    // Case numbers are given without gaps, so a new case is the one whose number equals the length
    // of the truth list: after three cases the next gets number 3. This keeps case_positive and
    // case_line in step with the case names.
    if (r.case_index == t.case_positive.size()) {
      t.case_positive.push_back(positive);
      t.case_line.push_back(line);
    } else if (t.case_positive[r.case_index] != positive) {
      error = fmt::format(
          "{}:{}: {} is actually-{} on line {} but actually-{} on line {}: a case has one truth "
          "on all its rows",
          name, line, quoted_id("case", t.cases[r.case_index]),
          t.case_positive[r.case_index] ? "positive" : "negative", t.case_line[r.case_index],
          positive ? "positive" : "negative", line);
      return false;
    }

    // Reader in the upper 32 bits, modality in the lower: reader 2 with modality 5 gives 2 *
    // 4294967296 + 5 = 8589934597. Pairs stay distinct as long as both numbers fit in 32 bits.
    const std::uint64_t key = (std::uint64_t(r.reader) << 32) | std::uint64_t(r.modality);
    // try_emplace leaves an existing entry alone, so on a duplicate `at` still holds the line of
    // the first reading for the message.
    const auto [at, fresh] = seen.try_emplace(ReadingKey{key, r.case_index}, line);
    if (long first = at->second; !fresh) {
      std::string who = quoted_id("case", t.cases[r.case_index]);
      who = fmt::format("{}, {}", who, quoted_id(t.modality_column, t.modalities[r.modality]));
      if (c_reader != detail::kNoColumn)
        who = fmt::format("{}, {}", quoted_id(t.reader_column, t.readers[r.reader]), who);
      error = fmt::format("{}:{}: the reading of {} is given twice, on lines {} and {}: keep one",
                          name, line, who, first, line);
      return false;
    }
    t.readings.push_back(r);
    return true;
  };

  std::string read_error = read_rows(in, name, t.dialect, row);
  // An error from read_rows itself takes the place of one left by the row function.
  if (!read_error.empty()) error = read_error;
  if (error.empty()) refuser.finish();
  if (error.empty() && !t.dialect.choice.empty())
    t.notices.insert(t.notices.begin(), {results::NoticeKind::Info, 0, fmt::format("{}: {}", name, t.dialect.choice)});
  if (error.empty() && !header_done) error = fmt::format("{}: holds no rows", name);
  // Inserted at the front after the dialect notice, so it comes first, then the dialect, then the
  // notices of refused rows.
  if (error.empty() && numbers && numbers->decimal_comma())
    t.notices.insert(t.notices.begin(), detail::decimal_comma_notice(name, numbers->mark_line()));
  t.error = error;
  // The counts and refusals are handed over on an error too, so the source can still be described.
  t.rows_read = source.rows_read;
  t.refused = std::move(source.refused);
  t.refused_total = source.refused_total;
  return t;
}

LongTable read_long_table_file(const std::string& path, const LongOptions& options) {
  // Binary mode passes the bytes on unchanged, line endings included.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    LongTable t;
    t.error = fmt::format("{}: cannot be opened: check the name", path);
    return t;
  }
  return read_long_table(in, path, options);
}

}  // namespace talven::tables
