// The bivariate binormal ROC model for paired and partially paired data,
// fitted by maximum likelihood with Fisher scoring (Metz, Wang and Kronman
// 1984; Dorfman and Alf 1969 for the univariate model): the model arrays'
// fixed entries, the log-likelihood of the paired table, one scoring
// iteration with damping, step halving and the fall-back to collapsing
// categories, and the gradient and expected information of the paired
// table.
#pragma once

#include "state/state.hpp"

namespace talven::estimation {

// --- Model terms --------------------------------------------------------

// The model terms of the bivariate binormal model at the current
// parameters (blk3/ctn3), and on the first pass the cell probabilities and
// the log-likelihood of the paired table.  Holds r and rho inside
// (-0.9999, 0.9999) and away from an exact zero.
void trms(State& st);

// --- Scoring iteration --------------------------------------------------

// Sets the fixed (boundary) entries of the model arrays for the current
// kat and nn, sets mtrx = nn(1) + nn(2) + 2 and clears estcor, sopneg and
// vcov over the mtrx parameter slots.
void inivar(State& st);

// Log-likelihood of the paired table: the sum over the cells i = 1..kat(1),
// j = 1..kat(2) of vv(j, i) ln cpelr(i, j) + ww(j, i) ln cpelp(i, j).
double vlogl(const Vec<int, 2>& kat, const Mat<int, 22, 22>& vv,
             const Mat<int, 22, 22>& ww, const Mat<double, 21, 21>& cpelr,
             const Mat<double, 21, 21>& cpelp);

// One scoring iteration: adds the unpaired cases' gradient and information,
// inverts the information matrix into vcov, takes the damped step with at
// most one halving, tests convergence and evaluates the model and the
// log-likelihood at the new parameters.  iu is left as it is unless the
// data are collapsed: 1 collapsed (restart the run), 2 nothing could be
// collapsed (give up).
void iterat(State& st, int& iu);

// The occupied cell with the smallest fitted probability of either truth
// state (ix the category of condition 1, iy that of condition 2), on which
// a forced collapse is centred.
void selcel(State& st, int& ix, int& iy);

// --- Gradient and information matrix ------------------------------------

// Gradient of the paired-table log-likelihood into blk4.fop(1..mtrx).
void first(State& st);

// Diagonal of the expected information (a, b of both conditions, the two
// correlations, the cutoffs) into blk4.sopneg.
void second(State& st);

// Information of a1 with b1, a2, b2, rho and every cutoff.
void secnd2(State& st);

// Information of b1 with a2, b2, rho and every cutoff.
void secnd3(State& st);

// Information of a2 with b2, rho and every cutoff.
void secnd4(State& st);

// Information of b2 with rho and every cutoff.
void secnd5(State& st);

// Information of the correlations with the cutoffs, of adjacent cutoffs of
// one condition, and of the cutoffs of condition 1 with those of
// condition 2.
void secnd6(State& st);

}  // namespace talven::estimation
