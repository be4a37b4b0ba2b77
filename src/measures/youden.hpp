// Youden's (1950) index J = TPF - FPF on the fitted binormal curve, its
// maximum, and the test-result threshold of a point of the fitted curve.
//
// The binormal curve is written through the category bound u on the latent
// scale of the actually-negative cases: FPF = 1 - Phi(u),
// TPF = 1 - Phi(b u - a); with z = -u, FPF = Phi(z) and TPF = Phi(a + b z).
// J is stationary where b phi(a + b z) = phi(z), that is where
//   (1 - b^2) z^2 - 2 a b z + 2 ln b - a^2 = 0,
// whose discriminant a^2 + 2 (b^2 - 1) ln b is never negative.  For b = 1
// the one root is z = -a/2.  J tends to 0 at both ends of the curve, so its
// maximum is the larger J of the roots; none is positive only when b = 1
// and a <= 0 (a curve on or below the chance line), which has no optimum.
#pragma once

#include <optional>
#include <span>

namespace talven::measures {

struct YoudenPoint {
  double bound = 0;  // u, the latent bound of the optimum
  double fpf = 0, tpf = 0;
  double index = 0;  // J = tpf - fpf
};

// Empty when no point of the curve has J > 0, or a or b is not finite or
// b <= 0.
std::optional<YoudenPoint> youden_optimum(double a, double b);

// The threshold on the data's own scale of the latent bound u, where u lies
// between two fitted bounds: bounds[k] (increasing) and cuts[k] describe the
// same category boundary, the first in latent units, the second in the units
// of the data (ascending, or descending for data whose small values indicate
// actually-positive cases).  Chosen: the threshold is interpolated linearly
// in u between the two bracketing cutpoints.
struct Threshold {
  double value = 0;
  double below = 0, above = 0;  // the two cutpoints of the bracketing bounds
};

// Empty when u lies outside [bounds.front(), bounds.back()] or the spans
// differ in length.
std::optional<Threshold> threshold_at(double u, std::span<const double> bounds,
                                      std::span<const double> cuts);

}  // namespace talven::measures
