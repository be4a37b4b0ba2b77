// Tests of the packed symmetric matrix routines: the storage map, mode
// conversion, packing and unpacking, the Cholesky factorisation and the
// inversion with their status codes (checked by residuals in the manner of
// LAPACK's dppt03: ||I - A inv(A)|| scaled by n ||A|| ||inv(A)|| eps), and
// the placing of one condition's matrix into the joint parameter order.
#include "numeric/packed_matrix.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

// The program's own 1-based arrays, as the estimation passes them.
#include "state/array.hpp"

namespace talven::numeric {
namespace {

using Full = std::vector<double>;  // n x n, column-major, 0-based storage

double& el(Full& m, int n, int i, int j) { return m[size_t((i - 1) + n * (j - 1))]; }
double el(const Full& m, int n, int i, int j) { return m[size_t((i - 1) + n * (j - 1))]; }

// Place of (i, j), i <= j, in symmetric mode, written out independently.
int place(int i, int j) { return j * (j - 1) / 2 + i; }

std::vector<double> pack(const Full& m, int n) {
  std::vector<double> v;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= j; ++i) v.push_back(el(m, n, i, j));
  return v;
}

Full unpack(const std::vector<double>& v, int n) {
  Full m(size_t(n) * size_t(n));
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= j; ++i) el(m, n, i, j) = el(m, n, j, i) = v[size_t(place(i, j) - 1)];
  return m;
}

Full multiply(const Full& a, const Full& b, int n) {
  Full c(size_t(n) * size_t(n), 0.0);
  for (int j = 1; j <= n; ++j)
    for (int k = 1; k <= n; ++k)
      for (int i = 1; i <= n; ++i) el(c, n, i, j) += el(a, n, i, k) * el(b, n, k, j);
  return c;
}

double norm1(const Full& m, int n) {
  double best = 0.0;
  for (int j = 1; j <= n; ++j) {
    double s = 0.0;
    for (int i = 1; i <= n; ++i) s += std::fabs(el(m, n, i, j));
    best = std::max(best, s);
  }
  return best;
}

// max |A inv - I| and the scaled residual of dppt03.
struct Residual {
  double max_abs, scaled;
};
Residual residual(const Full& a, const Full& inv, int n) {
  Full r = multiply(a, inv, n);
  for (int i = 1; i <= n; ++i) el(r, n, i, i) -= 1.0;
  double mx = 0.0;
  for (double x : r) mx = std::max(mx, std::fabs(x));
  const double eps = std::numeric_limits<double>::epsilon();
  return {mx, norm1(r, n) / (n * norm1(a, n) * norm1(inv, n) * eps)};
}

// Random symmetric positive definite: B B' / n + I (condition number small).
Full random_spd(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Full b(size_t(n) * size_t(n));
  for (double& x : b) x = u(gen);
  Full a(size_t(n) * size_t(n), 0.0);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      double s = 0.0;
      for (int k = 1; k <= n; ++k) s += el(b, n, i, k) * el(b, n, j, k);
      el(a, n, i, j) = s / n + (i == j ? 1.0 : 0.0);
    }
  return a;
}

// ---------------------------------------------------------------- aloc

TEST(Aloc, PlacesInEachStorageMode) {
  struct Case {
    int i, j, n, ms, ir;
  };
  const Case cases[] = {
      // general: n (j - 1) + i
      {1, 1, 4, 0, 1}, {3, 1, 4, 0, 3}, {1, 3, 4, 0, 9}, {4, 4, 4, 0, 16}, {2, 3, 4, -5, 10},
      // symmetric: 11, 12, 22, 13, 23, 33, 14, ...
      {1, 1, 4, 1, 1}, {1, 2, 4, 1, 2}, {2, 2, 4, 1, 3}, {1, 3, 4, 1, 4}, {2, 3, 4, 1, 5},
      {3, 3, 4, 1, 6}, {3, 2, 4, 1, 5}, {4, 1, 4, 1, 7}, {44, 44, 44, 1, 990}, {46, 45, 46, 1, 1080},
      {46, 46, 46, 1, 1081},
      // diagonal: i on the diagonal, no place elsewhere
      {3, 3, 4, 2, 3}, {2, 3, 4, 2, 0}, {3, 2, 4, 2, 0}, {4, 4, 4, 7, 4}, {1, 4, 4, 7, 0},
  };
  for (const auto& c : cases) {
    int ir = -99;
    aloc(c.i, c.j, ir, c.n, c.ms);
    EXPECT_EQ(ir, c.ir) << "(" << c.i << "," << c.j << ") n=" << c.n << " mode " << c.ms;
  }
}

