// Independent reference values for the numerical tests, computed by other
// means than the routines under test: the normal distribution from the C
// library's erfc in long double, its inverse by bisection, and integrals by
// composite Gauss-Legendre quadrature in long double.
#pragma once

#include <cmath>
#include <vector>

namespace talven::numeric::reference {

using LD = long double;

constexpr LD kPi = 3.141592653589793238462643383279502884L;

// Phi(x) = erfc(-x / sqrt 2) / 2.
inline LD Phi(LD x) { return 0.5L * std::erfc(-x / std::sqrt(2.0L)); }

inline LD phi(LD x) { return std::exp(-x * x / 2.0L) / std::sqrt(2.0L * kPi); }

// Phi^-1(p) by bisection on Phi: 200 halvings of [-40, 40] reach the
// resolution of long double.
inline LD Phi_inv(LD p) {
  LD lo = -40.0L, hi = 40.0L;
  for (int i = 0; i < 200; ++i) {
    const LD m = (lo + hi) / 2.0L;
    if (Phi(m) < p) lo = m; else hi = m;
  }
  return (lo + hi) / 2.0L;
}

// Gauss-Legendre nodes and weights on [-1, 1], by Newton's method on the
// Legendre polynomial P_n (Abramowitz and Stegun 25.4.29).
struct GaussLegendre {
  std::vector<LD> x, w;
  explicit GaussLegendre(int n) : x(size_t(n)), w(size_t(n)) {
    for (int i = 0; i < n; ++i) {
      LD z = std::cos(kPi * (LD(i) + 0.75L) / (LD(n) + 0.5L));
      LD dp = 1.0L;
      for (int it = 0; it < 100; ++it) {
        LD p0 = 1.0L, p1 = z;
        for (int k = 2; k <= n; ++k) {
          const LD p2 = ((2.0L * k - 1.0L) * z * p1 - (k - 1.0L) * p0) / k;
          p0 = p1;
          p1 = p2;
        }
        dp = n * (z * p1 - p0) / (z * z - 1.0L);
        const LD dz = p1 / dp;
        z -= dz;
        if (std::fabs(dz) < 1e-19L) break;
      }
      x[size_t(i)] = z;
      w[size_t(i)] = 2.0L / ((1.0L - z * z) * dp * dp);
    }
  }
  // Integral of f over [a, b] in `panels` equal panels.
  template <class F>
  LD integrate(F f, LD a, LD b, int panels) const {
    LD s = 0.0L;
    const LD width = (b - a) / panels;
    for (int p = 0; p < panels; ++p) {
      const LD c = a + (p + 0.5L) * width;
      for (size_t i = 0; i < x.size(); ++i) s += w[i] * width / 2.0L * f(c + width / 2.0L * x[i]);
    }
    return s;
  }
};

inline const GaussLegendre& gl20() {
  static const GaussLegendre g(20);
  return g;
}

// Owen's T(h, a) from its defining integral.
inline LD owens_t(LD h, LD a, int panels = 40) {
  auto f = [h](LD x) { return std::exp(-h * h * (1.0L + x * x) / 2.0L) / (1.0L + x * x); };
  return gl20().integrate(f, 0.0L, a, panels) / (2.0L * kPi);
}

// Phi2(h, k; rho) by Plackett's identity
//   Phi2 = Phi(h) Phi(k) + 1/(2 pi) int_0^{asin rho} exp(-(h^2 + k^2 - 2 h k sin t) / (2 cos^2 t)) dt.
inline LD Phi2(LD h, LD k, LD rho) {
  auto f = [h, k](LD t) {
    const LD c = std::cos(t);
    return std::exp(-(h * h + k * k - 2.0L * h * k * std::sin(t)) / (2.0L * c * c));
  };
  return Phi(h) * Phi(k) + gl20().integrate(f, 0.0L, std::asin(rho), 40) / (2.0L * kPi);
}

// Phi2(h, k; rho) by the conditional form
//   Phi2 = int_{-inf}^{h} phi(x) Phi((k - rho x) / sqrt(1 - rho^2)) dx,
// a second, slower reference used to check the first.
inline LD Phi2_conditional(LD h, LD k, LD rho) {
  const LD s = std::sqrt(1.0L - rho * rho);
  auto f = [k, rho, s](LD x) { return phi(x) * Phi((k - rho * x) / s); };
  const LD lo = -12.0L;
  if (h <= lo) return 0.0L;
  return gl20().integrate(f, lo, h, int((h - lo) * 20.0L) + 1);
}

}  // namespace talven::numeric::reference
