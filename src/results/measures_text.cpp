// The command line's section after the report: empirical areas and DeLong's
// test, partial areas, and the thresholds behind the operating points, in a
// layout of our own (fmt), read from the results record only.  Lines end
// with a carriage return and a line feed, as the report's do.
#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "results/writers.hpp"

namespace talven::results {

namespace {

// Passed as the last argument of a format, or added after a row built in pieces, so each helper
// decides for itself whether its text closes the line; interval and difference_line leave that to
// their callers.
constexpr const char* kEnd = "\r\n";

// An absent interval becomes words, so callers can pass an optional without testing it. The inner
// {} of each field takes the precision from the next argument, hence the order value, decimals,
// value, decimals: 0.81234 and 0.9 with 4 decimals give "(0.8123, 0.9000)".
std::string interval(const std::optional<Interval>& i, int decimals) {
  if (!i) return "not available";
  return fmt::format("({:.{}f}, {:.{}f})", i->lower, decimals, i->upper, decimals);
}

std::string difference_line(const Difference& d) {
  std::string s = fmt::format("difference {:.4f}, SE {:.4f}", d.difference, d.se);
  // Both optionals are dereferenced below, so both are tested; the interval may still be absent,
  // and interval() then says so.
  if (d.z && d.p_two_sided)
    s += fmt::format(", z {:.3f}, p {:.4f}, 95% CI {}", *d.z, *d.p_two_sided, interval(d.ci95, 4));
  else
    s += " (no test: the standard error is zero)";
  return s;
}

// The figures read off the curves: one line per FPF (TPF) asked for, the
// fitted and the empirical curve side by side, then Youden's empirical
// optimum.
void reads_text(std::string& out, const CurveReads& r) {
  const std::string boot = r.replicates > 0 ? fmt::format("bootstrap, {} resamples, seed {}", r.replicates, r.seed)
                                            : std::string("no bootstrap");
  out += fmt::format("  Read off the curves (fitted: delta method on the probit scale; empirical: {}):{}", boot, kEnd);
  // The two lists are paired by index, not by their `at`, so they have to follow the same order of
  // points. With 2 fitted and 3 empirical reads there are three lines, the third with the
  // empirical figure alone and no comma before it.
  auto rows = [&](const std::vector<CurveRead>& fitted, const std::vector<CurveRead>& empirical, const char* given,
                  const char* read) {
    for (size_t i = 0; i < std::max(fitted.size(), empirical.size()); ++i) {
      // The loop ends at the longer list, so when `fitted` has run out `empirical` still has an
      // entry i. A row that has both takes its printed `at` from the fitted one.
      const CurveRead& x = i < fitted.size() ? fitted[i] : empirical[i];
      out += fmt::format("    {} {:.4f}: {}", given, x.at, read);
      if (i < fitted.size()) out += fmt::format(" fitted {:.4f} {}", fitted[i].value, interval(fitted[i].ci95, 4));
      if (i < empirical.size())
        out += fmt::format("{} empirical {:.4f} {}", i < fitted.size() ? "," : "", empirical[i].value,
                           interval(empirical[i].ci95, 4));
      out += kEnd;
    }
  };
  rows(r.binormal_tpf_at_fpf, r.empirical_tpf_at_fpf, "At FPF", "TPF");
  rows(r.binormal_fpf_at_tpf, r.empirical_fpf_at_tpf, "At TPF", "FPF");
  if (r.empirical_youden) {
    const EmpiricalYouden& y = *r.empirical_youden;
    out += fmt::format("    Youden's optimum of the empirical curve: FPF {:.4f} {}, TPF {:.4f} {}, J {:.4f} {}", y.fpf,
                       interval(y.fpf_ci95, 4), y.tpf, interval(y.tpf_ci95, 4), y.index, interval(y.index_ci95, 4));
    // The threshold and its interval in the data's own units, to 6 significant digits.
    if (y.threshold) {
      out += fmt::format(", threshold {:.6g} ", *y.threshold);
      // interval() is not used here, since it prints a fixed number of decimals, while thresholds
      // may be of any magnitude: 1234.5678 is shown as 1234.57.
      out += y.threshold_ci95 ? fmt::format("({:.6g}, {:.6g})", y.threshold_ci95->lower, y.threshold_ci95->upper)
                              : std::string("not available");
    }
    out += kEnd;
  }
}

// A condition's heading and its empirical area (and the empirical partial
// area, over a band of FPF from f1 to f2, when it has one).
void empirical_text(std::string& out, const Condition& c, int number) {
  // The heading goes out before the test for an area, because condition_text relies on it for
  // every condition, with or without empirical figures.
  out += fmt::format("Condition {}: {}{}", number, c.description, kEnd);
  if (!c.empirical) return;
  const EmpiricalArea& e = *c.empirical;
  out += fmt::format("  Empirical (trapezoidal) area {:.4f}, SE {:.4f} (Hanley-McNeil)", e.area,
                     e.se_hanley_mcneil);
  if (e.se_delong) out += fmt::format(", {:.4f} (DeLong)", *e.se_delong);
  out += fmt::format("; {} negative and {} positive cases{}", e.negatives, e.positives, kEnd);
  // Tested here so that a missing interval drops the whole line; interval() alone would print "not
  // available".
  if (e.ci95_delong) out += fmt::format("    95% CI (DeLong) {}{}", interval(e.ci95_delong, 4), kEnd);
}

// `thresholds` governs only the threshold table and Youden's optimum of the fitted curve. What
// must be printed regardless of it has to stand before the early return.
void condition_text(std::string& out, const Condition& c, int number, bool thresholds) {
  empirical_text(out, c, number);
  if (c.reads) reads_text(out, *c.reads);
  if (c.partial_area) {
    const PartialArea& p = *c.partial_area;
    out += fmt::format("  Partial area for FPF {:.3f} to {:.3f}, fitted curve: {:.4f}, SE {:.4f}, 95% CI {}{}",
                       p.f1, p.f2, p.area, p.se, interval(p.ci95, 4), kEnd);
    out += fmt::format("    standardised (McClish) {:.4f}, 95% CI {}{}", p.standardized,
                       interval(p.standardized_ci95, 4), kEnd);
  }
  // EmpiricalArea holds no band of its own, so the limits printed are those of the fitted curve's
  // partial area.
  if (c.empirical && c.empirical->partial_area) {
    out += fmt::format("  Partial area for FPF {:.3f} to {:.3f}, empirical curve: {:.4f}, standardised {:.4f}{}",
                       c.partial_area ? c.partial_area->f1 : 0.0, c.partial_area ? c.partial_area->f2 : 1.0,
                       *c.empirical->partial_area, c.empirical->partial_standardized.value_or(0.0), kEnd);
  }
  if (!thresholds) return;
  if (!c.thresholds.empty()) {
    out += fmt::format("  Thresholds (a case is positive when its value lies {} the threshold):{}",
                       c.positive_above.value_or(true) ? "above" : "below", kEnd);
    // The widths match the rows below: 14 for the threshold, and 16 for each pair, which is 7 + 2
    // (comma and space) + 7. Change the heading and the rows together.
    out += fmt::format("    {:>14}    {:>16}    {:>16}{}", "Threshold", "Observed FPF,TPF", "Fitted FPF,TPF", kEnd);
    for (const ThresholdPoint& t : c.thresholds)
      out += fmt::format("    {:>14.6g}    {:>7.3f}, {:>7.3f}    {:>7.3f}, {:>7.3f}{}", t.threshold, t.observed.fpf,
                         t.observed.tpf, t.fitted.fpf, t.fitted.tpf, kEnd);
  }
  if (c.youden) {
    const Youden& y = *c.youden;
    out += fmt::format("  Youden's optimum of the fitted curve: FPF {:.3f}, TPF {:.3f}, J {:.4f}", y.fpf, y.tpf,
                       y.index);
    // Three outcomes: a threshold with the two observed ones around it; none although the
    // condition lists thresholds, reported as outside them; or no thresholds at all, where the
    // line ends after J.
    if (y.threshold && y.between)
      out += fmt::format(", threshold {:.6g} (between {:.6g} and {:.6g})", *y.threshold, y.between->lower,
                         y.between->upper);
    else if (!c.thresholds.empty())
      out += ", outside the observed thresholds";
    out += kEnd;
  } else {
    out += fmt::format("  Youden's index is nowhere positive on the fitted curve{}", kEnd);
  }
}

}  // namespace

std::string measures_text(const Analysis& an, bool thresholds) {
  std::string out = kEnd;
  // Conditions 1 and 2 may come from the same data set, which is then named once.
  const std::string sets = an.datasets[0] == an.datasets[1]
                               ? fmt::format("data set {}", an.datasets[0])
                               : fmt::format("data sets {} and {}", an.datasets[0], an.datasets[1]);
  const std::string heading = "Partial areas, empirical areas and thresholds: " + sets;
  // The rule is as long as the heading without its line end: for "data set 1" the heading has 47 +
  // 10 characters, so 57 dashes.
  out += heading + kEnd + std::string(heading.size(), '-') + kEnd;
  if (an.status != Status::Ok || an.conditions.empty()) {
    // The empirical areas and DeLong's test need no fitted curve.
    bool any = an.delong.has_value();
    for (const auto& e : an.empirical) any = any || e.has_value();
    // With no empirical area and no DeLong test this sentence is the whole section; the lines
    // after the branches are not reached.
    if (!any) {
      out += fmt::format("No final estimates, so none of these figures.{}", kEnd);
      return out;
    }
    out += fmt::format("No final estimates, so no figures of the fitted curves.{}", kEnd);
    for (size_t k = 0; k < an.empirical.size(); ++k) {
      // A temporary record holding only the description and the area lets empirical_text print the
      // same layout as for a fitted condition.
      Condition c;
      // `descriptions` may be shorter than `empirical`; the heading then has an empty description.
      c.description = k < an.descriptions.size() ? an.descriptions[k] : std::string();
      c.empirical = an.empirical[k];
      // Conditions without an area are skipped but keep their number: if only the second has one,
      // it is still headed "Condition 2".
      if (c.empirical) empirical_text(out, c, int(k + 1));
    }
  } else {
    for (size_t k = 0; k < an.conditions.size(); ++k) condition_text(out, an.conditions[k], int(k + 1), thresholds);
  }
  // From here on the lines serve both branches, so DeLong's test is printed after a failed fit
  // too.
  if (an.partial_area_difference)
    out += fmt::format("Partial areas under the fitted curves, 1 - 2: {}{}", difference_line(*an.partial_area_difference),
                       kEnd);
  if (an.delong) {
    const DeLong& t = *an.delong;
    out += fmt::format("DeLong's test of the empirical areas, 1 - 2, on the {} negative and {} positive cases with "
                       "both results:{}",
                       t.negatives, t.positives, kEnd);
    out += fmt::format("  areas {:.4f} and {:.4f} (correlation {:.3f}); {}{}", t.area_1, t.area_2, t.correlation,
                       difference_line(t.difference), kEnd);
  } else if (an.conditions.size() == 2 && an.design == Design::Unpaired) {
    // Explains the missing test for two unpaired conditions only. `design` is optional, and an
    // unset one compares unequal to Unpaired, so nothing is said then.
    out += fmt::format("DeLong's test: not made, since no case has results for both conditions.{}", kEnd);
  }
  return out;
}

}  // namespace talven::results
