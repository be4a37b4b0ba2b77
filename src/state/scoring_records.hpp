// Records of the bivariate scoring iteration: the model terms (blk3, ctn3),
// the gradient, information and covariance matrices (blk4) and the
// convergence state (ctn4).
#pragma once

#include "state/array.hpp"

namespace talven {

struct ScoringRecords {
};

}  // namespace talven
