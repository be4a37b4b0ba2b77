// The bivariate scoring iteration: the fit is a maximum of an independent
// bivariate log-likelihood, exchanging the conditions exchanges the
// estimates, and the iteration's rules (convergence, the covariance pass,
// damping, halving, retreat, collapse) hold; also the paired log-likelihood,
// the model arrays' fixed entries and the choice of the cell to collapse.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "estimation/scoring.hpp"
#include "scoring_reference.hpp"
#include "textio/string_console.hpp"

namespace talven {
namespace {

using namespace scoring_test;
using estimation::inivar;
using estimation::iterat;

struct Session {
  std::unique_ptr<State> st = std::make_unique<State>();
  textio::StringConsole con;
  Session() {
    st->sys.con = &con;
    st->io.nout = 6;
  }
};

// Model terms, gradient and information at the current parameters, as the
// run driver computes them before each iteration.
void terms_and_derivatives(State& st) {
  estimation::trms(st);
  estimation::first(st);
  estimation::second(st);
  estimation::secnd2(st);
  estimation::secnd3(st);
  estimation::secnd4(st);
  estimation::secnd5(st);
  estimation::secnd6(st);
}

struct FitOutcome {
  int iterations = 0;
  int converged_at = 0;           // the iteration that set lstat = 1
  double crit_at_convergence = 0; // the convergence measure there
  std::string last_pass_output;   // what the covariance pass wrote
  int iu = 0;
};

// The bivariate iteration as the run driver performs it.
FitOutcome fit(Session& s, const Table& t, const Theta& start) {
  State& st = *s.st;
  load(st, t, start);
  auto& c4 = st.est.scoring.ctn4;
  c4.iter = 0;
  c4.lstat = 0;
  st.errs = Errs{};
  inivar(st);
  FitOutcome out;
  for (;;) {
    ++c4.iter;
    terms_and_derivatives(st);
    const size_t before = s.con.output().size();
    iterat(st, out.iu);
    if (c4.lstat == 1 && out.converged_at == 0) {
      out.converged_at = c4.iter;
      out.crit_at_convergence = c4.crit;
    }
    out.iterations = c4.iter;
    if (out.iu != 0 || c4.iter > 300) return out;
    if (c4.lstat == 2) {
      out.last_pass_output = s.con.output().substr(before);
      return out;
    }
  }
}

Theta shifted(const Theta& th, double by) {
  Theta s = th;
  s[0] += 1.5 * by;
  s[1] -= by;
  s[2] -= by;
  s[3] += by;
  s[4] -= 2 * by;
  s[5] += 2 * by;
  for (size_t i = 6; i < s.size(); ++i) s[i] += (i % 2 ? by : -by);
  return s;
}

struct FitCase {
  const char* name;
  int k1, k2;
  Theta truth;
  int npaired, nsingle;
};

std::vector<FitCase> fit_cases() {
  return {
      {"fully paired 4x4", 4, 4,
       {1.2, 0.9, 0.9, 1.1, 0.6, 0.4, -0.6, 0.2, 0.9, -0.5, 0.3, 1.0}, 200, 0},
      {"partially paired 3x4", 3, 4,
       {1.0, 1.2, 1.4, 0.8, 0.5, 0.3, -0.3, 0.7, -0.8, 0.0, 0.8}, 150, 40},
      {"fully paired 5x3, negative correlations", 5, 3,
       {0.8, 1.0, 1.1, 0.7, -0.3, -0.4, -1.0, -0.2, 0.4, 1.1, -0.4, 0.6}, 180, 0},
  };
}

class ScoringFit : public ::testing::TestWithParam<FitCase> {};

// At the fitted parameters the independent log-likelihood (cells by
// quadrature, the unpaired cases included) has a vanishing gradient, in
// units of the standard errors, and no small move of any one parameter
// raises it.
TEST_P(ScoringFit, FitIsAMaximumOfTheBivariateLikelihood) {
  const FitCase& c = GetParam();
  const Table t = expected_table(c.k1, c.k2, c.truth, c.npaired, c.nsingle);
  Session s;
  const FitOutcome out = fit(s, t, shifted(c.truth, 0.1));
  ASSERT_EQ(out.iu, 0);
  ASSERT_EQ(s.st->est.scoring.ctn4.lstat, 2.0) << s.con.output();
  const Theta hat = theta_of(*s.st);
  const double L0 = loglik(t, hat);
  const auto& vcov = s.st->est.scoring.blk4.vcov;
  for (size_t k = 0; k < hat.size(); ++k) {
    const int slot = int(k) + 1;
    const double se = std::sqrt(vcov(slot, slot));
    ASSERT_GT(se, 0.0) << slot;
    const double h = 1e-5;
    Theta up = hat, down = hat;
    up[k] += h;
    down[k] -= h;
    const double grad = (loglik(t, up) - loglik(t, down)) / (2 * h);
    EXPECT_LT(std::fabs(grad) * se, 0.02) << "slot " << slot << " gradient " << grad;
    for (double dir : {-1.0, 1.0}) {
      Theta moved = hat;
      moved[k] += dir * 0.1 * se;
      EXPECT_LE(loglik(t, moved), L0 + 1e-9) << "slot " << slot << " direction " << dir;
    }
  }
}

// The last pass computes the covariance matrix at the converged estimates:
// it is counted, takes no step (writes no dot) and leaves vcov the inverse
// of the information.
TEST_P(ScoringFit, CovariancePassIsCountedAndTakesNoStep) {
  const FitCase& c = GetParam();
  const Table t = expected_table(c.k1, c.k2, c.truth, c.npaired, c.nsingle);
  Session s;
  const FitOutcome out = fit(s, t, shifted(c.truth, 0.1));
  ASSERT_EQ(s.st->est.scoring.ctn4.lstat, 2.0);
  EXPECT_GT(out.converged_at, 1);
  EXPECT_EQ(out.iterations, out.converged_at + 1);
  EXPECT_EQ(out.last_pass_output, "");
  EXPECT_LT(out.crit_at_convergence, 0.0007);
  // The covariance pass runs no convergence test.
  EXPECT_EQ(s.st->est.scoring.ctn4.crit, 1.0);
  const auto& v = s.st->est.scoring.blk4.vcov;
  const auto& info = s.st->est.scoring.blk4.sopneg;
  const int n = s.st->blk1.mtrx;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      double sum = 0;
      for (int k = 1; k <= n; ++k) sum += v(i, k) * info(k, j);
      EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-8) << i << "," << j;
    }
}

