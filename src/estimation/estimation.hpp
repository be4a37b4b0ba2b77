// The estimation engine: the analysis run driver, the initial estimates of
// each condition and of the two correlations, and the maximum-likelihood fit
// of one condition by itself (the binormal ROC model for ordinal data,
// Dorfman and Alf 1969, fitted by Fisher scoring).
#pragma once

#include <utility>
#include <vector>

#include "state/state.hpp"
#include "textio/format.hpp"

namespace talven::estimation {

// --- Analysis run driver ------------------------------------------------

// How an analysis run ended.
enum class RunEnd {
  Final,               // the tests, the final results and the fitted curve written
  Degenerate,          // degenerate data (blk6.iclass of a condition)
  SeparateFitFailed,   // the fit of one condition by itself failed (blk6.ier)
  CannotCollapse,      // the bivariate iteration could collapse no more categories
  NotConverged,        // the bivariate iteration ran past its limit (ctn4.crit)
};

// The console record of a bivariate iteration that does not converge, with
// the last crit.  It says 100 iterations although the limit is 300 (the run
// ends after the 301st): the program's published text, kept as it is.
inline constexpr const char* kNotConvergedLayout =
    "(1X,'procedure does not converge after 100 iterations',/,1X,"
    "'on the last iteration crit=',F9.5,/,/,/)";

// One complete analysis of the data in the shared state: heading and
// operating points, degeneracy check, initial estimates (written to the
// report), the separate fit of each condition, for paired or partially
// paired data the bivariate scoring iteration (restarted on collapsed data),
// then the tests, the final report and the fitted curve.  Returns when the
// analysis is finished or abandoned, telling how it ended.
RunEnd bvest2(State& st);

// --- Initial estimates --------------------------------------------------

// Initial a, b and cutoffs x(kond, 1..kat-1) of condition kond from the
// least-squares line through the observed operating points in
// normal-deviate space.  ofpf, otpf: the cumulative fractions (blk2.fpf,
// blk2.tpf); emn, ems: the numbers of actually-negative and
// actually-positive cases of the condition.
void estm1(double& a, double& b, int kat, const Mat<double, 2, 22>& ofpf,
           const Mat<double, 2, 22>& otpf, Mat<double, 2, 22>& x, double emn,
           double ems, int kond);

// Initial r and rho: the product-moment correlations of the category
// indices of the paired actually-negative and actually-positive cases.
void corcoe(State& st);

// --- Univariate binormal fit --------------------------------------------

// Model terms of condition kond at a1, b1 and the cutoffs x(kond, .) into
// mle_ret, and adds the log-likelihood of the counts catneg, catpos to
// mle_ret.funlik.  numn, nump are not used (kept for the common calling
// sequence with pdev).
void terms(State& st, double a1, double b1, double numn, double nump, int katmle,
           int kond, const Mat<int, 2, 22>& catneg, const Mat<int, 2, 22>& catpos,
           const Mat<double, 2, 22>& x);

// Gradient and expected second-derivative matrix of the log-likelihood of
// condition kond into mle_adj, from the terms just left in mle_ret; the
// expectation is taken for numn negatives and nump positives.
void pdev(State& st, double b1, double numn, double nump, int katmle, int kond,
          const Mat<int, 2, 22>& catneg, const Mat<int, 2, 22>& catpos,
          const Mat<double, 2, 22>& x);

// Maximum-likelihood fit of condition kond by Fisher scoring from the
// starting a, b and x(kond, .).  Returns the estimates in a, b, x(kond, .),
// their variance-covariance matrix in xp (order a, b, cutoffs), and ier:
// 0 success, 101 no convergence, another positive value the loss of
// significance of the final inversion.  Sets the pass count in
// est.scoring.ctn4.iter.
void doralf(State& st, double& a, double& b, int kat, double emn, double ems,
            const Mat<int, 2, 22>& catn, const Mat<int, 2, 22>& cats,
            Mat<double, 2, 22>& x, Mat<double, 22, 22>& xp, int& ier, int kond);

// Console message for a failed separate fit (blk6.ier).
void itrmsg(State& st);

// The records of that message, each a layout with its values.
std::vector<std::pair<const char*, textio::Values>> itrmsg_records(const State& st);

}  // namespace talven::estimation
