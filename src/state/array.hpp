// 1-based fixed-size arrays for the analysis state.
//
// Every array of the analysis is indexed from 1 and stored with its first
// index varying fastest (column-major), so that a routine reads like the
// mathematics it implements: vv(j, i), fxyc(4, i, j).  Bounds are checked
// when TALVEN_CHECK_BOUNDS is defined (the test builds); a violation is a
// programming error and aborts with the index and the bound.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace talven {

[[noreturn]] inline void bounds_failure(const char* what, long idx, long lim) {
  std::fprintf(stderr, "talven: index %ld out of range 1..%ld (%s)\n", idx, lim, what);
  std::abort();
}

#ifdef TALVEN_CHECK_BOUNDS
#define TALVEN_BOUND(i, n, what) \
  do { if ((i) < 1 || (i) > (n)) ::talven::bounds_failure(what, long(i), long(n)); } while (0)
#else
#define TALVEN_BOUND(i, n, what) do { } while (0)
#endif

// Vector with elements 1..N.
template <class T, int N>
struct Vec {
  std::array<T, N> a{};
  T& operator()(int i) { TALVEN_BOUND(i, N, "Vec"); return a[i - 1]; }
  const T& operator()(int i) const { TALVEN_BOUND(i, N, "Vec"); return a[i - 1]; }
  void fill(const T& v) { a.fill(v); }
  static constexpr int size() { return N; }
  T* data() { return a.data(); }
  const T* data() const { return a.data(); }
};

// Matrix R x C, element (i, j) with i in 1..R, j in 1..C, i fastest.
template <class T, int R, int C>
struct Mat {
  std::array<T, R * C> a{};
  T& operator()(int i, int j) {
    TALVEN_BOUND(i, R, "Mat row"); TALVEN_BOUND(j, C, "Mat column");
    return a[(i - 1) + R * (j - 1)];
  }
  const T& operator()(int i, int j) const {
    TALVEN_BOUND(i, R, "Mat row"); TALVEN_BOUND(j, C, "Mat column");
    return a[(i - 1) + R * (j - 1)];
  }
  void fill(const T& v) { a.fill(v); }
  static constexpr int rows() { return R; }
  static constexpr int cols() { return C; }
  T* data() { return a.data(); }
  const T* data() const { return a.data(); }
};

// Three-dimensional array A x B x C, first index fastest.
template <class T, int A, int B, int C>
struct Arr3 {
  std::array<T, A * B * C> a{};
  T& operator()(int i, int j, int k) {
    TALVEN_BOUND(i, A, "Arr3 1st"); TALVEN_BOUND(j, B, "Arr3 2nd"); TALVEN_BOUND(k, C, "Arr3 3rd");
    return a[(i - 1) + A * ((j - 1) + B * (k - 1))];
  }
  const T& operator()(int i, int j, int k) const {
    TALVEN_BOUND(i, A, "Arr3 1st"); TALVEN_BOUND(j, B, "Arr3 2nd"); TALVEN_BOUND(k, C, "Arr3 3rd");
    return a[(i - 1) + A * ((j - 1) + B * (k - 1))];
  }
  void fill(const T& v) { a.fill(v); }
  T* data() { return a.data(); }
};