// Analysing the pair the other way round exchanges the two conditions'
// estimates and standard errors and keeps both correlations.
TEST_P(ScoringFit, ExchangingTheConditionsExchangesTheEstimates) {
  const FitCase& c = GetParam();
  const Table t = expected_table(c.k1, c.k2, c.truth, c.npaired, c.nsingle);
  Theta start = shifted(c.truth, 0.1);
  Theta start_sw{start[2], start[3], start[0], start[1], start[4], start[5]};
  for (int i = 0; i < c.k2 - 1; ++i) start_sw.push_back(start[size_t(6 + c.k1 - 1 + i)]);
  for (int i = 0; i < c.k1 - 1; ++i) start_sw.push_back(start[size_t(6 + i)]);
  Session s1, s2;
  fit(s1, t, start);
  fit(s2, swapped(t), start_sw);
  const State& x = *s1.st;
  const State& y = *s2.st;
  ASSERT_EQ(x.est.scoring.ctn4.lstat, 2.0);
  ASSERT_EQ(y.est.scoring.ctn4.lstat, 2.0);
  const double tol = 1e-3;
  for (int k = 1; k <= 2; ++k) {
    EXPECT_NEAR(x.blk7.ai(k), y.blk7.ai(3 - k), tol);
    EXPECT_NEAR(x.blk7.bi(k), y.blk7.bi(3 - k), tol);
    for (int i = 2; i <= x.blk1.kat(k); ++i) EXPECT_NEAR(x.blk7.ut(k, i), y.blk7.ut(3 - k, i), tol);
  }
  EXPECT_NEAR(x.blk7.r, y.blk7.r, tol);
  EXPECT_NEAR(x.blk7.rho, y.blk7.rho, tol);
  const auto& vx = x.est.scoring.blk4.vcov;
  const auto& vy = y.est.scoring.blk4.vcov;
  auto se = [](const auto& v, int s) { return std::sqrt(v(s, s)); };
  for (auto [sx, sy] : {std::pair{1, 3}, {2, 4}, {3, 1}, {4, 2}, {5, 5}, {6, 6}})
    EXPECT_NEAR(se(vx, sx), se(vy, sy), 1e-2 * se(vx, sx)) << sx;
}

