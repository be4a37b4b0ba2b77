// Bivariate normal probability by Owen's T function.
//
// Owen (1956), eq. (2.1) and (3.1):
//   Phi2(h, k; rho) = (Phi(h) + Phi(k)) / 2 - T(h, a_h) - T(k, a_k) - delta,
//   a_h = (k - rho h) / (h sqrt(1 - rho^2)),  a_k = (h - rho k) / (k sqrt(1 - rho^2)),
//   delta = 0 when h k > 0 or (h k = 0 and h + k >= 0), 1/2 otherwise;
// with T(0, +-inf) = +-1/4 where h or k is 0, and
//   Phi2(0, 0; rho) = 1/2 - 2 T(0, sqrt((1 - rho)/(1 + rho))).
// T is evaluated by the series of Owen (1956) in powers of a^2 and h^2/2
// (mdtnf); where a h > 4 the exact limit T(h, inf) = (1 - Phi(|h|)) / 2 is
// used, whose difference from T(h, a) is then of the order of the other
// approximation errors.  A series that will not converge is retried with h
// moved by 1e-6 towards zero, at most 30 times.
//
// Beyond |6.5| a limit is taken as infinite, and a probability within
// 1.193e-7 of 0 or 1 is returned as exactly 0 or 1 (below the resolution of
// ndtr).
//
// Chosen: an argument that is not a number makes the series report that it
// did not converge (never a hang), so mdbnor returns ier 1000 and leaves p
// as it was.
#include "numeric/bivariate_normal.hpp"

#include <cmath>

#include "numeric/normal.hpp"

namespace talven::numeric {

namespace {

// Single-precision constants widened to double.
constexpr double kRhoLimit = double(0.999999f);      // |rho| at or above: ier 129
constexpr double kSnap = double(1.193E-7f);          // snap to 0 or 1 below this
constexpr double kOneOverTwoPi = double(0.1591549f); // 1/(2 pi)
constexpr double kH2Limit = double(174.673f);        // exp(-h^2/2) negligible beyond

constexpr double kInfiniteLimit = 6.5;  // |h| beyond: Phi(h) is 0 or 1 to 1e-10
constexpr double kDefaultEps = 1e-6;
constexpr int kMaxPasses = 100;         // outer passes of Owen's series
constexpr int kMaxTries = 31;           // first call and 30 retries
constexpr double kShift = 1e-6;         // move of h per retry

// T(h, a) for a >= 0, retrying with h moved towards 0 while the series fails.
// Returns false after kMaxTries failures.
bool owen_term(double h, double a, double& t) {
  for (int tries = 1;; ++tries) {
    int nnn = 0;
    mdtnf(h, a, 0.0, t, nnn);
    if (nnn <= kMaxPasses) return true;
    if (tries >= kMaxTries) return false;
    h = (h > 0.0) ? h - kShift : h + kShift;
  }
}

// The signed term of step "h-term": T(h, |a|), negated when a < 0.
bool signed_owen_term(double h, double a, double& t) {
  const bool negate = a < 0.0;
  if (!owen_term(h, std::fabs(a), t)) return false;
  if (negate) t = -t;
  return true;
}

}  // namespace

void mdbnor(double x, double y, double rho, double& p, int& ier) {
  const double h = x;
  const double k = y;
  ier = 0;
  if (std::fabs(rho) >= kRhoLimit) {
    ier = kBnorCorrelationTooLarge;
    return;
  }
  double pr = 0.0;
  if (h > kInfiniteLimit && k < kInfiniteLimit) {
    pr = Phi(k);
  } else if (k > kInfiniteLimit && h < kInfiniteLimit) {
    pr = Phi(h);
  } else if (h > kInfiniteLimit && k > kInfiniteLimit) {
    p = 1.0;
    return;
  } else if (h < -kInfiniteLimit || k < -kInfiniteLimit) {
    p = 0.0;
    return;
  } else {
    const double s = 1.0 - rho * rho;
    const double r = std::sqrt(s);
    const double c = 1.0 / r;
    const double q = h * k;
    double th = 0.0, tk = 0.0;
    bool ok = true;
    if (q != 0.0) {
      ok = signed_owen_term(h, (k / h - rho) * c, th) &&
           signed_owen_term(k, (h / k - rho) * c, tk);
    } else if (h != 0.0) {
      tk = (h < 0.0) ? -0.25 : 0.25;
      ok = signed_owen_term(h, -rho * c, th);
    } else if (k != 0.0) {
      th = (k < 0.0) ? -0.25 : 0.25;
      ok = signed_owen_term(k, -rho * c, tk);
    } else {
      const double a0 = (1.0 - rho) * c;
      ok = signed_owen_term(h, a0, th) && signed_owen_term(k, a0, tk);
    }
    if (!ok) {
      ier = kBnorNoConvergence;
      return;
    }
    pr = (Phi(h) + Phi(k)) / 2.0 - th - tk;
    if (q < 0.0 || (q == 0.0 && h + k < 0.0)) pr = pr - 0.5;
    if (pr < 0.0) pr = 0.0;
    if (pr >= 1.0) pr = 1.0;
  }
  if (pr < kSnap) pr = 0.0;
  if (1.0 - pr < kSnap) pr = 1.0;
  p = pr;
}

void mdtnf(double y, double z, double eps, double& t, int& nnn) {
  nnn = 0;
  // Chosen: a tolerance that is not positive (only 0 is meant) takes the
  // default; a negative one could never be met and the series would not end.
  const double b = (eps > 0.0) ? eps : kDefaultEps;
  t = 0.0;
  const double hs = std::fabs(y);
  const double as = std::fabs(z);
  if (as == 0.0) return;
  const double th = std::atan(as);
  if (as * hs > 4.0) {
    // T(h, inf) = (1 - Phi(|h|)) / 2, written as (pi/2)/(2 pi) - (Phi - 1/2)/2.
    t = (th + std::atan(1.0 / as)) * kOneOverTwoPi - (Phi(hs) - 0.5) * 0.5;
  } else {
    const double h2 = hs * 0.5 * hs;
    if (h2 > kH2Limit) return;
    const double e = xexp(-h2);
    const double a2 = as * as;
    const double a4 = a2 * a2;
    const double h4 = h2 * h2;
    const double a4h4 = a4 * h4;
    double ah = as * h2;
    double gah = h4 * as * 0.5;
    double ai = 1.0;
    double sum = 0.0;
    double dj = 3.0;
    for (;;) {
      // Inner series in h^2/2.
      double dn = dj;
      double sumi = 0.0;
      double term = gah;
      for (;;) {
        sumi = sumi + term;
        // Written so that an argument that is not a number ends the series
        // at once; it then fails the outer test and is reported unusable.
        if (!(term > sumi * b)) break;
        term = term * h2 / dn;
        dn = dn + 1.0;
      }
      const double ter = (sumi + ah) / ai;
      const double ter2 = sumi * a2 / (ai + 2.0);
      sum = sum + ter - ter2;
      t = th - sum * e;
      const double tol = b * t;
      ah = ah * a4h4 / ((dj - 1.0) * dj);
      gah = gah * a4h4 / ((dj + 1.0) * dj);
      ai = ai + 4.0;
      dj = dj + 2.0;
      if (ter2 * e < tol) break;
      nnn = nnn + 1;
      if (nnn > kMaxPasses) return;
    }
    t = t * kOneOverTwoPi;
  }
  if (z < 0.0) t = -t;
}

}  // namespace talven::numeric
