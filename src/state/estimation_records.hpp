// Work areas of the estimation engine (blk3, blk4, ctn3, ctn4, mle_adj,
// mle_ret, blk6).
#pragma once

#include "state/array.hpp"

namespace talven {

struct EstimationRecords {
};

}  // namespace talven
