// Points read off the binormal curve and its bands; see binormal_points.hpp.
#include "measures/binormal_points.hpp"

#include <cmath>

#include "measures/precise_normal.hpp"

namespace talven::measures {

namespace {

// A positive b keeps the curve rising and makes the division by b in binormal_fpf_at_tpf valid.
bool usable(double a, double b) { return std::isfinite(a) && std::isfinite(b) && b > 0.0; }

// var(a + b q) for a fixed q.
double var_line(const Cov2& cov, double q) { return cov.aa + 2.0 * q * cov.ab + q * q * cov.bb; }

// Phi(x -+ k sd), or nothing when sd is not a finite number.
std::optional<Interval> probit_interval(double x, double var, double k) {
  if (!std::isfinite(var)) return std::nullopt;
  // Rounding can leave a zero variance slightly negative; taken as 0, it gives an interval of zero
  // width instead of a NaN.
  const double sd = std::sqrt(std::fmax(var, 0.0));
  return Interval{Phi(x - k * sd), Phi(x + k * sd)};
}

}  // namespace

std::optional<CurveRead> binormal_tpf_at_fpf(double a, double b, const Cov2& cov, double f) {
  // Written as a negated range test so that a NaN f is turned away too.
  if (!usable(a, b) || !(f > 0.0 && f < 1.0)) return std::nullopt;
  const double q = Phi_inv(f);
  // With a = b = 1 and f = 0.5, q is 0 and y is 1, so the TPF is about 0.841.
  const double y = a + b * q;
  return CurveRead{f, Phi(y), probit_interval(y, var_line(cov, q), kZ95)};
}

std::optional<CurveRead> binormal_fpf_at_tpf(double a, double b, const Cov2& cov, double t) {
  if (!usable(a, b) || !(t > 0.0 && t < 1.0)) return std::nullopt;
  const double q = (Phi_inv(t) - a) / b;
  return CurveRead{t, Phi(q), probit_interval(q, var_line(cov, q) / (b * b), kZ95)};
}

double band_multiplier(BandKind kind, double level) {
  switch (kind) {
    case BandKind::Pointwise: return Phi_inv(0.5 + level / 2.0);
    // log1p keeps its precision when level is close to 0.
    case BandKind::Simultaneous: return std::sqrt(-2.0 * std::log1p(-level));
  }
  return kZ95;
}

Interval binormal_band(double a, double b, const Cov2& cov, double f, BandKind kind) {
  // The probit is infinite at both ends, so the corners are returned before Phi_inv is called.
  if (f <= 0.0) return {0.0, 0.0};
  if (f >= 1.0) return {1.0, 1.0};
  const double q = Phi_inv(f);
  const double y = a + b * q;
  const double sd = std::sqrt(std::fmax(var_line(cov, q), 0.0));
  const double k = band_multiplier(kind);
  return {Phi(y - k * sd), Phi(y + k * sd)};
}

}  // namespace talven::measures
