// Independent reference for the tests of the bivariate scoring iteration: the
// bivariate binormal model of a paired (or partially paired) table evaluated
// with exact normal functions (erfc) and bivariate normal rectangle
// probabilities by numerical integration of Plackett's identity
//   Phi2(h, k; rho) = Phi(h) Phi(k) + integral_0^rho phi2(h, k; t) dt
// with composite Gauss-Legendre quadrature.  Nothing here uses the program's
// own normal functions.
#pragma once

#include <cmath>
#include <limits>
#include <vector>

#include "state/state.hpp"

namespace talven::scoring_test {

constexpr double kInf = std::numeric_limits<double>::infinity();

inline double Phi(double x) {
  if (x == kInf) return 1;
  if (x == -kInf) return 0;
  return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

// Gauss-Legendre nodes and weights on [-1, 1] by Newton's method on P_n.
struct GaussLegendre {
  std::vector<double> x, w;
  explicit GaussLegendre(int n) : x(n), w(n) {
    const double pi = std::acos(-1.0);
    for (int i = 0; i < n; ++i) {
      double z = std::cos(pi * (i + 0.75) / (n + 0.5));
      double dp = 0;
      for (int it = 0; it < 100; ++it) {
        double p0 = 1, p1 = z;
        for (int k = 2; k <= n; ++k) {
          double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
          p0 = p1;
          p1 = p2;
        }
        dp = n * (z * p1 - p0) / (z * z - 1);
        double dz = p1 / dp;
        z -= dz;
        if (std::fabs(dz) < 1e-16) break;
      }
      x[i] = z;
      w[i] = 2 / ((1 - z * z) * dp * dp);
    }
  }
};

inline double Phi2(double h, double k, double rho) {
  if (h == -kInf || k == -kInf) return 0;
  if (h == kInf) return Phi(k);
  if (k == kInf) return Phi(h);
  static const GaussLegendre gl(20);
  const double pi = std::acos(-1.0);
  const int panels = 16;
  double sum = 0;
  for (int p = 0; p < panels; ++p) {
    const double lo = rho * p / panels, hi = rho * (p + 1) / panels;
    const double mid = (lo + hi) / 2, half = (hi - lo) / 2;
    for (size_t q = 0; q < gl.x.size(); ++q) {
      const double t = mid + half * gl.x[q];
      const double s = 1 - t * t;
      sum += half * gl.w[q] * std::exp(-(h * h + k * k - 2 * t * h * k) / (2 * s)) /
             (2 * pi * std::sqrt(s));
    }
  }
  return Phi(h) * Phi(k) + sum;
}

// A table: counts(j, i) of category j of condition 2 and i of condition 1,
// row k2 + 1 the cases with a condition-1 result only, column k1 + 1 those
// with a condition-2 result only.
struct Table {
  int k1 = 0, k2 = 0;
  std::vector<std::vector<int>> neg, pos;   // [j-1][i-1], (k2+1) x (k1+1)
};

// Parameters in slot order: a1, b1, a2, b2, rho, r, the k1 - 1 cutoffs of
// condition 1, the k2 - 1 of condition 2.
using Theta = std::vector<double>;

struct Cells {
  std::vector<std::vector<double>> R, P;   // [i-1][j-1]
};

inline double u_of(const Table& t, const Theta& th, int cond, int i) {
  const int K = cond == 1 ? t.k1 : t.k2;
  if (i <= 1) return -kInf;
  if (i >= K + 1) return kInf;
  return th[size_t(6 + (cond == 1 ? 0 : t.k1 - 1) + (i - 2))];
}

inline Cells cells(const Table& t, const Theta& th) {
  Cells c;
  c.R.assign(size_t(t.k1), std::vector<double>(size_t(t.k2)));
  c.P = c.R;
  auto tp = [&](int cond, int i) {
    const double u = u_of(t, th, cond, i);
    if (std::isinf(u)) return u;
    return th[size_t(2 * cond - 1)] * u - th[size_t(2 * cond - 2)];
  };
  for (int i = 1; i <= t.k1; ++i)
    for (int j = 1; j <= t.k2; ++j) {
      auto rect = [&](auto bound, double corr) {
        return Phi2(bound(1, i + 1), bound(2, j + 1), corr) - Phi2(bound(1, i), bound(2, j + 1), corr) -
               Phi2(bound(1, i + 1), bound(2, j), corr) + Phi2(bound(1, i), bound(2, j), corr);
      };
      c.R[size_t(i - 1)][size_t(j - 1)] = rect([&](int k, int b) { return u_of(t, th, k, b); }, th[5]);
      c.P[size_t(i - 1)][size_t(j - 1)] = rect(tp, th[4]);
    }
  return c;
}

// The log-likelihood of the whole table: the paired cells and, when
// with_unpaired, the cases with one result only under each condition's own
// binormal model.
inline double loglik(const Table& t, const Theta& th, bool with_unpaired = true) {
  const Cells c = cells(t, th);
  double L = 0;
  for (int i = 1; i <= t.k1; ++i)
    for (int j = 1; j <= t.k2; ++j) {
      const int v = t.neg[size_t(j - 1)][size_t(i - 1)];
      const int w = t.pos[size_t(j - 1)][size_t(i - 1)];
      if (v) L += v * std::log(c.R[size_t(i - 1)][size_t(j - 1)]);
      if (w) L += w * std::log(c.P[size_t(i - 1)][size_t(j - 1)]);
    }
  if (!with_unpaired) return L;
  for (int cond = 1; cond <= 2; ++cond) {
    const int K = cond == 1 ? t.k1 : t.k2;
    const double a = th[size_t(2 * cond - 2)], b = th[size_t(2 * cond - 1)];
    for (int h = 1; h <= K; ++h) {
      const int n = cond == 1 ? t.neg[size_t(t.k2)][size_t(h - 1)] : t.neg[size_t(h - 1)][size_t(t.k1)];
      const int s = cond == 1 ? t.pos[size_t(t.k2)][size_t(h - 1)] : t.pos[size_t(h - 1)][size_t(t.k1)];
      const double lo = u_of(t, th, cond, h), hi = u_of(t, th, cond, h + 1);
      const double tlo = std::isinf(lo) ? lo : b * lo - a, thi = std::isinf(hi) ? hi : b * hi - a;
      if (n) L += n * std::log(Phi(hi) - Phi(lo));
      if (s) L += s * std::log(Phi(thi) - Phi(tlo));
    }
  }
  return L;
}

// Loads the table and the parameters into the state as the run driver does
// before the bivariate iteration (counts, numbers of categories, case
// counts, pairing flags); the model arrays' fixed entries are left to inivar.
inline void load(State& st, const Table& t, const Theta& th) {
  auto& b1 = st.blk1;
  b1.vv.fill(0);
  b1.ww.fill(0);
  b1.kat(1) = t.k1;
  b1.kat(2) = t.k2;
  for (int k = 1; k <= 2; ++k) {
    b1.nn(k) = b1.kat(k) + 1;
    b1.kk(k) = b1.kat(k) - 1;
  }
  b1.kkil = t.k1 - 2;
  b1.kkjl = t.k2 - 2;
  st.blk2.emn.fill(0);
  st.blk2.ems.fill(0);
  for (int j = 1; j <= t.k2 + 1; ++j)
    for (int i = 1; i <= t.k1 + 1; ++i) {
      const int v = t.neg[size_t(j - 1)][size_t(i - 1)];
      const int w = t.pos[size_t(j - 1)][size_t(i - 1)];
      b1.vv(j, i) = v;
      b1.ww(j, i) = w;
      const int slot = (i <= t.k1 && j <= t.k2) ? 1 : (j == t.k2 + 1 ? 2 : 3);
      if (i == t.k1 + 1 && j == t.k2 + 1) continue;
      st.blk2.emn(slot) += v;
      st.blk2.ems(slot) += w;
    }
  const bool partial = st.blk2.emn(2) + st.blk2.emn(3) + st.blk2.ems(2) + st.blk2.ems(3) > 0;
  st.blkind.overl = partial ? 1 : 0;
  st.blkind.indcrv = st.blkind.overl;
  st.tstor.itests = 2;
  auto& b7 = st.blk7;
  b7.ai(1) = th[0];
  b7.bi(1) = th[1];
  b7.ai(2) = th[2];
  b7.bi(2) = th[3];
  b7.rho = th[4];
  b7.r = th[5];
  b7.ut.fill(0);
  for (int i = 2; i <= t.k1; ++i) b7.ut(1, i) = th[size_t(6 + i - 2)];
  for (int j = 2; j <= t.k2; ++j) b7.ut(2, j) = th[size_t(6 + t.k1 - 1 + j - 2)];
}

// The parameters held in the state, in slot order.
inline Theta theta_of(const State& st) {
  Theta th{st.blk7.ai(1), st.blk7.bi(1), st.blk7.ai(2), st.blk7.bi(2), st.blk7.rho, st.blk7.r};
  for (int i = 2; i <= st.blk1.kat(1); ++i) th.push_back(st.blk7.ut(1, i));
  for (int j = 2; j <= st.blk1.kat(2); ++j) th.push_back(st.blk7.ut(2, j));
  return th;
}

// The model terms of the current parameters with exact normal functions
// (the interior entries; the fixed ones come from inivar).
inline void exact_terms(State& st, const Table& t) {
  auto& m = st.est.scoring.blk3;
  auto& c = st.est.scoring.ctn3;
  const auto& b7 = st.blk7;
  const double r = b7.r, rho = b7.rho;
  m.skp = 1 - rho * rho;
  m.skr = 1 - r * r;
  m.radp = std::sqrt(m.skp);
  m.radr = std::sqrt(m.skr);
  for (int k = 1; k <= 2; ++k)
    for (int i = 2; i <= st.blk1.kat(k); ++i) {
      m.tx(k, i - 1) = b7.bi(k) * b7.ut(k, i) - b7.ai(k);
      m.texpx(k, i) = std::exp(-m.tx(k, i - 1) * m.tx(k, i - 1) / 2);
    }
  const int k1 = t.k1, k2 = t.k2;
  auto u1 = [&](int i) { return b7.ut(1, i); };
  auto u2 = [&](int j) { return b7.ut(2, j); };
  auto t1 = [&](int i) { return m.tx(1, i - 1); };
  auto t2 = [&](int j) { return m.tx(2, j - 1); };
  for (int i = 2; i <= k1; ++i)
    for (int j = 2; j <= k2; ++j) {
      m.densxy(1, i, j) = std::exp(-(u1(i) * u1(i) + u2(j) * u2(j) - 2 * r * u1(i) * u2(j)) / (2 * m.skr));
      m.densxy(2, i, j) =
          std::exp(-(t1(i) * t1(i) + t2(j) * t2(j) - 2 * rho * t1(i) * t2(j)) / (2 * m.skp));
      m.fxyc(2, i, j) = Phi((t2(j) - rho * t1(i)) / m.radp);
      m.fxyc(4, i, j) = Phi((t1(i) - rho * t2(j)) / m.radp);
    }
  for (int mm = 1; mm <= k1 - 1; ++mm)
    for (int j = 2; j <= k2; ++j) m.fxyc(1, mm, j) = Phi((u2(j) - r * u1(mm + 1)) / m.radr);
  for (int i = 2; i <= k1; ++i)
    for (int mm = 1; mm <= k2 - 1; ++mm) m.fxyc(3, i, mm) = Phi((u1(i) - r * u2(mm + 1)) / m.radr);
  const Cells cl = cells(t, theta_of(st));
  for (int i = 1; i <= k1; ++i)
    for (int j = 1; j <= k2; ++j) {
      c.cpelr(i, j) = cl.R[size_t(i - 1)][size_t(j - 1)];
      c.cpelp(i, j) = cl.P[size_t(i - 1)][size_t(j - 1)];
    }
}

// A table of expected counts (rounded) under the model at th, n paired
// negatives and positives, and (optionally) some cases with one result only.
inline Table expected_table(int k1, int k2, const Theta& th, int npaired, int nsingle) {
  Table t;
  t.k1 = k1;
  t.k2 = k2;
  t.neg.assign(size_t(k2 + 1), std::vector<int>(size_t(k1 + 1), 0));
  t.pos = t.neg;
  const Cells c = cells(t, th);
  for (int i = 1; i <= k1; ++i)
    for (int j = 1; j <= k2; ++j) {
      t.neg[size_t(j - 1)][size_t(i - 1)] = int(std::lround(npaired * c.R[size_t(i - 1)][size_t(j - 1)]));
      t.pos[size_t(j - 1)][size_t(i - 1)] = int(std::lround(npaired * c.P[size_t(i - 1)][size_t(j - 1)]));
    }
  if (nsingle > 0) {
    for (int cond = 1; cond <= 2; ++cond) {
      const int K = cond == 1 ? k1 : k2;
      const double a = th[size_t(2 * cond - 2)], b = th[size_t(2 * cond - 1)];
      for (int h = 1; h <= K; ++h) {
        const double lo = u_of(t, th, cond, h), hi = u_of(t, th, cond, h + 1);
        const double tlo = std::isinf(lo) ? lo : b * lo - a, thi = std::isinf(hi) ? hi : b * hi - a;
        const int n = int(std::lround(nsingle * (Phi(hi) - Phi(lo))));
        const int s = int(std::lround(nsingle * (Phi(thi) - Phi(tlo))));
        if (cond == 1) {
          t.neg[size_t(k2)][size_t(h - 1)] = n;
          t.pos[size_t(k2)][size_t(h - 1)] = s;
        } else {
          t.neg[size_t(h - 1)][size_t(k1)] = n;
          t.pos[size_t(h - 1)][size_t(k1)] = s;
        }
      }
    }
  }
  return t;
}

// The same table with the two conditions exchanged.
inline Table swapped(const Table& t) {
  Table s;
  s.k1 = t.k2;
  s.k2 = t.k1;
  s.neg.assign(size_t(s.k2 + 1), std::vector<int>(size_t(s.k1 + 1), 0));
  s.pos = s.neg;
  for (int j = 0; j <= t.k2; ++j)
    for (int i = 0; i <= t.k1; ++i) {
      s.neg[size_t(i)][size_t(j)] = t.neg[size_t(j)][size_t(i)];
      s.pos[size_t(i)][size_t(j)] = t.pos[size_t(j)][size_t(i)];
    }
  return s;
}

}  // namespace talven::scoring_test
