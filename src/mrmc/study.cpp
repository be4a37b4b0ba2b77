// Assembly of a fully crossed reader study from its readings, with the
// design checks that the variance analysis relies on.
#include "mrmc/study.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <unordered_map>

#include <fmt/format.h>

namespace talven::mrmc {

std::size_t ReaderStudy::negatives() const {
  return static_cast<std::size_t>(std::count(truth.begin(), truth.end(), 0));
}
std::size_t ReaderStudy::positives() const { return c() - negatives(); }

void ReaderStudy::split(std::size_t m, std::size_t j, std::vector<double>& negative,
                        std::vector<double>& positive) const {
  negative.clear();
  positive.clear();
  const double* s = &scores[(m * r() + j) * c()];
  for (std::size_t k = 0; k < c(); ++k) (truth[k] ? positive : negative).push_back(s[k]);
}

std::string ReaderStudy::select(const std::vector<std::string>& names, ReaderStudy& out) const {
  std::vector<std::size_t> chosen;
  for (const auto& n : names) {
    auto it = std::find(modalities.begin(), modalities.end(), n);
    if (it == modalities.end()) {
      std::string all;
      for (const auto& m : modalities) all += (all.empty() ? "" : ", ") + m;
      return fmt::format("no modality \"{}\" in the study (modalities: {})", n, all);
    }
    std::size_t m = static_cast<std::size_t>(it - modalities.begin());
    if (std::find(chosen.begin(), chosen.end(), m) != chosen.end())
      return fmt::format("modality \"{}\" is named twice", n);
    chosen.push_back(m);
  }
  if (chosen.size() < 2) return "name at least 2 modalities to compare";
  out.readers = readers;
  out.cases = cases;
  out.truth = truth;
  out.modalities.clear();
  out.scores.clear();
  for (std::size_t m : chosen) {
    out.modalities.push_back(modalities[m]);
    out.scores.insert(out.scores.end(), scores.begin() + static_cast<long>(m * r() * c()),
                      scores.begin() + static_cast<long>((m + 1) * r() * c()));
  }
  return {};
}

namespace {

// Identifiers in order of first appearance.
struct Index {
  std::vector<std::string> names;
  std::unordered_map<std::string, std::size_t> at;
  std::size_t add(const std::string& name) {
    auto [it, fresh] = at.try_emplace(name, names.size());
    if (fresh) names.push_back(name);
    return it->second;
  }
};

std::string where(const std::string& source, long line) {
  return line > 0 ? fmt::format("{}:{}", source, line) : source;
}

}  // namespace

Assembled assemble(const std::vector<Reading>& readings, const std::vector<CaseTruth>& truths,
                   const std::string& source) {
  NumberedReadings numbered;
  Index mod, rdr, cas;
  numbered.readings.reserve(readings.size());
  for (const auto& g : readings)
    numbered.readings.push_back({rdr.add(g.reader), mod.add(g.modality), cas.add(g.case_id), g.truth, g.score, g.line});
  numbered.readers = std::move(rdr.names);
  numbered.modalities = std::move(mod.names);
  numbered.cases = std::move(cas.names);
  return assemble(std::move(numbered), truths, source);
}

Assembled assemble(NumberedReadings numbered, const std::vector<CaseTruth>& truths, const std::string& source) {
  Assembled out;
  auto fail = [&out](std::string message) {
    out.error = std::move(message);
    return std::move(out);
  };
  std::vector<NumberedReading>& readings = numbered.readings;
  if (readings.empty()) {
    out.error = fmt::format("{}: no readings", source);
    return out;
  }
  const std::vector<std::string>& mod_names = numbered.modalities;
  const std::vector<std::string>& rdr_names = numbered.readers;
  const std::vector<std::string>& case_names = numbered.cases;
  const std::size_t t = mod_names.size(), r = rdr_names.size();
  const std::size_t c = case_names.size();
  // The line where each case is first read.
  std::vector<long> first_line(c, 0);
  {
    std::vector<char> seen(c, 0);
    for (const auto& g : readings)
      if (!seen[g.case_index]) {
        seen[g.case_index] = 1;
        first_line[g.case_index] = g.line;
      }
  }
  // Cases named only by a truth row are read by nobody: a missing reading.
  std::unordered_map<std::string_view, std::size_t> case_at;
  if (!truths.empty())
    for (std::size_t k = 0; k < c; ++k) case_at.emplace(case_names[k], k);
  for (const auto& ct : truths) {
    if (!case_at.count(ct.case_id)) {
      out.error = fmt::format(
          "{}: case \"{}\" has a truth but no reading: every reader must read every case in "
          "every modality",
          where(source, ct.line), ct.case_id);
      return out;
    }
  }


  // The truth of each case, the same on all its rows.
  std::vector<int> truth(c, kTruthUnknown);
  std::vector<long> truth_line(c, 0);
  auto set_truth = [&](std::size_t k, int value, long line) {
    if (truth[k] == kTruthUnknown) {
      truth[k] = value;
      truth_line[k] = line;
      return true;
    }
    if (truth[k] != value) {
      out.error = fmt::format(
          "{}: case \"{}\" has truth {} here but truth {} on line {}: a case has one truth",
          where(source, line), case_names[k], value, truth[k], truth_line[k]);
      return false;
    }
    return true;
  };
  for (const auto& ct : truths)
    if (!set_truth(case_at.at(ct.case_id), ct.truth, ct.line)) return out;
  for (const auto& g : readings)
    if (g.truth != kTruthUnknown && !set_truth(g.case_index, g.truth, g.line)) return out;
  for (std::size_t k = 0; k < c; ++k)
    if (truth[k] == kTruthUnknown) {
      out.error = fmt::format("{}: case \"{}\" has no truth: give it a truth of 0 or 1",
                              where(source, first_line[k]), case_names[k]);
      return out;
    }

  // The readings of each (modality, reader), as (case, reading number)
  // sorted by case: memory in proportion to the readings given, however
  // many readers, modalities and cases they name, so that a design which
  // is not crossed is told before any (modality, reader, case) array is
  // made.
  std::vector<std::vector<std::pair<std::size_t, std::size_t>>> read_by(t * r);
  for (std::size_t i = 0; i < readings.size(); ++i) {
    const auto& g = readings[i];
    read_by[g.modality * r + g.reader].emplace_back(g.case_index, i);
  }
  for (auto& list : read_by) std::sort(list.begin(), list.end());
  auto line_shown = [&readings](std::size_t i) { return readings[i].line > 0 ? readings[i].line : -1L; };
  // The first reading (in the order given) without a number or read a
  // second time.
  {
    std::size_t first_bad = readings.size(), first_of_it = 0;
    for (std::size_t i = 0; i < readings.size(); ++i)
      if (!std::isfinite(readings[i].score)) {
        first_bad = i;
        break;
      }
    for (const auto& list : read_by)
      for (std::size_t at = 1; at < list.size(); ++at)
        if (list[at].first == list[at - 1].first && list[at].second < first_bad) {
          // The earliest reading of that case comes first in the sorted run.
          std::size_t from = at - 1;
          while (from > 0 && list[from - 1].first == list[at].first) --from;
          first_bad = list[at].second;
          first_of_it = list[from].second;
        }
    if (first_bad < readings.size()) {
      const auto& g = readings[first_bad];
      if (!std::isfinite(g.score))
        return fail(fmt::format(
            "{}: reader \"{}\" has no score for case \"{}\" in modality \"{}\": every reading "
            "needs a number",
            where(source, g.line), rdr_names[g.reader], case_names[g.case_index], mod_names[g.modality]));
      return fail(fmt::format(
          "{}: reader \"{}\" reads case \"{}\" in modality \"{}\" a second time (first on line "
          "{}): keep one reading",
          where(source, g.line), rdr_names[g.reader], case_names[g.case_index], mod_names[g.modality],
          line_shown(first_of_it)));
    }
  }
  std::vector<std::size_t> per_reading(t * r, 0);
  for (std::size_t at = 0; at < t * r; ++at) per_reading[at] = read_by[at].size();

  if (r < 2) {
    out.error = fmt::format("{}: a reader study needs at least 2 readers; found 1 (\"{}\")",
                            source, rdr_names[0]);
    return out;
  }
  if (t < 2) {
    out.error = fmt::format("{}: a reader study needs at least 2 modalities; found 1 (\"{}\")",
                            source, mod_names[0]);
    return out;
  }
  for (int want : {0, 1})
    if (std::find(truth.begin(), truth.end(), want) == truth.end()) {
      out.error = fmt::format(
          "{}: no actually-{} case (truth {}): a reader study needs cases of both truths",
          source, want ? "positive" : "negative", want);
      return out;
    }

  // Designs that are not fully crossed.  Readers who each read in one
  // modality only (readers nested in modalities), groups of readers that
  // read disjoint sets of cases (split-plot) and cases read in one modality
  // each are designs of their own, which this analysis does not cover.
  {
    bool nested = true;
    for (std::size_t j = 0; j < r && nested; ++j) {
      std::size_t in = 0;
      for (std::size_t m = 0; m < t; ++m) in += per_reading[m * r + j] > 0;
      nested = in == 1;
    }
    if (nested)
      return fail(fmt::format(
                 "{}: each reader reads in one modality only (readers nested in modalities): "
                 "this design is not supported yet; every reader must read every case in every "
                 "modality",
                 source));
  }
  // The first two groups of readings (the readers, or the modalities) that
  // share no case: `of(m, j)` is the group of reader j's reading in
  // modality m.  Each group's cases as a sorted list; a pair is checked by
  // marking the first group's cases and looking for one of them in the
  // second's, which stops at the first shared case.
  auto disjoint = [&](std::size_t groups, auto of) -> std::optional<std::pair<std::size_t, std::size_t>> {
    std::vector<std::vector<std::size_t>> cases_of(groups);
    for (std::size_t m = 0; m < t; ++m)
      for (std::size_t j = 0; j < r; ++j)
        for (const auto& [k, i] : read_by[m * r + j]) cases_of[of(m, j)].push_back(k);
    for (auto& list : cases_of) {
      std::sort(list.begin(), list.end());
      list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    std::vector<char> mark(c, 0);
    for (std::size_t g = 0; g < groups; ++g) {
      for (std::size_t k : cases_of[g]) mark[k] = 1;
      for (std::size_t g2 = g + 1; g2 < groups; ++g2) {
        const bool shared = std::any_of(cases_of[g2].begin(), cases_of[g2].end(),
                                        [&mark](std::size_t k) { return mark[k] != 0; });
        if (!shared) return std::make_pair(g, g2);
      }
      for (std::size_t k : cases_of[g]) mark[k] = 0;
    }
    return std::nullopt;
  };
  if (const auto pair = disjoint(r, [](std::size_t, std::size_t j) { return j; }))
    return fail(fmt::format(
               "{}: readers \"{}\" and \"{}\" read no case in common (a split-plot "
               "design): this design is not supported yet; every reader must read every "
               "case in every modality",
               source, rdr_names[pair->first], rdr_names[pair->second]));
  if (const auto pair = disjoint(t, [](std::size_t m, std::size_t) { return m; }))
    return fail(fmt::format(
               "{}: modalities \"{}\" and \"{}\" share no case (cases nested in "
               "modalities): this design is not supported yet; every reader must read "
               "every case in every modality",
               source, mod_names[pair->first], mod_names[pair->second]));
  for (std::size_t j = 0; j < r; ++j)
    for (std::size_t m = 0; m < t; ++m)
      if (per_reading[m * r + j] == 0) {
        std::size_t other = 0;
        while (per_reading[other * r + j] == 0) ++other;
        out.error = fmt::format(
            "{}: reader \"{}\" has no reading in modality \"{}\" (it reads {} cases in modality "
            "\"{}\"): every reader must read every case in every modality",
            source, rdr_names[j], mod_names[m], per_reading[other * r + j], mod_names[other]);
        return out;
      }
  // Missing readings: the first in (modality, reader, case) order, and
  // their number.
  std::size_t missing = 0;
  std::size_t first = t * r * c;
  for (std::size_t at = 0; at < t * r; ++at) {
    const auto& list = read_by[at];
    missing += c - list.size();
    if (first == t * r * c && list.size() < c) {
      std::size_t k = 0;
      while (k < list.size() && list[k].first == k) ++k;
      first = at * c + k;
    }
  }
  if (missing) {
    std::size_t k = first % c, j = (first / c) % r, m = first / (c * r);
    out.error = fmt::format(
        "{}: reader \"{}\" has no reading of case \"{}\" in modality \"{}\" (the case is first "
        "read on line {}){}: every reader must read every case in every modality",
        source, rdr_names[j], case_names[k], mod_names[m], first_line[k],
        missing > 1 ? fmt::format("; {} readings are missing in all", missing) : std::string());
    return out;
  }

  // Crossed: one score per (modality, reader, case).
  std::vector<double> scores(t * r * c);
  for (std::size_t at = 0; at < t * r; ++at)
    for (const auto& [k, i] : read_by[at]) scores[at * c + k] = readings[i].score;
  read_by = {};
  readings = {};

  out.study.modalities = std::move(numbered.modalities);
  out.study.readers = std::move(numbered.readers);
  out.study.cases = std::move(numbered.cases);
  out.study.truth = std::move(truth);
  out.study.scores = std::move(scores);
  return out;
}

}  // namespace talven::mrmc
