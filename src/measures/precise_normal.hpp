// The normal distribution to full double precision, for the measures that
// go beyond the classical report (partial areas, DeLong's test, Youden's
// optimum).  The classical report keeps its own fixed approximations
// (numeric/normal.hpp); the figures here are new and carry no such legacy,
// so they are computed as exactly as double allows.
//
//   Phi(x)            from the C library's erfc: relative error a few ulp.
//   Phi_inv(p)        Boost.Math's normal quantile: a few ulp.
//   Phi2(h, k; rho)   Owen's (1956) reduction to Owen's T function,
//                       Phi2 = Phi(h)/2 + Phi(k)/2 - T(h, a_h) - T(k, a_k) - beta,
//                       a_h = (k - rho h) / (h sqrt(1 - rho^2)),
//                       a_k = (h - rho k) / (k sqrt(1 - rho^2)),
//                       beta = 1/2 when h k < 0, or h k = 0 and h + k < 0,
//                     with T from Boost.Math (Patefield and Tandy 2000):
//                     absolute error about 1e-16, for every |rho| < 1.
#pragma once

namespace talven::measures {

// The two-sided 95% normal deviate, Phi_inv(0.975), to double precision.
inline constexpr double kZ95 = 1.959963984540054;

double Phi(double x);
double phi(double x);

// Phi_inv(p) for 0 < p < 1; -inf at 0 and +inf at 1.
double Phi_inv(double p);

// P(X <= h, Y <= k) for standard normal X, Y with correlation rho,
// |rho| < 1.  Infinite limits are allowed.
double Phi2(double h, double k, double rho);

// The same with sqrt(1 - rho^2) given by the caller, who often has it
// without the cancellation of 1 - rho^2 when |rho| is close to 1.
double Phi2(double h, double k, double rho, double sqrt_one_minus_rho2);

// Two-sided p-value of a standard normal statistic: 2 (1 - Phi(|z|)).
double two_sided_p(double z);

}  // namespace talven::measures
