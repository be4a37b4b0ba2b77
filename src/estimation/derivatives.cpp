// Gradient and expected (Fisher) information of the log-likelihood of the
// paired table of the bivariate binormal model.
//
// The paired table has cells (i, j), i = 1..K1 the category of condition 1,
// j = 1..K2 that of condition 2, with probabilities R(i, j) for the
// actually-negative and P(i, j) for the actually-positive cases, each a
// rectangle probability of a standard bivariate normal distribution.  With
// counts v(i, j) = vv(j, i), w(i, j) = ww(j, i) the log-likelihood is
//   L = sum v ln R + sum w ln P,
// its gradient sum v (dR/ds) / R + sum w (dP/ds) / P, and the expected
// information of the multinomial table
//   I(s, t) = NR sum (dR/ds)(dR/dt) / R + NP sum (dP/ds)(dP/dt) / P,
// NR = emn(1), NP = ems(1) the numbers of paired cases.
//
// The cell derivatives follow from
//   d Phi2(x, y; rho) / dx   = phi(x) Phi((y - rho x) / sqrt(1 - rho^2)),
//   d Phi2(x, y; rho) / drho = phi2(x, y; rho)
// (Plackett 1954), with the conditional normal values held in fxyc and the
// unnormalised densities in texpx and densxy (the model terms of the current
// parameters).  The factors 1/sqrt(2 pi) and 1/(2 pi sqrt(1 - rho^2)) of the
// densities are applied once per sum.
//
// Chosen: 2 pi is used to nine decimals, 6.283185308, as the program has
// always used it; its square and cube are the values the program divides by.
#include <cmath>

#include "estimation/scoring.hpp"
#include "numeric/normal.hpp"

namespace talven::estimation {

namespace {

constexpr double kKappa = 6.283185308;             // 2 pi
constexpr double kKappa2 = 39.47841761466706;      // kappa^2
constexpr double kKappa3 = 248.05021353956445;     // kappa^3
// The information of rho when no cell carries any: the smallest value the
// program lets the diagonal take, so that the matrix stays invertible in
// form.
constexpr double kTinyInformation = 1.087747142933964e-38;

using numeric::xexp;

// Read-only view of the model terms and the paired table, written the way
// the formulas read.
struct Model {
  const State& st;
  const Blk3& m;
  const Ctn3& c;
  int k1, k2, kk1, kk2;
  double nr, np;

  explicit Model(const State& s)
      : st(s), m(s.est.scoring.blk3), c(s.est.scoring.ctn3),
        k1(s.blk1.kat(1)), k2(s.blk1.kat(2)),
        kk1(s.blk1.kat(1) - 1), kk2(s.blk1.kat(2) - 1),
        nr(s.blk2.emn(1)), np(s.blk2.ems(1)) {}

  double R(int i, int j) const { return c.cpelr(i, j); }
  double P(int i, int j) const { return c.cpelp(i, j); }
  double v(int i, int j) const { return st.blk1.vv(j, i); }
  double w(int i, int j) const { return st.blk1.ww(j, i); }
  double e1(int i) const { return m.texpx(1, i); }
  double e2(int j) const { return m.texpx(2, j); }
  double u1(int i) const { return st.blk7.ut(1, i); }
  double u2(int j) const { return st.blk7.ut(2, j); }
  double b1() const { return st.blk7.bi(1); }
  double b2() const { return st.blk7.bi(2); }
  // exp(-u^2/2) at the cutoff m + 1 of each condition.
  double g1(int mm) const { double u = u1(mm + 1); return xexp(-(u * u) / 2); }
  double g2(int mm) const { double u = u2(mm + 1); return xexp(-(u * u) / 2); }
  double A(int mm, int j) const { return m.fxyc(1, mm, j); }
  double C(int i, int j) const { return m.fxyc(2, i, j); }
  double B(int i, int mm) const { return m.fxyc(3, i, mm); }
  double D(int i, int j) const { return m.fxyc(4, i, j); }

