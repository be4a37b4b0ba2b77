// The text report of a reader study, in a layout of our own: its answer
// first (the comparison of the modalities by the analysis with random
// readers and random cases), then the design, the table of figures of
// merit, the three analyses, the components and the notices.  Figures of
// merit, mean squares, components, statistics and p-values are given to 4
// decimals (a magnitude below 0.001 to 4 significant digits, so that a
// small component does not read as 0), degrees of freedom to 2; the JSON
// keeps full precision.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "mrmc/run.hpp"

namespace talven::mrmc {

namespace {

// A number, or "n/a" when it is not defined (a zero error term).
std::string num(double v, int decimals) {
  // NaN is given as "n/a", while an infinity keeps its sign.
  if (!std::isfinite(v)) return std::isinf(v) ? (v > 0 ? "inf" : "-inf") : "n/a";
  return fmt::format("{:.{}f}", v, decimals);
}

// A figure of the tables: 4 decimals, or 4 significant digits for a
// magnitude below 0.001 that is not 0 (0.00005020, not 0.0001), in
// scientific notation below 1e-9.
std::string fig(double v) {
  // Zero must be turned away here, since its logarithm is minus infinity and could not be cast to
  // int below.
  if (!std::isfinite(v) || v == 0 || std::fabs(v) >= 0.001) return num(v, 4);
  if (std::fabs(v) < 1e-9) return fmt::format("{:.3e}", v);
  // The decimals are chosen so that four significant digits show: for 0.0000502 the logarithm is
  // about -4.3, its floor -5, and 3 + 5 = 8 decimals give 0.00005020. For 0.0005 the floor is -4,
  // and 7 decimals give 0.0005000.
  return num(v, 3 - int(std::floor(std::log10(std::fabs(v)))));
}

std::string p_value(double p) {
  // Tested first because a NaN compares false with everything and would otherwise be formatted as
  // a number.
  if (!std::isfinite(p)) return "n/a";
  if (p < 0.0001) return "<0.0001";
  return fmt::format("{:.4f}", p);
}

// An absent value means that the normal distribution was used, so there are no degrees of freedom
// to give.
std::string df_text(const std::optional<double>& df) {
  if (!df) return "normal";
  return num(*df, 2);
}

std::string interval(const Interval& ci) { return fmt::format("({}, {})", fig(ci.lower), fig(ci.upper)); }

// The answer of the study: the difference of each pair of modalities with
// its interval, the F test and its p, by the analysis with random readers
// and random cases, the one that generalises to both.
std::string answer(const MrmcAnalysis& a, const std::string& level) {
  // Three decimals, a negative number with the minus sign.
  const auto n3 = [](double v) {
    // Puts U+2212 in place of the hyphen, so -0.0437 reads as "−0.044". The tables further down
    // keep the plain hyphen.
    const std::string t = num(v, 3);
    return t.size() > 1 && t[0] == '-' ? "\u2212" + t.substr(1) : t;
  };
  // The answer has its own, coarser limit for a small p: 0.0004 reads "p < 0.001" here, but 0.0004
  // in the tables through p_value().
  const auto p3 = [](double p) { return !std::isfinite(p) ? std::string("p = n/a") : p < 0.001 ? std::string("p < 0.001") : "p = " + num(p, 3); };
  const auto diff = [&](const Difference& d) {
    return fmt::format("{} \u2212 {} = {} ({} CI {} to {})", d.first, d.second, n3(d.estimate), level, n3(d.ci.lower),
                       n3(d.ci.upper));
  };
  const ModalityTest& t = a.rrrc;
  const std::string f = fmt::format("F({}, {}) = {}, {}", num(t.df1, 0), t.df2 ? num(*t.df2, 1) : "n/a",
                                    num(t.statistic, 2), p3(t.p));
  // With a single pair, everything fits on one line and the p shown is that of the F test. With
  // more pairs, the F test stands first as the test of them all, and each difference then carries
  // its own p.
  if (t.differences.size() == 1) return diff(t.differences[0]) + ", " + f + " (random readers and cases)\n";
  std::string out = fmt::format("Modalities compared: {} (random readers and cases)\n", f);
  for (const Difference& d : t.differences) out += "  " + diff(d) + ", " + p3(d.p) + "\n";
  return out;
}

// Counts bytes rather than characters, so a name with accented letters can make its column wider
// than needed but does not overflow it. `at_least` keeps room for a heading: differences() passes
// 10, the length of "Difference".
std::size_t widest(const std::vector<std::string>& names, std::size_t at_least) {
  std::size_t w = at_least;
  for (const auto& n : names) w = std::max(w, n.size());
  return w;
}

// Appends one table to `out`, with a row for each pair in the order of `ds`. `stat` only heads the
// statistic's column ("t" or "z"); it changes no value, so the caller must pass the one that fits
// the analysis. The labels are built first because the column width depends on the longest of
// them.
void differences(std::string& out, const std::vector<Difference>& ds, const std::string& level,
                 const char* stat) {
  std::vector<std::string> labels;
  for (const auto& d : ds) labels.push_back(d.first + " - " + d.second);
  const std::size_t w = widest(labels, 10);
  out += fmt::format("  {:<{}}  {:>11}  {:>10}  {:>8}  {:>7}  {:>7}  {} interval\n", "Difference", w,
                     "Estimate", "SE", stat, "df", "p", level);
  for (std::size_t i = 0; i < ds.size(); ++i) {
    const auto& d = ds[i];
    // The widths here repeat those of the heading above; change both together or the columns no
    // longer line up.
    out += fmt::format("  {:<{}}  {:>11}  {:>10}  {:>8}  {:>7}  {:>7}  {}\n", labels[i], w,
                       fig(d.estimate), fig(d.se), num(d.statistic, 4), df_text(d.df),
                       p_value(d.p), interval(d.ci));
  }
}

// The companion of differences(), printed after it for each analysis: the mean of each modality,
// with no test and so no statistic or p column.
void modalities(std::string& out, const std::vector<ModalityInterval>& ms, const std::string& level) {
  std::vector<std::string> labels;
  for (const auto& m : ms) labels.push_back(m.modality);
  const std::size_t w = widest(labels, 8);
  out += fmt::format("  {:<{}}  {:>11}  {:>10}  {:>7}  {} interval\n", "Modality", w, "Mean", "SE",
                     "df", level);
  for (const auto& m : ms)
    out += fmt::format("  {:<{}}  {:>11}  {:>10}  {:>7}  {}\n", m.modality, w, fig(m.mean),
                       fig(m.se), df_text(m.df), interval(m.ci));
}

}  // namespace

// Only lays out what the run already holds: it fits and tests nothing, and returns the whole text
// as one string. Sections are appended in reading order, and each after the design opens with its
// own blank line, so that an optional one can be left out without leaving a gap.
std::string report_text(const StudyRun& run) {
  const auto& s = run.study;
  const auto& a = run.analysis;
  const auto& o = run.options;
  std::string out;
  // The confidence level from alpha: 0.05 gives "95%". The general format drops trailing zeros, so
  // 0.1 gives "90%" and 0.025 gives "97.5%".
  const std::string level = fmt::format("{:g}%", 100 * (1 - a.alpha));
  out += fmt::format("TALVEN reader study{}\n\n",
                     run.input.empty() ? std::string() : fmt::format(": {} ({})", run.input, run.form));
  // The answer is drawn from a.rrrc, the same results as the section on random readers and random
  // cases, where they stand with more decimals.
  out += answer(a, level) + "\n";
  out += fmt::format("Design: fully crossed, {} modalities x {} readers x {} cases "
                     "({} actually-negative, {} actually-positive)\n",
                     s.t(), s.r(), s.c(), a.negatives, a.positives);
  out += fmt::format("Figure of merit: {}\n",
                     o.fom == Fom::Empirical
                         ? "empirical area (trapezoidal, Wilcoxon)"
                         : "binormal area Az (maximum-likelihood fit of each reader and modality)");
  // The bootstrap alone names its settings, since its covariances depend on the number of
  // resamples and the seed; both are needed to repeat the result.
  switch (o.resampling.method) {
    case CovMethod::Jackknife: out += "Covariances: jackknife over cases\n"; break;
    case CovMethod::DeLong: out += "Covariances: DeLong (placement values)\n"; break;
    case CovMethod::Bootstrap:
      out += fmt::format("Covariances: bootstrap over cases within truth groups, {} resamples, seed {}\n",
                         o.resampling.boot, o.resampling.seed);
      break;
  }

  // The figures of merit, a row per reader.
  const std::size_t wr = widest(s.readers, 6);
  // One width serves all modality columns, so the heading, the readers' rows and the row of means
  // line up whatever the length of the names.
  std::size_t wc = 11;
  for (const auto& m : s.modalities) wc = std::max(wc, m.size());
  out += "\nFigures of merit\n";
  out += fmt::format("  {:<{}}", "Reader", wr);
  for (const auto& m : s.modalities) out += fmt::format("  {:>{}}", m, wc);
  out += "\n";
  for (std::size_t j = 0; j < s.r(); ++j) {
    out += fmt::format("  {:<{}}", s.readers[j], wr);
    for (std::size_t i = 0; i < s.t(); ++i) {
      // The figures lie modality by modality, with the readers running fastest. With 5 readers,
      // modality 1 and reader 2 (both counted from 0) are at 1 * 5 + 2 = 7.
      std::string v = fig(a.fom[i * s.r() + j]);
      // The size is tested first, so a run whose list of flags is empty or shorter gets no marks
      // rather than a read past the end. The star is added before padding and so counts towards
      // the column's width.
      if (run.estimates.degenerate.size() > i * s.r() + j && run.estimates.degenerate[i * s.r() + j])
        v += "*";
      out += fmt::format("  {:>{}}", v, wc);
    }
    out += "\n";
  }
  out += fmt::format("  {:<{}}", "Mean", wr);
  // One mean for each modality, in the order of the column headings.
  for (double m : a.means) out += fmt::format("  {:>{}}", fig(m), wc);
  out += "\n";
  bool any_degenerate = false;
  // The footnote is printed only if some reading carries the flag, so that the star is explained
  // when it is used.
  for (bool d : run.estimates.degenerate) any_degenerate = any_degenerate || d;
  if (any_degenerate) out += "  * no finite binormal fit: the area of its exact fit (see the notices)\n";

  // Each reading with degenerate refits: how many, and the share of its
  // variance that they bring; "!" marks one whose variance they dominate.
  {
    const auto& e = run.estimates;
    const auto dominated = refit_dominated(e);
    const bool boot = o.resampling.method == CovMethod::Bootstrap;
    // Indexes of the readings that get a row. The table is left out when there are none.
    std::vector<std::size_t> marked;
    for (std::size_t p = 0; p < e.readings; ++p)
      if (e.degenerate_refits[p] > 0) marked.push_back(p);
    if (!marked.empty()) {
      const std::size_t wm = widest(s.modalities, 8);
      out += fmt::format("\nDegenerate refits ({} refits each: {})\n",
                         s.c() + (boot ? static_cast<std::size_t>(o.resampling.boot) : 0),
                         boot ? "jackknife and bootstrap; the share is that of the bootstrap variance"
                              : "jackknife");
      out += fmt::format("  {:<{}}  {:<{}}  {:>7}  {:>12}  {:>16}\n", "Reader", wr, "Modality", wm, "Refits",
                         "Variance", "Share from them");
      for (std::size_t p : marked) {
        const bool dominant = std::find(dominated.begin(), dominated.end(), p) != dominated.end();
        // Turns the index of a reading back into its reader and modality, the reverse of i * r +
        // j: with 5 readers, 7 % 5 = 2 is the reader and 7 / 5 = 1 the modality. The share is held
        // as a fraction and shown as a percentage.
        out += fmt::format("  {:<{}}  {:<{}}  {:>7}  {:>12}  {:>15.1f}%{}\n", s.readers[p % s.r()], wr,
                           s.modalities[p / s.r()], wm, e.degenerate_refits[p], fig(e.variance(p)),
                           100 * e.degenerate_share[p], dominant ? " !" : "");
      }
      if (!dominated.empty())
        out += fmt::format("  ! its variance is more than {:g} times the readings' median, at least {:g}% of it "
                           "from degenerate refits (see the notices)\n",
                           kDominantRatio, 100 * kDominantShare);
    }
  }

  const auto& ms = a.ms;
  const auto& c = a.components;
  out += "\nMean squares\n";
  // Degrees of freedom are shown here without decimals, unlike the denominators of the F tests
  // with random cases, which get two.
  out += fmt::format("  MS(T)    {:>12}  df {}\n", fig(ms.t), num(ms.df_t, 0));
  out += fmt::format("  MS(R)    {:>12}  df {}\n", fig(ms.r), num(ms.df_r, 0));
  out += fmt::format("  MS(T*R)  {:>12}  df {}\n", fig(ms.tr), num(ms.df_tr, 0));
  out += "\nObuchowski-Rockette variance components\n";
  out += fmt::format("  Var(R)      {:>12}\n", fig(c.var_r));
  out += fmt::format("  Var(T*R)    {:>12}\n", fig(c.var_tr));
  // Each correlation goes through num() and not fig(), so a small one is shown to four decimals
  // and can read as 0.0000.
  out += fmt::format("  Cov1        {:>12}  correlation {}\n", fig(c.cov1), num(c.corr1, 4));
  out += fmt::format("  Cov2        {:>12}  correlation {}\n", fig(c.cov2), num(c.corr2, 4));
  out += fmt::format("  Cov3        {:>12}  correlation {}\n", fig(c.cov3), num(c.corr3, 4));
  out += fmt::format("  Var(error)  {:>12}\n", fig(c.var_error));
  // A variance estimated below 0 (by chance, as such estimates can be).
  for (const auto& [name, v] : {std::pair{"Var(R)", c.var_r}, std::pair{"Var(T*R)", c.var_tr}})
    if (v < 0)
      out += fmt::format("  Note: {} is negative, an estimate of a variance below 0: read it as 0 (the tests do not "
                         "use it)\n",
                         name);
  // The same rule as max(Cov2 - Cov3, 0) in the error term printed below. The note tells the
  // reader why the components listed above do not reproduce that term if the negative difference
  // is used.
  if (c.cov2 - c.cov3 < 0) out += "  Note: Cov2 - Cov3 is negative: the tests take it as 0\n";

  out += "\nRandom readers and random cases\n";
  out += fmt::format("  F = {} with {} and {} degrees of freedom, p = {}\n", num(a.rrrc.statistic, 4),
                     num(a.rrrc.df1, 0), num(*a.rrrc.df2, 2), p_value(a.rrrc.p));
  // With MS(T*R) = 0.0010, 5 readers, Cov2 = 0.0005 and Cov3 = 0.0003, the term is 0.0010 + 5 *
  // 0.0002 = 0.0020. If Cov3 were the larger, it would be MS(T*R) alone, 0.0010.
  out += fmt::format("  error term MS(T*R) + r*max(Cov2 - Cov3, 0) = {}\n", fig(a.rrrc.error_term));
  differences(out, a.rrrc.differences, level, "t");
  modalities(out, a.rrrc.modalities, level);

  out += "\nFixed readers, random cases\n";
  // A chi-square test has no denominator, so only df1 is given. This statistic has five decimals
  // where the other tests have four.
  out += fmt::format("  X2 = {} with {} degrees of freedom, p = {}\n", num(a.frrc.statistic, 5),
                     num(a.frrc.df1, 0), p_value(a.frrc.p));
  // Headed "z" because with fixed readers the differences are referred to the normal distribution,
  // and not to t as in the two analyses with random readers.
  differences(out, a.frrc.differences, level, "z");
  modalities(out, a.frrc.modalities, level);
  out += "  Each reader's own difference (normal)\n";
  {
    // Built in the order of a.frrc.readers, since the rows below take label and difference by the
    // same index.
    std::vector<std::string> labels;
    for (const auto& rd : a.frrc.readers)
      labels.push_back(rd.reader + ": " + rd.difference.first + " - " + rd.difference.second);
    const std::size_t w = widest(labels, 10);
    // There is no column of degrees of freedom, as the heading line above already says that the
    // distribution is normal.
    out += fmt::format("  {:<{}}  {:>11}  {:>10}  {:>8}  {:>7}  {} interval\n", "Reader: difference", w,
                       "Estimate", "SE", "z", "p", level);
    for (std::size_t i = 0; i < labels.size(); ++i) {
      const auto& d = a.frrc.readers[i].difference;
      out += fmt::format("  {:<{}}  {:>11}  {:>10}  {:>8}  {:>7}  {}\n", labels[i], w,
                         fig(d.estimate), fig(d.se), num(d.statistic, 4), p_value(d.p),
                         interval(d.ci));
    }
  }

  out += "\nRandom readers, fixed cases\n";
  // The same layout as for random cases, but the error term is not printed and the denominator's
  // degrees of freedom are given as a whole number.
  out += fmt::format("  F = {} with {} and {} degrees of freedom, p = {}\n", num(a.rrfc.statistic, 4),
                     num(a.rrfc.df1, 0), num(*a.rrfc.df2, 0), p_value(a.rrfc.p));
  differences(out, a.rrfc.differences, level, "t");
  modalities(out, a.rrfc.modalities, level);

  const auto& d = a.dbm;
  out += "\nDorfman-Berbaum-Metz analysis of the pseudovalues (for comparison)\n";
  // These pseudovalues come from the jackknife even when another route gave the covariances.
  // Without this line a reader would expect this F to agree with the one for random readers and
  // cases above.
  if (o.resampling.method != CovMethod::Jackknife)
    out += fmt::format("  (from the jackknife over cases, not from the {} covariances above: its F is that of "
                       "the jackknife covariances)\n",
                       o.resampling.method == CovMethod::DeLong ? "DeLong" : "bootstrap");
  out += fmt::format("  MS(T) {}  MS(R) {}  MS(C) {}\n", fig(d.ms_t), fig(d.ms_r), fig(d.ms_c));
  out += fmt::format("  MS(T*R) {}  MS(T*C) {}  MS(R*C) {}  MS(T*R*C) {}\n", fig(d.ms_tr),
                     fig(d.ms_tc), fig(d.ms_rc), fig(d.ms_trc));
  out += fmt::format("  Var(R) {}  Var(C) {}  Var(T*R) {}\n", fig(d.var_r), fig(d.var_c),
                     fig(d.var_tr));
  out += fmt::format("  Var(T*C) {}  Var(R*C) {}  Var(error) {}\n", fig(d.var_tc),
                     fig(d.var_rc), fig(d.var_error));
  // The numerator's degrees of freedom are taken from a.rrrc, as both F tests compare the same
  // modalities; the denominator's are this analysis's own.
  out += fmt::format("  F = {} with {} and {} degrees of freedom, p = {}\n", num(d.f, 4),
                     num(a.rrrc.df1, 0), num(d.ddf, 2), p_value(d.p));

  const auto& pl = a.planning;
  // Error variances and covariances shrink roughly as cases are added, so they are given
  // multiplied by the number of cases, ready to be divided by that of a planned study. A Cov1 of
  // 0.0003 from 100 cases is shown as 0.0300, and for 200 cases suggests 0.0300 / 200 = 0.00015.
  out += fmt::format("\nComponents for sample-size planning (error components times the {} cases)\n",
                     num(pl.cases, 0));
  // The reader components are not multiplied, because they do not depend on how many cases are
  // read.
  out += fmt::format("  Var(R) {}  Var(T*R) {}\n", fig(pl.var_r), fig(pl.var_tr));
  out += fmt::format("  c*Var(error) {}  c*Cov1 {}  c*Cov2 {}  c*Cov3 {}\n",
                     fig(pl.var_error_per_case), fig(pl.cov1_per_case),
                     fig(pl.cov2_per_case), fig(pl.cov3_per_case));

  // The heading appears only if there is something under it. A notice with a line number above 0
  // begins with "line N: "; the others concern no single line of the input and are given as they
  // stand.
  if (!run.notices.empty()) {
    out += "\nNotices\n";
    for (const auto& n : run.notices)
      out += fmt::format("  {}{}\n", n.line > 0 ? fmt::format("line {}: ", n.line) : std::string(), n.text);
  }
  return out;
}

}  // namespace talven::mrmc
