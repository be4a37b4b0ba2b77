// Results and report: the statistical tests, the fitted curve and operating
// points, the refinement of the initial cutoffs, the report headings and the
// final results.
#pragma once

#include "state/state.hpp"

namespace talven::report {

// --- Statistical tests --------------------------------------------------

// Az of each condition with its delta-method variance; for two conditions
// the covariance and correlation of the areas and the chosen test (the
// bivariate chi-square test of (a, b), the area test, or the TPF test at
// blk1.fp).  Turns the signs of r and rho when the two conditions rate in
// opposite directions.  Results in blk8.
void test(State& st);

// --- Curve estimates and operating points -------------------------------

// The fitted TPF of condition c at the 26 FPFs of the grid blk5.fpval, with
// the lower and upper bounds of its pointwise asymmetric 95% interval.
void curve_grid(const State& st, int c, Vec<double, 26>& tpf, Vec<double, 26>& lower,
                Vec<double, 26>& upper);

// The fitted TPF with its pointwise 95% bounds at the FPF grid of blk5, then
// the operating points of each condition (optop or optpfs), then for two
// conditions a table of both curves.
void tpfval(State& st);

// Expected operating points at the kk fitted bounds of condition kond
// (rating data), from blk7.ai, blk7.bi, blk7.ut and the variances of the
// bounds, with their 95% bounds along the curve.
void optop(State& st, int kk, int kond);

// Critical test-result values (op.zz of condition kond, written with
// maxd + 1 decimals) and the fitted operating points they give (continuous
// data).
void optpfs(State& st, int kk, int maxd, int kond);

// --- Refinement of the initial cutoffs ----------------------------------

// Replaces tj(icond, 1..kat-1), the initial cutoffs of condition icond, by
// the roots of the score function hf for the given a and b, from the
// category counts blk2.sumn and blk2.sums of that condition.
void cutoff(State& st, double a, double b, int kat, Mat<double, 2, 22>& tj, int icond);

// Score function at boundary j and bound tj (uses hfcom).
double hf(State& st, int j, double tj);

// Bisection of [rll, rul] for the root of hf at boundary j; t is the root.
void settj(State& st, double& rll, double& rul, int j, double& t);

// --- Report headings and initial estimates ------------------------------

// Heading of an analysis: date and time, banner and title, the kind of
// estimation and the test, the input file, the data summary of each
// condition, and in Full detail the joint rating matrices.
void headln(State& st);

// The observed operating points: "Input Data" (irept != 1) or
// "Collapsed Data " (irept == 1).
void prtop(State& st, int irept);

// The notice that ends outini.
inline constexpr const char* kNoFinalEstimatesLayout =
    "(/,/,/,6X,'*** NO final estimates can be derived for this ','data set ***')";

// The initial estimates of the bivariate model and the notice that no final
// estimates can be derived.
void outini(State& st, double ax, double bx, double ay, double by, double r, double rho);

// --- Final results ------------------------------------------------------

// True when the analysis fits the bivariate binormal model, and so
// estimates the correlations Rn and Rs: two conditions whose cases are all
// paired, or partially paired (some cases paired, some not, within a
// group).  Unpaired conditions, and paired cases in one group with unpaired
// cases in the other, are fitted each by itself.
inline bool correlations_estimated(const State& st) {
  return st.tstor.itests >= 2 && st.blkind.indcrv == st.blkind.overl;
}

// The figures that the final results derive from the estimates, their
// covariance matrix (est.scoring.blk4.vcov) and the tests (blk8), for
// condition c = 1, 2: the standard errors of a, b and Az, the correlation of
// a and b, the asymmetric 95% interval of Az (lower az_low(c), upper
// az_up(c)); the one-tailed p-value of the area or TPF test, the 95% interval
// of the area difference, and the standard errors of Rn and Rs.
struct FinalFigures {
  Vec<double, 2> stda, stdb, corr_ab, sdaz, az_low, az_up;
  double onepl = 0, azlow = 0, azup = 0, sdr = 0, sdrho = 0;
};
FinalFigures final_figures(const State& st);

// The final results report: validity warnings, estimates, areas, bounds,
// standard errors, confidence intervals, correlations, the test, and in Full
// detail the covariance and correlation matrices.
void outrsl(State& st);

}  // namespace talven::report
