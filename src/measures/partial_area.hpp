// The partial area under a binormal ROC curve over a band of false-positive
// fractions F1 <= FPF <= F2, its standard error, McClish's standardised
// index, and the difference of two conditions' partial areas.
//
// The binormal curve TPF = Phi(a + b z) at FPF = Phi(z) has the partial area
//   A(F1, F2) = int_{z1}^{z2} Phi(a + b z) phi(z) dz,   z_i = Phi_inv(F_i).
// With X, Y independent standard normal, Phi(a + b z) = P(Y - b X <= a | X = z),
// so the integral is P(X <= z, (Y - b X)/s <= a/s) between z1 and z2, with
// s = sqrt(1 + b^2) and corr(X, (Y - b X)/s) = -b/s:
//   A(F1, F2) = Phi2(z2, a/s; -b/s) - Phi2(z1, a/s; -b/s)
// (the bivariate normal form of the partial area, McClish 1989; Thompson and
// Zucchini 1989).  At F1 = 0, F2 = 1 it is Az = Phi(a/s).
//
// Its gradient in (a, b) is closed too.  phi(a + b z) phi(z) =
// phi(a/s) phi(s (z - m)) with m = -a b / s^2, so with u = s (z - m)
//   dA/da = phi(a/s) [Phi(u)]_{u1}^{u2} / s,
//   dA/db = phi(a/s) ( m [Phi(u)]_{u1}^{u2} / s - [phi(u)]_{u1}^{u2} / s^2 ),
// and the delta method gives var A = g' cov(a, b) g.
//
// McClish's (1989) standardised index maps the partial area onto the scale
// of a whole area: 1/2 for the chance line, 1 for a perfect test,
//   S = (1 + (A - Amin) / (Amax - Amin)) / 2,
//   Amin = (F2^2 - F1^2) / 2 (under the chance line), Amax = F2 - F1.
// Chosen: its 95% interval is formed on the logit of A / (F2 - F1), which a
// binormal partial area keeps strictly inside (0, 1), and carried to A and S
// by their increasing linear maps; so the interval never leaves the range
// the index can take.
#pragma once

#include <array>
#include <optional>

namespace talven::measures {

// cov(a, b) of one condition: var a, cov(a, b), var b.
struct Cov2 {
  double aa = 0, ab = 0, bb = 0;
};

// Joint covariance of (a1, b1, a2, b2), row by row; symmetric.
using Cov4 = std::array<std::array<double, 4>, 4>;

struct Interval {
  double lower = 0;
  double upper = 0;
};

// True when 0 <= f1 < f2 <= 1.
bool valid_band(double f1, double f2);

// The binormal partial area over f1 <= FPF <= f2 (valid_band).
double binormal_partial_area(double a, double b, double f1, double f2);

// (dA/da, dA/db) of the partial area.
std::array<double, 2> binormal_partial_area_gradient(double a, double b,
                                                     double f1, double f2);

// McClish's standardised index of a partial area over [f1, f2].
double mcclish_index(double area, double f1, double f2);

struct PartialArea {
  double f1 = 0, f2 = 0;
  double area = 0;
  double se = 0;                    // delta method
  std::optional<Interval> area_ci95;  // logit scale of area / (f2 - f1)
  double standardized = 0;          // McClish
  std::optional<Interval> standardized_ci95;
};

// The partial area of one fitted condition with its standard error and
// intervals.  The intervals are empty when the area sits at an end of its
// range (0 or f2 - f1), where the logit has no derivative.
PartialArea binormal_partial_area_estimate(double a, double b, const Cov2& cov,
                                           double f1, double f2);

// A difference with its standard error, z test (two-sided p) and 95%
// interval (difference +- 1.96 se).  z, p and the interval are empty when
// the standard error is zero or not finite.
struct Difference {
  double difference = 0;
  double se = 0;
  std::optional<double> z;
  std::optional<double> p_two_sided;
  std::optional<Interval> ci95;
};

// A difference and its standard error made into a test.
Difference difference_test(double difference, double se);

// Partial area of condition 1 minus that of condition 2 over the same band,
// with var = g' C g for g = (g1, -g2) and C the joint covariance of
// (a1, b1, a2, b2): the bivariate fit's, or block-diagonal for independent
// samples.
Difference binormal_partial_area_difference(double a1, double b1, double a2,
                                            double b2, const Cov4& cov,
                                            double f1, double f2);

}  // namespace talven::measures
