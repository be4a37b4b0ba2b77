// The results of an analysis as data: one typed record, filled in one place
// (collect) at the end of each analysis, from which everything that leaves
// the program besides the text report is written -- the JSON results, the
// ROC plot and the command line's exit status.  The writers read only this
// record, never the shared analysis state.
//
// Numbers are held at full double precision, not rounded as the report
// prints them.  A figure that an analysis does not have is an empty optional.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>


namespace talven::results {

// The program's name and version, as --version and the JSON results give them.
inline constexpr const char* kProgram = "talven";
inline constexpr const char* kVersion = "1.0.1 BETA 2";

struct Interval {
  double lower = 0;
  double upper = 0;
};

struct OperatingPoint {
  double fpf = 0;
  double tpf = 0;
};

// A point of the fitted curve with its pointwise asymmetric 95% bounds.
struct CurvePoint {
  double fpf = 0;
  double tpf = 0;
  double lower = 0;
  double upper = 0;
};

struct Wilcoxon {
  double area = 0;
  double se = 0;
};

// A difference of two figures with its standard error, z test (two-sided p)
// and 95% interval; z, p and the interval are absent when the standard
// error is zero.
struct Difference {
  double difference = 0;
  double se = 0;
  std::optional<double> z;
  std::optional<double> p_two_sided;
  std::optional<Interval> ci95;
};

// The partial area under the fitted curve over f1 <= FPF <= f2, with its
// delta-method standard error and McClish's standardised index; the
// intervals are formed on the logit of area / (f2 - f1).
struct PartialArea {
  double f1 = 0, f2 = 0;
  double area = 0, se = 0;
  std::optional<Interval> ci95;
  double standardized = 0;
  std::optional<Interval> standardized_ci95;
};

// The empirical (trapezoidal) area of a condition's cases with a result,
// for ratings and continuous data alike, with Hanley and McNeil's and
// DeLong's standard errors; with a band asked for, also the empirical
// partial area over it and its McClish index.
struct EmpiricalArea {
  long negatives = 0, positives = 0;  // cases used
  double area = 0;
  double se_hanley_mcneil = 0;
  std::optional<double> se_delong;    // needs two cases in each group
  std::optional<Interval> ci95_delong; // area +- z se_delong, within [0, 1]
  std::optional<double> partial_area;
  std::optional<double> partial_standardized;
};

// A cut between two categories of continuous data: the threshold on the
// data's own scale, and the observed and fitted operating points of the
// cases called positive by it.
struct ThresholdPoint {
  double threshold = 0;
  OperatingPoint observed;
  OperatingPoint fitted;
};

// The point of the fitted curve where Youden's index TPF - FPF is largest;
// for continuous data its threshold, interpolated between the two observed
// thresholds around it (absent outside them).
struct Youden {
  double fpf = 0, tpf = 0, index = 0;
  std::optional<double> threshold;
  std::optional<Interval> between;
};

// A figure read off a curve at a chosen FPF (or TPF): the TPF there (or the
// FPF) and its 95% interval.
struct CurveRead {
  double at = 0;
  double value = 0;
  std::optional<Interval> ci95;
};

// Youden's optimum of the empirical curve: the threshold (on the data's own
// scale; absent for category counts, whose categories may have been merged),
// the point and J = TPF - FPF, each with its bootstrap interval.
struct EmpiricalYouden {
  std::optional<double> threshold;
  double fpf = 0, tpf = 0, index = 0;
  std::optional<Interval> threshold_ci95, fpf_ci95, tpf_ci95, index_ci95;
};

// Figures read off a condition's curves at the FPFs and TPFs asked for: the
// fitted binormal curve's with delta-method intervals on the probit scale,
// the empirical curve's with stratified bootstrap intervals (`replicates`
// resamples from `seed`; none: no intervals), and Youden's optimum of the
// empirical curve.
struct CurveReads {
  std::vector<CurveRead> binormal_tpf_at_fpf, binormal_fpf_at_tpf;
  std::vector<CurveRead> empirical_tpf_at_fpf, empirical_fpf_at_tpf;
  std::optional<EmpiricalYouden> empirical_youden;
  int replicates = 0;
  unsigned long long seed = 0;
};

// The final estimates of one condition.
struct Condition {
  std::string description;
  double a = 0, b = 0;
  double se_a = 0, se_b = 0, corr_ab = 0;
  Interval a_ci95, b_ci95;
  double az = 0, se_az = 0;
  Interval az_ci95;                 // asymmetric: symmetric on the probit scale
  std::vector<double> cutoffs;      // the category bounds z(k), increasing
  std::optional<Wilcoxon> wilcoxon; // continuous data only
  // The observed operating points of the data as analysed (after any
  // collapsing), from (0, 0) to (1, 1).
  std::vector<OperatingPoint> operating_points;
  // The fitted curve at the report's 26 false-positive fractions.
  std::vector<CurvePoint> fitted_curve;
  // The fitted curve at many more points (the 26 above among them), in
  // increasing FPF from (0, 0) to (1, 1), for drawing.
  std::vector<OperatingPoint> trace;
  // Continuous data: whether a value above a threshold calls a case positive
  // (below, for data whose small values indicate actually-positive cases),
  // and the threshold of every operating point between (0, 0) and (1, 1),
  // in the order of operating_points.
  std::optional<bool> positive_above;
  std::vector<ThresholdPoint> thresholds;
  std::optional<Youden> youden;
  std::optional<EmpiricalArea> empirical;
  std::optional<PartialArea> partial_area;  // with a band asked for
  std::optional<CurveReads> reads;          // with points asked for
  // With the simultaneous band asked for: the fitted curve's points with
  // the bounds of the simultaneous 95% band of the whole curve (Ma and Hall
  // 1993) in place of the pointwise ones.
  std::vector<CurvePoint> simultaneous_band;
};

// What was observed of one condition, known also when the analysis ended
// without final estimates (degenerate data, a fit that failed): whether its
// data were continuous values that the program categorised, and its
// operating points as in Condition.
struct Observed {
  bool continuous = false;
  std::vector<OperatingPoint> operating_points;
};

// DeLong's test of two correlated empirical areas, on the cases with results
// for both conditions.
struct DeLong {
  long negatives = 0, positives = 0;  // cases used
  double area_1 = 0, area_2 = 0;
  double se_1 = 0, se_2 = 0;
  double correlation = 0;
  Difference difference;  // area 1 - area 2
};

// The joint covariance of (a1, b1, a2, b2): the bivariate fit's for paired
// and partially paired data, with zero cross terms for separate fits.
using CovarianceAB = std::array<std::array<double, 4>, 4>;

enum class Design { Single, Paired, PartiallyPaired, Unpaired };
// A design's name in the JSON results and the results table: "single",
// "paired", "partially paired" or "unpaired".
const char* design_name(Design d);

// Cases of one truth group: with results for both conditions, and with a
// result for condition 1 only or condition 2 only.  A single data set's
// cases are all "condition 1 only".
struct CaseCounts {
  double paired = 0;
  double only_1 = 0;
  double only_2 = 0;
};

// The inter-condition correlations of the bivariate fit (Rn for the
// actually-negative, Rs for the actually-positive cases) and the
// correlation of the two areas.
struct Correlation {
  double rn = 0, rs = 0;
  double se_rn = 0, se_rs = 0;
  double corr_az = 0;
};

enum class TestName { Bivariate, Area, Tpf };

// The test of the difference between the two curves.  The chi-square test
// has 2 degrees of freedom and one p-value; the area test's interval is that
// of Az(1) - Az(2), the TPF test's that of TPF(2) - TPF(1) at the FPF fpf.
struct Test {
  TestName name = TestName::Area;
  double statistic = 0;
  std::optional<int> df;
  double p_two_sided = 0;
  std::optional<double> p_one_sided;
  std::optional<double> fpf;
  std::optional<Interval> ci95;
};

enum class Status { Ok, Degenerate, NotConverged, Failed };
// A status's name in the JSON results and the results table: "ok",
// "degenerate", "not converged" or "failed".
const char* status_name(Status s);

// How the maximum-likelihood iterations of a fit ended: the iterations run
// and the convergence criterion of the last one (the largest relative change
// of the parameters).
struct Convergence {
  int iterations = 0;
  double criterion = 0;
};

// A message of a reader or a stage, recorded as data beside the text the
// screen and the report show: its kind, the line of the input it concerns
// (0 for none), its text, and its topic -- what it is about, set where it
// is made, for a driver that acts on one sort of notice without reading
// its text.
enum class NoticeKind { Info, Warning, Error };
enum class NoticeTopic {
  General,          // nothing a driver singles out
  AreaBelowChance   // a fitted area Az below 0.5: the direction letter may be the wrong way round
};
// A notice kind's name in the JSON results of every command and in the
// summary: "info", "warning" or "error".
const char* notice_kind_name(NoticeKind k);
// Its companion, the mark of a notice of the kind on standard error, before
// its text: "warning: ", "notice: ", or "" for an error (which is named by
// its text).
const char* notice_kind_mark(NoticeKind k);

struct Notice {
  NoticeKind kind = NoticeKind::Info;
  long line = 0;
  std::string text;
  NoticeTopic topic = NoticeTopic::General;
};

struct Analysis {
  std::array<int, 2> datasets{1, 1};      // data-set numbers of conditions 1 and 2
  std::vector<std::string> descriptions;  // one per condition
  std::optional<Design> design;           // unknown when the input could not be read
  Status status = Status::Failed;
  std::vector<std::string> messages;      // the texts of the error notices
  std::vector<Notice> notices;            // everything said about this analysis
  CaseCounts negative, positive;
  std::vector<Condition> conditions;      // empty unless status is Ok
  std::optional<Correlation> correlation; // paired or partially paired fits
  std::optional<Test> test;               // two conditions
  std::vector<Observed> observed;         // one per condition once the data were categorised
  std::optional<CovarianceAB> cov_ab;     // two conditions
  std::optional<Difference> partial_area_difference;  // partial area 1 - 2
  std::optional<DeLong> delong;           // paired or partially paired
  std::optional<Convergence> convergence; // a fit that did not converge
  // Each condition's empirical area when the fit failed (status not Ok), so
  // that there is no condition record to hold it; empty otherwise.
  std::vector<std::optional<EmpiricalArea>> empirical;
};

// What the input was read as: its form ("roc", "wide table", "long table"),
// the columns each condition's values came from, the rows read (a table's
// header not counted) and the rows refused, each with its line and why.
struct Refused {
  long line = 0;
  std::string reason;
};
struct Source {
  std::string form;
  std::string delimiter;  // of a table: "comma", "semicolon" or "TAB" ("" for an input file)
  std::vector<std::vector<std::string>> columns;  // per condition
  std::string case_column;  // the column taken as the cases' identifier ("" for none)
  long rows_read = 0;
  std::vector<Refused> refused;  // the first of them (at most 1000), with their reasons
  long refused_total = 0;        // every row refused
};

struct Results {
  std::string input;   // the input file as named
  std::string title;
  std::optional<Source> source;  // unset: not told
  std::vector<Analysis> analyses;
  std::vector<Notice> notices;  // about the input as a whole
};

}  // namespace talven::results
