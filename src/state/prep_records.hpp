// Records of the data preparation: the categorisation work area (cat), the
// category boundaries on the data scale (op), the per-case pairing marks
// (xind) and the trapezoidal areas (tra).
#pragma once

#include "state/array.hpp"

namespace talven {

// Per-case pairing marks: cind(g, c) = 1 for case c of group g (1 negative,
// 2 positive) that has exactly one of the two selected values.
struct Xind {
  CaseArray<int, 2> cind;
};

struct PrepRecords {
  Xind xind;
};

}  // namespace talven
