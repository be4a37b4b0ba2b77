// Initial estimates of the binormal ROC parameters.
//
// estm1: a, b and the cutoffs of one condition from the straight line that
// the binormal ROC curve becomes in normal-deviate space,
//   Phi^-1(TPF) = a + b Phi^-1(FPF)                (Dorfman and Alf 1969),
// fitted by least squares through the observed operating points.  Fractions
// of exactly 0 or 1 have no finite deviate; they are moved half a case in
// from the border first.
//
// corcoe: the product-moment correlations of the category indices of the
// paired cases, separately for the actually-negative cases (r) and the
// actually-positive cases (rho); they start the bivariate fit.
#include <cmath>

#include "estimation/estimation.hpp"
#include "numeric/normal.hpp"

namespace talven::estimation {

void estm1(double& a, double& b, int kat, const Mat<double, 2, 22>& ofpf,
           const Mat<double, 2, 22>& otpf, Mat<double, 2, 22>& x, double emn,
           double ems, int kond) {
  Vec<double, 22> fpf, tpf, xs;
  for (int i = 1; i <= kat + 1; ++i) {
    fpf(i) = ofpf(kond, i);
    tpf(i) = otpf(kond, i);
  }

  // Deviates of the operating points at the inner boundaries 2..K.  The
  // deviate of a fraction of 0 or 1 would be infinite: such fractions are
  // replaced by the fraction half a case away from the border.
  for (int i = 2; i <= kat; ++i) {
    double d = 0;
    int ie = 0;
    if (fpf(i) == 0) fpf(i) = 1 / (2 * emn);
    if (std::fabs(fpf(i) - 1) < 1e-5) fpf(i) = 1 - 0.5 / emn;
    numeric::zdev(fpf(i), x(kond, i - 1), d, ie);
    if (tpf(i) == 0) tpf(i) = 1 / (2 * ems);
    if (std::fabs(tpf(i) - 1) < 1e-5) tpf(i) = 1 - 1 / (2 * ems);
    numeric::zdev(tpf(i), xs(i - 1), d, ie);
  }

  // The fractions fall with the boundary, so must their deviates: a tied or
  // reversed point is pushed 0.1 below its (possibly adjusted) predecessor.
  for (int i = 2; i <= kat - 1; ++i) {
    if (x(kond, i) >= x(kond, i - 1)) x(kond, i) = x(kond, i - 1) - 0.1;
    if (xs(i) >= xs(i - 1)) xs(i) = xs(i - 1) - 0.1;
  }

  // Least-squares line xs = a + b x through the K - 1 points.
  const int n = kat - 1;
  double sx = 0, sy = 0, sxy = 0, sxx = 0;
  for (int j = 1; j <= n; ++j) {
    sx += x(kond, j);
    sy += xs(j);
    sxy += xs(j) * x(kond, j);
    sxx += x(kond, j) * x(kond, j);
  }
  b = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  a = sy / n - b * (sx / n);

  // Deviates of the false-positive fractions become the cutoffs on the
  // latent scale of the actually-negative cases, in increasing order.
  for (int j = 1; j <= n; ++j) x(kond, j) = -x(kond, j);
}

namespace {

// Product-moment correlation from the sums of the two scores, their squares
// and their products over n cases.  A correlation without variance in one of
// the scores (all cases in one category, or no cases) is undefined; the
// estimation then starts from no correlation.
double correlation(double n, double sx, double sx2, double sy, double sy2, double sxy) {
  const double den = (n * sy2 - sy * sy) * (n * sx2 - sx * sx);
  if (!(den > 0)) return 0;
  return (n * sxy - sx * sy) / std::sqrt(den);
}

}  // namespace

void corcoe(State& st) {
  const auto& kat = st.blk1.kat;
  const auto& vv = st.blk1.vv;
  const auto& ww = st.blk1.ww;
  const auto& sumn = st.blk2.sumn;
  const auto& sums = st.blk2.sums;

  // Scores: the category index i on condition 1 and j on condition 2.  The
  // products of a count and an index are whole numbers; the sums are kept
  // in double precision.
  double sumrx = 0, sumrx2 = 0, sumry = 0, sumry2 = 0, sumrxy = 0;
  double sumpx = 0, sumpx2 = 0, sumpy = 0, sumpy2 = 0, sumpxy = 0;
  for (int i = 1; i <= kat(1); ++i) {
    sumrx += i * sumn(1, i);
    sumrx2 += i * i * sumn(1, i);
    sumpx += i * sums(1, i);
    sumpx2 += i * i * sums(1, i);
  }
  for (int j = 1; j <= kat(2); ++j) {
    sumry += j * sumn(2, j);
    sumry2 += j * j * sumn(2, j);
    sumpy += j * sums(2, j);
    sumpy2 += j * j * sums(2, j);
  }
  for (int i = 1; i <= kat(1); ++i) {
    for (int j = 1; j <= kat(2); ++j) {
      sumrxy += i * j * vv(j, i);
      sumpxy += i * j * ww(j, i);
    }
  }

  st.blk7.r = correlation(st.blk2.emn(1), sumrx, sumrx2, sumry, sumry2, sumrxy);
  st.blk7.rho = correlation(st.blk2.ems(1), sumpx, sumpx2, sumpy, sumpy2, sumpxy);
}

}  // namespace talven::estimation
