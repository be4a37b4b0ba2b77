// Packed symmetric matrices: storage modes, Cholesky factorisation and
// inversion in place, and the joint parameter order of the estimates.
//
// The factorisation is the square-root (Cholesky) method for a symmetric
// positive-definite A = T' T, T upper triangular, computed row by row of T
// with double-precision sums; the inverse is A^-1 = T^-1 (T^-1)', with T^-1
// formed in place by back substitution from the last row up (see e.g.
// Golub and Van Loan, Matrix Computations, 4.2).  The relative tolerance eps
// flags a pivot radicand that has lost most of its significant digits
// compared with the original diagonal element; the iterations pass 0.001.
//
// Chosen: a pivot radicand that is not a number is treated like one that is
// not positive (ier = -1), so that a matrix spoilt upstream is never reported
// as inverted.
#include "numeric/packed_matrix.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace talven::numeric {

namespace {

// A place outside the array is a programming error: checked in the test
// builds (TALVEN_CHECK_BOUNDS), where it aborts with the place and the bound.
inline void check_place(long place, long bound, const char* what) {
#ifdef TALVEN_CHECK_BOUNDS
  if (place < 1 || place > bound) {
    std::fprintf(stderr, "talven: index %ld out of range 1..%ld (%s)\n", place, bound, what);
    std::abort();
  }
#else
  (void)place, (void)bound, (void)what;
#endif
}

// 1-based access to a one-dimensional array.
template <class T>
T& at(std::span<T> v, int place) {
  check_place(place, long(v.size()), "packed matrix place");
  return v[size_t(place - 1)];
}

// Place of (i, j), i <= j, in symmetric mode.
inline int sym(int i, int j) { return i + (j * j - j) / 2; }

// Element (i, j) of a full matrix with leading dimension ld, 1-based.
template <class T>
T& full(std::span<T> m, int ld, int i, int j) {
  check_place(i, ld, "full matrix row");
  return at(m, ld * (j - 1) + i);
}

}  // namespace

void aloc(int i, int j, int& ir, int n, int ms) {
  if (ms <= 0) {
    ir = n * (j - 1) + i;
  } else if (ms == 1) {
    ir = (i < j) ? i + (j * j - j) / 2 : j + (i * i - i) / 2;
  } else {
    ir = (i == j) ? i : 0;
  }
}

void mstr(std::span<const double> a, std::span<double> r, int n, int msa, int msr) {
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      if (msr != 0 && i > j) continue;
      int ir = 0;
      aloc(i, j, ir, n, msr);
      if (ir <= 0) continue;
      at(r, ir) = 0.0;
      int ia = 0;
      aloc(i, j, ia, n, msa);
      if (ia > 0) at(r, ir) = at(a, ia);
    }
  }
}

void m2tom1(int n, std::span<const double> xx, int ld, std::span<double> vxx) {
  int k = 0;
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= j; ++i) {
      k = k + 1;
      at(vxx, k) = full(xx, ld, i, j);
    }
  }
}

void m1tom2(int n, std::span<const double> vxx, std::span<double> xx, int ld) {
  int k = 0;
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= j; ++i) {
      k = k + 1;
      full(xx, ld, i, j) = at(vxx, k);
      if (i != j) full(xx, ld, j, i) = full(xx, ld, i, j);
    }
  }
}

void mfsd(std::span<double> a, int n, double eps, int& ier) {
  if (n < 1) {
    ier = -1;
    return;
  }
  ier = 0;
  for (int k = 1; k <= n; ++k) {
    const double tol = std::fabs(eps * at(a, sym(k, k)));
    double dpiv = 0.0;  // 1 / t(k, k)
    for (int i = k; i <= n; ++i) {
      double dsum = 0.0;
      for (int p = 1; p <= k - 1; ++p) dsum += at(a, sym(p, k)) * at(a, sym(p, i));
      dsum = at(a, sym(k, i)) - dsum;
      if (i == k) {
        if (!(dsum > tol)) {
          if (!(dsum > 0.0)) {
            ier = -1;
            return;
          }
          if (ier <= 0) ier = k - 1;
        }
        const double tkk = std::sqrt(dsum);
        at(a, sym(k, k)) = tkk;
        dpiv = 1.0 / tkk;
      } else {
        at(a, sym(k, i)) = dsum * dpiv;
      }
    }
  }
}

void sinv(std::span<double> a, int n, double eps, int& ier) {
  mfsd(a, n, eps, ier);
  if (ier < 0) return;
  // U = T^-1, row by row from the last: U(r,c) = -U(r,r) * sum_{m=r+1..c} T(r,m) U(m,c).
  for (int r = n; r >= 1; --r) {
    const double din = 1.0 / at(a, sym(r, r));
    at(a, sym(r, r)) = din;
    for (int c = n; c >= r + 1; --c) {
      double dsum = 0.0;
      for (int m = r + 1; m <= c; ++m) dsum += at(a, sym(r, m)) * at(a, sym(m, c));
      at(a, sym(r, c)) = -din * dsum;
    }
  }
  // A^-1 = U U': (i, k) = sum_{l=k..n} U(i,l) U(k,l), row i left to right.
  for (int i = 1; i <= n; ++i) {
    for (int k = i; k <= n; ++k) {
      double dsum = 0.0;
      for (int l = k; l <= n; ++l) dsum += at(a, sym(i, l)) * at(a, sym(k, l));
      at(a, sym(i, k)) = dsum;
    }
  }
}

void fillmat(std::span<const double> smallm, int lds, std::span<double> largem, int ldl,
             int cond, int nn1, int nn2) {
  const int p = 2 * cond - 1;  // slot of a
  const int q = 2 * cond;      // slot of b
  const int off = (cond - 1) * (nn1 - 2);
  const int last = cond == 1 ? nn1 : nn2;
  // Large slot of small index l (3..nn(cond)): 6 + off + cutoff number.
  auto slot = [off](int l) { return l + 4 + off; };
  auto s = [&](int i, int j) { return full(smallm, lds, i, j); };
  auto g = [&](int i, int j) -> double& { return full(largem, ldl, i, j); };

  g(p, p) += s(1, 1);
  g(q, q) += s(2, 2);
  g(p, q) += s(1, 2);
  g(q, p) += s(2, 1);
  for (int l1 = 3; l1 <= last; ++l1)
    for (int l2 = 3; l2 <= last; ++l2) g(slot(l1), slot(l2)) += s(l1, l2);
  for (int k = 1; k <= 2; ++k) {
    for (int l = 3; l <= last; ++l) {
      g(2 * cond - 2 + k, slot(l)) += s(k, l);
      g(slot(l), 2 * cond - 2 + k) += s(l, k);
    }
  }
}

}  // namespace talven::numeric
