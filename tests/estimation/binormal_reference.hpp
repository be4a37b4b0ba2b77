// An independent binormal ordinal log-likelihood for the tests: the normal
// distribution from std::erfc in long double, no floor on the category
// probabilities, and derivatives by central differences.
#pragma once

#include <cmath>
#include <vector>

namespace talven::reference {

inline long double Phi(long double x) { return 0.5L * std::erfc(-x / std::sqrt(2.0L)); }

// Parameters of one condition with K categories: theta = (a, b, u(2..K)).
struct BinormalData {
  std::vector<int> neg;   // counts of actually-negative cases, categories 1..K
  std::vector<int> pos;   // counts of actually-positive cases
  int K() const { return int(neg.size()); }
  long double nneg() const { long double s = 0; for (int c : neg) s += c; return s; }
  long double npos() const { long double s = 0; for (int c : pos) s += c; return s; }
};

// Category probabilities of the negatives (pn) and positives (ps).
inline void category_probs(const std::vector<long double>& th, int K,
                           std::vector<long double>& pn, std::vector<long double>& ps) {
  const long double a = th[0], b = th[1];
  auto cn = [&](int i) -> long double {   // Phi at boundary i = 1..K+1
    if (i == 1) return 0;
    if (i == K + 1) return 1;
    return Phi(th[i]);                     // u(i) = th[2 + (i - 2)]
  };
  auto cs = [&](int i) -> long double {
    if (i == 1) return 0;
    if (i == K + 1) return 1;
    return Phi(b * th[i] - a);
  };
  pn.assign(K, 0);
  ps.assign(K, 0);
  for (int h = 1; h <= K; ++h) {
    pn[h - 1] = cn(h + 1) - cn(h);
    ps[h - 1] = cs(h + 1) - cs(h);
  }
}

inline long double loglik(const BinormalData& d, const std::vector<long double>& th) {
  std::vector<long double> pn, ps;
  category_probs(th, d.K(), pn, ps);
  long double L = 0;
  for (int h = 0; h < d.K(); ++h) {
    if (d.neg[h] > 0) L += d.neg[h] * std::log(pn[h]);
    if (d.pos[h] > 0) L += d.pos[h] * std::log(ps[h]);
  }
  return L;
}

inline std::vector<long double> gradient(const BinormalData& d, const std::vector<long double>& th,
                                         long double h = 1e-6L) {
  std::vector<long double> g(th.size());
  for (size_t i = 0; i < th.size(); ++i) {
    auto p = th, m = th;
    p[i] += h;
    m[i] -= h;
    g[i] = (loglik(d, p) - loglik(d, m)) / (2 * h);
  }
  return g;
}

// Expected information of multinomial counts with totals nneg and npos:
// I(s, t) = sum_h N dp_h/ds dp_h/dt / p_h, the derivatives of the category
// probabilities by central differences.
inline std::vector<std::vector<long double>> expected_information(
    const BinormalData& d, const std::vector<long double>& th, long double h = 1e-6L) {
  const size_t n = th.size();
  const int K = d.K();
  std::vector<long double> pn, ps;
  category_probs(th, K, pn, ps);
  std::vector<std::vector<long double>> dpn(n), dps(n);
  for (size_t i = 0; i < n; ++i) {
    auto p = th, m = th;
    p[i] += h;
    m[i] -= h;
    std::vector<long double> pnp, psp, pnm, psm;
    category_probs(p, K, pnp, psp);
    category_probs(m, K, pnm, psm);
    dpn[i].resize(K);
    dps[i].resize(K);
    for (int c = 0; c < K; ++c) {
      dpn[i][c] = (pnp[c] - pnm[c]) / (2 * h);
      dps[i][c] = (psp[c] - psm[c]) / (2 * h);
    }
  }
  std::vector<std::vector<long double>> I(n, std::vector<long double>(n, 0));
  for (size_t s = 0; s < n; ++s) {
    for (size_t t = 0; t < n; ++t) {
      long double v = 0;
      for (int c = 0; c < K; ++c) {
        v += d.nneg() * dpn[s][c] * dpn[t][c] / pn[c] + d.npos() * dps[s][c] * dps[t][c] / ps[c];
      }
      I[s][t] = v;
    }
  }
  return I;
}

}  // namespace talven::reference
