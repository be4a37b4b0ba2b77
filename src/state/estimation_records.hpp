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

struct EstimationRecords {
  Blk6 blk6;
  ScoringRecords scoring;   // blk3, blk4, ctn3, ctn4
};

}  // namespace talven
