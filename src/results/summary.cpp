// The one-screen summary of a run's analyses, read from the results records
// only: a line per test (data set) with the figures read off its curves
// when they were asked for, a line per comparison of two, and the notices
// last.  A test analysed in several analyses (alone with --each and
// in pairs with --all) has one line, from its analysis alone when there is
// one, else from the first pair that holds it.
#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <string>

#include "results/test_kinds.hpp"
#include "results/writers.hpp"

namespace talven::results {

namespace {

// At most this many notices are listed; the rest are counted.
constexpr size_t kNoticesListed = 8;

std::string ci(const std::optional<Interval>& i) {
  if (!i) return "";
  return fmt::format(" (95% CI {:.4f} to {:.4f})", i->lower, i->upper);
}

const char* status_words(Status s) {
  switch (s) {
    case Status::Ok: return "ok";
    case Status::Degenerate: return "degenerate data";
    case Status::NotConverged: return "the fit did not converge";
    case Status::Failed: return "not analysed";
  }
  return "";
}

// The record of an input that could not be read or analysed at all: it
// names no data set.
bool of_no_data_set(const Analysis& an) { return an.datasets[0] < 1; }

std::string name_of(const Analysis& an, size_t k) {
  std::string d = k < an.descriptions.size() ? an.descriptions[k] : "";
  const int set = an.datasets[k < 2 ? k : 0];
  return d.empty() ? fmt::format("data set {}", set) : fmt::format("{} (data set {})", d, set);
}

double count(const CaseCounts& c, size_t k) { return c.paired + (k == 0 ? c.only_1 : c.only_2); }

std::string test_line(const Analysis& an, size_t k) {
  std::string s = name_of(an, k) + ": ";
  if (an.status != Status::Ok || k >= an.conditions.size()) {
    s += fmt::format("no estimates ({})", status_words(an.status));
    if (!an.messages.empty()) s += ": " + an.messages.front();
    return s;
  }
  const Condition& c = an.conditions[k];
  s += fmt::format("{:.0f} negative, {:.0f} positive cases; Az = {:.4f}{}", count(an.negative, k),
                   count(an.positive, k), c.az, ci(c.az_ci95));
  if (c.empirical) {
    s += fmt::format("; empirical area = {:.4f}{}", c.empirical->area, ci(c.empirical->ci95_delong));
  }
  return s;
}

// The figures read off a test's curves, when asked for: a line per FPF
// (TPF) given, the fitted and the empirical curve's figure each with its
// interval, and Youden's optimum of the empirical curve.
std::string reads_lines(const Analysis& an, size_t k) {
  if (an.status != Status::Ok || k >= an.conditions.size() || !an.conditions[k].reads) return "";
  const CurveReads& r = *an.conditions[k].reads;
  std::string out;
  auto rows = [&](const std::vector<CurveRead>& fitted, const std::vector<CurveRead>& empirical, const char* given,
                  const char* read) {
    for (size_t i = 0; i < std::max(fitted.size(), empirical.size()); ++i) {
      const CurveRead& x = i < fitted.size() ? fitted[i] : empirical[i];
      std::string line = fmt::format("    at {} {:.4f}: {}", given, x.at, read);
      if (i < fitted.size()) line += fmt::format(" {:.4f}{} fitted", fitted[i].value, ci(fitted[i].ci95));
      if (i < empirical.size())
        line += fmt::format("{} {:.4f}{} empirical", i < fitted.size() ? "," : "", empirical[i].value,
                            ci(empirical[i].ci95));
      out += line + "\n";
    }
  };
  rows(r.binormal_tpf_at_fpf, r.empirical_tpf_at_fpf, "FPF", "TPF");
  rows(r.binormal_fpf_at_tpf, r.empirical_fpf_at_tpf, "TPF", "FPF");
  if (r.empirical_youden) {
    const EmpiricalYouden& y = *r.empirical_youden;
    std::string line = "    Youden's empirical optimum:";
    if (y.threshold) line += fmt::format(" threshold {:.6g}", *y.threshold);
    if (y.threshold_ci95)
      line += fmt::format(" (95% CI {:.6g} to {:.6g})", y.threshold_ci95->lower, y.threshold_ci95->upper);
    line += fmt::format("{} FPF {:.4f}, TPF {:.4f}", y.threshold ? "," : "", y.fpf, y.tpf);
    out += line + "\n";
  }
  return out;
}

std::string comparison_line(const Analysis& an) {
  std::string s = fmt::format("{} vs {}", name_of(an, 0), name_of(an, 1));
  if (an.design) s += fmt::format(", {}", design_name(*an.design));
  s += ": ";
  if (an.status != Status::Ok || an.conditions.size() < 2) {
    s += fmt::format("not compared ({})", status_words(an.status));
    return s;
  }
  if (an.test) {
    const Test& t = *an.test;
    s += fmt::format("{} test of the fits", test_kind(t.name).label);
    switch (t.name) {
      case TestName::Bivariate:
        s += fmt::format(": chi-square = {:.2f} ({} df), {}", t.statistic, t.df.value_or(2), p_text(t.p_two_sided));
        break;
      case TestName::Area:
        s += fmt::format(": Az difference = {:.4f}{}, z = {:.2f}, {}", an.conditions[0].az - an.conditions[1].az,
                         ci(t.ci95), t.statistic, p_text(t.p_two_sided));
        break;
      case TestName::Tpf:
        s += fmt::format(" at FPF {:g}: z = {:.2f}", t.fpf.value_or(0), t.statistic);
        if (t.ci95) s += fmt::format(" (95% CI of TPF 2 - TPF 1: {:.4f} to {:.4f})", t.ci95->lower, t.ci95->upper);
        s += ", " + p_text(t.p_two_sided);
        break;
    }
  }
  if (an.delong) {
    const Difference& d = an.delong->difference;
    s += fmt::format("; DeLong's test of the empirical areas: difference = {:.4f}{}{}", d.difference, ci(d.ci95),
                     d.p_two_sided ? ", " + p_text(*d.p_two_sided) : std::string());
  }
  return s;
}

}  // namespace

std::string p_text(double p) {
  if (!(p >= 0.0001)) return p < 0.0001 ? "p < 0.0001" : "p not available";
  return fmt::format("p = {:.4f}", p);
}

std::string summary_text(const Results& res) {
  std::string out = fmt::format("{}{}{}\n", res.input, res.title.empty() ? "" : ": ", res.title);
  // The tests: each data set once, its analysis alone first.
  std::set<int> shown;
  std::string tests, comparisons;
  for (int pass = 0; pass < 2; ++pass) {
    for (const Analysis& an : res.analyses) {
      // An input that could not be read holds no data set: its error is
      // among the notices.
      if (of_no_data_set(an)) continue;
      const bool alone = an.datasets[0] == an.datasets[1] || an.descriptions.size() < 2;
      if ((pass == 0) != alone) continue;
      const size_t n = alone ? 1 : 2;
      for (size_t k = 0; k < n; ++k) {
        if (!shown.insert(an.datasets[k]).second) continue;
        tests += "  " + test_line(an, k) + "\n" + reads_lines(an, k);
      }
    }
  }
  for (const Analysis& an : res.analyses)
    if (!(an.datasets[0] == an.datasets[1] || an.descriptions.size() < 2)) comparisons += "  " + comparison_line(an) + "\n";
  if (!tests.empty()) out += "Tests (Az: binormal fit; empirical area with DeLong's interval)\n" + tests;
  if (!comparisons.empty()) out += "Comparisons\n" + comparisons;

  // The notices that are not merely informative, then a count of the rest.
  std::vector<std::string> said;
  size_t infos = 0;
  auto take = [&](const Notice& n, const std::string& where) {
    if (n.kind == NoticeKind::Info) {
      ++infos;
      return;
    }
    std::string line = fmt::format("{}{}", notice_kind_name(n.kind), where);
    if (n.line > 0) line += fmt::format(" (line {})", n.line);
    said.push_back(line + ": " + n.text);
  };
  for (const Analysis& an : res.analyses) {
    const std::string where =
        of_no_data_set(an)               ? std::string()
        : an.datasets[0] == an.datasets[1] ? fmt::format(", data set {}", an.datasets[0])
                                         : fmt::format(", data sets {} and {}", an.datasets[0], an.datasets[1]);
    for (const Notice& n : an.notices) take(n, where);
  }
  for (const Notice& n : res.notices) take(n, "");
  if (!said.empty() || infos > 0) {
    out += "Notices\n";
    for (size_t i = 0; i < said.size() && i < kNoticesListed; ++i) out += "  " + said[i] + "\n";
    if (said.size() > kNoticesListed) out += fmt::format("  ... and {} more warnings or errors\n", said.size() - kNoticesListed);
    if (infos > 0) out += fmt::format("  {} further note{}\n", infos, infos == 1 ? "" : "s");
  }
  return out;
}

}  // namespace talven::results
