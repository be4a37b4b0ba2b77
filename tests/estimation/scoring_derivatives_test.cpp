// The gradient and expected information of the paired table against finite
// differences of an independent log-likelihood and of independent cell
// probabilities (exact normal functions, Phi2 by quadrature).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "estimation/scoring.hpp"
#include "scoring_reference.hpp"

namespace talven {
namespace {

using namespace scoring_test;
using estimation::first;
using estimation::inivar;

struct DerivCase {
  const char* name;
  int k1, k2;
  Theta th;
  std::vector<std::vector<int>> neg, pos;   // (k2+1) x (k1+1), paired part used
};

std::vector<DerivCase> deriv_cases() {
  return {
      {"3x3 equal curves", 3, 3, {1.0, 1.0, 1.0, 1.0, 0.5, 0.4, -0.5, 0.6, -0.4, 0.5},
       {{12, 5, 2, 0}, {4, 9, 3, 0}, {1, 2, 6, 0}, {0, 0, 0, 0}},
       {{3, 2, 1, 0}, {2, 8, 4, 0}, {1, 5, 14, 0}, {0, 0, 0, 0}}},
      {"4x3 unequal slopes, negative r", 4, 3,
       {1.3, 0.7, 0.8, 1.4, 0.3, -0.2, -0.8, 0.1, 0.9, -0.3, 0.7},
       {{7, 3, 4, 1, 0}, {2, 6, 5, 2, 0}, {0, 1, 3, 2, 0}, {0, 0, 0, 0, 0}},
       {{1, 1, 2, 3, 0}, {0, 2, 4, 6, 0}, {1, 1, 5, 9, 0}, {0, 0, 0, 0, 0}}},
      {"3x5 with empty cells, high rho", 3, 5,
       {0.6, 1.2, 1.7, 0.9, 0.8, 0.6, -0.2, 1.1, -1.0, -0.3, 0.4, 1.2},
       {{6, 1, 0, 0}, {5, 3, 0, 0}, {2, 4, 1, 0}, {0, 2, 2, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}},
       {{2, 0, 0, 0}, {1, 2, 0, 0}, {0, 3, 2, 0}, {1, 2, 5, 0}, {0, 1, 9, 0}, {0, 0, 0, 0}}},
  };
}

class ScoringDerivatives : public ::testing::TestWithParam<DerivCase> {
 protected:
  std::unique_ptr<State> st = std::make_unique<State>();
  Table table;

  void SetUp() override {
    const DerivCase& c = GetParam();
    table.k1 = c.k1;
    table.k2 = c.k2;
    table.neg = c.neg;
    table.pos = c.pos;
    load(*st, table, c.th);
    inivar(*st);
    exact_terms(*st, table);
  }