  // Cell derivatives, each proportional to the derivative of one cell
  // probability: dP/da1 = Da1/sqrt(kappa), ..., dP/drho =
  // Drho/(kappa radp), dR/dr = Dr/(kappa radr).
  double Da1(int i, int j) const {
    return (C(i, j + 1) - C(i, j)) * e1(i) - (C(i + 1, j + 1) - C(i + 1, j)) * e1(i + 1);
  }
  double Db1(int i, int j) const {
    return (C(i + 1, j + 1) - C(i + 1, j)) * u1(i + 1) * e1(i + 1) -
           (C(i, j + 1) - C(i, j)) * u1(i) * e1(i);
  }
  double Da2(int i, int j) const {
    return (D(i + 1, j) - D(i, j)) * e2(j) - (D(i + 1, j + 1) - D(i, j + 1)) * e2(j + 1);
  }
  double Db2(int i, int j) const {
    return (D(i + 1, j + 1) - D(i, j + 1)) * u2(j + 1) * e2(j + 1) -
           (D(i + 1, j) - D(i, j)) * u2(j) * e2(j);
  }
  double Drho(int i, int j) const {
    return m.densxy(2, i + 1, j + 1) + m.densxy(2, i, j) - m.densxy(2, i + 1, j) -
           m.densxy(2, i, j + 1);
  }
  double Dr(int i, int j) const {
    return m.densxy(1, i + 1, j + 1) + m.densxy(1, i, j) - m.densxy(1, i + 1, j) -
           m.densxy(1, i, j + 1);
  }

  // The cell derivative of a curve parameter of the positives by slot
  // (1 a1, 2 b1, 3 a2, 4 b2).
  double Dcurve(int s, int i, int j) const {
    switch (s) {
      case 1: return Da1(i, j);
      case 2: return Db1(i, j);
      case 3: return Da2(i, j);
      default: return Db2(i, j);
    }
  }

