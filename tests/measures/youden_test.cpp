// Tests of Youden's optimum on the binormal curve against a search of J
// over the curve in long double, and of the threshold of a latent bound
// interpolated between the cutpoints that bracket it.
#include "measures/youden.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../numeric/reference.hpp"

namespace talven::measures {
namespace {

namespace ref = numeric::reference;
using LD = long double;

// max over z of Phi(a + b z) - Phi(z): a grid over [-10, 10], then golden
// section in the best cell.
struct Search {
  LD z, j;
};
Search search(double a, double b) {
  const auto J = [&](LD z) { return ref::Phi(a + b * z) - ref::Phi(z); };
  LD best = -10, bestj = J(best);
  for (int i = 1; i <= 4000; ++i) {
    const LD z = -10 + 20.0L * i / 4000;
    if (J(z) > bestj) best = z, bestj = J(z);
  }
  LD lo = best - 0.005L, hi = best + 0.005L;
  const LD r = (std::sqrt(5.0L) - 1) / 2;
  for (int i = 0; i < 200; ++i) {
    const LD x1 = hi - r * (hi - lo), x2 = lo + r * (hi - lo);
    if (J(x1) < J(x2)) lo = x1; else hi = x2;
  }
  const LD z = (lo + hi) / 2;
  return {z, J(z)};
}

TEST(Youden, OptimumMatchesASearchOfTheCurve) {
  const double ab[][2] = {{1.656782, 0.713002}, {1.0, 1.0}, {0.8, 1.6}, {2.4, 0.3},
                          {0.0, 0.5},           {0.0, 2.0}, {-0.5, 0.6}, {3.0, 1.0000001}};
  for (const auto& [a, b] : ab) {
    SCOPED_TRACE(::testing::Message() << a << ' ' << b);
    const auto y = youden_optimum(a, b);
    ASSERT_TRUE(y);
    const Search s = search(a, b);
    EXPECT_NEAR(y->index, double(s.j), 1e-14);
    EXPECT_NEAR(-y->bound, double(s.z), 1e-6);  // J is flat at its maximum
    EXPECT_NEAR(y->fpf, double(ref::Phi(-y->bound)), 1e-15);
    EXPECT_NEAR(y->tpf, double(ref::Phi(a - b * y->bound)), 1e-15);
    EXPECT_DOUBLE_EQ(y->index, y->tpf - y->fpf);
  }
  // b = 1: the optimum lies midway, at z = -a/2.
  EXPECT_NEAR(youden_optimum(1.2, 1.0)->bound, 0.6, 1e-15);
}

TEST(Youden, NoOptimumOnOrBelowTheChanceLine) {
  EXPECT_FALSE(youden_optimum(0.0, 1.0));
  EXPECT_FALSE(youden_optimum(-0.7, 1.0));
  EXPECT_FALSE(youden_optimum(1.0, 0.0));
  EXPECT_FALSE(youden_optimum(NAN, 1.0));
}

TEST(Thresholds, InterpolatedBetweenTheBracketingCutpoints) {
  const std::vector<double> bounds = {-0.8, 0.1, 0.9};
  const std::vector<double> rising = {10.5, 20.5, 40.5};   // large values positive
  const std::vector<double> falling = {4.5, 3.5, 2.5};     // small values positive
  struct Case {
    double u;
    const std::vector<double>* cuts;
    bool found;
    double value, below, above;
  } const cases[] = {
      {-0.8, &rising, true, 10.5, 10.5, 20.5},
      {0.5, &rising, true, 30.5, 20.5, 40.5},
      {0.9, &rising, true, 40.5, 20.5, 40.5},
      {-0.35, &falling, true, 4.0, 4.5, 3.5},
      {-0.9, &rising, false, 0, 0, 0},
      {1.2, &falling, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.u);
    const auto t = threshold_at(c.u, bounds, *c.cuts);
    ASSERT_EQ(bool(t), c.found);
    if (!t) continue;
    EXPECT_NEAR(t->value, c.value, 1e-13);
    EXPECT_EQ(t->below, c.below);
    EXPECT_EQ(t->above, c.above);
  }
  EXPECT_FALSE(threshold_at(0.0, bounds, std::vector<double>{1, 2}));
}

}  // namespace
}  // namespace talven::measures