  int slots() const { return table.k1 + table.k2 + 4; }
};

TEST_P(ScoringDerivatives, GradientMatchesFiniteDifferencesOfTheLogLikelihood) {
  const Theta th = GetParam().th;
  first(*st);
  const double h = 1e-5;
  for (int s = 1; s <= slots(); ++s) {
    Theta up = th, down = th;
    up[size_t(s - 1)] += h;
    down[size_t(s - 1)] -= h;
    const double fd = (loglik(table, up, false) - loglik(table, down, false)) / (2 * h);
    EXPECT_NEAR(st->est.scoring.blk4.fop(s), fd, 1e-5 * (1 + std::fabs(fd))) << "slot " << s;
  }
}

// The expected information of the multinomial table,
// I(s, t) = NR sum dR_s dR_t / R + NP sum dP_s dP_t / P, with the cell
// derivatives by central differences.
TEST_P(ScoringDerivatives, InformationMatchesFiniteDifferencesOfTheCells) {
  const Theta th = GetParam().th;
  estimation::second(*st);
  estimation::secnd2(*st);
  estimation::secnd3(*st);
  estimation::secnd4(*st);
  estimation::secnd5(*st);
  estimation::secnd6(*st);

  const int n = slots();
  const double h = 1e-6;
  std::vector<Cells> dc;
  for (int s = 1; s <= n; ++s) {
    Theta up = th, down = th;
    up[size_t(s - 1)] += h;
    down[size_t(s - 1)] -= h;
    Cells cu = cells(table, up), cd = cells(table, down);
    for (int i = 0; i < table.k1; ++i)
      for (int j = 0; j < table.k2; ++j) {
        cu.R[size_t(i)][size_t(j)] = (cu.R[size_t(i)][size_t(j)] - cd.R[size_t(i)][size_t(j)]) / (2 * h);
        cu.P[size_t(i)][size_t(j)] = (cu.P[size_t(i)][size_t(j)] - cd.P[size_t(i)][size_t(j)]) / (2 * h);
      }
    dc.push_back(cu);
  }
  const Cells c0 = cells(table, th);
  const double nr = st->blk2.emn(1), np = st->blk2.ems(1);
  const auto& sopneg = st->est.scoring.blk4.sopneg;
  for (int s = 1; s <= n; ++s)
    for (int t = 1; t <= n; ++t) {
      double ref = 0;
      for (int i = 0; i < table.k1; ++i)
        for (int j = 0; j < table.k2; ++j) {
          ref += nr * dc[size_t(s - 1)].R[size_t(i)][size_t(j)] * dc[size_t(t - 1)].R[size_t(i)][size_t(j)] /
                 c0.R[size_t(i)][size_t(j)];
          ref += np * dc[size_t(s - 1)].P[size_t(i)][size_t(j)] * dc[size_t(t - 1)].P[size_t(i)][size_t(j)] /
                 c0.P[size_t(i)][size_t(j)];
        }
      EXPECT_NEAR(sopneg(s, t), ref, 1e-5 * (1 + std::fabs(ref))) << "entry " << s << "," << t;
    }
}

// Entries that no cell links stay exactly zero: r with the curve parameters
// and with rho, and cutoffs of one condition two or more apart.
TEST_P(ScoringDerivatives, UnlinkedEntriesStayZero) {
  estimation::second(*st);
  estimation::secnd2(*st);
  estimation::secnd3(*st);
  estimation::secnd4(*st);
  estimation::secnd5(*st);
  estimation::secnd6(*st);
  const auto& sopneg = st->est.scoring.blk4.sopneg;
  EXPECT_EQ(sopneg(5, 6), 0.0);
  EXPECT_EQ(sopneg(6, 5), 0.0);
  for (int s = 1; s <= 4; ++s) {
    EXPECT_EQ(sopneg(6, s), 0.0) << s;
    EXPECT_EQ(sopneg(s, 6), 0.0) << s;
  }
  const int kk1 = table.k1 - 1, kk2 = table.k2 - 1;
  for (int a = 1; a <= kk1; ++a)
    for (int b = a + 2; b <= kk1; ++b) EXPECT_EQ(sopneg(6 + a, 6 + b), 0.0);
  for (int a = 1; a <= kk2; ++a)
    for (int b = a + 2; b <= kk2; ++b) EXPECT_EQ(sopneg(6 + kk1 + a, 6 + kk1 + b), 0.0);
  // Symmetric, and positive on the diagonal.
  for (int s = 1; s <= slots(); ++s) {
    EXPECT_GT(sopneg(s, s), 0.0) << s;
    for (int t = 1; t <= slots(); ++t) EXPECT_EQ(sopneg(s, t), sopneg(t, s));
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, ScoringDerivatives, ::testing::ValuesIn(deriv_cases()),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// With the positives' correlation information exactly zero (no positive
// paired cases), the diagonal keeps the smallest value that lets the
// matrix be factorised in form.
TEST(ScoringInformation, ZeroRhoInformationIsReplacedByTheSmallestValue) {
  auto st = std::make_unique<State>();
  Table t;
  t.k1 = 3;
  t.k2 = 3;
  t.neg = {{5, 2, 1, 0}, {2, 5, 2, 0}, {1, 2, 5, 0}, {0, 0, 0, 0}};
  t.pos = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  const Theta th{1.0, 1.0, 1.0, 1.0, 0.5, 0.5, -0.5, 0.5, -0.5, 0.5};
  load(*st, t, th);
  inivar(*st);
  exact_terms(*st, t);
  estimation::second(*st);
  EXPECT_EQ(st->est.scoring.blk4.sopneg(5, 5), 1.087747142933964e-38);
  EXPECT_EQ(st->est.scoring.blk4.sopneg(1, 1), 0.0);
  EXPECT_GT(st->est.scoring.blk4.sopneg(6, 6), 0.0);
}

}  // namespace
}  // namespace talven
