// Merging of two adjacent categories when the bivariate scoring iteration
// stalls on a cell that holds cases but has (almost) no probability under the
// current parameters.  Of the merges around the offending cell, the one that
// moves the empirical ROC curve least (the shortest distance between the two
// operating points that become one) and leaves the data usable is made.
#include <cmath>
#include <initializer_list>
#include <utility>

#include "prep/prep.hpp"
#include "textio/format.hpp"

namespace talven::prep {

namespace {

// A merge candidate: (distance, category c merged into c - 1, condition as
// -1.0 for condition 1 or +1.0 for condition 2).
void add_candidate(Mat<double, 3, 4>& cand, int& num, double distance, int c, int cond) {
  ++num;
  cand(1, num) = distance;
  cand(2, num) = c;
  cand(3, num) = cond == 1 ? -1.0 : 1.0;
}

// The candidates of condition k around its category i.
void candidates(const State& st, int k, int i, Mat<double, 3, 4>& cand, int& num) {
  const auto& b1 = st.blk1;
  const int kat = b1.kat(k);
  if (i == 1) {
    add_candidate(cand, num, std::fmin(dist(st, k, 2, 3), dist(st, k, 1, 2)), 2, k);
  } else if (i == kat) {
    add_candidate(cand, num, std::fmin(dist(st, k, kat, b1.nn(k)), dist(st, k, b1.kk(k), kat)),
                  kat, k);
  } else {
    add_candidate(cand, num, dist(st, k, i, i - 1), i, k);
    add_candidate(cand, num, dist(st, k, i + 1, i + 2), i + 1, k);
  }
}

// Merge category c of condition k into category c - 1 in vv and ww; the
// categories above move one place down and the top one is cleared.
void merge(State& st, int k, int c) {
  auto& b1 = st.blk1;
  const int indcrv = st.blkind.indcrv;
  const int top = b1.kat(k) + indcrv;
  const int other = b1.kat(3 - k) + indcrv;
  for (auto* mat : {&b1.vv, &b1.ww}) {
    auto& m = *mat;
    for (int o = 1; o <= other; ++o) {
      int& low = k == 1 ? m(o, c - 1) : m(c - 1, o);
      low += k == 1 ? m(o, c) : m(c, o);
      for (int q = c; q < top; ++q) {
        if (k == 1)
          m(o, q) = m(o, q + 1);
        else
          m(q, o) = m(q + 1, o);
      }
      if (k == 1)
        m(o, top) = 0;
      else
        m(top, o) = 0;
    }
  }
  // The cutpoint between the two merged categories goes.
  auto& zz = st.prep.op.zz;
  for (int j = c - 1; j <= b1.kat(k) - 2; ++j) zz(k, j) = zz(k, j + 1);
  b1.kat(k) -= 1;
}

}  // namespace

double dist(const State& st, int icon, int n1, int n2) {
  const auto& fpf = st.blk2.fpf;
  const auto& tpf = st.blk2.tpf;
  const double df = fpf(icon, n1) - fpf(icon, n2);
  const double dt = tpf(icon, n1) - tpf(icon, n2);
  return std::sqrt(df * df + dt * dt);
}

void cmpct(int nn, int kat, const Mat<double, 2, 22>& fpf1, const Mat<double, 2, 22>& tpf1,
           Mat<double, 2, 22>& fpf2, Mat<double, 2, 22>& tpf2, int kond) {
  fpf2.fill(0);
  tpf2.fill(0);
  for (int j = 1; j <= nn - 1; ++j) {
    fpf2(1, j) = fpf1(kond, j);
    tpf2(1, j) = tpf1(kond, j);
  }
  for (int j = nn; j <= kat; ++j) {
    fpf2(1, j) = fpf1(kond, j + 1);
    tpf2(1, j) = tpf1(kond, j + 1);
  }
}

void sort3(int num, Mat<double, 3, 4>& f2) {
  for (int i = 1; i < num; ++i) {
    int m = i;
    for (int j = i + 1; j <= num; ++j)
      if (f2(1, j) < f2(1, m)) m = j;
    if (m != i)
      for (int r = 1; r <= 3; ++r) std::swap(f2(r, i), f2(r, m));
  }
}

void tpffpf(State& st) {
  auto& b1 = st.blk1;
  auto& b2 = st.blk2;
  for (int k = 1; k <= st.tstor.itests; ++k) {
    const int kat = b1.kat(k);
    // Cumulated from the top category down; the division comes last.
    double an = 0, as = 0;
    for (int j = kat; j >= 1; --j) {
      an += b2.sumn(k, j);
      as += b2.sums(k, j);
      b2.fpf(k, j) = an;
      b2.tpf(k, j) = as;
    }
    const double totn = b2.emn(1) + b2.emn(k + 1);
    const double tots = b2.ems(1) + b2.ems(k + 1);
    for (int j = 1; j <= kat; ++j) {
      // A group without a case has no fractions: they stay 0 and the
      // condition is degenerate.
      b2.fpf(k, j) = totn != 0 ? b2.fpf(k, j) / totn : 0.0;
      b2.tpf(k, j) = tots != 0 ? b2.tpf(k, j) / tots : 0.0;
    }
    for (int j = kat + 1; j <= 22; ++j) {
      b2.fpf(k, j) = 0;
      b2.tpf(k, j) = 0;
    }
  }
}

void trunct(State& st, int ix, int iy, int& iu) {
  auto& b1 = st.blk1;
  iu = 1;

  Mat<double, 3, 4> cand;
  int num = 0;
  candidates(st, 1, ix, cand, num);
  candidates(st, 2, iy, cand, num);
  sort3(num, cand);

  for (int i = 1; i <= num; ++i) {
    const int c = int(cand(2, i));
    const int k = cand(3, i) < 0 ? 1 : 2;
    Mat<double, 2, 22> fpf2, tpf2;
    cmpct(c, b1.kat(k), st.blk2.fpf, st.blk2.tpf, fpf2, tpf2, k);
    b1.kk(k) = b1.kat(k) - 1;
    int iclass = 0, icon = 0;
    Mat<int, 2, 22> iary;
    check(iclass, b1.kk(k), fpf2, tpf2, icon, iary, 1);
    if (iclass != 0) {
      textio::report_free(st, {k == 1 ? "Collapsing condition 1 data would cause degene"
                                      : "Collapsing condition 2 data would cause degene"});
      stage_notice(st, Severity::Info,
                   "collapsing two categories of condition " + std::to_string(k) + " would make its data degenerate");
      continue;
    }
    textio::report_free(st, {k == 1 ? "Collapsing data for condition 1"
                                    : "Collapsing data for condition 2"});
    merge(st, k, c);
    clapse(st);
    tpffpf(st);
    if (st.io.nout == 3) textio::write_free(st, 3, {"Restarting with collapsed data"});
    textio::write_free(st, kScreen, {"Restarting with collapsed data"});
    stage_notice(st, Severity::Info,
                 "two categories of condition " + std::to_string(k) + " were collapsed, and the fit restarted");
    return;
  }
  iu = 2;
}

}  // namespace talven::prep
