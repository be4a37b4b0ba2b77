// The model terms of the bivariate binormal model (Metz, Wang and Kronman
// 1984) at the current parameters, evaluated before each scoring pass: the
// bounds of the actually-positive cases on their own scale, the conditional
// normal probabilities and the bivariate densities at each pair of bounds
// that the gradient and the information use, and on the first pass the
// cell probabilities of the paired table,
//   P(i, j) = Phi2(u1(i+1), u2(j+1)) - Phi2(u1(i), u2(j+1))
//           - Phi2(u1(i+1), u2(j)) + Phi2(u1(i), u2(j)),
// with the log-likelihood of the table.
#include <cmath>

#include "estimation/scoring.hpp"
#include "numeric/bivariate_normal.hpp"
#include "numeric/normal.hpp"

namespace talven::estimation {

using numeric::xexp;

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
  st.est.mle_ret.funlik = vlogl(kat, st.blk1.vv, st.blk1.ww, c3.cpelr, c3.cpelp);
}

}  // namespace talven::estimation
