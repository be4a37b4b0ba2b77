// Symmetric matrices in packed storage: storage-mode conversion, Cholesky
// factorisation and inversion in place, and the placing of one condition's
// matrix into the joint order of the estimates.
//
// Storage modes of an n x n matrix held in a one-dimensional array
// (places counted from 1):
//
//   mode 0, general:   all n*n elements column by column; (i, j) at n*(j-1) + i
//   mode 1, symmetric: the upper triangle column by column,
//                        AP = [a11, a12, a22, a13, a23, a33, a14, ...]
//                      (i, j) at i + (j*j - j)/2 when i < j, else j + (i*i - i)/2;
//                      n*(n+1)/2 places.  The leading m x m submatrix occupies
//                      exactly the first m*(m+1)/2 places, so a matrix packed
//                      at a fixed order can be inverted at a smaller one.
//   mode 2, diagonal:  the n diagonal elements; (i, i) at i, others have no place.
//
// Status of mfsd and sinv (ier), decided once for the matrix layer:
//    0      success;
//   -1      n < 1, or the matrix is not positive definite (a pivot radicand
//           <= 0); the contents of the array are then not to be used;
//    k - 1  (> 0) the first loss of significance, at pivot k: the radicand was
//           positive but no larger than |eps * a(k,k)|.  The result is still
//           computed and usable.
//
// The parameter matrices of the estimation have up to 46 slots (two
// conditions of 21 categories: a, b, a, b, two correlations, 20 + 20
// cutoffs); every routine here works for any order that fits its arrays.
#pragma once

#include <concepts>
#include <cstddef>
#include <span>

namespace talven::numeric {

// Place of element (i, j) of an n x n matrix in storage mode ms (any mode
// above 2 is diagonal, any below 0 general); 0 when the element has no place.
void aloc(int i, int j, int& ir, int n, int ms);

// Copies the n x n matrix a, held in mode msa, into r in mode msr.  An
// element with no place in a is copied as 0; converting a general matrix to
// symmetric mode takes its upper triangle.
void mstr(std::span<const double> a, std::span<double> r, int n, int msa, int msr);

// Packs the upper triangle of the leading n x n part of the full matrix xx
// (leading dimension ld) into vxx in symmetric mode.
void m2tom1(int n, std::span<const double> xx, int ld, std::span<double> vxx);

// Unpacks vxx (symmetric mode) into the leading n x n part of the full
// matrix xx (leading dimension ld), filling both triangles.
void m1tom2(int n, std::span<const double> vxx, std::span<double> xx, int ld);

// Cholesky factorisation in place of the symmetric matrix a (mode 1, order
// n): a = T' * T with T upper triangular, stored in the places of a.
void mfsd(std::span<double> a, int n, double eps, int& ier);

// Inversion in place of the symmetric positive-definite matrix a (mode 1,
// order n) through its Cholesky factor: A^-1 = T^-1 * (T^-1)'.
void sinv(std::span<double> a, int n, double eps, int& ier);

// Adds (does not overwrite) the matrix of condition cond fitted by itself,
// smallm in the order 1 = a, 2 = b, 3..nn(cond) = the cutoffs, into largem in
// the joint order of the estimates (a1, b1, a2, b2, Rs, Rn, the cutoffs of
// condition 1, then those of condition 2).  nn1 and nn2 are the numbers of
// categories plus one of the two conditions in the current run: condition
// 1's nn1 - 2 cutoffs come before condition 2's.  lds and ldl are the
// leading dimensions of the two matrices.
void fillmat(std::span<const double> smallm, int lds, std::span<double> largem, int ldl,
             int cond, int nn1, int nn2);

// ---- The same routines on fixed-size 1-based arrays ------------------------
//
// Any vector type with data() and a static size(), and any column-major
// matrix type with data() and static rows() and cols(), is taken as its flat
// storage; this layer needs nothing else of the types (the analysis arrays
// are such types).

template <class V>
concept FlatVector = requires(V& v) {
  { v.data() } -> std::convertible_to<const double*>;
  V::size();
};
template <class M>
concept FlatMatrix = requires(M& m) {
  { m.data() } -> std::convertible_to<const double*>;
  M::rows();
  M::cols();
};

template <FlatVector V>
std::span<double> flat(V& v) { return {v.data(), std::size_t(V::size())}; }
template <FlatVector V>
std::span<const double> flat(const V& v) { return {v.data(), std::size_t(V::size())}; }
template <FlatMatrix M>
std::span<double> flat(M& m) { return {m.data(), std::size_t(M::rows()) * std::size_t(M::cols())}; }
template <FlatMatrix M>
std::span<const double> flat(const M& m) {
  return {m.data(), std::size_t(M::rows()) * std::size_t(M::cols())};
}

template <class A, class R>
  requires requires(const A& x, R& y) { flat(x); flat(y); }
void mstr(const A& a, R& r, int n, int msa, int msr) {
  mstr(flat(a), flat(r), n, msa, msr);
}
template <FlatMatrix M, FlatVector V>
void m2tom1(int n, const M& xx, V& vxx) {
  m2tom1(n, flat(xx), M::rows(), flat(vxx));
}
template <FlatVector V, FlatMatrix M>
void m1tom2(int n, const V& vxx, M& xx) {
  m1tom2(n, flat(vxx), flat(xx), M::rows());
}
template <FlatVector V>
void mfsd(V& a, int n, double eps, int& ier) { mfsd(flat(a), n, eps, ier); }
template <FlatVector V>
void sinv(V& a, int n, double eps, int& ier) { sinv(flat(a), n, eps, ier); }
template <FlatMatrix S, FlatMatrix L>
void fillmat(const S& smallm, L& largem, int cond, int nn1, int nn2) {
  fillmat(flat(smallm), S::rows(), flat(largem), L::rows(), cond, nn1, nn2);
}

}  // namespace talven::numeric
