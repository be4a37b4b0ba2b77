// Filling the results record at the end of an analysis.
//
// Everything is taken from where the report takes it: the estimates and their
// covariance matrix, the tests of blk8, the figures the final results derive
// (report::final_figures) and the fitted curve on the report's grid
// (report::curve_grid), so that the record and the report always agree.  A
// failed analysis keeps its failure messages in the program's own words.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <sstream>

#include "numeric/normal.hpp"
#include "pipeline/collect.hpp"
#include "prep/prep.hpp"
#include "report/report.hpp"
#include "textio/format.hpp"

namespace talven::pipeline {

using namespace results;

namespace {

using estimation::RunEnd;

double phi(double x) {
  double p = 0, d = 0;
  numeric::ndtr(x, p, d);
  return p;
}

// The analysis's design, as the report heading names it.
Design design_of(const State& st) {
  if (st.tstor.itests == 1) return Design::Single;
  if (st.blkind.indcrv == 1) return st.blkind.overl == 1 ? Design::PartiallyPaired : Design::Unpaired;
  return Design::Paired;
}

// The fitted curve Phi(a + b q) at FPF = Phi(q) for q on a fine grid, with
// the report's 26 points among them, from (0, 0) to (1, 1).
std::vector<OperatingPoint> trace_of(double a, double b, const std::vector<CurvePoint>& grid) {
  // Deviates from -6 to 6: beyond them the curve is within 1e-9 of the
  // corners at the scale of a plot.
  constexpr int kSteps = 240;
  std::vector<OperatingPoint> pts;
  pts.reserve(kSteps + grid.size() + 3);
  for (int i = 0; i <= kSteps; ++i) {
    const double q = -6.0 + 12.0 * i / kSteps;
    pts.push_back({phi(q), phi(a + b * q)});
  }
  for (const CurvePoint& g : grid) pts.push_back({g.fpf, g.tpf});
  std::stable_sort(pts.begin(), pts.end(),
                   [](const OperatingPoint& x, const OperatingPoint& y) { return x.fpf < y.fpf; });
  pts.insert(pts.begin(), OperatingPoint{0, 0});
  pts.push_back({1, 1});
  return pts;
}

// The observed points of condition c as the operating-point table lists
// them, from (0, 0) to (1, 1).
std::vector<OperatingPoint> operating_points_of(const State& st, int c) {
  std::vector<OperatingPoint> pts;
  const int n = st.blk1.nn(c);
  for (int i = 1; i <= n; ++i) {
    const int j = n + 1 - i;
    pts.push_back({st.blk2.fpf(c, j), st.blk2.tpf(c, j)});
  }
  return pts;
}

Condition condition_of(const State& st, int c, const report::FinalFigures& fig) {
  Condition k;
  k.description = st.des.desc(st.tstor.tindx(c)).trimmed();
  k.a = st.blk7.ai(c);
  k.b = st.blk7.bi(c);
  k.se_a = fig.stda(c);
  k.se_b = fig.stdb(c);
  k.corr_ab = fig.corr_ab(c);
  k.a_ci95 = {k.a - 1.96 * k.se_a, k.a + 1.96 * k.se_a};
  k.b_ci95 = {k.b - 1.96 * k.se_b, k.b + 1.96 * k.se_b};
  k.az = st.blk8.az(c);
  k.se_az = fig.sdaz(c);
  k.az_ci95 = {fig.az_low(c), fig.az_up(c)};
  for (int j = 2; j <= st.blk1.kat(c); ++j) k.cutoffs.push_back(st.blk7.ut(c, j));

  const char type = c == 1 ? st.prf.prefs(4) : st.prf.prefs(9);
  const double area = st.prep.tra.trapa(c), se = st.prep.tra.vtrapa(c);
  if (type == 'C' && area != prep::kNoArea) k.wilcoxon = Wilcoxon{area, se};

  k.operating_points = operating_points_of(st, c);

  Vec<double, 26> tp, low, upp;
  report::curve_grid(st, c, tp, low, upp);
  for (int i = 1; i <= 26; ++i) k.fitted_curve.push_back({st.rep.blk5.fpval(i), tp(i), low(i), upp(i)});
  k.trace = trace_of(k.a, k.b, k.fitted_curve);
  return k;
}

std::optional<Test> test_of(const State& st, const report::FinalFigures& fig) {
  const auto& b8 = st.blk8;
  Test t;
  switch (st.blk1.tcode) {
    case 1:
      t.name = TestName::Bivariate;
      t.statistic = b8.xstat;
      t.df = 2;
      t.p_two_sided = b8.plevel;
      return t;
    case 2:
      t.name = TestName::Area;
      t.statistic = b8.zstat;
      t.p_two_sided = b8.zlevel;
      t.p_one_sided = fig.onepl;
      t.ci95 = Interval{fig.azlow, fig.azup};
      return t;
    case 3:
      t.name = TestName::Tpf;
      t.statistic = b8.tpstat;
      t.p_two_sided = b8.tplevl;
      t.p_one_sided = fig.onepl;
      t.fpf = st.blk1.fp;
      t.ci95 = Interval{b8.tplow, b8.tpup};
      return t;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string one_line(const char* layout, const textio::Values& values) {
  std::istringstream words(textio::format_text(layout, values));
  std::string out, w;
  while (words >> w) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

namespace {

// The record without its notices.
Analysis record_of(const State& st, RunEnd end) {
  Analysis an;
  const int nc = std::min(st.tstor.itests, 2);
  an.datasets = {st.tstor.tindx(1), st.tstor.tindx(nc)};
  for (int c = 1; c <= nc; ++c) an.descriptions.push_back(st.des.desc(st.tstor.tindx(c)).trimmed());
  an.design = design_of(st);
  an.negative = {st.blk2.emn(1), st.blk2.emn(2), st.blk2.emn(3)};
  an.positive = {st.blk2.ems(1), st.blk2.ems(2), st.blk2.ems(3)};
  // The observed points are known however the analysis ended: the plot
  // shows them also for degenerate data.
  for (int c = 1; c <= nc; ++c)
    an.observed.push_back({(c == 1 ? st.prf.prefs(4) : st.prf.prefs(9)) == 'C', operating_points_of(st, c)});

  switch (end) {
    case RunEnd::Final:
      an.status = Status::Ok;
      break;
    case RunEnd::Degenerate: {
      an.status = Status::Degenerate;
      // Each degenerate condition: its heading, then its explanation.
      const auto records = prep::degmsg_records(st);
      for (size_t i = 0; i < records.size(); i += 2) {
        std::string m = one_line(records[i].first, records[i].second);
        if (i + 1 < records.size()) m += ' ' + one_line(records[i + 1].first, records[i + 1].second);
        an.messages.push_back(m);
      }
      // The dialogue's closing line ("Execution of this bivariate dataset
      // ABORTED.") stays in its report; the record says it plainly.
      an.messages.push_back("This analysis was not run: no binormal curve can be fitted to degenerate data.");
      return an;
    }
    case RunEnd::SeparateFitFailed:
      an.status = Status::Failed;
      for (const auto& [layout, values] : estimation::itrmsg_records(st)) an.messages.push_back(one_line(layout, values));
      for (int k = 1; k <= 2; ++k)
        if (st.est.blk6.ier(k) > 100) an.status = Status::NotConverged;
      return an;
    case RunEnd::CannotCollapse:
      an.status = Status::Failed;
      an.messages.push_back(one_line(report::kNoFinalEstimatesLayout, {}));
      return an;
    case RunEnd::NotConverged: {
      an.status = Status::NotConverged;
      const auto& c4 = st.est.scoring.ctn4;
      an.convergence = Convergence{c4.iter, c4.crit};
      // The console's line names 100 iterations and prints the criterion in
      // nine columns; the record says what ran.
      std::ostringstream text;
      text << "the maximum-likelihood fit stopped after " << c4.iter
           << " iterations without meeting its convergence criterion (the last criterion ";
      if (std::isfinite(c4.crit))
        text << c4.crit << ")";
      else
        text << "is not a finite number)";
      an.messages.push_back(text.str());
      return an;
    }
  }

  const report::FinalFigures fig = report::final_figures(st);
  for (int c = 1; c <= nc; ++c) an.conditions.push_back(condition_of(st, c, fig));
  // A curve below the chance line most often means a direction letter the
  // wrong way round: a note, which the report does not carry.
  for (int c = 1; c <= nc; ++c) {
    if (!(an.conditions[size_t(c - 1)].az < 0.5)) continue;
    char value[32];
    std::snprintf(value, sizeof value, "%.4f", an.conditions[size_t(c - 1)].az);
    an.notices.push_back({NoticeKind::Info, 0,
                          "the fitted area Az of data set " + std::to_string(an.datasets[size_t(c - 1)]) + " (\"" +
                              an.descriptions[size_t(c - 1)] + "\") is " + value +
                              ", below 0.5: check the direction letter of its preference word (L or S for "
                              "continuous data, 1 or N for ratings: the end that indicates an actually-positive "
                              "case)",
                          results::NoticeTopic::AreaBelowChance});
  }
  if (report::correlations_estimated(st)) {
    an.correlation = Correlation{st.blk7.r, st.blk7.rho, fig.sdr, fig.sdrho, st.blk8.rarea};
    // The scoring keeps each correlation within +/-0.9999 (0.9999 in single
    // precision is the smaller of its two forms): one that ends there is
    // held by the bound, not found by the likelihood.
    constexpr double kBound = double(0.9999f);
    const std::pair<const char*, double> held[] = {{"Rn", st.blk7.r}, {"Rs", st.blk7.rho}};
    for (const auto& [name, v] : held) {
      if (std::fabs(v) < kBound) continue;
      an.notices.push_back({NoticeKind::Warning, 0,
                            std::string(name) + " ended held at its bound (" + (v < 0 ? "-" : "") +
                                "0.9999): the estimates are then not a maximum of the likelihood"});
    }
  }
  if (nc == 2) an.test = test_of(st, fig);
  return an;
}

}  // namespace

Analysis collect(const State& st, RunEnd end) {
  Analysis an = record_of(st, end);
  for (const std::string& m : an.messages) an.notices.push_back({NoticeKind::Error, 0, m});
  return an;
}

}  // namespace talven::pipeline
