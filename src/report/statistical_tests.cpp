// Statistical tests on the fitted binormal ROC curves.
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

  textio::write_free(st, kScreen, {});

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

}  // namespace talven::report
