// The bivariate binormal model for paired and partially paired data: the
// fixed entries of its model arrays, the log-likelihood of the paired table,
// and one Fisher-scoring iteration (Metz, Wang and Kronman 1984).
//
// An iteration adds the information and gradient of the cases that have a
// result for one condition only (the univariate binormal model, Dorfman and
// Alf 1969), inverts the expected information by its Cholesky factor, and
// steps the parameters by vcov * gradient.  The step is damped when
// successive steps oscillate, halved once when the log-likelihood falls,
// retreated along the previous step when the information is not positive
// definite, and when the fit cannot go on the data are collapsed around the
// worst-fitted occupied cell and the analysis restarts.
#include <cmath>
#include <limits>

#include "estimation/estimation.hpp"
#include "estimation/scoring.hpp"
#include "numeric/bivariate_normal.hpp"
#include "numeric/normal.hpp"
#include "numeric/packed_matrix.hpp"
#include "prep/prep.hpp"
#include "textio/format.hpp"

namespace talven::estimation {

namespace {

// Relative tolerance of the inversion: a pivot no larger than this fraction
// of its diagonal element is reported as a loss of significance.
constexpr double kInversionTolerance = 0.001;
// Smallest probability an occupied cell may take at a trial step.
constexpr double kCellFloor = 1e-7;
// Trial factors below this end the search (and force a collapse).
constexpr double kSmallestFactor = 1e-5;
// The correlations are evaluated within this range.
constexpr double kCorrelationLimit = 0.9999;
// Convergence: mean absolute step of the six curve and correlation
// parameters and of the cutoffs.
constexpr double kCritCurve = 0.0005;
constexpr double kCritCutoffs = 0.0007;
// Damping: a new step that nearly reverses the previous one.
constexpr double kOscillation = 0.15;
// From this iteration on every step is halved.
constexpr int kHalveAfter = 60;
// Relative fall of the log-likelihood that is accepted without halving.
constexpr double kFundif = 0.0001;

// x^n by repeated multiplication.
double ipow(double x, int n) {
  double p = 1;
  for (int i = 0; i < n; ++i) p *= x;
  return p;
}

double limit(double x) {
  if (x > kCorrelationLimit) return kCorrelationLimit;
  if (x < -kCorrelationLimit) return -kCorrelationLimit;
  return x;
}

}  // namespace

void inivar(State& st) {
  auto& b1 = st.blk1;
  auto& m = st.est.scoring.blk3;
  auto& c = st.est.scoring.ctn3;
  auto& b4 = st.est.scoring.blk4;
  // With one condition kat(2) = 0: its boundary indices collapse onto 1.
  const int n1 = std::max(b1.nn(1), 1);
  const int n2 = std::max(b1.nn(2), 1);
  const int k1 = b1.kat(1);
  const int k2 = b1.kat(2);

  for (int k = 1; k <= 2; ++k) {
    m.texpx(k, 1) = 0;
    m.texpx(k, std::max(b1.nn(k), 1)) = 0;
  }
  for (int j = 1; j <= n2 + 1; ++j) {
    m.fxyc(2, 1, j) = 0;
    m.fxyc(2, n1, j) = 0;
    c.elr(1, j) = 0;
    c.elr(n1 + 1, j) = 0;
    c.elp(1, j) = 0;
    c.elp(n1 + 1, j) = 0;
    m.densxy(1, 1, j) = 0;
    m.densxy(1, n1, j) = 0;
    m.densxy(2, 1, j) = 0;
    m.densxy(2, n1, j) = 0;
  }
  for (int i = 2; i <= k1; ++i) {
    m.densxy(1, i, 1) = 0;
    m.densxy(1, i, n2) = 0;
    m.densxy(2, i, 1) = 0;
    m.densxy(2, i, n2) = 0;
    m.fxyc(1, i - 1, 1) = 0;
    m.fxyc(1, i - 1, n2) = 1;
    m.fxyc(1, i - 1, n2 + 1) = 0;
    m.fxyc(2, i, 1) = 0;
    m.fxyc(2, i, n2) = 1;
    m.fxyc(2, i, n2 + 1) = 0;
  }
  for (int i = 1; i <= n1 + 1; ++i) {
    m.fxyc(4, i, 1) = 0;
    m.fxyc(4, i, n2) = 0;
  }
  for (int j = 2; j <= k2; ++j) {
    m.fxyc(3, 1, j - 1) = 0;
    m.fxyc(3, n1, j - 1) = 1;
    m.fxyc(3, n1 + 1, j - 1) = 0;
    m.fxyc(4, 1, j) = 0;
    m.fxyc(4, n1, j) = 1;
    m.fxyc(4, n1 + 1, j) = 0;
  }
  for (int i = 2; i <= n1 + 1; ++i) {
    c.elp(i, 1) = 0;
    c.elp(i, n2 + 1) = 0;
    c.elr(i, 1) = 0;
    c.elr(i, n2 + 1) = 0;
  }
  c.elp(n1, n2) = 1;
  c.elr(n1, n2) = 1;

  b1.mtrx = b1.nn(1) + b1.nn(2) + 2;
  // Every slot is cleared, not only the mtrx in use: with one condition the
  // last cutoff lies one slot beyond mtrx, and the separate fit's matrix is
  // added into vcov there.
  b4.estcor.fill(0);
  b4.sopneg.fill(0);
  b4.vcov.fill(0);
}

double vlogl(const Vec<int, 2>& kat, const Mat<int, 22, 22>& vv, const Mat<int, 22, 22>& ww,
             const Mat<double, 21, 21>& cpelr, const Mat<double, 21, 21>& cpelp) {
  double f = 0;
  for (int i = 1; i <= kat(1); ++i)
    for (int j = 1; j <= kat(2); ++j) {
      // An empty cell contributes nothing, whatever its probability.
      const double neg = vv(j, i) != 0 ? vv(j, i) * std::log(cpelr(i, j)) : 0.0;
      const double pos = ww(j, i) != 0 ? ww(j, i) * std::log(cpelp(i, j)) : 0.0;
      f = f + neg + pos;
    }
  return f;
}

void selcel(State& st, int& ix, int& iy) {
  const auto& vv = st.blk1.vv;
  const auto& ww = st.blk1.ww;
  const auto& c = st.est.scoring.ctn3;
  const int k1 = st.blk1.kat(1);
  const int k2 = st.blk1.kat(2);

  // Start from the first occupied cell of the negatives; without one, from
  // the first occupied cell of the positives; without any, from cell (1, 1).
  ix = 1;
  iy = 1;
  double small = std::numeric_limits<double>::max();
  bool found = false;
  for (int i = 1; i <= k1 && !found; ++i)
    for (int j = 1; j <= k2 && !found; ++j)
      if (vv(j, i) > 0) {
        ix = i;
        iy = j;
        small = c.cpelr(i, j);
        found = true;
      }
  for (int i = 1; i <= k1 && !found; ++i)
    for (int j = 1; j <= k2 && !found; ++j)
      if (ww(j, i) > 0) {
        ix = i;
        iy = j;
        small = c.cpelp(i, j);
        found = true;
      }

  for (int i = 1; i <= k1; ++i)
    for (int j = 1; j <= k2; ++j) {
      if (ww(j, i) > 0 && c.cpelp(i, j) <= small) {
        ix = i;
        iy = j;
        small = c.cpelp(i, j);
      }
      if (vv(j, i) > 0 && c.cpelr(i, j) <= small) {
        ix = i;
        iy = j;
        small = c.cpelr(i, j);
      }
    }
}

void iterat(State& st, int& iu) {
  auto& b1 = st.blk1;
  auto& b2 = st.blk2;
  auto& b7 = st.blk7;
  auto& errs = st.errs;
  auto& m = st.est.scoring.blk3;
  auto& c = st.est.scoring.ctn3;
  auto& b4 = st.est.scoring.blk4;
  auto& c4 = st.est.scoring.ctn4;
  auto& funlik = st.est.mle_ret.funlik;
  const int k1 = b1.kat(1);
  const int k2 = b1.kat(2);
  const int nn1 = b1.nn(1);
  const int nn2 = b1.nn(2);
  const int mtrx = b1.mtrx;

  // 1. Start of the iteration.
  double alpha = 1;
  c4.crit = 1;
  const double bndry = kCellFloor;
  double funli1 = funlik;
  funlik = 0;
  Vec<double, 6> oestcor;
  for (int s = 1; s <= 6; ++s) oestcor(s) = b4.estcor(s);
  Mat<double, 2, 22> x;
  for (int k = 1; k <= 2; ++k)
    for (int mm = 1; mm <= b1.kk(k); ++mm) x(k, mm) = b7.ut(k, mm + 1);

  // 2. The cases with a result for one condition only: their gradient and
  //    information are added to those of the paired table.
  Mat<int, 2, 22> catn, cats;
  auto unpaired = [&](int k) { return b2.emn(k + 1) > 0 || b2.ems(k + 1) > 0; };
  for (int k = 1; k <= 2; ++k) {
    if (!unpaired(k)) continue;
    for (int i = 1; i <= 22; ++i) {
      catn(k, i) = 0;
      cats(k, i) = 0;
    }
    for (int i = 1; i <= b1.kat(k); ++i) {
      if (k == 1) {
        catn(1, i) = b1.vv(k2 + 1, i);
        cats(1, i) = b1.ww(k2 + 1, i);
      } else {
        catn(2, i) = b1.vv(i, k1 + 1);
        cats(2, i) = b1.ww(i, k1 + 1);
      }
    }
    terms(st, b7.ai(k), b7.bi(k), b2.emn(k + 1), b2.ems(k + 1), b1.kat(k), k, catn, cats, x);
    pdev(st, b7.bi(k), b2.emn(k + 1), b2.ems(k + 1), b1.kat(k), k, catn, cats, x);
    auto& xx = st.est.mle_adj.xx;
    for (int i = 1; i <= b1.nn(k); ++i)
      for (int j = 1; j <= b1.nn(k); ++j) xx(i, j) = -xx(i, j);
    const int off = (k == 1) ? 0 : b1.kk(1);
    b4.fop(2 * k - 1) += st.est.mle_adj.aaa;
    b4.fop(2 * k) += st.est.mle_adj.bbb;
    for (int mm = 1; mm <= b1.kk(k); ++mm) b4.fop(6 + off + mm) += st.est.mle_adj.parx(mm);
    numeric::fillmat(xx, b4.sopneg, k, b1.nn(1), b1.nn(2));
  }
  // On the first iteration the log-likelihood at the current parameters is
  // that of the paired table alone; the unpaired cases' part, just summed
  // by terms, completes it, so that the trial steps below compare like with
  // like.
  if (c4.iter < 2 && st.blkind.overl != 0) funli1 += funlik;

  // 3. Inversion of the information matrix.
  numeric::m2tom1(kScoringSlots, b4.sopneg, c4.xxdum);
  int ier = 0;
  numeric::sinv(c4.xxdum, mtrx, kInversionTolerance, ier);

  bool have_crit1 = false;
  double crit1 = 0;

  if (ier < 0) {
    // 4. Not positive definite: retreat along the previous step, by a
    //    fraction that shrinks with every failure since the last collapse.
    errs.rad += 1;
    errs.rad2 += 1;
    textio::write_free(st, kScreen, {" radicand is non-positive, attempting to correct"});
    stage_notice(st, Severity::Info,
                 "iteration " + std::to_string(c4.iter) + ": the information matrix is not positive definite; the step is retreated");
    alpha = -ipow(0.5, errs.rad2) * std::fabs(alpha);
    if (!(std::fabs(alpha) > kSmallestFactor)) {
      // "clapsing": the program's published text, kept as it is.
      textio::write_free(st, kScreen, {"clapsing dataset"});
      stage_notice(st, Severity::Info, "the step could not be retreated further: two categories are collapsed");
      int i = 0, j = 0;
      selcel(st, i, j);
      prep::trunct(st, i, j, iu);
      errs.clps += 1;
      errs.rad2 = 0;
      return;
    }
  } else {
    if (ier > 0) {
      // 5. Loss of significance: the inverse is still used.
      textio::write(st, kScreen,
                    "(1X,'loss of significance. step ',I5,'+1   ---   on the ',I3,'th iteration',/,/,/)",
                    {ier, c4.iter});
      stage_notice(st, Severity::Info,
                   "iteration " + std::to_string(c4.iter) + ": loss of significance in the inversion of the information matrix");
      errs.loss += 1;
    }
    // 6. The covariance matrix; after convergence it is all that is wanted.
    numeric::m1tom2(kScoringSlots, c4.xxdum, b4.vcov);
    if (c4.lstat == 1) c4.lstat = 2;
    if (c4.lstat == 2) return;
    for (int s = 1; s <= mtrx; ++s) {
      double sum = 0;
      for (int t = 1; t <= mtrx; ++t) sum += b4.vcov(s, t) * b4.fop(t);
      b4.estcor(s) = sum;
    }
  }

  // 7. Damping: a step that nearly reverses the previous one is damped more
  //    with every such iteration in a row.
  {
    double sum_new = 0, sum_old = 0;
    for (int s = 1; s <= 4; ++s) {
      sum_new += std::fabs(b4.estcor(s) + oestcor(s));
      sum_old += std::fabs(oestcor(s));
    }
    const bool first_step = sum_old == 0;
    const double esttest = first_step ? 0.0 : std::fabs(sum_new / sum_old);
    if (first_step || esttest >= kOscillation || std::fabs(alpha) < 0.5)
      errs.ecor = 0;
    else
      errs.ecor += 1;
    if (c4.iter > kHalveAfter) errs.ecor = 1;
  }

  const int kk1 = b1.kk(1);
  const int kk2 = b1.kk(2);
  for (;;) {
    // 8. Trial step.
    const double f = ipow(0.5, errs.ecor);
    b7.ai(1) += b4.estcor(1) * alpha * f;
    b7.bi(1) += b4.estcor(2) * alpha * f;
    b7.ai(2) += b4.estcor(3) * alpha * f;
    b7.bi(2) += b4.estcor(4) * alpha * f;
    b7.rho += b4.estcor(5) * alpha * f;
    b7.r += b4.estcor(6) * alpha * f;
    for (int mm = 1; mm <= kk1; ++mm) b7.ut(1, mm + 1) += b4.estcor(6 + mm) * alpha * f;
    for (int mm = 1; mm <= kk2; ++mm) b7.ut(2, mm + 1) += b4.estcor(6 + kk1 + mm) * alpha * f;
    textio::write(st, kScreen, "(A,$)", {"."});

    // 9. Convergence, tested on full steps after the first iteration.
    if (alpha == 1 && c4.iter > 1) {
      double s1 = 0, s2 = 0;
      for (int s = 1; s <= 6; ++s) s1 += std::fabs(b4.estcor(s));
      for (int s = 7; s <= mtrx; ++s) s2 += std::fabs(b4.estcor(s));
      crit1 = s1 / 6;
      have_crit1 = true;
      const double c2 = s2 / (kk1 + kk2);
      if (crit1 < kCritCurve && c2 < kCritCutoffs) {
        c4.crit = c2;
        c4.lstat = 1;
        return;
      }
      c4.crit = crit1;
    }

    // 10. The model at the new parameters.
    for (int i = 2; i <= k1; ++i) {
      m.tx(1, i - 1) = b7.ut(1, i) * b7.bi(1) - b7.ai(1);
      c.elp(i, nn2) = numeric::Phi(m.tx(1, i - 1));
      c.elr(i, nn2) = numeric::Phi(b7.ut(1, i));
    }
    for (int j = 2; j <= k2; ++j) {
      m.tx(2, j - 1) = b7.ut(2, j) * b7.bi(2) - b7.ai(2);
      c.elp(nn1, j) = numeric::Phi(m.tx(2, j - 1));
      c.elr(nn1, j) = numeric::Phi(b7.ut(2, j));
    }
    const double rho1 = limit(b7.rho);
    const double r1 = limit(b7.r);
    for (int i = 2; i <= k1; ++i)
      for (int j = 2; j <= k2; ++j) {
        int ierb = 0;
        numeric::mdbnor(m.tx(1, i - 1), m.tx(2, j - 1), rho1, c.elp(i, j), ierb);
        numeric::mdbnor(b7.ut(1, i), b7.ut(2, j), r1, c.elr(i, j), ierb);
      }

    // 11. The cells, from the highest categories down.  An occupied cell
    //     with (nearly) no probability shrinks the next trial; when the
    //     trial factor is exhausted the data are collapsed around it.
    for (int i = 1; i <= k1; ++i)
      for (int j = 1; j <= k2; ++j) {
        const int iop = nn1 - i;
        const int jop = nn2 - j;
        c.cpelr(iop, jop) = c.elr(iop + 1, jop + 1) - c.elr(iop, jop + 1) -
                            c.elr(iop + 1, jop) + c.elr(iop, jop);
        c.cpelp(iop, jop) = c.elp(iop + 1, jop + 1) - c.elp(iop, jop + 1) -
                            c.elp(iop + 1, jop) + c.elp(iop, jop);
        if ((c.cpelr(iop, jop) < bndry && b1.vv(jop, iop) != 0) ||
            (c.cpelp(iop, jop) < bndry && b1.ww(jop, iop) != 0)) {
          alpha = -0.5 * std::fabs(alpha);
          if (std::fabs(alpha) < kSmallestFactor) {
            textio::write_free(st, kScreen, {"Truncating data"});
            stage_notice(st, Severity::Info, "a cell probability fell to its bound: two categories are collapsed");
            prep::trunct(st, iop, jop, iu);
            errs.clps += 1;
            return;
          }
        }
        if (c.cpelr(iop, jop) < bndry) c.cpelr(iop, jop) = bndry;
        if (c.cpelp(iop, jop) < bndry) c.cpelp(iop, jop) = bndry;
      }

    // 12. The log-likelihood at the new parameters.
    funlik = vlogl(b1.kat, b1.vv, b1.ww, c.cpelr, c.cpelp);
    if (st.blkind.overl != 0) {
      for (int k = 1; k <= 2; ++k) {
        if (!unpaired(k)) continue;
        for (int mm = 1; mm <= b1.kk(k); ++mm) x(k, mm) = b7.ut(k, mm + 1);
        terms(st, b7.ai(k), b7.bi(k), b2.emn(k + 1), b2.ems(k + 1), b1.kat(k), k, catn, cats,
              x);
      }
    }

    // 13. Accept a step that does not lower the log-likelihood, or one whose
    //     fall is small relative to the step; otherwise move back by half
    //     (once: alpha stays negative).  Without a step size of this
    //     iteration (first iteration, halved or retreating steps) the
    //     relative fall counts as large.
    if (funlik >= funli1) return;
    bool small_fall = false;
    if (have_crit1 && crit1 != 0) {
      const double fundif = std::fabs((funlik - funli1) / crit1);
      small_fall = fundif <= kFundif;
    }
    if (alpha <= kSmallestFactor || small_fall) return;
    alpha = -0.5 * std::fabs(alpha);
  }
}

}  // namespace talven::estimation