// Growable matrix of up to R rows (data sets, or groups) and a number of
// columns (cases) that grows on demand: element (i, c) with i in 1..R and c
// in 1..cols().  Used for the case values and the per-case marks, whose
// number of cases is bounded only by the input.  Reading an element that was
// never written gives zero.
//
// Only the rows in use are stored (rows(), R at first): a file of two data
// sets keeps two values a case, not R.  keep_rows(r) narrows the storage to
// rows 1..r, keeping their values; writing to a row beyond them widens it
// again, and reading one gives zero.  Columns grow one case at a time into
// room that the vector doubles (and reserve_room can set aside beforehand):
// room never written is never touched, so it costs no memory.
template <class T, int R>
struct CaseArray {
  std::vector<T> a;
  int nrows = R;
  int ncols = 0;  // a.size() / nrows, kept so that no access divides
  // Counts every access that may change the array (each non-const element
  // access, growth, narrowing, filling): a result computed from the array
  // holds while the count is unchanged.
  std::uint64_t changes = 0;
  explicit CaseArray(int initial_cases = 10000)
      : a(size_t(R) * size_t(initial_cases), T{}), ncols(initial_cases) {}
  int cols() const { return ncols; }
  int rows() const { return nrows; }
  // Make room for at least n cases (new cases are zero).
  void reserve_cases(int n) {
    ++changes;
    if (n > ncols) {
      a.resize(size_t(nrows) * size_t(n), T{});
      ncols = n;
    }
  }
  // Set aside room for n cases without storing them yet.
  void reserve_room(int n) {
    if (n > 0) a.reserve(size_t(nrows) * size_t(n));
  }
  // Store rows 1..r only (1 <= r <= R), keeping their values.
  void keep_rows(int r) {
    r = std::clamp(r, 1, R);
    if (r != nrows) relayout(r);
  }
  T& operator()(int i, int c) {
    TALVEN_BOUND(i, R, "CaseArray row");
    ++changes;
    if (i > nrows) relayout(R);
    if (c > ncols) reserve_cases(c);
    TALVEN_BOUND(c, ncols, "CaseArray case");
    return a[size_t(i - 1) + size_t(nrows) * size_t(c - 1)];
  }
  const T& operator()(int i, int c) const {
    static const T zero{};
    TALVEN_BOUND(i, R, "CaseArray row"); TALVEN_BOUND(c, ncols, "CaseArray case");
    if (i > nrows) return zero;
    return a[size_t(i - 1) + size_t(nrows) * size_t(c - 1)];
  }
  void fill(const T& v) {
    ++changes;
    if (nrows != R) relayout(R);
    std::fill(a.begin(), a.end(), v);
  }

 private:
  void relayout(int r) {
    ++changes;
    const size_t n = size_t(ncols);
    const size_t common = size_t(std::min(r, nrows));
    std::vector<T> b(size_t(r) * n, T{});
    for (size_t c = 0; c < n; ++c)
      for (size_t i = 0; i < common; ++i) b[i + size_t(r) * c] = a[i + size_t(nrows) * c];
    a.swap(b);
    nrows = r;
  }
};

// A line of text read whole, or a word taken off it: at least `Min` columns
// (blank-padded on the right), and as many as the longest text held since.
// Characters are 1-based.  The first Min columns are what a fixed-width
// reader or an echo of the line sees; a value is read from the whole line.
template <int Min>
struct TextLine {
  std::string c = std::string(size_t(Min), ' ');
  char& operator()(int i) { TALVEN_BOUND(i, int(c.size()), "TextLine"); return c[size_t(i - 1)]; }
  const char& operator()(int i) const { TALVEN_BOUND(i, int(c.size()), "TextLine"); return c[size_t(i - 1)]; }
  // Hold `s` whole, blank-padded to at least Min columns.
  void assign(std::string_view s) {
    c.assign(s);
    if (c.size() < size_t(Min)) c.resize(size_t(Min), ' ');
  }
  // Make room for n columns (blanks), at least Min.
  void resize(int n) { c.resize(size_t(std::max(n, Min)), ' '); }
  void fill(char v) { std::fill(c.begin(), c.end(), v); }
  int size() const { return int(c.size()); }
  char* data() { return c.data(); }
  const char* data() const { return c.data(); }
};

// Fixed-length text (character*N): always N characters, blank-padded on the
// right; assignment cuts a longer text to N.  Characters are 1-based.
template <int N>
struct Str {
  std::array<char, N> c;
  Str() { c.fill(' '); }
  Str(std::string_view s) { assign(s); }  // NOLINT: texts convert implicitly
  Str& operator=(std::string_view s) { assign(s); return *this; }
  void assign(std::string_view s) {
    c.fill(' ');
    std::copy_n(s.begin(), std::min<size_t>(s.size(), N), c.begin());
  }
  char& operator()(int i) { TALVEN_BOUND(i, N, "Str"); return c[i - 1]; }
  const char& operator()(int i) const { TALVEN_BOUND(i, N, "Str"); return c[i - 1]; }
  std::string str() const { return std::string(c.begin(), c.end()); }
  // The text without its trailing blanks.
  std::string trimmed() const {
    int n = N;
    while (n > 0 && c[n - 1] == ' ') --n;
    return std::string(c.begin(), c.begin() + n);
  }
  static constexpr int size() { return N; }
  bool operator==(const Str& o) const { return c == o.c; }
};

}  // namespace talven
