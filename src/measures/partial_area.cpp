// Binormal partial areas; see partial_area.hpp for the formulas.
#include "measures/partial_area.hpp"

#include <cmath>
#include <limits>

#include "measures/precise_normal.hpp"

namespace talven::measures {

namespace {

// P(X <= z, (Y - b X)/s <= a/s) = int_{-inf}^{z} Phi(a + b x) phi(x) dx, the
// area under the binormal curve from FPF 0 to FPF Phi(z).  The correlation
// -b/s has sqrt(1 - rho^2) = 1/s exactly, without cancellation.
double area_below(double a, double b, double z) {
  const double s = std::hypot(1.0, b);
  return Phi2(z, a / s, -b / s, 1.0 / s);
}

}  // namespace

// NaN fails these comparisons as well. The strict f1 < f2 with f2 <= 1 keeps two later divisors
// positive: the width f2 - f1, and amax - amin in mcclish_index, which equals (f2 - f1)(1 - (f1 +
// f2) / 2).
bool valid_band(double f1, double f2) {
  return std::isfinite(f1) && std::isfinite(f2) && 0.0 <= f1 && f1 < f2 && f2 <= 1.0;
}

double binormal_partial_area(double a, double b, double f1, double f2) {
  // At f1 = 0 Phi_inv gives -inf and Phi2 returns 0, so the second term vanishes; at f2 = 1 the
  // first becomes Phi(a / s), the whole area.
  return area_below(a, b, Phi_inv(f2)) - area_below(a, b, Phi_inv(f1));
}

std::array<double, 2> binormal_partial_area_gradient(double a, double b,
                                                     double f1, double f2) {
  const double s2 = 1.0 + b * b;
  const double s = std::sqrt(s2);
  const double m = -a * b / s2;
  const double u1 = s * (Phi_inv(f1) - m);  // -inf at f1 = 0
  const double u2 = s * (Phi_inv(f2) - m);  // +inf at f2 = 1
  const double c = phi(a / s);
  // Infinite ends need no special case: over the whole band dPhi is 1 and dphi is 0, which leaves
  // the gradient of Phi(a / s).
  const double dPhi = Phi(u2) - Phi(u1);
  const double dphi = phi(u2) - phi(u1);
  return {c * dPhi / s, c * (m * dPhi / s - dphi / s2)};
}

double mcclish_index(double area, double f1, double f2) {
  // For the band 0 to 0.2 and area 0.1, amin is 0.02 and amax 0.2, so the index is 0.5 (1 + 0.08 /
  // 0.18), about 0.722.
  const double amin = (f2 * f2 - f1 * f1) / 2.0;
  const double amax = f2 - f1;
  return 0.5 * (1.0 + (area - amin) / (amax - amin));
}

PartialArea binormal_partial_area_estimate(double a, double b, const Cov2& cov,
                                           double f1, double f2) {
  PartialArea r;
  r.f1 = f1;
  r.f2 = f2;
  r.area = binormal_partial_area(a, b, f1, f2);
  const auto g = binormal_partial_area_gradient(a, b, f1, f2);
  const double var = g[0] * g[0] * cov.aa + 2.0 * g[0] * g[1] * cov.ab + g[1] * g[1] * cov.bb;
  // Rounding can take a quadratic form near zero slightly negative, which would make the square
  // root NaN.
  r.se = std::sqrt(std::fmax(var, 0.0));
  r.standardized = mcclish_index(r.area, f1, f2);
  const double width = f2 - f1;
  const double p = r.area / width;
  if (p > 0.0 && p < 1.0 && std::isfinite(r.se)) {
    // logit(p) +- 1.96 se / (width p (1 - p)), back through the logistic.
    const double l = std::log(p / (1.0 - p));
    // The logit has derivative 1 / (width p (1 - p)) in the area. With width 0.2, area 0.1 and se
    // 0.01, p is 0.5 and half about 0.392, so the interval runs from about 0.081 to 0.119.
    const double half = kZ95 * r.se / (width * p * (1.0 - p));
    const auto back = [&](double x) { return width / (1.0 + std::exp(-x)); };
    r.area_ci95 = Interval{back(l - half), back(l + half)};
    r.standardized_ci95 = Interval{mcclish_index(r.area_ci95->lower, f1, f2),
                                   mcclish_index(r.area_ci95->upper, f1, f2)};
  }
  return r;
}

Difference difference_test(double difference, double se) {
  Difference d;
  d.difference = difference;
  d.se = se;
  if (se > 0.0 && std::isfinite(se) && std::isfinite(difference)) {
    d.z = difference / se;
    d.p_two_sided = two_sided_p(*d.z);
    d.ci95 = Interval{difference - kZ95 * se, difference + kZ95 * se};
  }
  return d;
}

Difference binormal_partial_area_difference(double a1, double b1, double a2,
                                            double b2, const Cov4& cov,
                                            double f1, double f2) {
  const auto g1 = binormal_partial_area_gradient(a1, b1, f1, f2);
  const auto g2 = binormal_partial_area_gradient(a2, b2, f1, f2);
  // The minus signs make the cross terms subtract, so the sum is var1 + var2 - 2 cov(A1, A2), and
  // positively correlated areas give a smaller error than independent ones.
  const double g[4] = {g1[0], g1[1], -g2[0], -g2[1]};
  double var = 0.0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) var += g[i] * cov[size_t(i)][size_t(j)] * g[j];
  return difference_test(binormal_partial_area(a1, b1, f1, f2) -
                             binormal_partial_area(a2, b2, f1, f2),
                         std::sqrt(std::fmax(var, 0.0)));
}

}  // namespace talven::measures
