// The standard normal distribution: cumulative probability and density
// (ndtr) and the inverse, the normal deviate of a probability (zdev).
//
// Both are fixed polynomial / rational approximations from the Handbook of
// Mathematical Functions (Abramowitz and Stegun 1964), 26.2.17 and 26.2.23.
// Their approximation errors (about 2.2e-7 absolute for the probability and
// about 4.5e-4 for the deviate) are part of every estimate, boundary and test
// value the program reports, so they are reproduced exactly: same
// coefficients, same single-precision constants widened to double, same
// evaluation order.  The routines keep no state and write nothing.
#pragma once

#include <cmath>

namespace talven::numeric {

// p = Phi(x), d = phi(x).  Never fails: for |x| > 18 the density is 0 and the
// probability exactly 1 (x > 18) or 0 (x < -18).
void ndtr(double x, double& p, double& d);

// x with Phi(x) ~ p, d = phi(x), ie = 0 on success.
// ie = -1 for a probability outside [0, 1] (x and d are then +9.9999E+37).
// p = 0 gives x = -9.9999E+37 (single precision) and d = 0; p = 1 gives
// x = +9.9999E+37 and d = 0: large finite values standing for -inf and +inf.
void zdev(double p, double& x, double& d, int& ie);

// Phi(x) alone, as ndtr gives it.
inline double Phi(double x) {
  double p = 0.0, d = 0.0;
  ndtr(x, p, d);
  return p;
}

// exp(x) evaluated with the 64-bit mantissa of long double and rounded to
// double: the program's exponentials are all formed this way.
inline double xexp(double x) { return double(std::exp(static_cast<long double>(x))); }

}  // namespace talven::numeric
