// Full-precision normal functions; see precise_normal.hpp for the methods.
#include "measures/precise_normal.hpp"

#include <boost/math/distributions/normal.hpp>
#include <boost/math/special_functions/owens_t.hpp>

#include <cmath>
#include <limits>
#include <numbers>

namespace talven::measures {

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
}  // namespace

// Using erfc rather than 1 + erf keeps the relative precision of tiny lower-tail probabilities.
double Phi(double x) { return 0.5 * std::erfc(-x / std::numbers::sqrt2); }

double phi(double x) {
  if (std::isinf(x)) return 0.0;
  return std::exp(-0.5 * x * x) / std::sqrt(2.0 * std::numbers::pi);
}

double Phi_inv(double p) {
  // Boost's quantile raises an overflow error at 0 and 1 by default, and bands that start at 0 or
  // end at 1 need the infinities.
  if (p <= 0.0) return -kInf;
  if (p >= 1.0) return kInf;
  return boost::math::quantile(boost::math::normal_distribution<double>(), p);
}

double Phi2(double h, double k, double rho) {
  // The factored form loses fewer digits than 1 - rho * rho when rho is near 1 or -1.
  return Phi2(h, k, rho, std::sqrt((1.0 - rho) * (1.0 + rho)));
}

// The caller must pass r = sqrt(1 - rho^2); it is not checked against rho, and it divides below.
double Phi2(double h, double k, double rho, double r) {
  // Infinite limits reduce to one variable.
  if (h == -kInf || k == -kInf) return 0.0;
  if (h == kInf) return Phi(k);
  if (k == kInf) return Phi(h);
  if (h == 0.0 && k == 0.0) return 0.25 + std::asin(rho) / (2.0 * std::numbers::pi);
  // T(h, a_h) at h = 0 is the limit 1/4 sign(k); likewise for k = 0.
  const double th = h == 0.0 ? (k > 0.0 ? 0.25 : -0.25)
                             : boost::math::owens_t(h, (k - rho * h) / (h * r));
  const double tk = k == 0.0 ? (h > 0.0 ? 0.25 : -0.25)
                             : boost::math::owens_t(k, (h - rho * k) / (k * r));
  const double q = h * k;
  // Owen's formula takes off one half when h and k have opposite signs. For h = 1, k = -1, rho =
  // 0, both T terms are about -0.067, giving 0.5 + 0.133 - 0.5 = 0.133.
  const double beta = (q < 0.0 || (q == 0.0 && h + k < 0.0)) ? 0.5 : 0.0;
  const double p = 0.5 * Phi(h) + 0.5 * Phi(k) - th - tk - beta;
  return p < 0.0 ? 0.0 : (p > 1.0 ? 1.0 : p);
}

double two_sided_p(double z) { return std::erfc(std::fabs(z) / std::numbers::sqrt2); }

}  // namespace talven::measures
