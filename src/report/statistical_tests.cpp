// Statistical tests on the fitted binormal ROC curves, and the model terms of
// the bivariate binormal model evaluated before each scoring pass.
//
// Az = Phi(a / sqrt(1 + b^2)) is the area under the binormal ROC curve; its
// variance and the covariance of two areas follow by the delta method from
// the covariance matrix of (a1, b1, a2, b2) (Metz, Wang and Kronman 1984;
// Metz and Kronman 1980 for the bivariate chi-square test of (a, b)).  The
// TPF test compares the two fitted curves at one false-positive fraction on
// the probit scale (McNeil and Hanley 1984); the interval of the difference
// of the two TPFs themselves follows from the same covariances by the delta
// method.
#include <cmath>

#include "estimation/scoring.hpp"
#include "numeric/bivariate_normal.hpp"
#include "numeric/normal.hpp"
#include "report/report.hpp"
#include "report/report_units.hpp"
#include "textio/format.hpp"

namespace talven::report {

namespace {

// Two-tailed p-value of a standard normal statistic from p = Phi(stat).
double two_tailed(double p) { return p < 0.5 ? 2.0 * p : 2.0 * (1.0 - p); }

}  // namespace

void test(State& st) {
  auto& kat = st.blk1.kat;
  auto& ksn = st.blk1.ksn;
  auto& ai = st.blk7.ai;
  auto& bi = st.blk7.bi;
  auto& b8 = st.blk8;
  const auto& vcov = st.est.scoring.blk4.vcov;
  const int itests = st.tstor.itests;

  // Conditions rating in opposite directions: the decision variables of the
  // two conditions are then negatively related.
  if (!((ksn(1) == 1 && ksn(2) == 1) || (ksn(1) == kat(1) && ksn(2) == kat(2)))) {
    st.blk7.r = -st.blk7.r;
    st.blk7.rho = -st.blk7.rho;
  }

  textio::write_free(st, 6, {});

  // Variances of the differences of the a's and of the b's, and the
  // correlation of those two differences.
  const double va = vcov(1, 1) + vcov(3, 3) - 2.0 * vcov(1, 3);
  const double vb = vcov(2, 2) + vcov(4, 4) - 2.0 * vcov(2, 4);
  double rdata = 0;
  if (itests >= 2) rdata = (vcov(1, 2) + vcov(3, 4) - (vcov(1, 4) + vcov(2, 3))) / std::sqrt(va * vb);

  Vec<double, 2> work, adev, den;
  for (int c = 1; c <= itests && c <= 2; ++c) {
    const double a = ai(c), b = bi(c);
    const int ix = 2 * c - 1, iy = 2 * c;
    work(c) = b * b + 1.0;
    adev(c) = a / std::sqrt(work(c));
    numeric::ndtr(adev(c), b8.az(c), den(c));
    const double w = work(c), phi = den(c);
    b8.vaz(c) = phi * phi *
                (vcov(ix, ix) / w + a * a * b * b * vcov(iy, iy) / (w * w * w) -
                 2.0 * a * b * vcov(ix, iy) / (w * w));
  }
  if (itests < 2) return;

  const double w1 = work(1), w2 = work(2);
  const double a1 = ai(1), b1 = bi(1), a2 = ai(2), b2 = bi(2);
  b8.covaz = den(1) * den(2) *
             (vcov(1, 3) / std::sqrt(w1 * w2) - a2 * b2 * vcov(1, 4) / std::sqrt(w1 * (w2 * w2 * w2)) -
              a1 * b1 * vcov(2, 3) / std::sqrt(w2 * (w1 * w1 * w1)) +
              a1 * b1 * a2 * b2 * vcov(2, 4) / std::sqrt((w1 * w2) * (w1 * w2) * (w1 * w2)));
  b8.rarea = b8.covaz / std::sqrt(b8.vaz(1) * b8.vaz(2));

  double p = 0, d = 0;
  if (st.blk1.tcode == 2) {
    // Difference of the two areas.
    b8.zstat = (b8.az(1) - b8.az(2)) / std::sqrt(b8.vaz(1) + b8.vaz(2) - 2.0 * b8.covaz);
    numeric::ndtr(b8.zstat, p, d);
    b8.zlevel = two_tailed(p);
  } else if (st.blk1.tcode == 3) {
    // Difference of the two TPFs at FPF = fp, on the probit scale.
    double z = 0, dz = 0;
    int ie = 0;
    numeric::zdev(1.0 - st.blk1.fp, z, dz, ie);
    const double xtpfx = z * b1 - a1;
    const double ytpfy = z * b2 - a2;
    const double vtpx = z * z * vcov(2, 2) + vcov(1, 1) - 2.0 * z * vcov(1, 2);
    const double vtpy = z * z * vcov(4, 4) + vcov(3, 3) - 2.0 * z * vcov(3, 4);
    const double covtp = vcov(1, 3) - z * vcov(1, 4) - z * vcov(2, 3) + z * z * vcov(2, 4);
    const double s = std::sqrt(vtpx + vtpy - 2.0 * covtp);
    b8.tpstat = (xtpfx - ytpfy) / s;
    numeric::ndtr(b8.tpstat, p, d);
    b8.tplevl = two_tailed(p);
    b8.tps = s;
    b8.tpeta = ((a2 - a1) - (b2 - b1) * z) / 2.0;
    // The 95% interval of TPF(2) - TPF(1) = Phi(-ytpfy) - Phi(-xtpfx) by the
    // delta method: each TPF's deviate has the variance vtpx or vtpy, the two
    // the covariance covtp, and the derivative of Phi(-x) with respect to -x
    // is the normal density phi(x).
    constexpr double k196 = double(1.96f);
    double tpf1 = 0, tpf2 = 0, den1 = 0, den2 = 0;
    numeric::ndtr(xtpfx, tpf1, den1);
    numeric::ndtr(ytpfy, tpf2, den2);
    const double vdiff = den1 * den1 * vtpx + den2 * den2 * vtpy - 2.0 * den1 * den2 * covtp;
    const double tpci = k196 * std::sqrt(vdiff);
    b8.tpup = (tpf1 - tpf2) + tpci;
    b8.tplow = (tpf1 - tpf2) - tpci;
  } else {
    // Bivariate chi-square test of (a1, b1) = (a2, b2), 2 degrees of freedom.
    const double da = a1 - a2, db = b1 - b2;
    b8.xstat = (da * da / va + db * db / vb - 2.0 * rdata * da * db / (std::sqrt(va) * std::sqrt(vb))) *
               (1.0 / (1.0 - rdata * rdata));
    b8.plevel = xexp(-b8.xstat / 2.0);
  }
}

void trms(State& st) {
  auto& sc = st.est.scoring;
  auto& b3 = sc.blk3;
  auto& c3 = sc.ctn3;
  auto& kat = st.blk1.kat;
  auto& nn = st.blk1.nn;
  auto& ut = st.blk7.ut;
  auto& ai = st.blk7.ai;
  auto& bi = st.blk7.bi;
  double& rho = st.blk7.rho;
  double& r = st.blk7.r;

  // Keep the correlations inside the open interval (-1, 1) and away from an
  // exact zero, in single precision.
  constexpr double kMax = double(0.9999f);
  constexpr double kTiny = double(1e-5f);
  if (rho > kMax) rho = kMax;
  if (r > kMax) r = kMax;
  if (rho < -kMax) rho = -kMax;
  if (r < -kMax) r = -kMax;
  if (rho == 0) rho = kTiny;
  if (r == 0) r = kTiny;

  b3.skp = 1.0 - rho * rho;
  b3.skr = 1.0 - r * r;
  b3.radp = std::sqrt(b3.skp);
  b3.radr = std::sqrt(b3.skr);

  // Bounds of the actually-positive cases on their own scale.
  for (int k = 1; k <= 2; ++k) {
    for (int i = 2; i <= kat(k); ++i) {
      b3.tx(k, i - 1) = bi(k) * ut(k, i) - ai(k);
      b3.texpx(k, i) = xexp(-b3.tx(k, i - 1) * b3.tx(k, i - 1) * 0.5);
    }
  }

  double d = 0;
  // Conditional distribution of one condition's decision variable given the
  // other at a bound, actually-negative cases.
  for (int m = 1; m <= kat(1) - 1; ++m)
    for (int j = 2; j <= kat(2); ++j)
      numeric::ndtr((ut(2, j) - r * ut(1, m + 1)) / b3.radr, b3.fxyc(1, m, j), d);
  for (int i = 2; i <= kat(1); ++i)
    for (int m = 1; m <= kat(2) - 1; ++m)
      numeric::ndtr((ut(1, i) - r * ut(2, m + 1)) / b3.radr, b3.fxyc(3, i, m), d);

  // Bivariate densities (up to their constant) and the conditional values
  // of the actually-positive cases.
  for (int i = 2; i <= kat(1); ++i) {
    for (int j = 2; j <= kat(2); ++j) {
      const double u1 = ut(1, i), u2 = ut(2, j);
      const double t1 = b3.tx(1, i - 1), t2 = b3.tx(2, j - 1);
      b3.densxy(1, i, j) = xexp(-(u1 * u1 + u2 * u2 - 2.0 * r * u1 * u2) / (2.0 * b3.skr));
      b3.densxy(2, i, j) = xexp(-(t1 * t1 + t2 * t2 - 2.0 * rho * t1 * t2) / (2.0 * b3.skp));
      numeric::ndtr((t2 - rho * t1) / b3.radp, b3.fxyc(2, i, j), d);
      numeric::ndtr((t1 - rho * t2) / b3.radp, b3.fxyc(4, i, j), d);
    }
  }

  if (sc.ctn4.iter >= 2) return;

  // First pass: the cumulative probabilities at every pair of bounds, the
  // cell probabilities of the paired table and its log-likelihood.
  for (int i = 2; i <= kat(1); ++i) {
    numeric::ndtr(ut(1, i), c3.elr(i, nn(2)), d);
    numeric::ndtr(b3.tx(1, i - 1), c3.elp(i, nn(2)), d);
  }
  for (int j = 2; j <= kat(2); ++j) {
    numeric::ndtr(ut(2, j), c3.elr(nn(1), j), d);
    numeric::ndtr(b3.tx(2, j - 1), c3.elp(nn(1), j), d);
  }
  int ier = 0;
  for (int i = 2; i <= kat(1); ++i) {
    for (int j = 2; j <= kat(2); ++j) {
      numeric::mdbnor(ut(1, i), ut(2, j), r, c3.elr(i, j), ier);
      numeric::mdbnor(b3.tx(1, i - 1), b3.tx(2, j - 1), rho, c3.elp(i, j), ier);
    }
  }
  constexpr double kFloor = double(1e-7f);
  for (int i = 1; i <= kat(1); ++i) {
    for (int j = 1; j <= kat(2); ++j) {
      c3.cpelr(i, j) = c3.elr(i + 1, j + 1) - c3.elr(i, j + 1) - c3.elr(i + 1, j) + c3.elr(i, j);
      c3.cpelp(i, j) = c3.elp(i + 1, j + 1) - c3.elp(i, j + 1) - c3.elp(i + 1, j) + c3.elp(i, j);
      if (c3.cpelr(i, j) < kFloor) c3.cpelr(i, j) = kFloor;
      if (c3.cpelp(i, j) < kFloor) c3.cpelp(i, j) = kFloor;
    }
  }
  st.est.mle_ret.funlik = estimation::vlogl(kat, st.blk1.vv, st.blk1.ww, c3.cpelr, c3.cpelp);
}

}  // namespace talven::report