// ---------------------------------------------------------------- mstr

TEST(Mstr, ConvertsBetweenStorageModes) {
  constexpr int n = 4;
  // A non-symmetric general matrix g(i, j) = 10 i + j.
  std::vector<double> g(n * n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) g[size_t(n * (j - 1) + i - 1)] = 10 * i + j;
  const double junk = -777.0;

  struct Case {
    const char* what;
    int msa, msr;
    std::vector<double> in;
    std::vector<double> expected;
  };
  const std::vector<double> sym = {11, 12, 22, 13, 23, 33, 14, 24, 34, 44};
  const std::vector<double> diag = {11, 22, 33, 44};
  const Case cases[] = {
      {"general to symmetric takes the upper triangle", 0, 1, g, sym},
      {"symmetric to general mirrors", 1, 0, sym,
       {11, 12, 13, 14, 12, 22, 23, 24, 13, 23, 33, 34, 14, 24, 34, 44}},
      {"general to diagonal", 0, 2, g, diag},
      {"diagonal to general: zeros off the diagonal", 2, 0, diag,
       {11, 0, 0, 0, 0, 22, 0, 0, 0, 0, 33, 0, 0, 0, 0, 44}},
      {"diagonal to symmetric", 2, 1, diag, {11, 0, 22, 0, 0, 33, 0, 0, 0, 44}},
      {"symmetric to symmetric copies", 1, 1, sym, sym},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> out(c.expected.size(), junk);
    mstr(std::span<const double>(c.in), std::span<double>(out), n, c.msa, c.msr);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(Mstr, WorksOnTheProgramsArrays) {
  auto xx = std::make_unique<Mat<double, 22, 22>>();
  auto packed = std::make_unique<Vec<double, 10000>>();
  for (int j = 1; j <= 22; ++j)
    for (int i = 1; i <= 22; ++i) (*xx)(i, j) = 100 * i + j;
  mstr(*xx, *packed, 22, 0, 1);
  for (int j = 1; j <= 22; ++j)
    for (int i = 1; i <= j; ++i) ASSERT_EQ((*packed)(place(i, j)), 100 * i + j) << i << "," << j;
  EXPECT_EQ((*packed)(place(22, 22) + 1), 0.0);
}

// ---------------------------------------------------------------- m2tom1, m1tom2

template <int N>
void pack_unpack_round_trip() {
  auto xx = std::make_unique<Mat<double, N, N>>();
  auto back = std::make_unique<Mat<double, N, N>>();
  auto v = std::make_unique<Vec<double, 10000>>();
  std::mt19937 gen(N);
  std::uniform_real_distribution<double> u(-1e3, 1e3);
  for (int j = 1; j <= N; ++j)
    for (int i = 1; i <= j; ++i) (*xx)(i, j) = (*xx)(j, i) = u(gen);

  // Symmetric: restored exactly.
  m2tom1(N, *xx, *v);
  m1tom2(N, *v, *back);
  for (int j = 1; j <= N; ++j)
    for (int i = 1; i <= N; ++i) ASSERT_EQ((*back)(i, j), (*xx)(i, j)) << i << "," << j;

  // Non-symmetric: the lower triangle comes back as the mirror of the upper.
  for (int j = 1; j <= N; ++j)
    for (int i = j + 1; i <= N; ++i) (*xx)(i, j) = u(gen);
  m2tom1(N, *xx, *v);
  back->fill(0.0);
  m1tom2(N, *v, *back);
  for (int j = 1; j <= N; ++j)
    for (int i = 1; i <= N; ++i) {
      const double upper = i <= j ? (*xx)(i, j) : (*xx)(j, i);
      ASSERT_EQ((*back)(i, j), upper) << i << "," << j;
    }
  // The packed order is the symmetric mode's.
  for (int j = 1; j <= N; ++j)
    for (int i = 1; i <= j; ++i) ASSERT_EQ((*v)(place(i, j)), (*xx)(i, j));
  EXPECT_EQ((*v)(N * (N + 1) / 2 + 1), 0.0);
}

TEST(PackUnpack, RoundTrip44) { pack_unpack_round_trip<44>(); }
TEST(PackUnpack, RoundTrip46) { pack_unpack_round_trip<46>(); }

TEST(PackUnpack, SmallerOrderLeavesTheRestAlone) {
  auto xx = std::make_unique<Mat<double, 44, 44>>();
  auto v = std::make_unique<Vec<double, 10000>>();
  v->fill(-5.0);
  xx->fill(3.0);
  m2tom1(10, *xx, *v);
  EXPECT_EQ((*v)(55), 3.0);
  EXPECT_EQ((*v)(56), -5.0);
  xx->fill(-9.0);
  m1tom2(10, *v, *xx);
  EXPECT_EQ((*xx)(10, 10), 3.0);
  EXPECT_EQ((*xx)(1, 11), -9.0);
  EXPECT_EQ((*xx)(11, 1), -9.0);
}

// ---------------------------------------------------------------- mfsd, sinv

struct InvCase {
  const char* what;
  int n;
  std::vector<double> packed;  // the matrix in symmetric mode
  double eps;
  int ier;
  std::vector<double> inverse;  // expected, symmetric mode (empty: not checked)
  double rel_tol;
};

TEST(Sinv, EdgeCases) {
  // (1, 1; 1, 1 + d): inverse (1 + d, -1; -1, 1) / d with d = a22 - 1 exact.
  const double a22 = 1.0000005;
  const double d = a22 - 1.0;
  const double e = std::ldexp(1.0, -21);  // 1 + e exact, e below 0.001 (1 + e)
  const InvCase cases[] = {
      {"1 x 1", 1, {4}, 0.001, 0, {0.25}, 0},
      {"diagonal (1, 1e-4): radicand above 0.001 * 1e-4", 2, {1, 0, 1e-4}, 0.001, 0, {1, 0, 1e4}, 1e-15},
      {"diagonal (1, 0): not positive definite", 2, {1, 0, 0}, 0.001, -1, {}, 0},
      {"rows (1, 1), (1, 1.0000005): loss at pivot 2", 2, {1, 1, a22}, 0.001, 1,
       {a22 / d, -1.0 / d, 1.0 / d}, 1e-9},
      {"indefinite 2 x 2 (eigenvalues 3, -1)", 2, {1, 2, 1}, 0.001, -1, {}, 0},
      {"negative eigenvalue found at the third pivot", 3, {4, 2, 2, 0, 3, 1}, 0.001, -1, {}, 0},
      {"negative diagonal", 2, {-1, 0, 1}, 0.001, -1, {}, 0},
      {"a radicand that is not a number", 2, {1, std::numeric_limits<double>::quiet_NaN(), 1}, 0.001,
       -1, {}, 0},
      {"order 0", 0, {1}, 0.001, -1, {}, 0},
      {"order -3", -3, {1}, 0.001, -1, {}, 0},
      {"loss at the first pivot leaves 0", 1, {4}, 2.0, 0, {0.25}, 0},
      {"only the first loss is recorded", 3, {1, 1, 1 + e, 1, 1, 1 + e}, 0.001, 1, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> a = c.packed;
    int ier = 99;
    sinv(std::span<double>(a), c.n, c.eps, ier);
    EXPECT_EQ(ier, c.ier);
    for (size_t i = 0; i < c.inverse.size(); ++i)
      EXPECT_NEAR(a[i], c.inverse[i], c.rel_tol * std::fabs(c.inverse[i])) << "place " << i + 1;
    // mfsd alone gives the same status.
    std::vector<double> f = c.packed;
    int ier2 = 99;
    mfsd(std::span<double>(f), c.n, c.eps, ier2);
    EXPECT_EQ(ier2, c.ier);
  }
}

TEST(Sinv, LossOfSignificanceStillInverts) {
  // The 3 x 3 case above has exact inverse; check it by its residual.
  const double e = std::ldexp(1.0, -21);
  std::vector<double> p = {1, 1, 1 + e, 1, 1, 1 + e};
  const Full a = unpack(p, 3);
  int ier = 0;
  sinv(std::span<double>(p), 3, 0.001, ier);
  ASSERT_EQ(ier, 1);
  const Residual r = residual(a, unpack(p, 3), 3);
  EXPECT_LT(r.max_abs, 1e-9);
  EXPECT_LT(r.scaled, 30.0);
}

TEST(Mfsd, FactorReproducesTheMatrix) {
  for (int n : {1, 2, 5, 13, 44, 46}) {
    SCOPED_TRACE(n);
    const Full a = random_spd(n, unsigned(100 + n));
    std::vector<double> t = pack(a, n);
    int ier = 99;
    mfsd(std::span<double>(t), n, 0.001, ier);
    ASSERT_EQ(ier, 0);
    double worst = 0.0;
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= j; ++i) {
        double s = 0.0;  // (T' T)(i, j) = sum_p t(p, i) t(p, j)
        for (int q = 1; q <= i; ++q) s += t[size_t(place(q, i) - 1)] * t[size_t(place(q, j) - 1)];
        worst = std::max(worst, std::fabs(s - el(a, n, i, j)));
      }
    EXPECT_LT(worst, 1e-13);
    for (int k = 1; k <= n; ++k) EXPECT_GT(t[size_t(place(k, k) - 1)], 0.0);
  }
}

TEST(Sinv, RandomWellConditionedMatrices) {
  const int orders[] = {1, 2, 3, 5, 8, 13, 22, 30, 44, 46};
  for (int n : orders) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(::testing::Message() << "order " << n << " seed " << seed);
      const Full a = random_spd(n, seed * 1000u + unsigned(n));
      std::vector<double> p = pack(a, n);
      int ier = 99;
      sinv(std::span<double>(p), n, 0.001, ier);
      ASSERT_EQ(ier, 0);
      const Residual r = residual(a, unpack(p, n), n);
      EXPECT_LE(r.max_abs, 1e-9);
      EXPECT_LT(r.scaled, 30.0);
    }
  }
}

