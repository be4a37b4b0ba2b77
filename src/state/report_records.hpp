// Records of the report: the FPF grid of the fitted curve (blk5) and the work
// area of the refinement of the initial cutoffs (hfcom).
#pragma once

#include "state/array.hpp"

namespace talven {

// The false-positive fractions at which the fitted curves are tabulated, and
// the fitted true-positive fractions there.  The grid is held in single
// precision, as the program has always held it: each entry is the float
// nearest the decimal value, widened (the first is 0.004999999888241291).
struct Blk5 {
  Vec<double, 26> fpval = grid();
  Mat<double, 2, 26> tpval;   // tpval(c, i): fitted TPF of condition c at fpval(i)

  static Vec<double, 26> grid() {
    constexpr float g[26] = {0.005f, 0.01f, 0.02f, 0.03f, 0.04f, 0.05f, 0.06f,
                             0.07f,  0.08f, 0.09f, 0.10f, 0.11f, 0.12f, 0.13f,
                             0.14f,  0.15f, 0.20f, 0.25f, 0.30f, 0.40f, 0.50f,
                             0.60f,  0.70f, 0.80f, 0.90f, 0.95f};
    Vec<double, 26> v;
    for (int i = 1; i <= 26; ++i) v(i) = double(g[i - 1]);
    return v;
  }
};

// Work area of the cutoff refinement: the condition's a and b, held fixed,
// and its cumulative category counts.  Its emn, ems, sumn and sums are its
// own, distinct from the case counts of blk2.
struct Hfcom {
  double a0 = 0, b0 = 0;
  Vec<double, 21> sumn;   // N_j: actually-negative cases in categories 1..j
  Vec<double, 21> sums;   // S_j: actually-positive cases in categories 1..j
  double emn = 0, ems = 0;   // N and S: all cases of each truth state
};

struct ReportRecords {
  Blk5 blk5;
  Hfcom hfcom;
};

}  // namespace talven
