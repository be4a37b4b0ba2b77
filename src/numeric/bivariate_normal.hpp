// The standard bivariate normal distribution function
//   Phi2(h, k; rho) = P(X <= h, Y <= k),  X, Y standard normal, corr(X, Y) = rho,
// reduced to the univariate Phi (ndtr) and Owen's T function
//   T(h, a) = 1/(2 pi) * integral_0^a exp(-h^2 (1 + x^2) / 2) / (1 + x^2) dx
// (Owen 1956, "Tables for computing bivariate normal probabilities",
// Ann. Math. Statist. 27, 1075-1090), which mdtnf evaluates by a series.
// No state, no output.
#pragma once

namespace talven::numeric {

// Status codes of mdbnor.
constexpr int kBnorCorrelationTooLarge = 129;   // |rho| >= 0.999999
constexpr int kBnorNoConvergence = 1000;        // Owen's series failed 31 times

// p = Phi2(x, y; rho).  ier = 0 on success; 129 when |rho| >= 0.999999,
// 1000 when Owen's series cannot be made to converge.  With ier != 0, p keeps
// the value it had on entry.
void mdbnor(double x, double y, double rho, double& p, int& ier);

// t = T(y, z), Owen's T function at h = y, a = z, with relative tolerance
// eps (0 means 1e-6).  nnn counts the outer series passes that had not yet
// met the tolerance; nnn > 100 means the series did not converge and t must
// not be used.
void mdtnf(double y, double z, double eps, double& t, int& nnn);

}  // namespace talven::numeric
