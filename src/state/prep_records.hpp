// Records of the data preparation: the categorisation work area (cat), the
// category boundaries on the data scale (op), the per-case pairing marks
// (xind) and the trapezoidal areas (tra).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "state/array.hpp"

namespace talven {

// A 1-based work array of R rows whose number of columns is set by the data
// of the run (the categorisation handles as many test results as the input
// holds).  Element (i, c), first index fastest; bounds checked in test builds.
template <class T, int R>
struct WorkArray {
  std::vector<T> a;
  int cols() const { return int(a.size() / R); }
  // Make exactly n columns, every element v.
  void assign(int n, const T& v) { a.assign(size_t(R) * size_t(n < 0 ? 0 : n), v); }
  T& operator()(int i, int c) {
    TALVEN_BOUND(i, R, "WorkArray row"); TALVEN_BOUND(c, cols(), "WorkArray column");
    return a[size_t(i - 1) + size_t(R) * size_t(c - 1)];
  }
  const T& operator()(int i, int c) const {
    TALVEN_BOUND(i, R, "WorkArray row"); TALVEN_BOUND(c, cols(), "WorkArray column");
    return a[size_t(i - 1) + size_t(R) * size_t(c - 1)];
  }
};

// A 1-based work vector sized by the data of the run.
template <class T>
struct WorkVec {
  std::vector<T> a;
  int size() const { return int(a.size()); }
  void assign(int n, const T& v) { a.assign(size_t(n < 0 ? 0 : n), v); }
  T& operator()(int i) { TALVEN_BOUND(i, size(), "WorkVec"); return a[size_t(i - 1)]; }
  const T& operator()(int i) const { TALVEN_BOUND(i, size(), "WorkVec"); return a[size_t(i - 1)]; }
};

// Categorisation work area.
//   v(1, i)    a test result, v(2, i) its truth state (-1 negative, +1
//              positive): the negatives first, then the positives; sorted
//              by v(1, .) before the candidate boundaries are sought.
//   sumf(1, i) FPF + TPF of the cases above candidate boundary i;
//   sumf(2, i) selection mark (-1 not selected, >= 0 selected).
//   z(i)       the value of candidate i, midway between two adjacent
//              distinct test results.
struct Cat {
  WorkArray<double, 2> v;
  WorkArray<double, 2> sumf;
  WorkVec<double> z;
};

// Category boundaries on the data scale: zz(k, j) separates category j from
// category j + 1 of condition k, in the units of the entered data.
struct Op {
  Mat<double, 2, 22> zz;
};

// Per-case pairing marks: cind(g, c) = 1 for case c of group g (1 negative,
// 2 positive) that has exactly one of the two selected values.
struct Xind {
  CaseArray<int, 2> cind;
};

// A group's values sorted ascending and folded into its distinct values
// (numeric::fold_sorted): the distinct values, the number of values below
// each with the group's size last, and the group's size.  A group that does
// not fold to half its values is not kept: all three are empty.
struct FoldedGroup {
  std::vector<double> distinct;
  std::vector<std::size_t> below;
  std::size_t total = 0;
};

// The Wilcoxon counts of one condition's values, found by the
// categorisation while it had them sorted, with what they were counted
// from: the case arrays and their change counts, the data set, the stored
// cases of each group.  The trapezoidal area of the same values takes them
// instead of sorting the values again, and the empirical measures take the
// sorted groups themselves, kept folded until the fit (a coarse scale folds
// a million values into a few thousand; a group that does not fold is not
// kept).
struct WilcoxonCounts {
  bool valid = false;
  const void* neg = nullptr;        // the actually-negative case array
  const void* pos = nullptr;        // the actually-positive case array
  std::uint64_t neg_changes = 0, pos_changes = 0, mark_changes = 0;
  int set = 0;                      // the data set
  int stored_neg = 0, stored_pos = 0;  // the cases examined in each group
  std::int64_t wins = 0, ties = 0;  // pairs won by the positive value, tied
  FoldedGroup negatives, positives;  // the values counted, sorted and folded
};

// Trapezoidal (Wilcoxon) area of each condition and its standard error;
// 214748364.0 in both marks an area that was not computed.
struct Tra {
  Vec<double, 2> trapa;
  Vec<double, 2> vtrapa;
  Vec<WilcoxonCounts, 2> counted;
};

struct PrepRecords {
  Cat cat;
  Op op;
  Xind xind;
  Tra tra;
};

}  // namespace talven
