// Collapsing of empty categories and the detection of degenerate data.
//
// A binormal ROC curve is determined only when the observed operating points
// (FPF, TPF) at the category boundaries leave the border of the unit square
// in a suitable way.  check() sorts the points of one condition into eleven
// classes: 0 usable, 1 to 10 the configurations from which no curve, or no
// unique curve, can be estimated (a single point, points on two opposite
// edges, points through a corner of the square, ...).  degmsg() and
// degene() explain a degenerate class in words.
//
// Chosen: a condition one of whose groups has no case at all has no
// operating point (its fractions are left 0, never divided by a zero count)
// and is classed as having none off the corners (class 1).
#include "numeric/normal.hpp"
#include "prep/prep.hpp"
#include "textio/format.hpp"

namespace talven::prep {

namespace {

// A degeneracy record goes to the output file when one is open, then to the
// screen.
void emit(State& st, std::string_view layout, const textio::Values& values) {
  if (st.io.nout == 3) textio::write(st, 3, layout, values);
  textio::write(st, kScreen, layout, values);
}

bool interior(double x) { return x > 0 && x < 1; }

}  // namespace

void clapse(State& st) {
  auto& b1 = st.blk1;
  auto& b2 = st.blk2;
  auto& vv = b1.vv;
  auto& ww = b1.ww;
  const int indcrv = st.blkind.indcrv;
  const int itests = st.tstor.itests;

  // Category counts of each condition, summed over the other's categories.
  for (int k = 1; k <= itests; ++k) {
    const int m = 3 - k;
    for (int j = 1; j <= 22; ++j) {
      b2.sumn(k, j) = 0;
      b2.sums(k, j) = 0;
    }
    for (int b = 1; b <= b1.kat(k) + indcrv; ++b) {
      for (int c = 1; c <= b1.kat(m) + indcrv; ++c) {
        if (k == 1) {
          b2.sumn(1, b) += vv(c, b);
          b2.sums(1, b) += ww(c, b);
        } else {
          b2.sumn(2, b) += vv(b, c);
          b2.sums(2, b) += ww(b, c);
        }
      }
    }
  }

  // Remove the categories empty in both groups, from the top down so that a
  // removal never disturbs the categories still to be examined.  The slot
  // freed at the top of a move is cleared.
  for (int k = 1; k <= itests; ++k) {
    int end = b1.kat(k) + indcrv;
    for (int j = b1.kat(k); j >= 1; --j) {
      if (b2.sumn(k, j) != 0 || b2.sums(k, j) != 0) continue;
      --end;
      if (j > end) continue;
      for (int q = j; q <= end + 1; ++q) {
        const bool top = q == end + 1;
        b2.sumn(k, q) = top ? 0 : b2.sumn(k, q + 1);
        b2.sums(k, q) = top ? 0 : b2.sums(k, q + 1);
        if (k == 1) {
          for (int r = 1; r <= b1.kat(2) + 1; ++r) {
            vv(r, q) = top ? 0 : vv(r, q + 1);
            ww(r, q) = top ? 0 : ww(r, q + 1);
          }
        } else {
          for (int c = 1; c <= b1.kat(1) + 1; ++c) {
            vv(q, c) = top ? 0 : vv(q + 1, c);
            ww(q, c) = top ? 0 : ww(q + 1, c);
          }
        }
      }
    }
    b1.kat(k) = end - indcrv;
    if (b1.ksn(k) != 1) b1.ksn(k) = b1.kat(k);
    b1.nn(k) = b1.kat(k) + 1;
  }

  b1.kk(1) = b1.kat(1) - 1;
  b1.kk(2) = b1.kat(2) - 1;
  b1.kkil = b1.kat(1) - 2;
  b1.kkjl = b1.kat(2) - 2;
}

void check(int& iclass, int kat, const Mat<double, 2, 22>& fpf, const Mat<double, 2, 22>& tpf,
           int& icon, Mat<int, 2, 22>& iary, int kond) {
  const int r = kond;
  const int K = kat;

  // The interior operating points, in order.
  icon = 0;
  for (int j = 2; j <= K; ++j) {
    if (fpf(r, j) * tpf(r, j) * (1 - fpf(r, j)) * (1 - tpf(r, j)) != 0) {
      ++icon;
      iary(r, icon) = j;
    }
  }
  iclass = 0;

  // No boundary, or a group without any case: no operating point at all.
  if (K <= 1 || fpf(r, 1) == 0 || tpf(r, 1) == 0) {
    iclass = 1;
    return;
  }

  if (icon > 0) {
    const int f = iary(r, 1) - 1;     // the point before the first interior one
    const int g = iary(r, icon) + 1;  // the point after the last
    if (K == 2) {
      iclass = 2;
    } else if (icon == 1) {
      // A single interior point between two edges: the curve through it is
      // horizontal (class 5) or vertical (class 6).
      const bool fpf_edges = fpf(r, f) == 1 && fpf(r, g) == 0;
      const bool tpf_edges = tpf(r, f) == 1 && tpf(r, g) == 0;
      if (fpf_edges && !tpf_edges) iclass = 5;
      if (tpf_edges && !fpf_edges) iclass = 6;
    } else {
      // Several interior points on one horizontal (7) or vertical (8) line.
      if (tpf(r, iary(r, 1)) == tpf(r, iary(r, icon)) && fpf(r, f) == 1 && fpf(r, g) == 0)
        iclass = 7;
      if (fpf(r, iary(r, 1)) == fpf(r, iary(r, icon)) && tpf(r, f) == 1 && tpf(r, g) == 0)
        iclass = 8;
    }
    return;
  }

  // Every operating point lies on the border of the unit square.
  int A = 0, B = 0;
  for (int j = 1; j <= K + 1; ++j) {
    if (interior(fpf(r, j))) ++A;
    if (interior(tpf(r, j))) ++B;
  }
  int C = 0, D = 0, E = 0, F = 0;
  for (int j = 2; j <= K; ++j) {
    // Right edge below the top (C), else left edge above the bottom (D).
    if (fpf(r, j) == 1 && tpf(r, j) != 1) {
      ++C;
      iary(r, 1) = j;
    } else {
      if (fpf(r, j) == 0 && tpf(r, j) != 0) ++D;
      if (D == 1) iary(r, 2) = j;
    }
    // Top edge left of the corner (E), else bottom edge right of the origin (F).
    if (tpf(r, j) == 1 && fpf(r, j) != 1) {
      ++E;
      iary(r, 3) = j;
    } else {
      if (tpf(r, j) == 0 && fpf(r, j) != 0) ++F;
      if (F == 1) iary(r, 4) = j;
    }
  }

  if ((A == 0 || B == 0) && (A != 0 || (C > 0 && D > 0)) && (B != 0 || (E > 0 && F > 0))) {
    if (A == 0) {
      // Left and right edges: a horizontal curve at an undetermined height.
      iclass = 3;
    } else {
      // Top and bottom edges: a vertical curve at an undetermined position.
      if (B == 0 && E > 0 && F > 0) iclass = 4;
      iary(r, 1) = iary(r, 3);
      iary(r, 2) = iary(r, 4);
    }
    return;
  }
  // Through the corner (0, 1): perfect discrimination.
  if ((E == 0 && D > 0 && tpf(r, iary(r, 2) - 1) == 1) || (E > 0 && fpf(r, iary(r, 3) + 1) == 0))
    iclass = 9;
  // Through the corner (1, 0): perfect but perverse discrimination.
  if ((C == 0 && F > 0 && fpf(r, iary(r, 4) - 1) == 1) || (C > 0 && tpf(r, iary(r, 1) + 1) == 0))
    iclass = 10;
}

namespace {

using Record = std::pair<const char*, textio::Values>;

// The explanation of class iclass of condition kond; none for class 0.
std::vector<Record> explanation(int iclass, const Mat<int, 2, 22>& iary,
                                const Mat<double, 2, 22>& fpf, const Mat<double, 2, 22>& tpf,
                                int kond) {
  const int k = kond;
  const int m1 = iary(k, 1);
  const int m2 = iary(k, 2);
  switch (iclass) {
    case 1:
      return {{"(15X,'and provide no operating points off the (0,0)',/,15X,'and (1,1) corners.')",
               {}}};
    case 2: {
      // Slope 1 through the single point: d' is the difference of its
      // normal deviates.
      double xt, xf, d;
      int ie;
      numeric::zdev(tpf(k, m1), xt, d, ie);
      numeric::zdev(fpf(k, m1), xf, d, ie);
      return {{"(15X,'and provide only a single operating point off',/,15X,'the (0,0) and (1,1) "
               "corners.  binormal roc curve',/,15X,'cannot be estimated uniquely.  unit slope roc "
               "curve',/,15X,'(b=1) would have a=','d''=',F8.4,'.')",
               {xt - xf}}};
    }
    case 3:
      return {{"(15X,'and produce no operating points off the borders',/,15X,'of the unit square.  "
               "implied exact-fit binormal',/,15X,'roc curve is horizontal at undetermined "
               "height',/,15X,'between tpf=',F8.4,'and tpf=',F8.4,'.')",
               {tpf(k, m2), tpf(k, m1)}}};
    case 4:
      return {{"(15X,'and produce no operating points off the borders',/,15X,'of the unit square.  "
               "implied exact-fit binormal',/,15X,'roc curve is vertical at undetermined "
               "position',/,15X,'between fpf=',F8.4,'and fpf=',F8.4,'.')",
               {fpf(k, m2), fpf(k, m1)}}};
    case 5:
    case 7:
      return {{"(15X,'implied exact-fit binormal roc curve is horizontal',/,15X,'at constant "
               "tpf=',F8.4,'.')",
               {tpf(k, m1)}}};
    case 6:
    case 8:
      return {{"(15X,'implied exact-fit binormal roc curve is vertical',/,15X,'at constant "
               "fpf=',F8.4,'.')",
               {fpf(k, m1)}}};
    case 9:
      return {{"(15X,'and imply perfect decision performance.')", {}}};
    case 10:
      return {{"(15X,'and imply perfect (but perverse) decision',/,15X,'performance.')", {}}};
    default:
      return {};
  }
}

}  // namespace

void degene(State& st, int iclass, const Mat<int, 2, 22>& iary, const Mat<double, 2, 22>& fpf,
            const Mat<double, 2, 22>& tpf, int kond) {
  for (const auto& [layout, values] : explanation(iclass, iary, fpf, tpf, kond))
    emit(st, layout, values);
}

std::vector<std::pair<const char*, textio::Values>> degmsg_records(const State& st) {
  std::vector<Record> records;
  const auto& b6 = st.est.blk6;
  for (int k = 1; k <= 2; ++k) {
    const int cls = b6.iclass(k);
    if (cls == 0) continue;
    const bool stop = cls >= 5 && cls <= 8;
    if (k == 1) {
      records.push_back({stop ? "(/,/,/,15X,'Marginal data for condition 1 are Degenerate.')"
                              : "(/,/,/,15X,'Marginal data for condition 1 are Degenerate')",
                         {}});
    } else {
      records.push_back({stop ? "(/,/,/,15X,'Marginal data for condition 2 are Degenerate.')"
                              : "(/,/,/,15X,'Marginal data for condition 2 are Degenerate')",
                         {}});
    }
    for (auto& r : explanation(cls, b6.iary, st.blk2.fpf, st.blk2.tpf, k)) records.push_back(r);
  }
  return records;
}

void degmsg(State& st, int& keydeg) {
  for (const auto& [layout, values] : degmsg_records(st)) emit(st, layout, values);
  textio::write(st, kScreen, "(/,/,15X,'Execution of this bivariate dataset ABORTED.')", {});
  keydeg = 1;
}

}  // namespace talven::prep
