// Records of the report: the FPF grid of the fitted curve (blk5) and the work
// area of the refinement of the initial cutoffs (hfcom).
#pragma once

#include "state/array.hpp"

namespace talven {

struct ReportRecords {
};

}  // namespace talven
