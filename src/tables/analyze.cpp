// Tables through the engine's in-memory entry.
#include "tables/analyze.hpp"

#include <sstream>
#include <utility>

#include <fmt/format.h>

namespace talven::tables {

namespace {

constexpr int kMaxConditions = 5;  // conditions the engine analyses at once

}  // namespace

std::optional<results::Notice> tests_left_out(const pipeline::Study& study, std::string_view name) {
  const std::size_t n = study.conditions.size();
  if (n <= 2) return std::nullopt;
  std::string others;
  for (std::size_t i = 2; i < n && i < 7; ++i) others += fmt::format("{}{} ({})", i == 2 ? "" : ", ", i + 1,
                                                                   study.conditions[i].description);
  if (n > 7) others += fmt::format(" and {} more", n - 7);
  return results::Notice{
      results::NoticeKind::Info, 0,
      fmt::format("{}: holds {} tests: tests 1 ({}) and 2 ({}) are analysed, test{} {} left out: --all analyses "
                  "every pair, --each every test alone, --datasets N,M the tests N and M",
                  name, n, study.conditions[0].description, study.conditions[1].description, n == 3 ? "" : "s",
                  others)};
}

TableAnalysis analyze_table_study(TableStudy s, const std::string& path, const pipeline::Choices& choices,
                                  std::ostream* report) {
  TableAnalysis a;
  a.source = s.source;
  a.results.input = path;
  a.results.title = s.study.title;
  a.results.notices = s.notices;
  if (!s.error.empty()) {
    a.error = s.error;
    return a;
  }
  for (std::size_t i = 0; i < s.study.conditions.size() && i < s.decimals.size(); ++i)
    s.study.conditions[i].decimals = s.decimals[i];

  const int n = static_cast<int>(s.study.conditions.size());
  // The engine's analysis, its report (when wanted) after the reports
  // before it.
  auto engine = [&](const pipeline::Study& study, const pipeline::Choices& ch) {
    return report != nullptr ? pipeline::analyze_study(study, ch, *report) : pipeline::analyze_study(study, ch);
  };
  auto take = [&](results::Results r) {
    for (auto& notice : r.notices) a.results.notices.push_back(std::move(notice));
    for (auto& an : r.analyses) a.results.analyses.push_back(std::move(an));
  };
  if (n <= kMaxConditions) {
    // The study is handed over: the engine releases its values once it
    // holds them.
    take(pipeline::analyze_study(std::move(s.study), choices, report));
    return a;
  }

  // More conditions than the engine takes at once: each pair as a study of
  // its own two conditions, its records numbered by the table's columns.
  std::vector<std::array<int, 2>> pairs;
  if (choices.all_pairs) {
    for (int i = 1; i < n; ++i)
      for (int j = i + 1; j <= n; ++j) pairs.push_back({i, j});
  } else {
    pairs.push_back(choices.conditions);
  }
  for (const auto& [i, j] : pairs) {
    pipeline::Study part;
    part.title = s.study.title;
    pipeline::Choices ch = choices;
    ch.all_pairs = false;
    if (i < 1 || i > n || j < 1 || j > n) {
      ch.conditions = {i, j};  // the engine names the condition the study does not hold
      take(engine(s.study, ch));
      continue;
    }
    part.conditions.push_back(s.study.conditions[std::size_t(i - 1)]);
    if (j != i) part.conditions.push_back(s.study.conditions[std::size_t(j - 1)]);
    ch.conditions = {1, j != i ? 2 : 1};
    results::Results r = pipeline::analyze_study(std::move(part), ch, report);
    for (auto& an : r.analyses) an.datasets = {an.datasets[0] == 1 ? i : j, an.datasets[1] == 1 ? i : j};
    take(std::move(r));
  }
  return a;
}

TableAnalysis analyze_table(const std::string& path, const TableOptions& options,
                            const pipeline::Choices& choices, std::string* report_text) {
  if (report_text == nullptr) return analyze_table_study(read_table_file(path, options), path, choices, nullptr);
  std::ostringstream report;
  TableAnalysis a = analyze_table_study(read_table_file(path, options), path, choices, &report);
  *report_text += std::move(report).str();
  return a;
}

}  // namespace talven::tables
