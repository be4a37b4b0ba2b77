// The univariate binormal fit: model terms (terms), gradient and expected
// information (pdev) against an independent log-likelihood, the
// maximum-likelihood property of the fit (doralf), and the failure message
// (itrmsg).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "binormal_reference.hpp"
#include "estimation/estimation.hpp"
#include "textio/string_console.hpp"

namespace talven::estimation {
namespace {

using reference::BinormalData;

// A table together with the parameter point at which the model is evaluated. The point is given,
// not fitted, so the gradient there need not be zero. A table of K categories needs exactly K - 1
// entries in u, with u[0] holding u(2).
struct ModelCase {
  const char* name;
  BinormalData data;
  double a, b;
  std::vector<double> u;   // cutoffs u(2..K)
};

// The third case has categories with no negatives (2 and 6) and one with no positives (3), so zero
// counts go through the log-likelihood and gradient sums.
const ModelCase kModelCases[] = {
    {"three categories", {{20, 10, 5}, {5, 10, 20}}, 1.1, 0.9, {-0.2, 0.7}},
    {"five categories", {{33, 6, 6, 11, 2}, {3, 2, 2, 11, 33}}, 1.7, 0.75, {0.15, 0.4, 0.65, 1.8}},
    {"empty categories", {{15, 0, 8, 5, 2, 0}, {1, 3, 0, 8, 12, 16}}, 1.2, 1.4,
     {-0.5, 0.0, 0.3, 1.0, 1.9}},
    {"b far from 1", {{40, 30, 20, 10}, {2, 8, 20, 70}}, 2.0, 0.4, {-0.6, 0.1, 0.9}},
};

// Parameters as the reference takes them: (a, b, u(2..K)).
std::vector<long double> theta(double a, double b, const std::vector<double>& u) {
  // For K = 3 the result is a, b, u(2), u(3): K + 1 entries, with cutoff u(m + 1) at index m + 1.
  // The gradient and information checks below rely on this order.
  std::vector<long double> th{a, b};
  for (double v : u) th.push_back(v);
  return th;
}

// The arrays in the shape the fit takes: the first index is the condition, the second the category
// for the counts and the cutoff slot for x. With 22 columns, 21 categories still leave room for
// the K + 1st operating point in fit.
struct Counts {
  Mat<int, 2, 22> neg, pos;
  Mat<double, 2, 22> x;
};

// Fills only the row of condition kond. Cutoffs are stored one slot down, u(2) in x(kond, 1) and
// u(K) in x(kond, K - 1). An empty u writes no cutoffs, which fit uses before it has starting
// values.
Counts load(const BinormalData& d, const std::vector<double>& u, int kond) {
  Counts c;
  for (int h = 1; h <= d.K(); ++h) {
    c.neg(kond, h) = d.neg[h - 1];
    c.pos(kond, h) = d.pos[h - 1];
  }
  for (size_t j = 0; j < u.size(); ++j) c.x(kond, int(j) + 1) = u[j];
  return c;
}

TEST(Terms, ProbabilitiesAndLogLikelihood) {
  for (const auto& mc : kModelCases) {
    for (int kond = 1; kond <= 2; ++kond) {
      SCOPED_TRACE(::testing::Message() << mc.name << ", condition " << kond);
      auto st = std::make_unique<State>();
      const int K = mc.data.K();
      Counts c = load(mc.data, mc.u, kond);
      st->est.mle_ret.funlik = 0;
      terms(*st, mc.a, mc.b, 0, 0, K, kond, c.neg, c.pos, c.x);
      const auto& m = st->est.mle_ret;

      // The end cutoffs stand for minus and plus infinity, so the cumulative probabilities are 0
      // and 1 and the densities vanish. These are compared exactly, while the interior values have
      // tolerances.
      EXPECT_EQ(m.px(1), 0);
      EXPECT_EQ(m.px(K + 1), 1);
      EXPECT_EQ(m.pxba(1), 0);
      EXPECT_EQ(m.pxba(K + 1), 1);
      EXPECT_EQ(m.dx(1), 0);
      EXPECT_EQ(m.dx(K + 1), 0);
      EXPECT_EQ(m.dxba(1), 0);
      EXPECT_EQ(m.dxba(K + 1), 0);
      for (int i = 2; i <= K; ++i) {
        // Positives are measured on the scale t = b u - a. In the first case u(2) = -0.2 gives t =
        // 0.9 * -0.2 - 1.1 = -1.28. Index i starts at 2, hence the shift to u[i - 2].
        const long double u = mc.u[i - 2], t = mc.b * u - mc.a;
        EXPECT_NEAR(m.px(i), double(reference::Phi(u)), 3e-7);
        EXPECT_NEAR(m.pxba(i), double(reference::Phi(t)), 3e-7);
        EXPECT_NEAR(m.dx(i), double(std::exp(-u * u / 2) / std::sqrt(2 * M_PIl)), 1e-7);
        EXPECT_NEAR(m.dxba(i), double(std::exp(-t * t / 2) / std::sqrt(2 * M_PIl)), 1e-7);
      }
      std::vector<long double> pn, ps;
      reference::category_probs(theta(mc.a, mc.b, mc.u), K, pn, ps);
      for (int h = 1; h <= K; ++h) {
        EXPECT_NEAR(m.diffn(h), double(pn[h - 1]), 5e-7);
        EXPECT_NEAR(m.diffsn(h), double(ps[h - 1]), 5e-7);
      }
      const long double L = reference::loglik(mc.data, theta(mc.a, mc.b, mc.u));
      EXPECT_NEAR(m.funlik, double(L), 1e-5 * std::fabs(double(L)));

      // The log-likelihood is added to what the accumulator holds.
      terms(*st, mc.a, mc.b, 0, 0, K, kond, c.neg, c.pos, c.x);
      // Two calls without a reset in between must give 2L, so callers have to zero funlik before a
      // fresh evaluation. The tolerance doubles with the sum.
      EXPECT_NEAR(st->est.mle_ret.funlik, double(2 * L), 2e-5 * std::fabs(double(L)));
    }
  }
}

TEST(Terms, TinyProbabilitiesAreRaisedTo5e8) {
  // The positives' first category lies 12 standard deviations down: its
  // probability is far below 5e-8 and is held at the single-precision 5e-8.
  auto st = std::make_unique<State>();
  BinormalData d{{5, 5, 5}, {2, 5, 5}};
  // With a = 11 and b = 1 the cutoffs -1 and 11 become -12 and 0 for the positives, so their first
  // category has probability Phi(-12) and the other two about one half each. The negatives have
  // five cases above 11, where 1 - Phi(11) rounds to zero in double precision.
  Counts c = load(d, {-1.0, 11.0}, 1);
  st->est.mle_ret.funlik = 0;
  terms(*st, 11.0, 1.0, 0, 0, 3, 1, c.neg, c.pos, c.x);
  // The float literal widened to double differs slightly from the double 5e-8, so the exact
  // comparison needs this form.
  const double floor5 = double(5e-8f);
  EXPECT_EQ(st->est.mle_ret.diffsn(1), floor5);
  EXPECT_GT(st->est.mle_ret.diffsn(2), floor5);
  EXPECT_TRUE(std::isfinite(st->est.mle_ret.funlik));
  // The two positives in the first category contribute 2 log(5e-8), about -33.6, and the other
  // terms can only lower the sum. A larger value would mean that their probability was raised too
  // far or left out.
  EXPECT_LT(st->est.mle_ret.funlik, 2 * std::log(floor5) + 1e-6);
}

TEST(Pdev, GradientAndExpectedInformation) {
  for (const auto& mc : kModelCases) {
    for (int kond = 1; kond <= 2; ++kond) {
      SCOPED_TRACE(::testing::Message() << mc.name << ", condition " << kond);
      auto st = std::make_unique<State>();
      const int K = mc.data.K();
      Counts c = load(mc.data, mc.u, kond);
      // Stale values must not survive.
      st->est.mle_adj.xx.fill(123);
      const double nneg = double(mc.data.nneg()), npos = double(mc.data.npos());
      st->est.mle_ret.funlik = 0;
      // terms evaluates the model on the same state and at the same point before pdev runs; pdev
      // itself is passed b but not a.
      terms(*st, mc.a, mc.b, nneg, npos, K, kond, c.neg, c.pos, c.x);
      pdev(*st, mc.b, nneg, npos, K, kond, c.neg, c.pos, c.x);
      const auto& d = st->est.mle_adj;

      const auto th = theta(mc.a, mc.b, mc.u);
      const auto g = reference::gradient(mc.data, th);
      const double n = nneg + npos;
      // A gradient is a sum over cases, so the tolerance grows with n: the 70 cases of the first
      // table allow 7e-4.
      EXPECT_NEAR(d.aaa, double(g[0]), 1e-5 * n);
      EXPECT_NEAR(d.bbb, double(g[1]), 1e-5 * n);
      for (int m = 1; m <= K - 1; ++m) EXPECT_NEAR(d.parx(m), double(g[m + 1]), 1e-5 * n) << m;

      // xx is the expected second-derivative matrix, the negative of the
      // expected information, in the order a, b, cutoffs.
      const auto info = reference::expected_information(mc.data, th);
      for (int s = 1; s <= K + 1; ++s) {
        for (int t = 1; t <= K + 1; ++t) {
          EXPECT_NEAR(d.xx(s, t), -double(info[s - 1][t - 1]), 1e-5 * n) << s << "," << t;
        }
      }
      // Cutoffs two or more apart share no category.
      for (int s = 3; s <= K + 1; ++s) {
        // Parameter s is cutoff u(s - 1). Parameters 3 and 5 are u(2) and u(4): the first bounds
        // categories 1 and 2, the second 3 and 4, so their cross term is exactly zero and not
        // merely small.
        for (int t = s + 2; t <= K + 1; ++t) EXPECT_EQ(d.xx(s, t), 0);
      }
      // Nothing outside the K + 1 parameters.
      for (int s = 1; s <= 22; ++s) {
        // The matrix was filled with 123, so this also shows that pdev clears the unused rows and
        // columns. For K = 3 they run from 5 to 22.
        for (int t = K + 2; t <= 22; ++t) {
          EXPECT_EQ(d.xx(s, t), 0);
          EXPECT_EQ(d.xx(t, s), 0);
        }
      }
    }
  }
}

// --- doralf: the fit is a maximum of the likelihood ----------------------

struct FitCase {
  const char* name;
  BinormalData data;
};

// Every category here has a case in at least one group, even in the table with empty cells.
// Twenty-one categories give 22 parameters and fill the 22 x 22 matrix xp, so a longer table would
// not fit.
const FitCase kFitCases[] = {
    {"three categories", {{20, 10, 5}, {5, 10, 20}}},
    {"five categories (58 negatives, 51 positives)", {{33, 6, 6, 11, 2}, {3, 2, 2, 11, 33}}},
    {"six categories with empty cells", {{15, 10, 8, 5, 2, 0}, {0, 3, 5, 8, 12, 16}}},
    {"slope far below 1", {{40, 30, 20, 10}, {2, 3, 5, 90}}},
    {"slope above 1", {{5, 10, 30, 40, 15}, {30, 10, 15, 25, 20}}},
    {"ten categories, larger samples",
     {{80, 60, 45, 30, 20, 15, 10, 6, 3, 1}, {5, 8, 12, 18, 25, 30, 40, 50, 60, 70}}},
    {"twenty-one categories (22 parameters)",
     {{9, 9, 8, 8, 7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 3, 2, 2, 2, 1, 1, 1},
      {1, 1, 1, 2, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10}}},
    {"fourteen categories",
     {{9, 8, 8, 7, 6, 5, 5, 4, 3, 3, 2, 2, 1, 1}, {1, 1, 2, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 10}}},
};

// The outcome of one fit, copied out before its State is destroyed. ier starts at -99, so a fit
// that never sets it cannot pass for a success, which is 0.
struct Fit {
  double a = 0, b = 0;
  std::vector<double> u;
  int ier = -99;
  int iter = 0;
  Mat<double, 22, 22> xp;
};

// Runs the starting estimate and then the iteration, both on the same c.x, which holds the fitted
// cutoffs afterwards. Both groups need at least one case, as their totals are divisors.
Fit fit(const BinormalData& d, int kond) {
  auto st = std::make_unique<State>();
  const int K = d.K();
  // Starting values: the least-squares line through the operating points.
  Mat<double, 2, 22> fpf, tpf;
  const double nneg = double(d.nneg()), npos = double(d.npos());
  double cn = 0, cp = 0;
  // Summing from the top category down makes entry i the fraction of cases in category i or
  // higher. Negatives 20, 10, 5 give 5/35, 15/35 and 1 for i = 3, 2, 1; entry K + 1 is the point
  // (0, 0).
  for (int i = K; i >= 1; --i) {
    cn += d.neg[i - 1];
    cp += d.pos[i - 1];
    fpf(kond, i) = cn / nneg;
    tpf(kond, i) = cp / npos;
  }
  fpf(kond, K + 1) = 0;
  tpf(kond, K + 1) = 0;
  Counts c = load(d, {}, kond);
  Fit f;
  estm1(f.a, f.b, K, fpf, tpf, c.x, nneg, npos, kond);
  doralf(*st, f.a, f.b, K, nneg, npos, c.neg, c.pos, c.x, f.xp, f.ier, kond);
  f.iter = st->est.scoring.ctn4.iter;
  for (int j = 1; j <= K - 1; ++j) f.u.push_back(c.x(kond, j));
  return f;
}

TEST(Doralf, EstimatesMaximiseTheLikelihood) {
  for (const auto& fc : kFitCases) {
    for (int kond = 1; kond <= 2; ++kond) {
      SCOPED_TRACE(::testing::Message() << fc.name << ", condition " << kond);
      const Fit f = fit(fc.data, kond);
      // A fatal check, since the estimates of a failed fit are no maximum to test. It ends the
      // whole test, so later tables are then not tried.
      ASSERT_EQ(f.ier, 0);
      EXPECT_GE(f.iter, 2);
      EXPECT_LE(f.iter, 101);
      // Cutoffs out of order would give a category a zero or negative probability.
      for (size_t j = 1; j < f.u.size(); ++j) EXPECT_GT(f.u[j], f.u[j - 1]);

      const auto th = theta(f.a, f.b, f.u);
      const long double L = reference::loglik(fc.data, th);
      const auto g = reference::gradient(fc.data, th);
      const auto info = reference::expected_information(fc.data, th);
      const double n = double(fc.data.nneg() + fc.data.npos());
      // Near zero: far below the size of a gradient that one standard error
      // away from the estimate would give (about sqrt of the information).
      for (size_t i = 0; i < th.size(); ++i) {
        // The first part allows a shift of about 0.002 standard errors, the second adds 1e-4 per
        // case.
        EXPECT_LT(std::fabs(double(g[i])), 2e-3 * std::sqrt(double(info[i][i])) + 1e-4 * n)
            << "gradient component " << i;
      }
      // No small move in any single parameter, or along mixed directions,
      // increases the likelihood.
      const double steps[] = {1e-2, 1e-3};
      // Near a smooth maximum a step h raises the likelihood once the estimate is off by more than
      // about h / 2 in that direction. The smaller step therefore detects finer errors, the larger
      // one looks further out.
      for (double h : steps) {
        for (size_t i = 0; i < th.size(); ++i) {
          for (int sgn = -1; sgn <= 1; sgn += 2) {
            auto p = th;
            p[i] += sgn * h;
            EXPECT_LE(reference::loglik(fc.data, p), L + 1e-9L) << "parameter " << i << " step " << sgn * h;
          }
        }
        for (int dir = 0; dir < 8; ++dir) {
          auto p = th;
          for (size_t i = 0; i < th.size(); ++i) {
            // The cosines give repeatable moves of mixed sign, each at most h in size: direction 0
            // starts with about 0.54h for a and -0.13h for b. Joint moves can expose errors in
            // correlated parameters that single moves miss.
            p[i] += h * std::cos(1.0 + 2.3 * dir + 0.7 * double(i) * (dir + 1));
          }
          EXPECT_LE(reference::loglik(fc.data, p), L + 1e-9L) << "direction " << dir;
        }
      }
      // xp is the inverse of the expected information at the estimates.
      const int np = int(th.size());
      for (int s = 1; s <= np; ++s) {
        for (int t = 1; t <= np; ++t) {
          long double v = 0;
          // Entry (s, t) of the information times xp, which must be close to the identity matrix.
          for (int m = 1; m <= np; ++m) v += info[s - 1][m - 1] * f.xp(m, t);
          EXPECT_NEAR(double(v), s == t ? 1.0 : 0.0, 5e-3) << s << "," << t;
        }
      }
    }
  }
}

// The comparison is exact because the same arithmetic runs on another row of the arrays. A row
// index fixed to one condition would show up here.
TEST(Doralf, IsInvariantToTheCondition) {
  for (const auto& fc : kFitCases) {
    SCOPED_TRACE(fc.name);
    const Fit f1 = fit(fc.data, 1), f2 = fit(fc.data, 2);
    EXPECT_EQ(f1.a, f2.a);
    EXPECT_EQ(f1.b, f2.b);
    EXPECT_EQ(f1.u, f2.u);
    EXPECT_EQ(f1.iter, f2.iter);
  }
}

// Data that no binormal curve fits at a finite point: the fit reports its
// failure instead of returning estimates.
struct FailCase {
  const char* name;
  BinormalData data;
  bool no_convergence;   // true: 101 passes; false: loss of significance
};

// In the first table all negatives lie in categories 1 and 2 and all positives in 3 and 4, so
// growing separation keeps raising the likelihood. In the last, u(3) separates two empty
// categories, so the likelihood does not depend on it at all.
const FailCase kFailCases[] = {
    {"complete separation: the maximum lies at infinity", {{10, 5, 0, 0}, {0, 0, 5, 10}}, true},
    {"perverse separation of the middle categories", {{0, 5, 5, 0}, {5, 0, 0, 5}}, true},
    {"two categories empty in both groups", {{10, 0, 0, 5}, {5, 0, 0, 10}}, false},
};

TEST(Doralf, ReportsAFailedFit) {
  for (const auto& fc : kFailCases) {
    SCOPED_TRACE(fc.name);
    const Fit f = fit(fc.data, 1);
    if (fc.no_convergence) {
      EXPECT_EQ(f.ier, 101);
      EXPECT_EQ(f.iter, 101);
    } else {
      // Codes from 1 to 100 give the iteration at which the matrix inversion failed, as itrmsg
      // prints them; 101 is kept for no convergence.
      EXPECT_GT(f.ier, 0);
      EXPECT_LT(f.ier, 101);
    }
    EXPECT_TRUE(std::isfinite(f.a) && std::isfinite(f.b));
  }
}

// --- itrmsg ---------------------------------------------------------------

struct ItrmsgCase {
  int ier1, ier2;
  const char* expected;
};

// The iteration number is padded on the left, so 3 and 12 end in the same column, and "th" follows
// any number. When both conditions fail, condition 1 comes first; when neither does, nothing is
// printed.
const ItrmsgCase kItrmsgCases[] = {
    {101, 0,
     " procedure does not converge -- 100 iterations --\r\n"
     " this was with marginal data set for condition 1\r\n"},
    {3, 0,
     " problem with matrix inversion on   3th iteration\r\n"
     " with marginal data set for condition 1\r\n"},
    {0, 101,
     " procedure does not converge -- 100 iterations --\r\n"
     " this was with marginal data set for condition 2\r\n"},
    {0, 12,
     " problem with matrix inversion on  12th iteration\r\n"
     " with marginal data set for condition 2\r\n"},
    {101, 7,
     " procedure does not converge -- 100 iterations --\r\n"
     " this was with marginal data set for condition 1\r\n"
     " problem with matrix inversion on   7th iteration\r\n"
     " with marginal data set for condition 2\r\n"},
    {0, 0, ""},
};

TEST(Itrmsg, MessageOfTheFailedCondition) {
  for (const auto& c : kItrmsgCases) {
    SCOPED_TRACE(::testing::Message() << c.ier1 << " " << c.ier2);
    auto st = std::make_unique<State>();
    textio::StringConsole con;
    st->sys.con = &con;
    st->io.nout = 3;   // console only, even with an output file open
    st->est.blk6.ier(1) = c.ier1;
    st->est.blk6.ier(2) = c.ier2;
    itrmsg(*st);
    // The whole transcript is compared, so padding, CR LF line ends and any extra output count.
    EXPECT_EQ(con.output(), c.expected);
    EXPECT_FALSE(st->sys.out3.is_open());
  }
}

}  // namespace
}  // namespace talven::estimation
