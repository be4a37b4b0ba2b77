// Data preparation: the categorisation of test results given case by case,
// the collapsing of empty categories and the detection of degenerate data,
// the merging of categories when the estimation stalls, and the trapezoidal
// (Wilcoxon) area.
//
// Categories of a condition are numbered upwards towards the actually-
// positive cases: category kat(k) is the one most indicative of an actually-
// positive case.  The operating point of boundary j - 1 is
// (fpf(k, j), tpf(k, j)); fpf(k, 1) = tpf(k, 1) = 1.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "state/state.hpp"
#include "textio/format.hpp"

namespace talven::prep {

// ---- Categorisation (GRADEX5 scheme) --------------------------------------

// Categorise the list-form data of the analysed conditions: candidate
// boundaries between runs of cases of one truth state, all of them kept when
// few, otherwise 9 or 19 spread evenly over the empirical ROC curve; then the
// category counts vv, ww, the fractions fpf, tpf, kat, ksn and the cutpoints
// op.zz.  Data sets whose sign key(s) is -1 are negated in place (key(s) is
// then 0); their cutpoints are reported negated back.
void catgrz(State& st, Vec<int, 5>& key, CaseArray<double, 5>& actn, CaseArray<double, 5>& actsn);

// Sort the first num pairs (f2(1, i), f2(2, i)) by f2(1, .), ascending.
void sort(int num, WorkArray<double, 2>& f2);

// The Wilcoxon counts of two ascending lists: the pairs of a negative and a
// positive value in which the positive value is the larger (wins) and in
// which they are equal (ties).  One walk up both lists.
void wilcoxon_counts(const std::vector<double>& neg, const std::vector<double>& pos,
                     std::int64_t& wins, std::int64_t& ties);

// Sort test results ascending.  Long lists are sorted by the digits of the
// values' ordered bit patterns (a radix sort: linear in their number); equal
// values (0 and -0 among them) may come in any order.
void sort_values(std::vector<double>& values);

// Candidate boundaries of the sorted cat.v (mn negatives, ms positives) into
// cat.z and cat.sumf; nrank (out) their number.  recat = 1 collapses runs of
// one truth state, 0 keeps every boundary between distinct values.  (catgrz
// finds the same candidates from the runs of equal values of the sorted
// groups, without cat.v.)
void ranks(State& st, int& nrank, int recat, int mn, int ms);

// Select kk of the nrank candidates (cat.sumf(2, .) = 1); kk (in/out)
// receives the number selected.
void setcut(State& st, int nrank, int& kk, int recat);

// Select one more candidate, in the widest gap between selected candidates;
// sumz the candidates' positions on the selection scale.
void insert(int nrank, WorkArray<double, 2>& sumf, const WorkVec<double>& sumz);

// Category counts of the first n stored cases of group ival (1 negatives,
// 2 positives) into mat (cleared first), mat(category of condition 2,
// category of condition 1), with k (= kat) categories and the cutpoints
// cutoff (= op.zz).  A missing value counts in category k(c) + 1.
void convrt(State& st, int n, const CaseArray<double, 5>& data, const Vec<int, 2>& k,
            const Mat<double, 2, 22>& cutoff, Mat<int, 22, 22>& mat, int ival);

// ---- Collapsing and degeneracy --------------------------------------------

// Category counts sumn, sums from vv, ww; removes the categories empty in
// both groups; sets kat, ksn, nn, kk, kkil, kkjl.
void clapse(State& st);

// Classify the operating points of condition kond (kat categories):
// iclass 0 usable, 1 to 10 the ways the points fail to determine a binormal
// curve; icon the number of interior points; iary(kond, .) their detail.
void check(int& iclass, int kat, const Mat<double, 2, 22>& fpf, const Mat<double, 2, 22>& tpf,
           int& icon, Mat<int, 2, 22>& iary, int kond);

// Report the degenerate conditions (est.blk6.iclass != 0) and the abandoned
// run; keydeg (out) = 1.
void degmsg(State& st, int& keydeg);

// The explanation lines of one condition's class.
void degene(State& st, int iclass, const Mat<int, 2, 22>& iary, const Mat<double, 2, 22>& fpf,
            const Mat<double, 2, 22>& tpf, int kond);

// The report records of degmsg before its closing line, each a layout with
// its values: per degenerate condition its heading and its explanation.
std::vector<std::pair<const char*, textio::Values>> degmsg_records(const State& st);

// ---- Truncation during estimation -----------------------------------------

// Merge two adjacent categories around the cell (ix, iy) with the least
// movement of the empirical ROC curve that keeps the data usable.
// iu (out) = 1 merged (restart the estimation), 2 nothing could be merged.
void trunct(State& st, int ix, int iy, int& iu);

// Euclidean distance between the operating points n1 and n2 of condition icon.
double dist(const State& st, int icon, int n1, int n2);

// Row 1 of fpf2, tpf2 (cleared first): the fractions of condition kond
// after merging categories nn - 1 and nn (operating point nn dropped).
void cmpct(int nn, int kat, const Mat<double, 2, 22>& fpf1, const Mat<double, 2, 22>& tpf1,
           Mat<double, 2, 22>& fpf2, Mat<double, 2, 22>& tpf2, int kond);

// Sort the first num triples of f2 by f2(1, .), ascending (selection sort:
// among equal keys the first found in the remaining list comes first).
void sort3(int num, Mat<double, 3, 4>& f2);

// Cumulative fractions fpf, tpf of each analysed condition from sumn, sums.
void tpffpf(State& st);

// ---- Trapezoidal area -----------------------------------------------------

// Trapezoidal (Wilcoxon-Mann-Whitney) area of condition ival and its
// standard error (Hanley and McNeil 1982) into tra.trapa, tra.vtrapa;
// 214748364.0 when mn or ms is 0.
void trarea(State& st, int mn, int ms, const CaseArray<double, 5>& actn,
            const CaseArray<double, 5>& actsn, int ival);

// The Wilcoxon counts and the sorted groups that the categorisation kept
// for condition k (1 or 2), when they still hold: counted from these case
// arrays and this data set, with the stored cases and the case arrays and
// marks unchanged since; null otherwise.
const WilcoxonCounts* counted_values(const State& st, int k, const CaseArray<double, 5>& actn,
                                     const CaseArray<double, 5>& actsn);

// Drops the sorted groups the categorisation kept (the counts stay).
void release_sorted_groups(State& st);

// The value of an area that was not computed.
constexpr double kNoArea = 214748364.0;

}  // namespace talven::prep
