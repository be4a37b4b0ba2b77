// Tests of the full-precision normal functions: Phi2 against Plackett's
// integral and the conditional integral in long double quadrature, its
// symmetries, and the quantile against bisection on erfc.
#include "measures/precise_normal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../numeric/reference.hpp"

namespace talven::measures {
namespace {

namespace ref = numeric::reference;
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(PreciseNormal, Phi2AgainstQuadratureOnAGrid) {
  const double hs[] = {-3.1, -1.2, 0.0, 0.4, 2.5};
  const double rhos[] = {-0.97, -0.5, 0.0, 0.3, 0.9, 0.99};
  for (const double h : hs)
    for (const double k : hs)
      for (const double rho : rhos) {
        const double want = double(ref::Phi2(h, k, rho));
        EXPECT_NEAR(Phi2(h, k, rho), want, 2e-14) << h << ' ' << k << ' ' << rho;
        EXPECT_NEAR(Phi2(h, k, rho), double(ref::Phi2_conditional(h, k, rho)), 1e-12);
      }
}

TEST(PreciseNormal, Phi2Identities) {
  struct Case {
    double h, k, rho;
  } const cases[] = {{0.7, -0.3, 0.4}, {-2.0, 1.5, -0.8}, {0.0, 1.1, 0.6}, {1.3, 0.0, -0.2},
                     {0.0, 0.0, 0.5}, {-0.4, -0.9, 0.999}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.h << ' ' << c.k << ' ' << c.rho);
    EXPECT_NEAR(Phi2(c.h, c.k, c.rho), Phi2(c.k, c.h, c.rho), 1e-15);
    EXPECT_NEAR(Phi2(c.h, c.k, -c.rho), Phi(c.h) - Phi2(c.h, -c.k, c.rho), 2e-15);
    EXPECT_NEAR(Phi2(c.h, c.k, 0.0), Phi(c.h) * Phi(c.k), 1e-15);
  }
  EXPECT_NEAR(Phi2(0, 0, 0.5), 1.0 / 3.0, 1e-15);
  EXPECT_EQ(Phi2(-kInf, 0.3, 0.2), 0.0);
  EXPECT_EQ(Phi2(kInf, 0.3, 0.2), Phi(0.3));
  EXPECT_EQ(Phi2(0.3, kInf, 0.2), Phi(0.3));
}

TEST(PreciseNormal, QuantileInvertsPhiAndMatchesBisection) {
  // Upper-tail probabilities stay moderate: long double's Phi near 1 cannot
  // resolve a far upper tail (the symmetry below covers it).
  const double ps[] = {1e-12, 1e-5, 0.005, 0.1, 0.5, 0.8, 0.975, 0.9999};
  for (const double p : ps) {
    const double x = Phi_inv(p);
    EXPECT_NEAR(x, double(ref::Phi_inv(p)), 1e-13 * (1 + std::fabs(x))) << p;
    EXPECT_NEAR(Phi(x), p, 4e-16 + 1e-14 * std::min(p, 1 - p)) << p;
  }
  EXPECT_NEAR(Phi_inv(1 - 0x1p-30), -Phi_inv(0x1p-30), 1e-12);
  EXPECT_EQ(Phi_inv(0.0), -kInf);
  EXPECT_EQ(Phi_inv(1.0), kInf);
  EXPECT_NEAR(kZ95, double(ref::Phi_inv(0.975L)), 1e-15);
  EXPECT_NEAR(two_sided_p(-kZ95), 0.05, 1e-15);
  EXPECT_NEAR(phi(0.8), double(ref::phi(0.8L)), 1e-16);
}

}  // namespace
}  // namespace talven::measures