INSTANTIATE_TEST_SUITE_P(Tables, ScoringFit, ::testing::ValuesIn(fit_cases()),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// A state near the fitted point of the first table, with the model terms,
// gradient and information computed afresh (as on a first pass), then the
// iteration number set to `iter`.
struct Prepared {
  Session s;
  Table t;
  Prepared(double shift_a1, int iter) {
    const FitCase c = fit_cases()[0];
    t = expected_table(c.k1, c.k2, c.truth, c.npaired, c.nsingle);
    fit(s, t, shifted(c.truth, 0.1));
    State& st = *s.st;
    st.blk7.ai(1) += shift_a1;
    st.est.scoring.ctn4.iter = 1;
    st.est.scoring.ctn4.lstat = 0;
    st.errs = Errs{};
    inivar(st);
    terms_and_derivatives(st);
    st.est.scoring.ctn4.iter = iter;
    s.con.clear_output();
  }
  State& st() { return *s.st; }
};

Theta delta(const Theta& a, const Theta& b) {
  Theta d(a.size());
  for (size_t i = 0; i < a.size(); ++i) d[i] = b[i] - a[i];
  return d;
}

// From iteration 61 on every step is halved; up to iteration 60 a first
// step is taken in full.
TEST(ScoringIteration, FromIteration61EveryStepIsHalved) {
  struct Row { int iter; int ecor; double factor; };
  const Row rows[] = {{60, 0, 1.0}, {61, 1, 0.5}, {120, 1, 0.5}};
  for (const Row& row : rows) {
    Prepared p(0.1, row.iter);
    const Theta before = theta_of(p.st());
    int iu = 0;
    iterat(p.st(), iu);
    const Theta d = delta(before, theta_of(p.st()));
    EXPECT_EQ(p.st().errs.ecor, row.ecor) << row.iter;
    const auto& e = p.st().est.scoring.blk4.estcor;
    EXPECT_GT(std::fabs(e(1)), 0.01);
    for (size_t k = 0; k < d.size(); ++k)
      EXPECT_NEAR(d[k], row.factor * e(int(k) + 1), 1e-12) << row.iter << " slot " << k + 1;
    EXPECT_EQ(p.s.con.output(), ".");
  }
}

// Convergence is never declared on the first iteration; on a later one a
// negligible step converges and the measure is the cutoffs' mean step.
TEST(ScoringIteration, ConvergenceIsNotDeclaredOnTheFirstIteration) {
  struct Row { int iter; double lstat; };
  for (const Row row : {Row{1, 0.0}, Row{2, 1.0}}) {
    Prepared p(0.0, row.iter);
    int iu = 0;
    iterat(p.st(), iu);
    EXPECT_EQ(p.st().est.scoring.ctn4.lstat, row.lstat) << row.iter;
    if (row.lstat == 0)
      EXPECT_EQ(p.st().est.scoring.ctn4.crit, 1.0);
    else
      EXPECT_LT(p.st().est.scoring.ctn4.crit, 0.0007);
  }
}

// An information matrix that is not positive definite: the parameters
// retreat along the previous step by 0.5^rad2 of it, rad2 counting every
// failure since the last collapse; the 17th failure collapses the data.
TEST(ScoringIteration, FailedInversionRetreatsAlongThePreviousStep) {
  struct Row { int rad2_before; double factor; };
  for (const Row row : {Row{0, -0.5}, Row{1, -0.25}, Row{4, -0.03125}, Row{15, -1.52587890625e-05}}) {
    Prepared p(0.0, 5);
    State& st = p.st();
    auto& b4 = st.est.scoring.blk4;
    for (int s = 1; s <= st.blk1.mtrx; ++s) b4.estcor(s) = 0.001 * s;
    b4.sopneg.fill(0);
    st.errs.rad2 = row.rad2_before;
    const Theta before = theta_of(st);
    int iu = 0;
    iterat(st, iu);
    EXPECT_EQ(iu, 0);
    EXPECT_EQ(st.errs.rad, 1);
    EXPECT_EQ(st.errs.rad2, row.rad2_before + 1);
    EXPECT_EQ(p.s.con.output().rfind("  radicand is non-positive, attempting to correct\r\n", 0), 0u)
        << p.s.con.output();
    const Theta d = delta(before, theta_of(st));
    for (size_t k = 0; k < d.size(); ++k)
      EXPECT_NEAR(d[k], row.factor * 0.001 * double(k + 1), 1e-15) << row.rad2_before;
  }
  Prepared p(0.0, 5);
  State& st = p.st();
  st.est.scoring.blk4.sopneg.fill(0);
  st.errs.rad2 = 16;
  int iu = 0;
  iterat(st, iu);
  EXPECT_NE(iu, 0);
  EXPECT_EQ(st.errs.clps, 1);
  EXPECT_EQ(st.errs.rad2, 0);
  EXPECT_NE(p.s.con.output().find(" clapsing dataset\r\n"), std::string::npos) << p.s.con.output();
}

// A loss of significance in the inversion is reported with the pivot and
// the iteration, and the iteration goes on with the inverse.
TEST(ScoringIteration, LossOfSignificanceIsReported) {
  Prepared p(0.0, 5);
  State& st = p.st();
  auto& info = st.est.scoring.blk4.sopneg;
  info.fill(0);
  for (int s = 1; s <= st.blk1.mtrx; ++s) info(s, s) = 1;
  info(1, 2) = info(2, 1) = 1;
  info(2, 2) = 1.0000005;
  int iu = 0;
  iterat(st, iu);
  EXPECT_EQ(st.errs.loss, 1);
  EXPECT_EQ(p.s.con.output().rfind(
                " loss of significance. step     1+1   ---   on the   5th iteration\r\n\r\n\r\n", 0),
            0u)
      << p.s.con.output();
  EXPECT_NEAR(st.est.scoring.blk4.vcov(1, 1), 2000001.0, 1.0);
}

// A trial step that leaves an occupied cell (nearly) without probability is
// still evaluated, with the cell raised to 1e-7; many such cells in one
// sweep exhaust the trial factor and the data are truncated.
TEST(ScoringIteration, CellsWithoutProbabilityShrinkTheStepOrTruncate) {
  struct Row { double step_a1; bool every_cell; bool truncates; };
  for (const Row row : {Row{12.0, false, false}, Row{12.0, true, true}}) {
    Session s;
    Table t;
    t.k1 = 5;
    t.k2 = 5;
    t.neg.assign(6, std::vector<int>(6, 0));
    t.pos = t.neg;
    // Positives in the top category of condition 1 and, unless every cell
    // is occupied, in three cells below it.
    for (int j = 1; j <= 5; ++j)
      for (int i = 1; i <= 5; ++i) {
        t.neg[size_t(j - 1)][size_t(i - 1)] = 2;
        const bool few = i == 5 || (i == 1 && j == 1) || (i == 1 && j == 5) || (i == 2 && j == 3);
        t.pos[size_t(j - 1)][size_t(i - 1)] = (row.every_cell || few) ? 3 : 0;
      }
    load(*s.st, t, {1.0, 1.0, 1.0, 1.0, 0.5, 0.5, -0.8, -0.3, 0.3, 0.8, -0.8, -0.3, 0.3, 0.8});
    State& st = *s.st;
    inivar(st);
    st.est.scoring.ctn4.iter = 1;
    terms_and_derivatives(st);
    // Identity information, so that the step is the gradient as set here.
    auto& b4 = st.est.scoring.blk4;
    b4.sopneg.fill(0);
    for (int k = 1; k <= st.blk1.mtrx; ++k) b4.sopneg(k, k) = 1;
    b4.fop.fill(0);
    b4.fop(1) = row.step_a1;
    const Theta before = theta_of(st);
    int iu = 0;
    iterat(st, iu);
    if (row.truncates) {
      EXPECT_NE(iu, 0);
      EXPECT_EQ(st.errs.clps, 1);
      EXPECT_NE(s.con.output().find(" Truncating data\r\n"), std::string::npos) << s.con.output();
    } else {
      EXPECT_EQ(iu, 0);
      EXPECT_EQ(st.errs.clps, 0);
      // The step is kept as it stands (the trial factor went negative).
      EXPECT_NEAR(st.blk7.ai(1) - before[0], row.step_a1, 1e-12);
      // The positives are pushed into the top categories of condition 1:
      // the other occupied cells sit at the floor.
      EXPECT_EQ(st.est.scoring.ctn3.cpelp(1, 1), 1e-7);
      EXPECT_EQ(st.est.scoring.ctn3.cpelp(1, 5), 1e-7);
    }
  }
}

// The paired log-likelihood: counts times the logarithms of the cell
// probabilities; an empty cell adds nothing even at probability 0.
TEST(ScoringLikelihood, PairedLogLikelihoodSumsTheCells) {
  Vec<int, 2> kat;
  kat(1) = 2;
  kat(2) = 3;
  Mat<int, 22, 22> vv, ww;
  Mat<double, 21, 21> r, p;
  double expect = 0;
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 3; ++j) {
      vv(j, i) = i + j;
      ww(j, i) = (i == 2 && j == 3) ? 0 : 2 * i;
      r(i, j) = 0.1 * i + 0.05 * j;
      p(i, j) = (i == 2 && j == 3) ? 0.0 : 0.02 * j + 0.1;
      expect += vv(j, i) * std::log(r(i, j));
      if (ww(j, i)) expect += ww(j, i) * std::log(p(i, j));
    }
  // Counts beyond the table (the cases with one result) are not summed.
  vv(4, 1) = 7;
  ww(1, 3) = 9;
  EXPECT_NEAR(estimation::vlogl(kat, vv, ww, r, p), expect, 1e-12);
  EXPECT_TRUE(std::isfinite(estimation::vlogl(kat, vv, ww, r, p)));
}

