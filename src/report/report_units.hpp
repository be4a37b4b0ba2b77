// The report units of one report section and the detail chosen for each.
//
// A report section is written whole to the screen (unit 6) and then whole
// again to the output file (unit 3) when one is open: the units are
// 9 - 3i for i = 1 ... (9 - nout) / 3.
#pragma once

#include <cmath>
#include <vector>

#include "state/state.hpp"

namespace talven::report {

inline std::vector<int> report_units(const State& st) {
  std::vector<int> units{6};
  if (st.io.nout == 3) units.push_back(3);
  return units;
}

// Full detail on a unit: the screen follows prefs(1), the output file
// prefs(3).
inline bool full_detail(const State& st, int unit) {
  return (unit == 3 ? st.prf.prefs(3) : st.prf.prefs(1)) == 'F';
}

// An exponential evaluated in extended precision and stored in double.
inline double xexp(double x) { return double(std::exp(static_cast<long double>(x))); }

}  // namespace talven::report