TEST(Sinv, IllConditionedHilbertMatrices) {
  // Hilbert matrices: positive definite, condition numbers up to ~1e10.  The
  // k-th pivot radicand is det H_k / det H_(k-1) = ((k-1)!)^4 / ((2k-2)! (2k-1)!),
  // the diagonal element 1/(2k-1): the first loss of significance is at the
  // first k where the ratio is no larger than 0.001.
  auto fact = [](int m) {
    long double f = 1.0L;
    for (int i = 2; i <= m; ++i) f *= i;
    return f;
  };
  for (int n = 2; n <= 7; ++n) {
    SCOPED_TRACE(n);
    Full a(size_t(n) * size_t(n));
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) el(a, n, i, j) = 1.0 / (i + j - 1);
    std::vector<double> p = pack(a, n);
    int ier = -99;
    sinv(std::span<double>(p), n, 0.001, ier);
    int first_loss = 0;
    for (int k = n; k >= 2; --k) {
      const long double radicand = std::pow(fact(k - 1), 4) / (fact(2 * k - 2) * fact(2 * k - 1));
      if (radicand <= 0.001L / (2 * k - 1)) first_loss = k - 1;
    }
    EXPECT_EQ(ier, first_loss);
    EXPECT_LT(residual(a, unpack(p, n), n).scaled, 30.0);
  }
}