  // Slot of cutoff m of condition 1 and of condition 2.
  int slot1(int mm) const { return 6 + mm; }
  int slot2(int mm) const { return 6 + kk1 + mm; }
};

// Stores an entry of the information matrix and its mirror.
void put(State& st, int s, int t, double value) {
  auto& sopneg = st.est.scoring.blk4.sopneg;
  sopneg(s, t) = value;
  sopneg(t, s) = value;
}

// sum over the cells of Dx * Dy / P for two curve parameters.
template <class F, class G>
double cell_sum_p(const Model& md, F dx, G dy) {
  double sum = 0;
  for (int i = 1; i <= md.k1; ++i)
    for (int j = 1; j <= md.k2; ++j) sum += dx(i, j) * dy(i, j) / md.P(i, j);
  return sum;
}

// Information of a parameter of the positives, given by its cell
// derivative d (carrying the factor 1/sqrt(kappa) or 1/(kappa radp)), with
// every cutoff of both conditions: sum over the two cells that each cutoff
// separates.  denom is kappa for a curve parameter and sqrt(skp kappa^3)
// for rho.
template <class F>
void with_cutoffs_p(State& st, const Model& md, int s, F d, double denom) {
  for (int mm = 1; mm <= md.kk1; ++mm) {
    double sum = 0;
    for (int j = 1; j <= md.k2; ++j)
      sum += (d(mm, j) / md.P(mm, j) - d(mm + 1, j) / md.P(mm + 1, j)) *
             (md.C(mm + 1, j + 1) - md.C(mm + 1, j)) * md.e1(mm + 1);
    put(st, s, md.slot1(mm), md.np * md.b1() * sum / denom);
  }
  for (int mm = 1; mm <= md.kk2; ++mm) {
    double sum = 0;
    for (int i = 1; i <= md.k1; ++i)
      sum += (d(i, mm) / md.P(i, mm) - d(i, mm + 1) / md.P(i, mm + 1)) *
             (md.D(i + 1, mm + 1) - md.D(i, mm + 1)) * md.e2(mm + 1);
    put(st, s, md.slot2(mm), md.np * md.b2() * sum / denom);
  }
}

// Row s (1..4) of the information of the curve parameters: with the curve
// parameters after it, with rho, and with every cutoff.
void curve_row(State& st, int s) {
  const Model md(st);
  const auto& k = st.est.scoring.blk3;
  auto ds = [&](int i, int j) { return md.Dcurve(s, i, j); };
  for (int t = s + 1; t <= 4; ++t) {
    auto dt = [&](int i, int j) { return md.Dcurve(t, i, j); };
    put(st, t, s, md.np * cell_sum_p(md, dt, ds) / kKappa);
  }
  auto drho = [&](int i, int j) { return md.Drho(i, j); };
  put(st, 5, s, md.np * cell_sum_p(md, drho, ds) / std::sqrt(k.skp * kKappa3));
  with_cutoffs_p(st, md, s, ds, kKappa);
}

}  // namespace

void first(State& st) {
  const Model md(st);
  const auto& k = st.est.scoring.blk3;
  auto& fop = st.est.scoring.blk4.fop;
  const double rk = std::sqrt(kKappa);

  double sa1 = 0, sb1 = 0, sa2 = 0, sb2 = 0;
  for (int i = 1; i <= md.k1; ++i)
    for (int j = 1; j <= md.k2; ++j) {
      const double wp = md.w(i, j) / md.P(i, j);
      sa1 += wp * md.Da1(i, j);
      sb1 += wp * md.Db1(i, j);
      sa2 += wp * md.Da2(i, j);
      sb2 += wp * md.Db2(i, j);
    }
  fop(1) = sa1 / rk;
  fop(2) = sb1 / rk;
  fop(3) = sa2 / rk;
  fop(4) = sb2 / rk;

  double sr = 0, srho = 0;
  for (int i = 1; i <= md.k1; ++i)
    for (int j = 1; j <= md.k2; ++j) sr += md.v(i, j) * md.Dr(i, j) / md.R(i, j);
  fop(6) = sr / (kKappa * k.radr);
  for (int i = 1; i <= md.k1; ++i)
    for (int j = 1; j <= md.k2; ++j) srho += md.w(i, j) * md.Drho(i, j) / md.P(i, j);
  fop(5) = srho / (kKappa * k.radp);

  // A cutoff moves probability between the two categories it separates.
  for (int mm = 1; mm <= md.kk1; ++mm) {
    double sneg = 0, spos = 0;
    for (int j = 1; j <= md.k2; ++j) {
      sneg += (md.v(mm, j) / md.R(mm, j) - md.v(mm + 1, j) / md.R(mm + 1, j)) *
              (md.A(mm, j + 1) - md.A(mm, j)) * md.g1(mm);
      spos += (md.w(mm, j) / md.P(mm, j) - md.w(mm + 1, j) / md.P(mm + 1, j)) *
              (md.C(mm + 1, j + 1) - md.C(mm + 1, j)) * md.e1(mm + 1);
    }
    fop(md.slot1(mm)) = (sneg + md.b1() * spos) / rk;
  }
  for (int mm = 1; mm <= md.kk2; ++mm) {
    double sneg = 0, spos = 0;
    for (int i = 1; i <= md.k1; ++i) {
      sneg += (md.v(i, mm) / md.R(i, mm) - md.v(i, mm + 1) / md.R(i, mm + 1)) *
              (md.B(i + 1, mm) - md.B(i, mm)) * md.g2(mm);
      spos += (md.w(i, mm) / md.P(i, mm) - md.w(i, mm + 1) / md.P(i, mm + 1)) *
              (md.D(i + 1, mm + 1) - md.D(i, mm + 1)) * md.e2(mm + 1);
    }
    fop(md.slot2(mm)) = (sneg + md.b2() * spos) / rk;
  }
}

void second(State& st) {
  const Model md(st);
  const auto& k = st.est.scoring.blk3;
  auto& sopneg = st.est.scoring.blk4.sopneg;

  double s11 = 0, s22 = 0, s33 = 0, s44 = 0, s55 = 0, s66 = 0;
  for (int i = 1; i <= md.k1; ++i)
    for (int j = 1; j <= md.k2; ++j) {
      const double p = md.P(i, j);
      const double da1 = md.Da1(i, j), db1 = md.Db1(i, j);
      const double da2 = md.Da2(i, j), db2 = md.Db2(i, j);
      const double drho = md.Drho(i, j), dr = md.Dr(i, j);
      s11 += da1 * da1 / p;
      s22 += db1 * db1 / p;
      s33 += da2 * da2 / p;
      s44 += db2 * db2 / p;
      s55 += drho * drho / p;
      s66 += dr * dr / md.R(i, j);
    }
  sopneg(1, 1) = md.np * s11 / kKappa;
  sopneg(2, 2) = md.np * s22 / kKappa;
  sopneg(3, 3) = md.np * s33 / kKappa;
  sopneg(4, 4) = md.np * s44 / kKappa;
  sopneg(6, 6) = md.nr * s66 / (k.skr * kKappa2);
  sopneg(5, 5) = md.np * s55 / (k.skp * kKappa2);
  if (sopneg(5, 5) == 0) sopneg(5, 5) = kTinyInformation;

  for (int mm = 1; mm <= md.kk1; ++mm) {
    double sneg = 0, spos = 0;
    for (int j = 1; j <= md.k2; ++j) {
      const double da = (md.A(mm, j + 1) - md.A(mm, j)) * md.g1(mm);
      const double dc = (md.C(mm + 1, j + 1) - md.C(mm + 1, j)) * md.e1(mm + 1);
      sneg += (1 / md.R(mm + 1, j) + 1 / md.R(mm, j)) * (da * da);
      spos += (1 / md.P(mm + 1, j) + 1 / md.P(mm, j)) * (dc * dc);
    }
    const int s = md.slot1(mm);
    sopneg(s, s) = (md.nr * sneg + md.b1() * md.b1() * md.np * spos) / kKappa;
  }
  for (int mm = 1; mm <= md.kk2; ++mm) {
    double sneg = 0, spos = 0;
    for (int i = 1; i <= md.k1; ++i) {
      const double db = (md.B(i + 1, mm) - md.B(i, mm)) * md.g2(mm);
      const double dd = (md.D(i + 1, mm + 1) - md.D(i, mm + 1)) * md.e2(mm + 1);
      sneg += (1 / md.R(i, mm + 1) + 1 / md.R(i, mm)) * (db * db);
      spos += (1 / md.P(i, mm + 1) + 1 / md.P(i, mm)) * (dd * dd);
    }
    const int s = md.slot2(mm);
    sopneg(s, s) = (md.nr * sneg + md.b2() * md.b2() * md.np * spos) / kKappa;
  }
}

void secnd2(State& st) { curve_row(st, 1); }
void secnd3(State& st) { curve_row(st, 2); }
void secnd4(State& st) { curve_row(st, 3); }
void secnd5(State& st) { curve_row(st, 4); }

void secnd6(State& st) {
  const Model md(st);
  const auto& k = st.est.scoring.blk3;
  const double den_r = std::sqrt(k.skr * kKappa3);
  const double den_p = std::sqrt(k.skp * kKappa3);

  // r with the cutoffs (negatives only).
  for (int mm = 1; mm <= md.kk1; ++mm) {
    double sum = 0;
    for (int j = 1; j <= md.k2; ++j)
      sum += (md.Dr(mm, j) / md.R(mm, j) - md.Dr(mm + 1, j) / md.R(mm + 1, j)) *
             (md.A(mm, j + 1) - md.A(mm, j)) * md.g1(mm);
    put(st, 6, md.slot1(mm), md.nr * sum / den_r);
  }
  for (int mm = 1; mm <= md.kk2; ++mm) {
    double sum = 0;
    for (int i = 1; i <= md.k1; ++i)
      sum += (md.Dr(i, mm) / md.R(i, mm) - md.Dr(i, mm + 1) / md.R(i, mm + 1)) *
             (md.B(i + 1, mm) - md.B(i, mm)) * md.g2(mm);
    put(st, 6, md.slot2(mm), md.nr * sum / den_r);
  }

  // rho with the cutoffs (positives only).
  auto drho = [&](int i, int j) { return md.Drho(i, j); };
  with_cutoffs_p(st, md, 5, drho, den_p);

  // Adjacent cutoffs of condition 1 share the cells of one category.
  const int kkil = st.blk1.kkil;
  const int kkjl = st.blk1.kkjl;
  for (int mm = 1; mm <= kkil; ++mm) {
    double sneg = 0, spos = 0;
    for (int j = 1; j <= md.k2; ++j) {
      sneg += -(md.A(mm + 1, j + 1) - md.A(mm + 1, j)) * md.g1(mm + 1) *
              (md.A(mm, j + 1) - md.A(mm, j)) * md.g1(mm) / md.R(mm + 1, j);
      spos += -(md.C(mm + 2, j + 1) - md.C(mm + 2, j)) * md.e1(mm + 2) *
              (md.C(mm + 1, j + 1) - md.C(mm + 1, j)) * md.e1(mm + 1) / md.P(mm + 1, j);
    }
    put(st, md.slot1(mm), md.slot1(mm) + 1,
        (md.nr * sneg + md.b1() * md.b1() * md.np * spos) / kKappa);
  }
  // Adjacent cutoffs of condition 2.
  for (int mm = 1; mm <= kkjl; ++mm) {
    double sneg = 0, spos = 0;
    for (int i = 1; i <= md.k1; ++i) {
      sneg += -(md.B(i + 1, mm + 1) - md.B(i, mm + 1)) * md.g2(mm + 1) *
              (md.B(i + 1, mm) - md.B(i, mm)) * md.g2(mm) / md.R(i, mm + 1);
      spos += -(md.D(i + 1, mm + 2) - md.D(i, mm + 2)) * md.e2(mm + 2) *
              (md.D(i + 1, mm + 1) - md.D(i, mm + 1)) * md.e2(mm + 1) / md.P(i, mm + 1);
    }
    put(st, md.slot2(mm), md.slot2(mm) + 1,
        (md.nr * sneg + md.b2() * md.b2() * md.np * spos) / kKappa);
  }

  // A cutoff of condition 1 with a cutoff of condition 2: the four cells
  // that both separate.
  for (int mm = 1; mm <= md.kk1; ++mm)
    for (int mp = 1; mp <= md.kk2; ++mp) {
      auto dA = [&](int j) { return md.A(mm, j + 1) - md.A(mm, j); };
      auto dB = [&](int i) { return md.B(i + 1, mp) - md.B(i, mp); };
      auto dC = [&](int j) { return md.C(mm + 1, j + 1) - md.C(mm + 1, j); };
      auto dD = [&](int i) { return md.D(i + 1, mp + 1) - md.D(i, mp + 1); };
      const double pos =
          md.np * md.b1() * md.b2() * md.e1(mm + 1) * md.e2(mp + 1) *
          (dD(mm) * (dC(mp) / md.P(mm, mp) - dC(mp + 1) / md.P(mm, mp + 1)) -
           dD(mm + 1) * (dC(mp) / md.P(mm + 1, mp) - dC(mp + 1) / md.P(mm + 1, mp + 1)));
      const double neg =
          md.nr * md.g1(mm) * md.g2(mp) *
          (dB(mm) * (dA(mp) / md.R(mm, mp) - dA(mp + 1) / md.R(mm, mp + 1)) -
           dB(mm + 1) * (dA(mp) / md.R(mm + 1, mp) - dA(mp + 1) / md.R(mm + 1, mp + 1)));
      put(st, md.slot1(mm), md.slot2(mp), (pos + neg) / kKappa);
    }
}

}  // namespace talven::estimation
