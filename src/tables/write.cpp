// Writing a study as an input file or as a wide table.  Values are written
// in the shortest text that reads back as exactly the same double (the
// input files' reader and the tables' reader both convert correctly
// rounded), which is what makes a round trip exact.
#include "tables/write.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <fmt/format.h>

#include "input/input.hpp"
#include "tables/cells.hpp"
#include "state/state.hpp"
#include "tables/csv.hpp"
#include "tables/tables.hpp"

namespace talven::tables {

namespace {

constexpr std::size_t kMaxDataSets = 5;     // data sets an input file holds
constexpr std::size_t kLineColumns = 80;    // columns a reader takes of a line
constexpr std::size_t kDescription = 12;    // characters of a description
constexpr std::size_t kTitle = 60;          // characters of a title

std::string value_text(double v) { return pipeline::is_missing(v) ? "#" : input::shortest_text(v); }

char preference_letter(const pipeline::StudyCondition& c) {
  return c.type == pipeline::DataType::Rating ? 'D' : 'C';
}

char direction_letter(const pipeline::StudyCondition& c) {
  if (c.type == pipeline::DataType::Rating) return c.direction == pipeline::Direction::Low ? '1' : 'N';
  return c.direction == pipeline::Direction::Low ? 'S' : 'L';
}

// `text` as one word of a shell's command line: as it stands when it holds
// only letters, digits and the marks of option values, else in single
// quotes (a quote in it written '\'').
std::string shell_word(const std::string& text) {
  const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_.,=/:+@%-").find(c) != std::string_view::npos;
  });
  if (plain) return text;
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::string latin1_to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string cut_utf8(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return std::string(text);
  std::size_t end = bytes;
  // Back over continuation bytes (10xxxxxx) to the start of a character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

std::string write_input_file(const pipeline::Study& study, std::string_view name,
                             std::vector<results::Notice>& notices, std::string& error) {
  const auto& conds = study.conditions;
  if (conds.empty()) {
    error = fmt::format("{}: holds no test to write", name);
    return {};
  }
  if (conds.size() > kMaxDataSets) {
    error = fmt::format("{}: holds {} tests, and an input file holds at most {} data sets: name at "
                        "most {} with --tests",
                        name, conds.size(), kMaxDataSets, kMaxDataSets);
    return {};
  }
  for (const auto& c : conds)
    if (c.has_counts()) {
      error = fmt::format("{}: test \"{}\" is given as category counts, which this writer does not "
                          "take",
                          name, c.description);
      return {};
    }

  std::string out;
  std::string title = cut_utf8(trim(study.title), kTitle);
  if (title.empty()) title = "Converted table";
  for (char& ch : title)
    if (static_cast<unsigned char>(ch) < 32) ch = ' ';
  out += title + "\r\nVEN\r\n";

  std::vector<std::string> written;
  for (std::size_t i = 0; i < conds.size(); ++i) {
    const std::string& full = conds[i].description;
    std::string whole = full;
    std::replace(whole.begin(), whole.end(), '"', '\'');
    for (char& ch : whole)
      if (static_cast<unsigned char>(ch) < 32) ch = ' ';
    std::string d = std::string(trim(cut_utf8(whole, kDescription)));
    if (d.empty()) d = fmt::format("Test {}", i + 1);
    // Names that are the same once cut ("Reader 1 / film", "Reader 1 /
    // digital") are told apart by a number at their end.
    for (int k = 2; std::find(written.begin(), written.end(), d) != written.end(); ++k) {
      const std::string mark = fmt::format("~{}", k);
      d = std::string(trim(cut_utf8(whole, kDescription - mark.size()))) + mark;
    }
    written.push_back(d);
    if (d != full)
      notices.push_back({results::NoticeKind::Info, 0,
                         fmt::format("{}: \"{}\" is written as the description \"{}\" (an input "
                                     "file keeps 12 characters and no double quotes)",
                                     name, full, d)});
    out += "\"" + d + "\"\t";
  }
  out += "\r\n";
  for (const auto& c : conds) out += fmt::format("{}{}L\t", preference_letter(c), direction_letter(c));
  out += "\r\n";

  std::string line;
  auto group = [&](bool positive) -> bool {
    const std::size_t n = positive ? conds[0].positive.size() : conds[0].negative.size();
    for (std::size_t k = 0; k < n; ++k) {
      line.clear();
      for (std::size_t i = 0; i < conds.size(); ++i) {
        const auto& values = positive ? conds[i].positive : conds[i].negative;
        const double v = k < values.size() ? values[k] : pipeline::kNoValue;
        // The reader of an input file takes the largest single-precision
        // number for a missing value: a value that large would come back
        // as none.
        if (!pipeline::is_missing(v) && !(std::fabs(v) < kMissing)) {
          error = fmt::format(
              "{}: test \"{}\", actually-{} case {}: the value {} cannot be written into an input file, "
              "which reads values of magnitude {} or more as missing: rescale the test",
              name, conds[i].description, positive ? "positive" : "negative", k + 1, input::shortest_text(v),
              kMissing);
          return false;
        }
        if (i > 0) line += '\t';
        line += value_text(v);
      }
      if (line.size() > kLineColumns) {
        error = fmt::format(
            "{}: actually-{} case {} needs {} columns for its values ({}), more than the {} of an "
            "input file's line: convert fewer tests at a time (--tests)",
            name, positive ? "positive" : "negative", k + 1, line.size(), line, kLineColumns);
        return false;
      }
      out += line;
      out += "\r\n";
    }
    out += "******\r\n";
    return true;
  };
  if (!group(false) || !group(true)) return {};
  return out;
}

std::string write_wide_table(const pipeline::Study& study, char delimiter, std::string_view out_name,
                             std::vector<results::Notice>& notices, const CaseIds* ids) {
  const auto& conds = study.conditions;
  // The identifiers are written when there is one for every case of the
  // case lists.
  if (ids != nullptr && (conds.empty() || ids->negative.size() != conds[0].negative.size() ||
                         ids->positive.size() != conds[0].positive.size()))
    ids = nullptr;
  std::vector<std::string> names{"truth"};
  // The names written so far, folded, for a test in time in proportion to
  // the number of columns.
  std::unordered_set<std::string> written{folded(names.front())};
  for (std::size_t i = 0; i < conds.size(); ++i) {
    // A table's header is UTF-8 (its reader refuses any other): a
    // description in another encoding, as an input file may hold, is read
    // as Latin-1, the usual one of such files.
    const bool utf8 = is_utf8(conds[i].description);
    const std::string described = utf8 ? conds[i].description : latin1_to_utf8(conds[i].description);
    std::string base = std::string(trim(described));
    if (base.empty()) base = fmt::format("test{}", i + 1);
    // A name taken already, or one that a reader would take for the cases'
    // identifier (and so leave out of the analysis), gets a number.
    std::string n = base;
    auto taken = [&](const std::string& name) { return is_case_column_name(name) || written.count(folded(name)); };
    for (int k = 2; taken(n); ++k) n = fmt::format("{}_{}", base, k);
    if (!utf8)
      notices.push_back({results::NoticeKind::Info, 0,
                         fmt::format("{}: the description of test {} is not UTF-8 text: it is read as Latin-1 "
                                     "and written as column \"{}\"",
                                     out_name, i + 1, n)});
    else if (n != conds[i].description)
      notices.push_back({results::NoticeKind::Info, 0,
                         fmt::format("{}: test \"{}\" is written as column \"{}\"{}", out_name,
                                     conds[i].description, n,
                                     is_case_column_name(base) ? " (a column of that name is taken for the cases' "
                                                                 "identifier and not analysed)"
                                                               : "")});
    written.insert(folded(n));
    names.push_back(n);
  }

  std::string out;
  if (ids != nullptr) {
    out += quote_cell(ids->column.empty() ? "case" : ids->column, delimiter);
    out += delimiter;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += delimiter;
    out += quote_cell(names[i], delimiter);
  }
  out += '\n';

  // List data: one row per case position; category counts: one row per case
  // of the category, after the list rows, with the other columns empty.
  auto group = [&](bool positive) {
    std::size_t rows = 0;
    for (const auto& c : conds) rows = std::max(rows, (positive ? c.positive : c.negative).size());
    for (std::size_t k = 0; k < rows; ++k) {
      if (ids != nullptr) {
        const auto& group_ids = positive ? ids->positive : ids->negative;
        if (k < group_ids.size()) out += quote_cell(group_ids[k], delimiter);
        out += delimiter;
      }
      out += positive ? '1' : '0';
      for (const auto& c : conds) {
        out += delimiter;
        const auto& values = positive ? c.positive : c.negative;
        if (k < values.size() && !pipeline::is_missing(values[k])) out += input::shortest_text(values[k]);
      }
      out += '\n';
    }
    for (std::size_t i = 0; i < conds.size(); ++i) {
      const auto& counts = positive ? conds[i].positive_counts : conds[i].negative_counts;
      for (std::size_t cat = 0; cat < counts.size(); ++cat)
        for (double m = 0; m < counts[cat]; ++m) {
          if (ids != nullptr) out += delimiter;  // (no list rows: never reached with ids)
          out += positive ? '1' : '0';
          for (std::size_t j = 0; j < conds.size(); ++j) {
            out += delimiter;
            if (j == i) out += std::to_string(cat + 1);
          }
          out += '\n';
        }
    }
  };
  group(false);
  group(true);

  std::vector<std::string> ratings, directions;
  for (std::size_t i = 0; i < conds.size(); ++i) {
    if (conds[i].type == pipeline::DataType::Rating) ratings.push_back(names[i + 1]);
    if (conds[i].direction == pipeline::Direction::Low) directions.push_back(names[i + 1] + "=low");
  }
  std::string how;
  auto joined = [](const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += (s.empty() ? "" : ",") + x;
    return s;
  };
  if (!ratings.empty()) how += " --ratings " + shell_word(joined(ratings));
  if (!directions.empty()) how += " --direction " + shell_word(joined(directions));
  if (!how.empty())
    notices.push_back({results::NoticeKind::Info, 0,
                       fmt::format("{}: a table does not say which tests are ratings or which "
                                   "direction they have: analyse it with{}",
                                   out_name, how)});
  return out;
}

}  // namespace talven::tables
