// Maximum-likelihood fit of the binormal ROC model to the ordinal (rating)
// data of one condition by itself (Dorfman and Alf 1969).
//
// Model: K categories separated by cutoffs u(2) < ... < u(K) on the latent
// scale of the actually-negative cases, which is standard normal; the
// actually-positive cases are normal with mean a/b and standard deviation
// 1/b on the same scale, so a positive case falls below u with probability
// Phi(t), t = b u - a.  With u(1) = -inf and u(K+1) = +inf the category
// probabilities are
//   pn(h) = Phi(u(h+1)) - Phi(u(h)),   ps(h) = Phi(t(h+1)) - Phi(t(h)),
// and the log-likelihood of the counts n(h), s(h) is
//   L = sum_h  s(h) ln ps(h) + n(h) ln pn(h).
//
// terms evaluates the model, pdev the gradient of L and its expected second
// derivatives (the negative Fisher information of multinomial counts,
// written by summation by parts over the boundaries), and doralf iterates
// Fisher scoring steps with damping and step halving to the maximum.
#include <cmath>
#include <limits>

#include "estimation/estimation.hpp"
#include "numeric/normal.hpp"
#include "numeric/packed_matrix.hpp"
#include "textio/format.hpp"

namespace talven::estimation {

namespace {

// Smallest category probability used: keeps every logarithm finite.
constexpr double kMinProb = double(5e-8f);
// Convergence: mean absolute step of (a, b) and of the cutoffs.
constexpr double kConvAB = double(0.0005f);
constexpr double kConvCut = double(0.001f);
// A step that nearly reverses the previous one is not damped.
constexpr double kReversal = double(0.15f);
// Smallest trial factor, and the relative loss of likelihood accepted.
constexpr double kMinAlpha = double(1e-5f);
constexpr double kFunDif = double(1e-4f);
// Relative tolerance of the inversion of the information matrix.
constexpr double kInvEps = 0.001;
// Passes after which every first trial is halved, and the last pass.
constexpr int kDampAll = 60;
constexpr int kMaxPass = 100;

}  // namespace

void terms(State& st, double a1, double b1, double /*numn*/, double /*nump*/,
           int katmle, int kond, const Mat<int, 2, 22>& catneg,
           const Mat<int, 2, 22>& catpos, const Mat<double, 2, 22>& x) {
  auto& m = st.est.mle_ret;
  const int k = katmle;

  m.pxba(1) = 0;
  m.pxba(k + 1) = 1;
  m.dxba(1) = 0;
  m.dxba(k + 1) = 0;
  m.px(1) = 0;
  m.px(k + 1) = 1;
  m.dx(1) = 0;
  m.dx(k + 1) = 0;

  for (int i = 2; i <= k; ++i) {
    numeric::ndtr(x(kond, i - 1) * b1 - a1, m.pxba(i), m.dxba(i));
    numeric::ndtr(x(kond, i - 1), m.px(i), m.dx(i));
  }

  for (int h = 1; h <= k; ++h) {
    m.diffsn(h) = m.pxba(h + 1) - m.pxba(h);
    if (m.diffsn(h) <= kMinProb) m.diffsn(h) = kMinProb;
    m.diffn(h) = m.px(h + 1) - m.px(h);
    if (m.diffn(h) <= kMinProb) m.diffn(h) = kMinProb;
  }

  for (int h = 1; h <= k; ++h) {
    m.funlik = m.funlik + catpos(kond, h) * std::log(m.diffsn(h)) +
               catneg(kond, h) * std::log(m.diffn(h));
  }
}

void pdev(State& st, double b1, double numn, double nump, int katmle, int kond,
          const Mat<int, 2, 22>& catneg, const Mat<int, 2, 22>& catpos,
          const Mat<double, 2, 22>& x) {
  const auto& m = st.est.mle_ret;
  auto& d = st.est.mle_adj;
  const int k = katmle;
  const double np = nump, nn = numn;

  // Cutoff at boundary i on the negatives' scale; the infinite outer
  // boundaries carry no density, and their term is taken as 0.
  auto ut = [&](int i) { return (i >= 2 && i <= k) ? x(kond, i - 1) : 0.0; };
  const auto& phis = m.dxba;
  const auto& phin = m.dx;
  const auto& ps = m.diffsn;
  const auto& pn = m.diffn;

  d.xx.fill(0);

  // Gradient.  Boundary i is the upper edge of category i - 1 and the lower
  // edge of category i.
  d.aaa = 0;
  d.bbb = 0;
  for (int i = 2; i <= k; ++i) {
    const double cs = catpos(kond, i - 1) / ps(i - 1) - catpos(kond, i) / ps(i);
    const double cn = catneg(kond, i - 1) / pn(i - 1) - catneg(kond, i) / pn(i);
    d.aaa = d.aaa - cs * phis(i);
    d.bbb = d.bbb + cs * phis(i) * ut(i);
    d.parx(i - 1) = cs * phis(i) * b1 + cn * phin(i);
  }

  // Expected second derivatives, for multinomial counts with totals nn and
  // np.  Sa(i) and Sb(i) are the differences at boundary i of the
  // derivatives of ps with respect to a and b divided by ps.
  double s11 = 0, s22 = 0, s12 = 0;
  for (int i = 2; i <= k; ++i) {
    const double sa = (phis(i) - phis(i - 1)) / ps(i - 1) - (phis(i + 1) - phis(i)) / ps(i);
    const double sb = (phis(i) * ut(i) - phis(i - 1) * ut(i - 1)) / ps(i - 1) -
                      (phis(i + 1) * ut(i + 1) - phis(i) * ut(i)) / ps(i);
    s11 += sa * phis(i);
    s22 += sb * phis(i) * ut(i);
    s12 += sa * phis(i) * ut(i);
    d.xx(1, i + 1) = np * b1 * sa * phis(i);
    d.xx(i + 1, 1) = d.xx(1, i + 1);
    d.xx(2, i + 1) = -np * b1 * sb * phis(i);
    d.xx(i + 1, 2) = d.xx(2, i + 1);
    const double pb = phis(i) * b1;
    d.xx(i + 1, i + 1) = -((1 / pn(i) + 1 / pn(i - 1)) * phin(i) * phin(i) * nn +
                           (1 / ps(i) + 1 / ps(i - 1)) * (pb * pb) * np);
  }
  d.xx(1, 1) = -np * s11;
  d.xx(2, 2) = -np * s22;
  d.xx(1, 2) = np * s12;
  d.xx(2, 1) = d.xx(1, 2);

  // Adjacent cutoffs share one category; cutoffs further apart share none.
  for (int i = 2; i <= k - 1; ++i) {
    d.xx(i + 1, i + 2) = nn * phin(i) * phin(i + 1) / pn(i) +
                         b1 * b1 * np * phis(i) * phis(i + 1) / ps(i);
    d.xx(i + 2, i + 1) = d.xx(i + 1, i + 2);
  }
}

void doralf(State& st, double& a, double& b, int kat, double emn, double ems,
            const Mat<int, 2, 22>& catn, const Mat<int, 2, 22>& cats,
            Mat<double, 2, 22>& x, Mat<double, 22, 22>& xp, int& ier, int kond) {
  auto& ret = st.est.mle_ret;
  auto& adj = st.est.mle_adj;
  auto& ctn4 = st.est.scoring.ctn4;

  const int nn = kat + 1;   // parameters: a, b and kat - 1 cutoffs
  const int kk = kat - 1;   // cutoffs
  double alpha = 1;
  int swt = 0;
  int ll = 0;
  int ecor = 0;
  // The steps start at zero: when the very first inversion fails, the
  // retreat of that pass then leaves the starting values where they are.
  double adja = 0, adjb = 0, oadja = 0, oadjb = 0;
  Vec<double, 22> adjx;
  double tnet1 = 0, tnet = 0;
  // The likelihood before the step; set at the first trial of a pass, or
  // (after a failed first inversion) at the starting values.
  double funli1 = 0;
  bool have_funli1 = false;
  // The mean step tnet1 of the current pass is known only when the pass
  // made its convergence test; otherwise the relative change of the
  // likelihood is taken as large.
  bool have_tnet1 = false;

  for (int j = 1; j <= nn; ++j) {
    for (int i = 1; i <= nn; ++i) {
      adj.xx(i, j) = 0;
      xp(i, j) = 0;
    }
  }

  for (;;) {
    // A pass: model, gradient and information at the current estimates.
    ++ll;
    have_tnet1 = false;
    ret.funlik = 0;
    terms(st, a, b, emn, ems, kat, kond, catn, cats, x);
    pdev(st, b, emn, ems, kat, kond, catn, cats, x);
    oadja = adja;
    oadjb = adjb;

    for (int j = 1; j <= nn; ++j) {
      for (int i = 1; i <= nn; ++i) adj.xx(i, j) = -adj.xx(i, j);
    }
    numeric::mstr(adj.xx, ctn4.xxdum, 22, 0, 1);
    numeric::sinv(ctn4.xxdum, nn, kInvEps, ier);

    if (ier < 0) {
      // Not positive definite: retreat along the previous step.
      alpha = -0.5 * std::fabs(alpha);
    } else {
      numeric::mstr(ctn4.xxdum, xp, 22, 1, 0);
      if (swt == 1) {
        ctn4.iter = ll;
        return;
      }

      // Scoring step: the inverse information times the gradient.
      adja = adj.aaa * xp(1, 1) + adj.bbb * xp(1, 2);
      adjb = adj.aaa * xp(2, 1) + adj.bbb * xp(2, 2);
      for (int m = 1; m <= kk; ++m) {
        adja += adj.parx(m) * xp(1, m + 2);
        adjb += adj.parx(m) * xp(2, m + 2);
      }
      for (int m = 1; m <= kk; ++m) {
        adjx(m) = adj.aaa * xp(m + 2, 1) + adj.bbb * xp(m + 2, 2);
        for (int l = 1; l <= kk; ++l) adjx(m) += adj.parx(l) * xp(m + 2, l + 2);
      }

      // Damping: a step that goes on in the direction of the previous one
      // is halved once more for each pass in a row that does so; one that
      // nearly reverses it (or a step of zero) is taken in full.
      const double sab = adja + adjb;
      const double esttest =
          sab != 0 ? std::fabs((oadja + adja + oadjb + adjb) / sab)
                   : std::numeric_limits<double>::infinity();
      if (esttest >= kReversal || std::fabs(alpha) < 0.5) {
        ecor = 0;
      } else {
        ecor = ecor + 1;
      }
      if (ll > kDampAll) ecor = 1;
      alpha = 1;
    }

    bool converged_now = false;
    for (;;) {
      // Trial: only the first trial of a pass is damped.
      double f = 1;
      for (int e = 0; e < ecor; ++e) f *= 0.5;
      a += alpha * adja * f;
      b += alpha * adjb * f;
      for (int m = 1; m <= kk; ++m) x(kond, m) += adjx(m) * alpha * f;
      ecor = 0;
      if (alpha == 1 || !have_funli1) {
        funli1 = ret.funlik;
        have_funli1 = true;
      }
      ret.funlik = 0;
      terms(st, a, b, emn, ems, kat, kond, catn, cats, x);

      if (alpha == 1 && ll != 1) {
        tnet1 = (std::fabs(adja) + std::fabs(adjb)) / 2;
        tnet = 0;
        for (int m = 1; m <= kk; ++m) tnet += std::fabs(adjx(m));
        tnet = tnet / kk;
        have_tnet1 = true;
        if (tnet1 < kConvAB && tnet < kConvCut) {
          swt = 1;
          converged_now = true;
          break;   // one more pass: the covariance matrix at the estimates
        }
      }

      if (ret.funlik >= funli1) break;
      const double dl = ret.funlik - funli1;
      const bool large = !have_tnet1 || tnet1 == 0;
      const double fundif = large ? std::numeric_limits<double>::infinity()
                                  : std::fabs(dl / tnet1);
      if (std::fabs(alpha) <= kMinAlpha || fundif <= kFunDif) break;
      // The likelihood fell: move back by half of the last trial.
      alpha = -0.5 * std::fabs(alpha);
    }

    if (converged_now) continue;
    if (ll > kMaxPass) {
      ier = 101;
      ctn4.iter = ll;
      return;
    }
  }
}

std::vector<std::pair<const char*, textio::Values>> itrmsg_records(const State& st) {
  static constexpr const char* kNoConvergence =
      "(1X,'procedure does not converge -- 100 iterations --',/,1X,"
      "'this was with marginal data set for condition ',I1)";
  static constexpr const char* kInversion =
      "(1X,'problem with matrix inversion on ',I3,'th iteration',/,"
      "' with marginal data set for condition ',I1)";
  std::vector<std::pair<const char*, textio::Values>> records;
  const auto& ier = st.est.blk6.ier;
  for (int k = 1; k <= 2; ++k) {
    if (ier(k) == 0) continue;
    if (ier(k) > 100) {
      records.push_back({kNoConvergence, {k}});
    } else {
      records.push_back({kInversion, {ier(k), k}});
    }
  }
  return records;
}

void itrmsg(State& st) {
  for (const auto& [layout, values] : itrmsg_records(st)) textio::write(st, kScreen, layout, values);
}

}  // namespace talven::estimation
