// Records of the input readers: the number of cases stored in each group and
// the order in which they were read, so that the cases can be classified
// again for every pair of data sets analysed in turn.
#pragma once

#include "state/array.hpp"

namespace talven {

struct CaseStore {
  Vec<int, 2> ncase;         // cases stored in group g (1 negative, 2 positive)
  CaseArray<int, 2> iread;   // iread(g, c): reading number of the case stored at c
};

}  // namespace talven
