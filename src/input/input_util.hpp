// Small helpers shared by the input readers and writers.
#pragma once

#include <cmath>
#include <limits>
#include <string_view>

#include "state/state.hpp"
#include "textio/format.hpp"

namespace talven::input {

// A number read from a file or typed, truncated to an integer as a count or
// category number; values beyond the integer range are held at its ends (and
// a value that is not a number gives 0), so that no conversion overflows.
inline int trunc_int(double v) {
  if (std::isnan(v)) return 0;
  if (v >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return int(v);
}

// Raw text into the new input file, flushed at once so that nothing typed is
// lost should the session end early.
inline void new_raw(State& st, std::string_view text) {
  textio::write_raw(st, 12, text);
  st.sys.new12.flush();
}

}  // namespace talven::input
