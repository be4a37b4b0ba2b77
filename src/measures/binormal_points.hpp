// Points read off a fitted binormal ROC curve, with intervals, and the
// simultaneous confidence band of the whole curve.
//
// The binormal curve is TPF = Phi(a + b q) at FPF = Phi(q).  With cov(a, b)
// from the fit, the delta method on the probit scale gives
//   TPF at a chosen FPF f:  y = a + b q,  q = Phi_inv(f),
//                           var y = var a + 2 q cov(a, b) + q^2 var b,
//                           TPF in Phi(y -+ z sd y);
//   FPF at a chosen TPF t:  q = (Phi_inv(t) - a) / b,
//                           dq/da = -1/b, dq/db = -q/b, so
//                           var q = (var a + 2 q cov(a, b) + q^2 var b) / b^2,
//                           FPF in Phi(q -+ z sd q).
// Both intervals stay inside (0, 1) and are asymmetric there, as the
// pointwise bounds of the fitted curve are (Dorfman and Alf 1969; Metz 1986).
//
// The simultaneous band (Ma and Hall 1993) holds the whole curve with the
// stated confidence at once: by Working and Hotelling's (1929) argument the
// lines a' + b' q whose (a', b') lie in the confidence ellipse of (a, b),
//   (theta - theta_hat)' C^-1 (theta - theta_hat) <= k^2,  k^2 = chi2_2(level),
// have at each q the envelope a + b q -+ k sd(a + b q); so the band is the
// pointwise one with k = sqrt(chi2_2(level)) = sqrt(-2 ln(1 - level)) in
// place of the normal deviate: 2.4477 for 95% instead of 1.96.
#pragma once

#include <optional>

#include "measures/partial_area.hpp"

namespace talven::measures {

// A figure read off a curve with its 95% interval.
struct CurveRead {
  double at = 0;     // the FPF (or TPF) given
  double value = 0;  // the TPF (or FPF) read off the curve
  std::optional<Interval> ci95;  // empty when the standard error is not finite
};

// The binormal TPF at FPF f (0 < f < 1) and its delta-method interval.
// Empty when f is outside (0, 1) or a, b are not finite or b <= 0.
std::optional<CurveRead> binormal_tpf_at_fpf(double a, double b, const Cov2& cov, double f);

// The binormal FPF at TPF t (0 < t < 1) and its delta-method interval.
// Empty as above.
std::optional<CurveRead> binormal_fpf_at_tpf(double a, double b, const Cov2& cov, double t);

// Which band of the fitted curve: the pointwise 95% bounds, or the
// simultaneous 95% band of the whole curve.
enum class BandKind { Pointwise, Simultaneous };

// The multiplier of the standard error on the probit scale for a two-sided
// band of the given confidence level (0 < level < 1): the normal deviate
// Phi_inv((1 + level) / 2) for pointwise bounds, sqrt(-2 ln(1 - level)) (the
// square root of the chi-square quantile with 2 degrees of freedom, in
// closed form) for the simultaneous band.
double band_multiplier(BandKind kind, double level = 0.95);

// The band's TPF bounds at FPF f: Phi(a + b q -+ k sd(a + b q)), q =
// Phi_inv(f), k = band_multiplier(kind).  At f = 0 and 1 both bounds are
// 0 and 1.
Interval binormal_band(double a, double b, const Cov2& cov, double f, BandKind kind);

}  // namespace talven::measures
