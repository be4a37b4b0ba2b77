// Categorisation of test results given case by case (the GRADEX5 scheme).
//
// For each condition the test results of both groups are sorted, and the
// candidate category boundaries are sought between runs of cases of one
// truth state.  Few candidates are all kept; otherwise 9 or 19 are chosen
// spread evenly over the empirical ROC curve, measured on a normal-deviate
// scale of FPF + TPF.  The cases are then counted per category (per pair of
// categories for two conditions).
//
// Categories are numbered upwards in the direction of increasing test result
// after negation of the data sets whose small values (or category 1) indicate
// an actually-positive case, so category kat(k) is always the one most
// indicative of an actually-positive case.
//
// Chosen: the work arrays are sized by the data of the run, so any number of
// test results the input reader accepts is categorised.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "numeric/normal.hpp"
#include "numeric/sorted_values.hpp"
#include "prep/prep.hpp"
#include "textio/format.hpp"

namespace talven::prep {

namespace {

// The mark of case c of group g; a case the reader never marked has none.
int mark(const State& st, int g, int c) {
  const auto& cind = st.prep.xind.cind;
  return c <= cind.cols() ? cind(g, c) : 0;
}

// A missing test result: the case is marked as having one value only and
// this value is the missing-value code.
bool missing(const State& st, int g, int c, double x) {
  return std::fabs(x) == kMissing && mark(st, g, c) != 0;
}

// Data type of condition k: 'D' rating data, otherwise continuous.
char data_type(const State& st, int k) { return st.prf.prefs(k == 1 ? 4 : 9); }

// The first `want` present values of data set s of one group, in the order
// stored; true when they are all the present values of the stored cases.
// nan is set when one of the values taken is not a number.
bool present_values(const State& st, const CaseArray<double, 5>& values, int g, int s,
                    int stored, int want, std::vector<double>& out, bool& nan) {
  out.clear();
  out.reserve(size_t(std::max(0, std::min(stored, want))));
  int c = 1;
  for (; c <= stored && int(out.size()) < want; ++c) {
    const double x = values(s, c);
    if (!missing(st, g, c, x)) out.push_back(x);
    nan = nan || x != x;
  }
  for (; c <= stored; ++c)
    if (!missing(st, g, c, values(s, c))) return false;
  return true;
}

// A run of equal test results in the ascending list of both groups' values
// (negatives before positives among equal values): its first value as it
// stands in the list (0 and -0 compare equal) and its numbers of negatives
// and positives.
struct Run {
  double value;
  int neg, pos;
};

// The runs of the sorted values of the two groups, ascending, and their
// Wilcoxon counts: the pairs of a negative and a positive value in which
// the positive value is the larger (wins) and in which they are equal
// (ties).  On a coarse scale a million cases make a few thousand runs, so
// that the candidate boundaries and the category counts walk runs rather
// than cases.
void merge_runs(const std::vector<double>& neg, const std::vector<double>& pos, std::vector<Run>& runs,
                std::int64_t& wins, std::int64_t& ties) {
  runs.clear();
  wins = ties = 0;
  const size_t nn = neg.size(), np = pos.size();
  size_t i = 0, j = 0;
  while (i < nn || j < np) {
    if (j == np || (i < nn && neg[i] <= pos[j])) {
      const double x = neg[i];
      const size_t i0 = i++, j0 = j;
      while (i < nn && neg[i] == x) ++i;
      while (j < np && pos[j] == x) ++j;
      runs.push_back({x, int(i - i0), int(j - j0)});
      wins += std::int64_t(j - j0) * std::int64_t(i0);
      ties += std::int64_t(j - j0) * std::int64_t(i - i0);
    } else {
      const double x = pos[j];
      const size_t j0 = j++;
      while (j < np && pos[j] == x) ++j;
      runs.push_back({x, 0, int(j - j0)});
      wins += std::int64_t(j - j0) * std::int64_t(i);
    }
  }
}

// One group of the runs (its sorted values, negatives or positives) folded
// as numeric::fold_sorted folds it: the first value of each of its runs of
// equal values, each with the number of values below it, and the number of
// values last; nothing when it has more than half as many distinct values
// as values.
void fold_group(const std::vector<Run>& runs, const std::vector<double>& values, bool negatives,
                FoldedGroup& kept) {
  size_t kinds = 0;
  for (const Run& run : runs) kinds += (negatives ? run.neg : run.pos) > 0;
  if (2 * kinds > values.size()) return;
  kept.distinct.reserve(kinds);
  kept.below.reserve(kinds + 1);
  size_t below = 0;
  for (const Run& run : runs) {
    const int count = negatives ? run.neg : run.pos;
    if (count == 0) continue;
    kept.distinct.push_back(values[below]);
    kept.below.push_back(below);
    below += size_t(count);
  }
  kept.below.push_back(below);
  kept.total = below;
}

// The runs of cat.v(., 1 .. n), values ascending with their truth states
// (-1 negative, +1 positive).
void runs_of_v(const State& st, int n, std::vector<Run>& runs) {
  const auto& v = st.prep.cat.v;
  runs.clear();
  for (int i = 1; i <= n; ++i) {
    const bool positive = v(2, i) > 0;
    if (i == 1 || v(1, i - 1) != v(1, i)) runs.push_back({v(1, i), 0, 0});
    ++(positive ? runs.back().pos : runs.back().neg);
  }
}

// Candidate boundaries between the runs (mn negatives, ms positives in
// all) into cat.z and cat.sumf, walking down from the highest run; nrank
// (out) their number.  A boundary lies between two adjacent runs, at the
// middle of their values.  A run of both truth states is a tie of its own
// (never one truth state's run with its neighbours).
void ranks_of_runs(State& st, const std::vector<Run>& runs, int& nrank, int recat, int mn, int ms) {
  auto& cat = st.prep.cat;
  auto& sumf = cat.sumf;
  auto& z = cat.z;
  const int nruns = int(runs.size());

  // At most as many candidates as boundaries; one slot more is read as an
  // empty position by the selection.
  const int bounds = std::max(nruns - 1, 0);
  const int slots = std::max(bounds + 1, 2);
  sumf.assign(slots, 0.0);
  for (int i = 1; i <= slots; ++i) sumf(2, i) = -1.0;
  z.assign(slots, 0.0);

  // With every boundary kept the fractions start just above 0, so that each
  // boundary between distinct values opens a candidate of its own.
  const double kStart = recat == 1 ? 0.0 : double(1.0e-7f);
  // The walk ends once (almost) all cases of one group lie above.
  const double kAllAbove = double(0.9999f);

  nrank = 1;
  int f = 0, h = 0;  // negatives and positives passed so far
  int t = 0;         // truth state of the current run: -1, +1, 0 mixed tie
  int g = 2;         // state of the previous boundary (2: none)
  bool tiemix = false;
  bool boundary = false;
  double c = kStart, l = kStart;  // FPF and TPF above the boundary

  for (int r = nruns - 1; r >= 1; --r) {
    const Run& run = runs[size_t(r)];
    if (run.pos > 0) {
      h += run.pos;
      l = double(h) / ms;
    }
    if (run.neg > 0) {
      f += run.neg;
      c = double(f) / mn;
    }
    if (run.pos > 0 && run.neg > 0) {
      tiemix = true;
      g = 2;
    }
    t = run.pos > 0 ? 1 : -1;
    if (tiemix) t = 0;
    if (c > 0 && l > 0 && t != g) {
      if (sumf(1, nrank) != 0) ++nrank;
      tiemix = false;
    }
    if (recat == 1) g = t;
    sumf(1, nrank) = c + l;
    z(nrank) = (runs[size_t(r - 1)].value + run.value) / 2;
    boundary = true;
    if (recat == 1 && (l > kAllAbove || c > kAllAbove)) break;
  }

  // Every test result equal: no boundary at all.  The single candidate is
  // put at the common value, so that all cases fall into its lower category
  // and the data are reported as degenerate.
  if (!boundary && nruns >= 1) z(1) = runs[0].value;
}

// The cutpoints 1 .. kat - 1 of condition k into cuts; true when they
// ascend (each no smaller than the one before), as the categorisation sets
// them.
bool ascending_cutpoints(const Mat<double, 2, 22>& zz, int k, int kat, double* cuts) {
  bool ascending = true;
  for (int j = 1; j <= kat - 1; ++j) {
    cuts[j - 1] = zz(k, j);
    if (j > 1 && !(cuts[j - 2] <= cuts[j - 1])) ascending = false;
  }
  return ascending;
}

// The cases of each group of the runs above each cutpoint of condition k,
// added to fpf(k, j + 1) (negatives) and tpf(k, j + 1) (positives), and
// every case to fpf(k, 1), tpf(k, 1).  With ascending cutpoints the
// cutpoints below a value are the first p of them, found by bisection; a
// case then counts above cutpoints 1 .. p, which a sum from the top of the
// per-p counts gives.  Otherwise each cutpoint is compared in turn.
void count_above_cutpoints(State& st, int k, const std::vector<Run>& runs, int kat) {
  auto& b2 = st.blk2;
  const auto& zz = st.prep.op.zz;
  double cuts[22];
  const int ncut = std::clamp(kat - 1, 0, 21);
  if (!ascending_cutpoints(zz, k, ncut + 1, cuts)) {
    for (const Run& run : runs) {
      const double x = run.value;
      for (int jj = kat - 1; jj >= 1; --jj) {
        if (zz(k, jj) < x) {
          b2.fpf(k, jj + 1) += double(run.neg);
          b2.tpf(k, jj + 1) += double(run.pos);
        }
      }
      b2.fpf(k, 1) += double(run.neg);
      b2.tpf(k, 1) += double(run.pos);
    }
    return;
  }
  long long at[2][22] = {};  // [group][cutpoints below the value]
  for (const Run& run : runs) {
    const int p = int(std::lower_bound(cuts, cuts + ncut, run.value) - cuts);
    at[0][p] += run.neg;
    at[1][p] += run.pos;
  }
  for (int g = 0; g < 2; ++g) {
    auto& fr = g == 0 ? b2.fpf : b2.tpf;
    long long above = 0;
    for (int p = ncut; p >= 1; --p) {
      above += at[g][p];
      fr(k, p + 1) += double(above);
    }
    fr(k, 1) += double(above + at[g][0]);
  }
}

// Reverse the order of f(row, 1 .. n).
void reverse_row(WorkArray<double, 2>& f, int row, int n) {
  for (int i = 1, j = n; i < j; ++i, --j) std::swap(f(row, i), f(row, j));
}

}  // namespace

void sort(int num, WorkArray<double, 2>& f2) {
  if (num < 2) return;
  std::vector<std::pair<double, double>> p(static_cast<size_t>(num));
  for (int i = 1; i <= num; ++i) p[size_t(i - 1)] = {f2(1, i), f2(2, i)};
  // The order of equal values among themselves has no effect on the
  // categorisation, so any ascending sort that keeps pairs together serves.
  std::sort(p.begin(), p.end(),
            [](const std::pair<double, double>& a, const std::pair<double, double>& b) {
              return a.first < b.first;
            });
  for (int i = 1; i <= num; ++i) {
    f2(1, i) = p[size_t(i - 1)].first;
    f2(2, i) = p[size_t(i - 1)].second;
  }
}

void ranks(State& st, int& nrank, int recat, int mn, int ms) {
  std::vector<Run> runs;
  runs_of_v(st, mn + ms, runs);
  ranks_of_runs(st, runs, nrank, recat, mn, ms);
}

void insert(int nrank, WorkArray<double, 2>& sumf, const WorkVec<double>& sumz) {
  int a = 0, b = 0;
  for (int i = 1; i <= nrank; ++i) {
    if (sumf(2, i) >= 0) {
      ++a;
      if (sumf(1, i) < 1) ++b;
    }
  }
  const bool downwards = b > a / 2;

  // The widest gap between consecutive selected candidates whose ends are
  // more than `minsep` positions apart (a later gap wins only when strictly
  // wider).  Widths are compared in units of 1e-5 on the selection scale.
  int lo = 0, hi = 0;
  auto widest = [&](int minsep) {
    long best = 0;
    int prev = 0;
    for (int s = 0; s < nrank; ++s) {
      int i = downwards ? nrank - s : s + 1;
      if (sumf(2, i) < 0) continue;
      if (prev != 0 && std::abs(i - prev) > minsep) {
        long w = std::lround(100000.0 * std::fabs(sumz(prev) - sumz(i)));
        if (w > best) {
          best = w;
          lo = std::min(prev, i);
          hi = std::max(prev, i);
        }
      }
      prev = i;
    }
    return best > 0;
  };
  if (!widest(2) && !widest(1)) return;

  // The candidate inside the gap whose distances to the two ends differ
  // least; the middle position when none is closer than the gap's width.
  const double width = std::fabs(sumz(hi) - sumz(lo));
  int pick = (lo + hi) / 2;
  double best = width;
  for (int m = lo + 1; m < hi; ++m) {
    double d = std::fabs(std::fabs(sumz(m) - sumz(lo)) - std::fabs(sumz(hi) - sumz(m)));
    if (d < best) {
      best = d;
      pick = m;
    }
  }
  sumf(2, pick) = 1.0;
}

void setcut(State& st, int nrank, int& kk, int recat) {
  auto& sumf = st.prep.cat.sumf;
  const int nr = nrank;

  // Positions of the candidates on the selection scale.  With runs
  // collapsed, FPF + TPF - 1 is mapped on each side of the chance line onto
  // [-2, 0] and [0, 2] and through Phi, which spreads the cutpoints evenly
  // along the empirical curve rather than along FPF + TPF.
  WorkVec<double> sumz;
  sumz.assign(nr + 1, 0.0);
  for (int i = 1; i <= nr; ++i) {
    if (recat == 1) {
      const double s = double(float(sumf(1, i) - 1.0));
      double arg;
      if (s > 0) {
        arg = 2 * s / (sumf(1, nr) - 1);
      } else if (s == 0) {
        // A candidate on the chance line sits at the middle of the scale.
        // Written out, because when it is also the first candidate the
        // quotient below would be 0/0.
        arg = 0.0;
      } else {
        arg = 2 * s / (1 - sumf(1, 1));
      }
      double p, d;
      numeric::ndtr(arg, p, d);
      sumz(i) = p;
    } else {
      sumz(i) = sumf(1, i) / 2;
    }
  }

  // The ends of the range over which the targets are spread.
  const double kLowEnd = double(0.15f);
  const double kHighEnd = double(1.85f);
  const double lo = sumf(1, 1) < kLowEnd ? 0.0 : sumz(1);
  const double hi = sumf(1, nr) > kHighEnd ? 1.0 : sumz(nr);

  int start = sumf(1, 1) == 0 ? 2 : 1;
  int numcut = 0;
  double last = 0;

  int div = kk;
  if (lo != 0 && hi != 1) div -= 1;
  if (lo == 0 && hi == 1) div += 1;
  const double step = (hi - lo) / div;

  const int j0 = lo == 0 ? 1 : 0;
  const int j1 = lo == 0 ? kk : kk - 1;
  bool exhausted = false;
  for (int j = j0; j <= j1 && !exhausted; ++j) {
    const double target = lo + j * step;
    // The candidate nearest the target, not closer than step/8 to the one
    // selected before.
    for (;;) {
      if (start > nr) {
        exhausted = true;
        break;
      }
      if (std::fabs(sumz(start + 1) - target) >= std::fabs(sumz(start) - target) &&
          sumz(start) - last >= step / 8)
        break;
      ++start;
    }
    if (exhausted) break;
    if (sumf(2, start) <= 0) {
      sumf(2, start) = 1.0;
      last = sumz(start);
      ++numcut;
    }
  }

  int r = 0;
  if (numcut < kk) {
    r = std::min(kk - numcut, nr - numcut);
    for (int i = 1; i <= r; ++i) insert(nr, sumf, sumz);
  }
  kk = numcut + r;
}

void convrt(State& st, int n, const CaseArray<double, 5>& data, const Vec<int, 2>& k,
            const Mat<double, 2, 22>& cutoff, Mat<int, 22, 22>& mat, int ival) {
  mat.fill(0);
  // With ascending cutpoints the category between the first and the last,
  // the first m in 2 .. kat - 1 with x <= cutoff(m) that the walk from m = 2
  // finds (kat - 1 when none is, as for a value that compares with nothing),
  // is 2 plus the number of cutpoints 2 .. kat - 2 below x.  Those stand
  // ascending in inner[c][0 ..], the rest of its 32 places +infinity (below
  // no value), so that their number below x is found by bisection in five
  // steps without a branch.
  double cuts[2][22];
  double inner[3][32];
  bool ascending[3] = {false, false, false};
  const int nconds = std::min(st.tstor.itests, 2);
  for (int c = 1; c <= nconds; ++c) {
    ascending[c] = k(c) <= 22 && ascending_cutpoints(cutoff, c, k(c), cuts[c - 1]);
    std::fill(inner[c], inner[c] + 32, std::numeric_limits<double>::infinity());
    for (int q = 1; q <= k(c) - 3 && ascending[c]; ++q) inner[c][q - 1] = cuts[c - 1][q];
  }
  for (int j = 1; j <= n; ++j) {
    int category[3] = {0, 1, 1};
    for (int c = 1; c <= st.tstor.itests; ++c) {
      const int s = st.tstor.tindx(c);
      const double x = data(s, j);
      const int kat = k(c);
      int m;
      if (missing(st, ival, j, x)) {
        m = kat + 1;
      } else if (kat < 2 || x <= cutoff(c, 1)) {
        // A condition without any boundary has its single category.
        m = 1;
      } else if (x > cutoff(c, kat - 1)) {
        m = kat;
      } else if (ascending[c] && x == x) {
        const double* cut = inner[c];
        int below = 0;
        for (int step = 16; step >= 1; step /= 2) below += cut[below + step - 1] < x ? step : 0;
        m = 2 + below;
      } else if (ascending[c]) {
        m = kat - 1;  // a value that compares with nothing
      } else {
        m = 2;
        while (m < kat - 1 && !(x <= cutoff(c, m))) ++m;
      }
      category[c] = m;
    }
    mat(category[2], category[1]) += 1;
  }
}

void catgrz(State& st, Vec<int, 5>& key, CaseArray<double, 5>& actn, CaseArray<double, 5>& actsn) {
  auto& b1 = st.blk1;
  auto& b2 = st.blk2;
  auto& cat = st.prep.cat;
  auto& zz = st.prep.op.zz;

  const int mnt = int(b2.emn(1) + b2.emn(2) + b2.emn(3));
  const int mst = int(b2.ems(1) + b2.ems(2) + b2.ems(3));
  std::vector<Run> runs;  // a condition's values of both groups, as runs

  for (int k = 1; k <= st.tstor.itests; ++k) {
    const int s = st.tstor.tindx(k);
    const bool rating = data_type(st, k) == 'D';
    int recat = rating ? 0 : 1;
    int mn = int(b2.emn(1) + b2.emn(k + 1));
    int ms = int(b2.ems(1) + b2.ems(k + 1));

    // Larger values always indicate an actually-positive case from here on.
    if (key(s) < 0) {
      for (int c = 1; c <= mnt; ++c) actn(s, c) = -actn(s, c);
      for (int c = 1; c <= mst; ++c) actsn(s, c) = -actsn(s, c);
      key(s) = 0;
    }

    // The present values of both groups, sorted; the counts are those
    // actually found, should the stored cases hold fewer than the case
    // counts say.
    {
      std::vector<double> neg, pos;
      bool nan = false;
      const bool all_neg = present_values(st, actn, 1, s, mnt, mn, neg, nan);
      const bool all_pos = present_values(st, actsn, 2, s, mst, ms, pos, nan);
      sort_values(neg);
      sort_values(pos);
      // While the values are sorted, their Wilcoxon counts for the
      // trapezoidal area (kept when they are all the condition's values).
      WilcoxonCounts& cc = st.prep.tra.counted(k);
      cc = WilcoxonCounts();
      mn = int(neg.size());
      ms = int(pos.size());
      const bool counted = all_neg && all_pos;
      // The groups themselves, folded, for the empirical measures; a
      // group that does not fold to half its values (continuous results
      // written to many decimals) is not kept, so that the categorisation
      // of the next condition and the fit do not hold it: the measures
      // sort such a group again.  Values that are not numbers have no
      // order: such groups are counted and folded value by value.
      merge_runs(neg, pos, runs, cc.wins, cc.ties);
      if (counted) {
        if (nan) wilcoxon_counts(neg, pos, cc.wins, cc.ties);
        cc.valid = true;
        cc.neg = &actn;
        cc.pos = &actsn;
        cc.set = s;
        cc.stored_neg = mnt;
        cc.stored_pos = mst;
        const std::pair<std::vector<double>*, FoldedGroup*> groups[2] = {{&neg, &cc.negatives},
                                                                         {&pos, &cc.positives}};
        for (int g = 0; g < 2; ++g) {
          FoldedGroup& kept = *groups[g].second;
          if (nan) {
            numeric::fold_sorted(*groups[g].first, kept.below);
            if (!kept.below.empty()) {
              kept.total = kept.below.back();
              kept.distinct = std::move(*groups[g].first);
            }
          } else {
            fold_group(runs, *groups[g].first, g == 0, kept);
          }
        }
      } else {
        cc.wins = cc.ties = 0;
      }
    }
    for (;;) {
      int nr = 0;
      ranks_of_runs(st, runs, nr, recat, mn, ms);

      bool keep_all;
      if (rating && nr <= 20) {
        keep_all = true;
      } else if (rating && nr > 20 && recat == 0) {
        // "to many": the program's published text, kept as it is.
        textio::write_free(st, kScreen, {"Error: to many categories: CATEGORIZING DATA"});
        stage_notice(st, Severity::Info,
                     "condition " + std::to_string(k) + " has more than 20 distinct ratings: they are categorised "
                     "as continuous values are");
        recat = 1;
        continue;
      } else if (nr < 10) {
        keep_all = true;
      } else if (nr < 20 && ((st.tstor.itests == 1 && mn >= 40 && ms >= 40) ||
                             (st.tstor.itests == 2 && mn >= 80 && ms >= 80))) {
        keep_all = true;
      } else {
        keep_all = false;
      }

      if (keep_all) {
        for (int i = 1; i <= nr; ++i) cat.sumf(2, i) = 1.0;
      } else {
        b1.kat(k) = (rating || (mn >= 40 && ms >= 40) ||
                     (st.tstor.itests == 1 && (mn >= 20 || ms >= 20)))
                        ? 20
                        : 10;
        b1.kk(k) = b1.kat(k) - 1;
        // The selection works from the group with more cases: with fewer
        // negatives the candidates are taken in reverse, on 2 - (FPF + TPF).
        const bool reversed = mn < ms;
        if (reversed) {
          reverse_row(cat.sumf, 1, nr);
          for (int i = 1; i <= nr; ++i) cat.sumf(1, i) = 2 - cat.sumf(1, i);
        }
        setcut(st, nr, b1.kk(k), recat);
        if (reversed) {
          reverse_row(cat.sumf, 2, nr);
          reverse_row(cat.sumf, 1, nr);
          for (int i = 1; i <= nr; ++i) cat.sumf(1, i) = 2 - cat.sumf(1, i);
        }
      }

      // Candidate 1 is the highest: collected from the last, the cutpoints
      // come out ascending.
      int j = 0;
      for (int i = nr; i >= 1; --i) {
        if (cat.sumf(2, i) >= 0) {
          ++j;
          zz(k, j) = cat.z(i);
        }
      }
      b1.kat(k) = j + 1;
      const int kat = b1.kat(k);

      // Observed fractions above each cutpoint.  A group without a case has
      // no fractions; they stay 0 and the condition is degenerate.
      for (int jj = 1; jj <= 22; ++jj) {
        b2.fpf(k, jj) = 0;
        b2.tpf(k, jj) = 0;
      }
      count_above_cutpoints(st, k, runs, kat);
      for (int jj = 1; jj <= kat; ++jj) {
        if (mn > 0) b2.fpf(k, jj) /= mn;
        if (ms > 0) b2.tpf(k, jj) /= ms;
      }

      int iclass = 0, icon = 0;
      Mat<int, 2, 22> iary;
      check(iclass, kat, b2.fpf, b2.tpf, icon, iary, k);
      if (iclass != 0 && recat != 1) {
        textio::write_free(st, kScreen, {"data degeneracy... re-categorizing"});
        stage_notice(st, Severity::Info,
                     "the categories of condition " + std::to_string(k) + " gave degenerate data: re-categorised");
        recat = 1;
        continue;
      }
      break;
    }
  }

  // The case arrays as the Wilcoxon counts were taken from them: the values
  // of each condition are not changed after its counts (only other data
  // sets are negated).
  for (int k = 1; k <= std::min(st.tstor.itests, 2); ++k) {
    WilcoxonCounts& cc = st.prep.tra.counted(k);
    cc.neg_changes = actn.changes;
    cc.pos_changes = actsn.changes;
    cc.mark_changes = st.prep.xind.cind.changes;
  }

  // The runs of a condition's values are no longer needed: continuous
  // values written to many decimals make almost a run a case.
  runs = std::vector<Run>();
  cat.v.a = std::vector<double>();
  cat.sumf.a = std::vector<double>();
  cat.z.a = std::vector<double>();

  convrt(st, mnt, actn, b1.kat, zz, b1.vv, 1);
  convrt(st, mst, actsn, b1.kat, zz, b1.ww, 2);

  // Report the cutpoints of negated data in the units entered.
  for (int k = 1; k <= st.tstor.itests; ++k) {
    b1.ksn(k) = b1.kat(k);
    if (key(st.tstor.tindx(k)) <= 0) {
      b1.ksn(k) = 1;
      for (int j = 1; j <= b1.kat(k) - 1; ++j) zz(k, j) = -zz(k, j);
    }
  }
}

}  // namespace talven::prep
