// Records of the bivariate scoring iteration: the model terms (blk3, ctn3),
// the gradient, information and covariance matrices (blk4) and the
// convergence state (ctn4).
//
// Parameter order of fop, estcor, sopneg and vcov: 1 a1, 2 b1, 3 a2, 4 b2,
// 5 rho (Rs), 6 r (Rn), then the kk(1) cutoffs of condition 1, then the kk(2)
// cutoffs of condition 2.  Two conditions of 21 categories each (rating data
// with 21 distinct values) need 21 + 21 + 4 = 46 slots, so the parameter
// arrays have 46.
//
// Boundary indices: boundary i of condition k (i = 1..nn(k), nn = kat + 1)
// is the lower edge of category i; boundary 1 is -infinity and boundary nn(k)
// is +infinity.  The model arrays keep one slot beyond nn for the fixed zero
// entries the iteration sets there (index nn + 1 <= 23 with 21 categories).
#pragma once

#include "state/array.hpp"

namespace talven {

// Number of parameter slots of the bivariate model.
inline constexpr int kScoringSlots = 46;
// Boundary slots of the model arrays: nn(k) + 1 with 21 categories.
inline constexpr int kBoundSlots = 23;
// Packed symmetric storage of the information matrix (46 * 47 / 2 places
// needed).
inline constexpr int kPackedSlots = 10000;

// Model terms that depend on the current parameters but not on the cell
// sweep: correlation factors, standardised positive cutoffs and their
// densities, the bivariate densities at the cutoff pairs and the
// conditional normal distribution values.
struct Blk3 {
  Mat<double, 2, 22> tx;       // tx(k, i-1) = bi(k)*ut(k, i) - ai(k), i = 2..kat(k)
  Mat<double, 2, 22> texpx;    // exp(-t(k, i)^2 / 2), zero at both ends
  // densxy(1, i, j): the unnormalised bivariate normal density of the
  // negatives at (u1,i, u2,j) with correlation r; densxy(2, ., .) that of the
  // positives at (t1,i, t2,j) with correlation rho.
  Arr3<double, 2, kBoundSlots, kBoundSlots> densxy;
  // fxyc(1, m, j) = Phi((u2,j - r u1,m+1) / sqrt(1 - r^2));
  // fxyc(2, i, j) = Phi((t2,j - rho t1,i) / sqrt(1 - rho^2));
  // fxyc(3, i, m) = Phi((u1,i - r u2,m+1) / sqrt(1 - r^2));
  // fxyc(4, i, j) = Phi((t1,i - rho t2,j) / sqrt(1 - rho^2)).
  Arr3<double, 4, kBoundSlots, kBoundSlots> fxyc;
  double skp = 0;              // 1 - rho^2
  double skr = 0;              // 1 - r^2
  double radp = 0;             // sqrt(skp)
  double radr = 0;             // sqrt(skr)
};

// Bivariate distribution values at the cutoff pairs and the cell
// probabilities of the paired table.
struct Ctn3 {
  Mat<double, kBoundSlots, kBoundSlots> elr;   // Phi2(u1,i, u2,j; r)
  Mat<double, kBoundSlots, kBoundSlots> elp;   // Phi2(t1,i, t2,j; rho)
  Mat<double, 21, 21> cpelr;   // R(i, j), cell probability of the negatives
  Mat<double, 21, 21> cpelp;   // P(i, j), cell probability of the positives
};

// Gradient, expected information, its inverse and the scoring step.
struct Blk4 {
  Vec<double, kScoringSlots> fop;                       // gradient of L
  Mat<double, kScoringSlots, kScoringSlots> sopneg;     // expected information
  Mat<double, kScoringSlots, kScoringSlots> vcov;       // its inverse
  Vec<double, kScoringSlots> estcor;                    // step vcov * fop
};

// Convergence state.
struct Ctn4 {
  double crit = 0;             // convergence measure of the last iteration
  double lstat = 0;            // 0 iterating, 1 converged, 2 covariance computed
  Vec<double, kPackedSlots> xxdum;   // information matrix, packed symmetric
  int iter = 0;                // iteration count
};

struct ScoringRecords {
  Blk3 blk3;
  Ctn3 ctn3;
  Blk4 blk4;
  Ctn4 ctn4;
};

}  // namespace talven
