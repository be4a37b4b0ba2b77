// Trapezoidal area under the empirical ROC curve of one condition, equal to
// the Wilcoxon-Mann-Whitney statistic W / (m n), with the standard error of
// Hanley and McNeil (1982), Radiology 143:29-36, eq. (1):
//   SE^2 = [A(1 - A) + (n - 1)(Q1 - A^2) + (m - 1)(Q2 - A^2)] / (m n),
//   Q1 = A / (2 - A),  Q2 = 2 A^2 / (1 + A),
// n the actually-positive and m the actually-negative cases.
//
// W counts, over every pair of an actually-negative and an actually-positive
// case with values, 1 when the positive value is the larger and 0.5 for a
// tie.  Rather than the double loop over all pairs, the values of both
// groups are sorted and walked up together (the wins of a positive value are
// the negatives below it, the ties those equal to it): the cost is that of
// the sorts, linear for long lists.  After the categorisation, which sorts
// the same values, its counts are taken as long as the case arrays are
// unchanged.  W is a multiple of 0.5 below 2^52, so
// it is exact, and equal to the last bit to the sum over the pairs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "prep/prep.hpp"

namespace talven::prep {

namespace {

bool missing(const State& st, int g, int c, double x) {
  const auto& cind = st.prep.xind.cind;
  return c <= cind.cols() && cind(g, c) != 0 && std::fabs(x) == kMissing;
}

}  // namespace

void wilcoxon_counts(const std::vector<double>& neg, const std::vector<double>& pos,
                     std::int64_t& wins, std::int64_t& ties) {
  // For each positive value, `below` counts the negatives under it and
  // `upto` those under or equal to it.  Both only move forward, since the
  // positive values ascend.
  wins = ties = 0;
  size_t below = 0, upto = 0;
  for (const double y : pos) {
    while (below < neg.size() && neg[below] < y) ++below;
    if (upto < below) upto = below;
    while (upto < neg.size() && neg[upto] <= y) ++upto;
    wins += std::int64_t(below);
    ties += std::int64_t(upto - below);
  }
}

const WilcoxonCounts* counted_values(const State& st, int k, const CaseArray<double, 5>& actn,
                                     const CaseArray<double, 5>& actsn) {
  const auto& b2 = st.blk2;
  const WilcoxonCounts& cc = st.prep.tra.counted(k);
  const int mnt = int(b2.emn(1) + b2.emn(2) + b2.emn(3));
  const int mst = int(b2.ems(1) + b2.ems(2) + b2.ems(3));
  const bool current = cc.valid && cc.neg == &actn && cc.pos == &actsn && cc.set == st.tstor.tindx(k) &&
                       cc.stored_neg == mnt && cc.stored_pos == mst && cc.neg_changes == actn.changes &&
                       cc.pos_changes == actsn.changes && cc.mark_changes == st.prep.xind.cind.changes;
  return current ? &cc : nullptr;
}

void release_sorted_groups(State& st) {
  for (int k = 1; k <= 2; ++k) {
    WilcoxonCounts& cc = st.prep.tra.counted(k);
    cc.negatives = FoldedGroup();
    cc.positives = FoldedGroup();
  }
}

void trarea(State& st, int mn, int ms, const CaseArray<double, 5>& actn,
            const CaseArray<double, 5>& actsn, int ival) {
  const int k = ival;
  auto& tra = st.prep.tra;
  const auto& b2 = st.blk2;

  // Cases with a value for this condition.
  const int m = int(b2.emn(1) + b2.emn(k + 1));
  const int n = int(b2.ems(1) + b2.ems(k + 1));
  // Rating data, or a group without a case: no area.
  if (mn == 0 || ms == 0 || m <= 0 || n <= 0) {
    tra.trapa(k) = kNoArea;
    tra.vtrapa(k) = kNoArea;
    return;
  }

  const int s = st.tstor.tindx(k);
  const int mnt = int(b2.emn(1) + b2.emn(2) + b2.emn(3));
  const int mst = int(b2.ems(1) + b2.ems(2) + b2.ems(3));

  // The counts the categorisation found for these very values, when nothing
  // has changed since; otherwise the values of each group, sorted, walked.
  std::int64_t wins = 0, ties = 0;
  if (const WilcoxonCounts* cc = counted_values(st, k, actn, actsn)) {
    wins = cc->wins;
    ties = cc->ties;
  } else {
    std::vector<double> neg, pos;
    neg.reserve(size_t(std::max(mnt, 0)));
    pos.reserve(size_t(std::max(mst, 0)));
    for (int i = 1; i <= mnt; ++i) {
      const double x = actn(s, i);
      if (!missing(st, 1, i, x)) neg.push_back(x);
    }
    for (int j = 1; j <= mst; ++j) {
      const double y = actsn(s, j);
      if (!missing(st, 2, j, y)) pos.push_back(y);
    }
    sort_values(neg);
    sort_values(pos);
    wilcoxon_counts(neg, pos, wins, ties);
  }
  const double w = double(wins) + 0.5 * double(ties);

  const double mn_pairs = double(m) * double(n);
  const double a = w / mn_pairs;
  tra.trapa(k) = a;

  const double q1 = a / (2 - a);
  const double q2 = 2 * a * a / (1 + a);
  tra.vtrapa(k) =
      std::sqrt((a * (1 - a) + (n - 1) * (q1 - a * a) + (m - 1) * (q2 - a * a)) / mn_pairs);
}

}  // namespace talven::prep