TEST(Sinv, LeadingPartOfAMatrixPackedAtOrder44) {
  // As the iteration does: pack the whole 44 x 44 array, invert the order used.
  constexpr int m = 12;
  auto big = std::make_unique<Mat<double, 44, 44>>();
  auto v = std::make_unique<Vec<double, 10000>>();
  auto inv = std::make_unique<Mat<double, 44, 44>>();
  const Full a = random_spd(m, 7);
  for (int j = 1; j <= 44; ++j)
    for (int i = 1; i <= 44; ++i)
      (*big)(i, j) = (i <= m && j <= m) ? el(a, m, i, j) : 1000.0 + i + j;
  m2tom1(44, *big, *v);
  int ier = 99;
  sinv(*v, m, 0.001, ier);
  ASSERT_EQ(ier, 0);
  m1tom2(44, *v, *inv);
  Full small(size_t(m) * size_t(m));
  for (int j = 1; j <= m; ++j)
    for (int i = 1; i <= m; ++i) el(small, m, i, j) = (*inv)(i, j);
  EXPECT_LE(residual(a, small, m).max_abs, 1e-12);
  // Places beyond the order inverted come back unchanged.
  EXPECT_EQ((*inv)(1, m + 1), 1000.0 + 1 + m + 1);
  EXPECT_EQ((*inv)(44, 44), 1088.0);
  EXPECT_EQ((*inv)(m + 1, 3), 1000.0 + m + 1 + 3);
}

