// Work areas of the estimation engine: the status of the two conditions
// (blk6), the univariate fit's terms and derivatives (mle_ret, mle_adj), and
// the bivariate scoring iteration's records (scoring_records.hpp).
#pragma once

#include "state/array.hpp"
#include "state/scoring_records.hpp"

namespace talven {

// Status of the two conditions: degeneracy class, completion code of the
// separate fit, and the detail of a degenerate configuration.
struct Blk6 {
  Vec<int, 2> iclass;
  Vec<int, 2> ier;
  Vec<int, 2> icon;
  Mat<int, 2, 22> iary;
};

// Terms of the univariate binormal model of one condition at the current
// a, b and cutoffs (written by terms).  Boundary i = 1..K+1 of a condition
// with K categories; boundary 1 is -infinity, boundary K+1 is +infinity.
struct MleRet {
  Vec<double, 22> px;        // Phi(u(i)), the negatives' cumulative probability
  Vec<double, 22> dx;        // phi(u(i))
  Vec<double, 22> pxba;      // Phi(t(i)), t(i) = b*u(i) - a
  Vec<double, 22> dxba;      // phi(t(i))
  Vec<double, 22> diffn;     // category probabilities of the negatives
  Vec<double, 22> diffsn;    // category probabilities of the positives
  double funlik = 0;         // log-likelihood accumulator
};

// Derivatives of the univariate log-likelihood (written by pdev): the
// gradient and the expected second-derivative matrix in the order 1 = a,
// 2 = b, m + 2 = cutoff m.  A condition has at most 21 categories, so at
// most 22 parameters.
struct MleAdj {
  double aaa = 0;            // dL/da
  double bbb = 0;            // dL/db
  Vec<double, 22> parx;      // dL/du(m+1), m = 1..K-1
  Mat<double, 22, 22> xx;    // expected second derivatives
};

struct EstimationRecords {
  Blk6 blk6;
  MleRet mle_ret;
  MleAdj mle_adj;
  ScoringRecords scoring;   // blk3, blk4, ctn3, ctn4
};

}  // namespace talven
