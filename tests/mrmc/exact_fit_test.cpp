// The exact-fit areas of degenerate readings: each configuration of
// operating points on the borders of the unit square (or with one TPF or
// FPF inside) with the area of its limiting curve, worked out by hand; data
// that determine a finite curve have none.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mrmc/binormal.hpp"
#include "mrmc_test_data.hpp"

namespace talven::mrmc {
namespace {

double Phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

TEST(ExactFit, DegenerateConfigurations) {
  // Φ⁻¹(0.75) = 0.6744897501960817 (Abramowitz and Stegun table 26.5).
  const double unit_slope = Phi(2 * 0.6744897501960817 / std::sqrt(2.0));
  struct Case {
    const char* name;
    std::vector<double> neg, pos;
    double area;
  } cases[] = {
      {"all tied", {2, 2, 2}, {2, 2}, 0.5},
      {"perfect separation", {1, 1, 2}, {3, 4, 4}, 1.0},
      {"left edge only: through (0, 1)", {1, 1, 1}, {1, 2, 3, 3}, 1.0},
      {"perverse separation", {3, 4}, {1, 2}, 0.0},
      {"left and right edges at one TPF", {2, 2, 2}, {1, 1, 1, 3, 3}, 0.4},
      {"left and right edges between two TPFs", {2, 2}, {1, 1, 2, 3, 3}, 0.5},
      {"top and bottom edges between two FPFs", {1, 1, 2, 3, 3}, {2, 2}, 0.5},
      {"single interior point (two categories)", {1, 1, 1, 2}, {1, 2, 2, 2}, unit_slope},
      {"horizontal through one interior point", {1, 2, 2, 2}, {1, 3, 3, 3}, 0.75},
      {"vertical through one interior point", {1, 1, 1, 3}, {2, 2, 2, 3}, 0.75},
  };
  for (const auto& c : cases) {
    auto fit = exact_fit(c.neg, c.pos);
    ASSERT_TRUE(fit.has_value()) << c.name;
    EXPECT_NEAR(fit->area, c.area, 1e-15) << c.name << ": " << fit->kind;
    EXPECT_FALSE(fit->kind.empty());
  }
}

TEST(ExactFit, NoneForDataWithAFiniteCurve) {
  auto s = testdata::random_study(1, 3, 30, 30, 17, 5);
  std::vector<double> neg, pos;
  for (std::size_t j = 0; j < 3; ++j) {
    s.split(0, j, neg, pos);
    EXPECT_FALSE(exact_fit(neg, pos).has_value());
  }
}

TEST(DataType, RatingsAreWholeNumbersFromOneToTwenty) {
  auto s = testdata::random_study(2, 2, 5, 5, 1, 5);
  EXPECT_EQ(data_type(s), pipeline::DataType::Rating);
  s.scores[3] = 21;
  EXPECT_EQ(data_type(s), pipeline::DataType::Continuous);
  s.scores[3] = 2.5;
  EXPECT_EQ(data_type(s), pipeline::DataType::Continuous);
  s.scores[3] = 0;
  EXPECT_EQ(data_type(s), pipeline::DataType::Continuous);
}

}  // namespace
}  // namespace talven::mrmc