// ---------------------------------------------------------------- fillmat

// Slot in the joint order of small index l (1 = a, 2 = b, 3.. = cutoffs).
int joint_slot(int l, int cond, int nn1) {
  if (l <= 2) return 2 * (cond - 1) + l;
  return 6 + (cond - 1) * (nn1 - 2) + (l - 2);
}

template <int L>
void check_fillmat(int kat1, int kat2, int cond) {
  SCOPED_TRACE(::testing::Message() << "kat " << kat1 << "," << kat2 << " condition " << cond);
  const int nn1 = kat1 + 1, nn2 = kat2 + 1;
  const int last = cond == 1 ? nn1 : nn2;
  auto small = std::make_unique<Mat<double, 22, 22>>();
  auto large = std::make_unique<Mat<double, L, L>>();
  for (int j = 1; j <= 22; ++j)
    for (int i = 1; i <= 22; ++i) (*small)(i, j) = 100.0 * i + j;  // non-symmetric on purpose
  large->fill(0.5);

  for (int times = 1; times <= 2; ++times) {
    fillmat(*small, *large, cond, nn1, nn2);
    // Expected: 0.5 everywhere, plus times * small(l1, l2) at the mapped slots.
    Mat<double, L, L> want;
    want.fill(0.5);
    for (int l2 = 1; l2 <= last; ++l2)
      for (int l1 = 1; l1 <= last; ++l1)
        want(joint_slot(l1, cond, kat1 + 1), joint_slot(l2, cond, kat1 + 1)) += times * (*small)(l1, l2);
    for (int j = 1; j <= L; ++j)
      for (int i = 1; i <= L; ++i) ASSERT_EQ((*large)(i, j), want(i, j)) << "call " << times << " (" << i << "," << j << ")";
  }
}

TEST(Fillmat, AddsEachConditionIntoItsSlots) {
  struct Case {
    int kat1, kat2, cond;
  };
  const Case cases[] = {
      {5, 4, 1}, {5, 4, 2}, {3, 7, 2}, {7, 3, 1}, {20, 20, 1}, {20, 20, 2}, {3, 3, 2},
  };
  for (const auto& c : cases) check_fillmat<44>(c.kat1, c.kat2, c.cond);
  // Two conditions of 21 categories fill all 46 slots.
  check_fillmat<46>(21, 21, 1);
  check_fillmat<46>(21, 21, 2);
}

TEST(Fillmat, ConditionTwoCutoffsFollowAllOfConditionOne) {
  const int nn1 = 6;  // 5 categories: 4 cutoffs in slots 7..10
  const int nn2 = 4;  // 3 categories: 2 cutoffs in slots 11..12
  auto small = std::make_unique<Mat<double, 22, 22>>();
  auto large = std::make_unique<Mat<double, 44, 44>>();
  (*small)(3, 3) = 1.0;   // first cutoff of condition 2
  (*small)(4, 4) = 2.0;   // its last cutoff
  (*small)(1, 4) = 3.0;   // a with the last cutoff
  (*small)(2, 1) = 4.0;   // b with a
  fillmat(*small, *large, 2, nn1, nn2);
  EXPECT_EQ((*large)(11, 11), 1.0);
  EXPECT_EQ((*large)(12, 12), 2.0);
  EXPECT_EQ((*large)(3, 12), 3.0);
  EXPECT_EQ((*large)(4, 3), 4.0);
  EXPECT_EQ((*large)(7, 7), 0.0);
}

}  // namespace
}  // namespace talven::numeric
