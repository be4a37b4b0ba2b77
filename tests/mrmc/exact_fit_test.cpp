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
      // Points (0, 0.5) and (0, 0.75) only: no point at the corner (0, 1),
      // the height is undetermined between TPF 0.75 and 1.
      {"left edge only, below the corner", {1, 1, 1}, {1, 2, 3, 3}, 0.875},
      {"top edge only, right of the corner", {1, 1, 2, 3}, {3, 3, 3}, 0.875},
      {"corner with points on the left edge only", {1, 1}, {2, 2, 3}, 1.0},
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

// 11 actually-negative cases all rated 1, 7 of the 19 actually-positive
// cases rated 1 too: the points run up the left edge to (0, 12/19) and no
// further, so the curve's height lies between TPF 12/19 and 1 (empirical
// area 0.816), not at the corner; the notice says what the data are.
TEST(ExactFit, NegativesAtTheLowestRatingWithSomePositives) {
  std::vector<double> neg(11, 1.0), pos(7, 1.0);
  for (double r : {2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 5}) pos.push_back(r);
  auto fit = exact_fit(neg, pos);
  ASSERT_TRUE(fit.has_value());
  EXPECT_NEAR(fit->area, (12.0 / 19 + 1) / 2, 1e-15);
  EXPECT_NEAR(fit->area, empirical_area(neg, pos), 1e-15);
  EXPECT_NE(fit->kind.find("all 11 actually-negative cases at the lowest score (1), 7 of the 19 "
                           "actually-positive cases with them"),
            std::string::npos)
      << fit->kind;
}

// Points on the left edge and on the top edge but not at the corner lie on
// no limiting curve: no exact fit (the reading takes its empirical area).
TEST(ExactFit, NoneForBorderPointsOffTheCorner) {
  EXPECT_FALSE(exact_fit(std::vector<double>{1, 2}, std::vector<double>{2, 3}).has_value());
  EXPECT_FALSE(exact_fit(std::vector<double>{}, std::vector<double>{2, 3}).has_value());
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
