// Refinement of the initial category bounds of one condition for given
// binormal a and b.
//
// On the latent scale of the actually-negative cases (standard normal) the
// actually-positive cases are normal with mean a/b and s.d. 1/b.  For
// boundary j with N_j of N negatives and S_j of S positives at or below it,
// the bound t maximises
//   N_j ln Phi(t) + (N - N_j) ln(1 - Phi(t)) + S_j ln Phi(bt - a)
//     + (S - S_j) ln(1 - Phi(bt - a)),
// so it is the root of the score divided by phi(t), hf(j, t).  The root is
// bracketed between the bounds each group alone suggests and found by
// bisection.  In the far tails the quotients by Phi and its complement are
// replaced by the asymptotic (Mills ratio) forms, Abramowitz and Stegun
// 26.2.12.
#include <cmath>

#include "numeric/normal.hpp"
#include "report/report.hpp"
#include "report/report_units.hpp"
#include "textio/format.hpp"

namespace talven::report {

namespace {

constexpr double kTol = double(0.001f);    // bracket step and bisection width
constexpr double kStep = double(0.1f);     // step of the first and last bound search

// Chosen: a bracket that has not changed sign after this many widenings
// (each end moved 100 units of the latent scale) cannot be closed; the
// boundary then keeps its initial value.  With a positive slope the sign
// change comes long before: hf is -1 or +1 once Phi is exactly 0 or 1.
constexpr int kMaxWiden = 100000;

// Chosen: the first and last bound searches stop after this many steps
// (1000 units) as they stop when the step no longer changes the value.
constexpr int kMaxSteps = 10000;

void significance_error(State& st) { textio::write_free(st, kScreen, {"significance error hf"}); }

}  // namespace

double hf(State& st, int j, double t) {
  const auto& h = st.rep.hfcom;
  const double a0 = h.a0, b0 = h.b0;
  const double nj = h.sumn(j), sj = h.sums(j), n = h.emn, s = h.ems;
  constexpr double R = 2.5066282749176025;  // sqrt(2 pi) held in single precision

  const double beta = b0 * t - a0;
  double p = 0, q = 0, d = 0;
  numeric::ndtr(t, p, d);
  numeric::ndtr(beta, q, d);
  if (p == 1.0 || q == 1.0 || p == 0.0 || q == 0.0) {
    if (st.errs.rderr < 1)
      textio::write(st, kScreen, "('*** attempting to correct for divide by zero error ***')", {});
    st.errs.rderr = 1;
    return (p == 1.0 || q == 1.0) ? -1.0 : 1.0;
  }
  const double e = xexp(t * t / 2.0);
  const double g = xexp(-beta * beta / 2.0);
  const long double tl = t, bl = beta;
  const double t3 = double(tl * tl * tl);
  const double b3 = double(bl * bl * bl);

  double uf = 0;
  if (t < -5.0)
    uf = -(R * e * nj * t3 / (t * t - 1.0) + n - nj);
  else if (t > 5.0)
    uf = (nj - (R * e * t3 / (t * t - 1.0)) * n) - nj;
  else
    uf = nj / p - (n - nj) / (1.0 - p);

  double vf = 0;
  // In the positive part both tail forms keep the factor exp(-beta^2/2) of the
  // quotient they replace (E*G = phi(beta)/phi(t)); without it the sign of the
  // score flips at |beta| = 5 and the bisection settles on that jump.
  if (beta < -5.0)
    vf = -(b0 * e * (R * sj * b3 / (beta * beta - 1.0) + s * g - sj * g));
  else if (beta > 5.0)
    vf = b0 * e * (sj * g - R * (s - sj) * b3 / (beta * beta - 1.0));
  else
    vf = b0 * xexp(((1.0 - b0 * b0) * t * t + 2.0 * a0 * b0 * t - a0 * a0) * 0.5) *
         (sj / q - (s - sj) / (1.0 - q));
  return uf + vf;
}

void settj(State& st, double& rll, double& rul, int j, double& t) {
  for (;;) {
    const double hr = (rll + rul) / 2.0;
    const double p = hf(st, j, rll) * hf(st, j, hr);
    if (p < 0) {
      rul = hr;
    } else if (p == 0) {
      t = hr;
      return;
    } else {
      rll = hr;
    }
    if (!(std::fabs(rul - rll) >= kTol)) break;
  }
  t = (rul + rll) / 2.0;
}

void cutoff(State& st, double a, double b, int kat, Mat<double, 2, 22>& tj, int icond) {
  auto& h = st.rep.hfcom;
  const auto& catn = st.blk2.sumn;
  const auto& cats = st.blk2.sums;
  h.a0 = a;
  h.b0 = b;
  h.sumn(1) = catn(icond, 1);
  h.sums(1) = cats(icond, 1);
  for (int j = 2; j <= kat; ++j) {
    h.sumn(j) = h.sumn(j - 1) + catn(icond, j);
    h.sums(j) = h.sums(j - 1) + cats(icond, j);
  }
  h.emn = h.sumn(kat);
  h.ems = h.sums(kat);
  const int kk = kat - 1;

  // Inner bounds: bracket between the bound of the negatives alone and that
  // of the positives alone, widened until hf changes sign.
  for (int j = 2; j <= kat - 2; ++j) {
    double xj = 0, yj = 0, d = 0;
    int ie = 0;
    numeric::zdev(h.sumn(j) / h.emn, xj, d, ie);
    numeric::zdev(h.sums(j) / h.ems, yj, d, ie);
    yj = (h.a0 + yj) / h.b0;
    if (xj == yj) {
      tj(icond, j) = xj;
      continue;
    }
    double rll = std::fmin(xj, yj), rul = std::fmax(xj, yj);
    // Chosen: with a slope of zero the positives suggest no finite bound;
    // the boundary then keeps its initial value.
    if (!std::isfinite(rll) || !std::isfinite(rul)) continue;
    int widened = 0;
    while (hf(st, j, rll) * hf(st, j, rul) >= 0 && widened < kMaxWiden) {
      rll -= kTol;
      rul += kTol;
      ++widened;
    }
    if (widened == kMaxWiden) continue;  // no sign change: keep the initial bound
    settj(st, rll, rul, j, tj(icond, j));
  }

  // First bound: search downwards from the second in steps of 0.1.
  double rll = 0, rul = 0;
  double trial = tj(icond, 2);
  rul = trial;
  for (int step = 1;; ++step) {
    const double before = trial;
    trial -= kStep;
    if (trial == before || step > kMaxSteps) {
      significance_error(st);
      tj(icond, 1) = trial;
      break;
    }
    const double p = hf(st, 1, trial) * hf(st, 1, rul);
    if (p < 0) {
      rll = trial;
      settj(st, rll, rul, 1, tj(icond, 1));
      break;
    }
    if (p == 0) {
      tj(icond, 1) = trial;
      break;
    }
  }

  // Last bound: search upwards from the one below it.
  trial = tj(icond, kat - 2);
  rll = trial;
  for (int step = 1;; ++step) {
    const double before = trial;
    trial += kStep;
    if (trial == before || step > kMaxSteps) {
      significance_error(st);
      tj(icond, kk) = trial;
      return;
    }
    const double p = hf(st, kk, trial) * hf(st, kk, rll);
    if (p < 0) {
      rul = trial;
      settj(st, rll, rul, kk, tj(icond, kk));
      return;
    }
    if (p == 0) {
      tj(icond, kk) = trial;
      return;
    }
  }
}

}  // namespace talven::report
