// The text report of a reader study, in a layout of our own: the design,
// the table of figures of merit, the three analyses, the components and the
// notices.  Figures of merit, mean squares and components are given to 8
// decimals, statistics to 4, p-values to 4 and degrees of freedom to 2.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "mrmc/run.hpp"

namespace talven::mrmc {

namespace {

// A number, or "n/a" when it is not defined (a zero error term).
std::string num(double v, int decimals) {
  if (!std::isfinite(v)) return std::isinf(v) ? (v > 0 ? "inf" : "-inf") : "n/a";
  return fmt::format("{:.{}f}", v, decimals);
}

std::string p_value(double p) {
  if (!std::isfinite(p)) return "n/a";
  if (p < 0.0001) return "<0.0001";
  return fmt::format("{:.4f}", p);
}

std::string df_text(const std::optional<double>& df) {
  if (!df) return "normal";
  return num(*df, 2);
}

std::string interval(const Interval& ci, int decimals) {
  return fmt::format("({}, {})", num(ci.lower, decimals), num(ci.upper, decimals));
}

std::size_t widest(const std::vector<std::string>& names, std::size_t at_least) {
  std::size_t w = at_least;
  for (const auto& n : names) w = std::max(w, n.size());
  return w;
}

void differences(std::string& out, const std::vector<Difference>& ds, const std::string& level,
                 const char* stat) {
  std::vector<std::string> labels;
  for (const auto& d : ds) labels.push_back(d.first + " - " + d.second);
  const std::size_t w = widest(labels, 10);
  out += fmt::format("  {:<{}}  {:>11}  {:>10}  {:>8}  {:>7}  {:>7}  {} interval\n", "Difference", w,
                     "Estimate", "SE", stat, "df", "p", level);
  for (std::size_t i = 0; i < ds.size(); ++i) {
    const auto& d = ds[i];
    out += fmt::format("  {:<{}}  {:>11}  {:>10}  {:>8}  {:>7}  {:>7}  {}\n", labels[i], w,
                       num(d.estimate, 8), num(d.se, 8), num(d.statistic, 4), df_text(d.df),
                       p_value(d.p), interval(d.ci, 8));
  }
}

void modalities(std::string& out, const std::vector<ModalityInterval>& ms, const std::string& level) {
  std::vector<std::string> labels;
  for (const auto& m : ms) labels.push_back(m.modality);
  const std::size_t w = widest(labels, 8);
  out += fmt::format("  {:<{}}  {:>11}  {:>10}  {:>7}  {} interval\n", "Modality", w, "Mean", "SE",
                     "df", level);
  for (const auto& m : ms)
    out += fmt::format("  {:<{}}  {:>11}  {:>10}  {:>7}  {}\n", m.modality, w, num(m.mean, 8),
                       num(m.se, 8), df_text(m.df), interval(m.ci, 8));
}

}  // namespace

std::string report_text(const StudyRun& run) {
  const auto& s = run.study;
  const auto& a = run.analysis;
  const auto& o = run.options;
  std::string out;
  const std::string level = fmt::format("{:g}%", 100 * (1 - a.alpha));
  out += fmt::format("TALVEN reader study{}\n\n",
                     run.input.empty() ? std::string() : fmt::format(": {} ({})", run.input, run.form));
  out += fmt::format("Design: fully crossed, {} modalities x {} readers x {} cases "
                     "({} actually-negative, {} actually-positive)\n",
                     s.t(), s.r(), s.c(), a.negatives, a.positives);
  out += fmt::format("Figure of merit: {}\n",
                     o.fom == Fom::Empirical
                         ? "empirical area (trapezoidal, Wilcoxon)"
                         : "binormal area Az (maximum-likelihood fit of each reader and modality)");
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
  std::size_t wc = 11;
  for (const auto& m : s.modalities) wc = std::max(wc, m.size());
  out += "\nFigures of merit\n";
  out += fmt::format("  {:<{}}", "Reader", wr);
  for (const auto& m : s.modalities) out += fmt::format("  {:>{}}", m, wc);
  out += "\n";
  for (std::size_t j = 0; j < s.r(); ++j) {
    out += fmt::format("  {:<{}}", s.readers[j], wr);
    for (std::size_t i = 0; i < s.t(); ++i) {
      std::string v = num(a.fom[i * s.r() + j], 8);
      if (run.estimates.degenerate.size() > i * s.r() + j && run.estimates.degenerate[i * s.r() + j])
        v += "*";
      out += fmt::format("  {:>{}}", v, wc);
    }
    out += "\n";
  }
  out += fmt::format("  {:<{}}", "Mean", wr);
  for (double m : a.means) out += fmt::format("  {:>{}}", num(m, 8), wc);
  out += "\n";
  bool any_degenerate = false;
  for (bool d : run.estimates.degenerate) any_degenerate = any_degenerate || d;
  if (any_degenerate) out += "  * no finite binormal fit: the area of its exact fit (see the notices)\n";

  // Each reading with degenerate refits: how many, and the share of its
  // variance that they bring; "!" marks one whose variance they dominate.
  {
    const auto& e = run.estimates;
    const auto dominated = refit_dominated(e);
    const bool boot = o.resampling.method == CovMethod::Bootstrap;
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
        out += fmt::format("  {:<{}}  {:<{}}  {:>7}  {:>12}  {:>15.1f}%{}\n", s.readers[p % s.r()], wr,
                           s.modalities[p / s.r()], wm, e.degenerate_refits[p], num(e.variance(p), 8),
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
  out += fmt::format("  MS(T)    {:>12}  df {}\n", num(ms.t, 8), num(ms.df_t, 0));
  out += fmt::format("  MS(R)    {:>12}  df {}\n", num(ms.r, 8), num(ms.df_r, 0));
  out += fmt::format("  MS(T*R)  {:>12}  df {}\n", num(ms.tr, 8), num(ms.df_tr, 0));
  out += "\nObuchowski-Rockette variance components\n";
  out += fmt::format("  Var(R)      {:>12}\n", num(c.var_r, 8));
  out += fmt::format("  Var(T*R)    {:>12}\n", num(c.var_tr, 8));
  out += fmt::format("  Cov1        {:>12}  correlation {}\n", num(c.cov1, 8), num(c.corr1, 4));
  out += fmt::format("  Cov2        {:>12}  correlation {}\n", num(c.cov2, 8), num(c.corr2, 4));
  out += fmt::format("  Cov3        {:>12}  correlation {}\n", num(c.cov3, 8), num(c.corr3, 4));
  out += fmt::format("  Var(error)  {:>12}\n", num(c.var_error, 8));

  out += "\nRandom readers and random cases\n";
  out += fmt::format("  F = {} with {} and {} degrees of freedom, p = {}\n", num(a.rrrc.statistic, 4),
                     num(a.rrrc.df1, 0), num(*a.rrrc.df2, 2), p_value(a.rrrc.p));
  out += fmt::format("  error term MS(T*R) + r*max(Cov2 - Cov3, 0) = {}\n", num(a.rrrc.error_term, 8));
  differences(out, a.rrrc.differences, level, "t");
  modalities(out, a.rrrc.modalities, level);

  out += "\nFixed readers, random cases\n";
  out += fmt::format("  X2 = {} with {} degrees of freedom, p = {}\n", num(a.frrc.statistic, 5),
                     num(a.frrc.df1, 0), p_value(a.frrc.p));
  differences(out, a.frrc.differences, level, "z");
  modalities(out, a.frrc.modalities, level);
  out += "  Each reader's own difference (normal)\n";
  {
    std::vector<std::string> labels;
    for (const auto& rd : a.frrc.readers)
      labels.push_back(rd.reader + ": " + rd.difference.first + " - " + rd.difference.second);
    const std::size_t w = widest(labels, 10);
    out += fmt::format("  {:<{}}  {:>11}  {:>10}  {:>8}  {:>7}  {} interval\n", "Reader: difference", w,
                       "Estimate", "SE", "z", "p", level);
    for (std::size_t i = 0; i < labels.size(); ++i) {
      const auto& d = a.frrc.readers[i].difference;
      out += fmt::format("  {:<{}}  {:>11}  {:>10}  {:>8}  {:>7}  {}\n", labels[i], w,
                         num(d.estimate, 8), num(d.se, 8), num(d.statistic, 4), p_value(d.p),
                         interval(d.ci, 8));
    }
  }

  out += "\nRandom readers, fixed cases\n";
  out += fmt::format("  F = {} with {} and {} degrees of freedom, p = {}\n", num(a.rrfc.statistic, 4),
                     num(a.rrfc.df1, 0), num(*a.rrfc.df2, 0), p_value(a.rrfc.p));
  differences(out, a.rrfc.differences, level, "t");
  modalities(out, a.rrfc.modalities, level);

  const auto& d = a.dbm;
  out += "\nDorfman-Berbaum-Metz analysis of the pseudovalues (for comparison)\n";
  if (o.resampling.method != CovMethod::Jackknife)
    out += fmt::format("  (from the jackknife over cases, not from the {} covariances above: its F is that of "
                       "the jackknife covariances)\n",
                       o.resampling.method == CovMethod::DeLong ? "DeLong" : "bootstrap");
  out += fmt::format("  MS(T) {}  MS(R) {}  MS(C) {}\n", num(d.ms_t, 8), num(d.ms_r, 8), num(d.ms_c, 8));
  out += fmt::format("  MS(T*R) {}  MS(T*C) {}  MS(R*C) {}  MS(T*R*C) {}\n", num(d.ms_tr, 8),
                     num(d.ms_tc, 8), num(d.ms_rc, 8), num(d.ms_trc, 8));
  out += fmt::format("  Var(R) {}  Var(C) {}  Var(T*R) {}\n", num(d.var_r, 8), num(d.var_c, 8),
                     num(d.var_tr, 8));
  out += fmt::format("  Var(T*C) {}  Var(R*C) {}  Var(error) {}\n", num(d.var_tc, 8),
                     num(d.var_rc, 8), num(d.var_error, 8));
  out += fmt::format("  F = {} with {} and {} degrees of freedom, p = {}\n", num(d.f, 4),
                     num(a.rrrc.df1, 0), num(d.ddf, 2), p_value(d.p));

  const auto& pl = a.planning;
  out += fmt::format("\nComponents for sample-size planning (error components times the {} cases)\n",
                     num(pl.cases, 0));
  out += fmt::format("  Var(R) {}  Var(T*R) {}\n", num(pl.var_r, 8), num(pl.var_tr, 8));
  out += fmt::format("  c*Var(error) {}  c*Cov1 {}  c*Cov2 {}  c*Cov3 {}\n",
                     num(pl.var_error_per_case, 8), num(pl.cov1_per_case, 8),
                     num(pl.cov2_per_case, 8), num(pl.cov3_per_case, 8));

  if (!run.notices.empty()) {
    out += "\nNotices\n";
    for (const auto& n : run.notices)
      out += fmt::format("  {}{}\n", n.line > 0 ? fmt::format("line {}: ", n.line) : std::string(), n.text);
  }
  return out;
}

}  // namespace talven::mrmc
