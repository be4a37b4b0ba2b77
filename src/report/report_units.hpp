// The report units of one report section and the detail chosen for each.
//
// A report section is written whole to the screen (unit 6) and then whole
// again to the output file (unit 3) when one is open: the units are
// 9 - 3i for i = 1 ... (9 - nout) / 3.
#pragma once

#include <cmath>
#include <vector>

#include "numeric/normal.hpp"
#include "state/state.hpp"

namespace talven::report {

inline std::vector<int> report_units(const State& st) {
  std::vector<int> units{kScreen};
  if (st.io.nout == kOutputUnit) units.push_back(kOutputUnit);
  return units;
}

// Full detail on a unit: the screen follows prefs(1), the output file
// prefs(3).
inline bool full_detail(const State& st, int unit) {
  return (unit == kOutputUnit ? st.prf.prefs(3) : st.prf.prefs(1)) == 'F';
}

// Exponentials in extended precision, stored in double.
using numeric::xexp;

}  // namespace talven::report