// The fixed entries of the model arrays and the cleared parameter arrays.
TEST(ScoringLikelihood, InivarSetsTheFixedEntries) {
  struct Row { int k1, k2; };
  for (const Row row : {Row{3, 3}, Row{4, 6}, Row{21, 21}}) {
    auto st = std::make_unique<State>();
    auto& b1 = st->blk1;
    b1.kat(1) = row.k1;
    b1.kat(2) = row.k2;
    b1.nn(1) = row.k1 + 1;
    b1.nn(2) = row.k2 + 1;
    auto& b4 = st->est.scoring.blk4;
    b4.vcov.fill(3);
    b4.sopneg.fill(3);
    b4.estcor.fill(3);
    auto& m = st->est.scoring.blk3;
    auto& c = st->est.scoring.ctn3;
    m.fxyc.fill(7);
    c.elr.fill(7);
    inivar(*st);
    const int n1 = row.k1 + 1, n2 = row.k2 + 1;
    EXPECT_EQ(b1.mtrx, n1 + n2 + 2);
    for (int s = 1; s <= kScoringSlots; ++s) {
      EXPECT_EQ(b4.estcor(s), 0.0);
      for (int t = 1; t <= kScoringSlots; ++t) {
        EXPECT_EQ(b4.vcov(s, t), 0.0);
        EXPECT_EQ(b4.sopneg(s, t), 0.0);
      }
    }
    EXPECT_EQ(c.elr(n1, n2), 1.0);
    EXPECT_EQ(c.elr(1, 2), 0.0);
    EXPECT_EQ(c.elr(2, 1), 0.0);
    for (int mm = 1; mm <= row.k1 - 1; ++mm) {
      EXPECT_EQ(m.fxyc(1, mm, 1), 0.0);
      EXPECT_EQ(m.fxyc(1, mm, n2), 1.0);
      EXPECT_EQ(m.fxyc(2, mm + 1, n2), 1.0);
    }
    for (int mm = 1; mm <= row.k2 - 1; ++mm) {
      EXPECT_EQ(m.fxyc(3, n1, mm), 1.0);
      EXPECT_EQ(m.fxyc(4, n1, mm + 1), 1.0);
      EXPECT_EQ(m.fxyc(4, 1, mm + 1), 0.0);
    }
    EXPECT_EQ(m.fxyc(2, 1, 2), 0.0);
    EXPECT_EQ(m.fxyc(2, n1, 2), 0.0);
  }
}

