// Youden's optimum of the binormal curve and thresholds; see youden.hpp.
#include "measures/youden.hpp"

#include <cmath>

#include "measures/precise_normal.hpp"

namespace talven::measures {

std::optional<YoudenPoint> youden_optimum(double a, double b) {
  if (!std::isfinite(a) || !std::isfinite(b) || b <= 0.0) return std::nullopt;
  // Stationary points in z = -u.
  double roots[2];
  int count = 0;
  const double c2 = 1.0 - b * b;
  if (std::fabs(c2) < 1e-12) {
    roots[count++] = -a / 2.0;
  } else {
    // (1 - b^2) z^2 - 2 a b z + (2 ln b - a^2) = 0, solved without the
    // cancellation of -B +- sqrt(D) (Numerical Recipes 5.6).
    const double half_b = -a * b;  // B / 2
    const double c0 = 2.0 * std::log(b) - a * a;
    const double root_d = std::sqrt(std::fmax(a * a + 2.0 * (b * b - 1.0) * std::log(b), 0.0));
    const double q = -(half_b + std::copysign(root_d, half_b));
    if (q != 0.0) {
      roots[count++] = q / c2;
      roots[count++] = c0 / q;
    } else {
      roots[count++] = 0.0;  // B = 0 and D = 0: a = 0, b = 1 handled above
    }
  }
  std::optional<YoudenPoint> best;
  for (int i = 0; i < count; ++i) {
    const double z = roots[i];
    const double fpf = Phi(z), tpf = Phi(a + b * z);
    const double j = tpf - fpf;
    if (j > 0.0 && (!best || j > best->index)) best = YoudenPoint{-z, fpf, tpf, j};
  }
  return best;
}

std::optional<Threshold> threshold_at(double u, std::span<const double> bounds,
                                      std::span<const double> cuts) {
  if (bounds.size() != cuts.size() || bounds.empty() || !std::isfinite(u)) return std::nullopt;
  if (u < bounds.front() || u > bounds.back()) return std::nullopt;
  if (bounds.size() == 1) return Threshold{cuts[0], cuts[0], cuts[0]};
  for (std::size_t k = 1; k < bounds.size(); ++k) {
    if (u <= bounds[k]) {
      const double lo = bounds[k - 1], hi = bounds[k];
      const double w = hi > lo ? (u - lo) / (hi - lo) : 0.0;
      return Threshold{cuts[k - 1] + w * (cuts[k] - cuts[k - 1]), cuts[k - 1], cuts[k]};
    }
  }
  return std::nullopt;
}

}  // namespace talven::measures