// The cell a forced collapse is centred on.
TEST(ScoringLikelihood, SelcelChoosesTheWorstFittedOccupiedCell) {
  struct Row {
    const char* what;
    std::vector<std::array<int, 4>> occupied;   // i, j, negatives, positives
    std::vector<std::array<double, 4>> probs;   // i, j, R, P
    int ix, iy;
  };
  const Row rows[] = {
      {"smallest negative cell", {{1, 1, 3, 0}, {2, 3, 1, 0}, {3, 2, 0, 4}},
       {{2, 3, 0.01, 0.5}, {3, 2, 0.5, 0.02}}, 2, 3},
      {"smallest positive cell", {{1, 1, 3, 0}, {2, 3, 1, 2}, {3, 2, 0, 4}},
       {{2, 3, 0.03, 0.5}, {3, 2, 0.5, 0.002}}, 3, 2},
      {"ties: the last in scan order", {{1, 2, 1, 0}, {3, 1, 1, 0}},
       {{1, 2, 0.004, 0.5}, {3, 1, 0.004, 0.5}}, 3, 1},
      {"an unoccupied cell is never chosen", {{2, 2, 1, 1}},
       {{1, 1, 1e-7, 1e-7}, {2, 2, 0.3, 0.3}}, 2, 2},
      {"no negative cell: the smallest positive cell", {{1, 3, 0, 2}, {3, 3, 0, 1}},
       {{1, 3, 1e-7, 0.2}, {3, 3, 1e-7, 0.05}}, 3, 3},
      {"no occupied cell at all: cell (1, 1)", {}, {}, 1, 1},
  };
  for (const Row& row : rows) {
    auto st = std::make_unique<State>();
    st->blk1.kat(1) = 3;
    st->blk1.kat(2) = 3;
    auto& c = st->est.scoring.ctn3;
    c.cpelr.fill(0.1);
    c.cpelp.fill(0.1);
    for (auto [i, j, v, w] : row.occupied) {
      st->blk1.vv(j, i) = v;
      st->blk1.ww(j, i) = w;
    }
    for (auto [i, j, r, p] : row.probs) {
      c.cpelr(int(i), int(j)) = r;
      c.cpelp(int(i), int(j)) = p;
    }
    int ix = 0, iy = 0;
    estimation::selcel(*st, ix, iy);
    EXPECT_EQ(ix, row.ix) << row.what;
    EXPECT_EQ(iy, row.iy) << row.what;
  }
}

}  // namespace
}  // namespace talven
