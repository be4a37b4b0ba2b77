// The fitted binormal ROC curve, TPF = Phi(a + b * Phi^-1(FPF)), on a fixed
// grid of false-positive fractions with pointwise asymmetric 95% bounds (the
// interval is symmetric on the probit scale, where the variance of
// a + b*q is var(a) + q^2 var(b) + 2q cov(a, b)), and the operating points
// that the fitted category bounds give on that curve.
#include <cmath>
#include <string>

#include "numeric/normal.hpp"
#include "report/report.hpp"
#include "report/report_units.hpp"
#include "textio/format.hpp"

namespace talven::report {

namespace {

// Tabulates the fitted curve and its operating points and writes them to the report units. For
// each condition tpfval gets the curve and its limits from curve_grid, stores the curve in State,
// prints it, and then calls optop or optpfs depending on the data type. The stored curves are read
// again at the end for the side-by-side table of two conditions. The fitted parameters, their
// covariances and the grid of false-positive fractions must be in State beforehand.
constexpr double k196 = double(1.96f);  // 1.96 held in single precision

// Slot of the k-th finite bound of condition kond in the covariance matrix.
int bound_slot(const State& st, int kond, int k) {
  // The first six slots hold the curve parameters and correlations. If condition 1 has 5
  // categories, its bounds use slots 7 to 10 and the first bound of condition 2 is at 5 + 5 + 1 =
  // 11.
  return kond == 1 ? 6 + k : st.blk1.kat(1) + 5 + k;
}

}  // namespace

// Fills the three vectors for condition c and leaves State unchanged, so it can be called without
// printing anything.
void curve_grid(const State& st, int c, Vec<double, 26>& tpf, Vec<double, 26>& lower,
                Vec<double, 26>& upper) {
  const auto& b5 = st.rep.blk5;
  const auto& vcov = st.est.scoring.blk4.vcov;
  const double a = st.blk7.ai(c), b = st.blk7.bi(c);
  for (int i = 1; i <= 26; ++i) {
    double q = 0, dq = 0;
    int ie = 0;
    numeric::zdev(b5.fpval(i), q, dq, ie);
    const double devx = a + b * q;
    tpf(i) = numeric::Phi(devx);
    // The error depends on where the point lies: at FPF 0.5, q is 0 and only the variance of a
    // counts. With var(a) = 0.04, var(b) = 0.01, covariance 0.005 and q = -1 the sum is 0.01 +
    // 0.04 - 0.01, so si = 0.2. The covariance is read from above the diagonal, so vcov must be
    // filled on both sides.
    const double si = std::sqrt(q * q * vcov(2 * c, 2 * c) + vcov(2 * c - 1, 2 * c - 1) +
                                2.0 * q * vcov(2 * c - 1, 2 * c));
    // The limits are formed before Phi is applied, which keeps them within 0 and 1 even near the
    // ends of the curve.
    lower(i) = numeric::Phi(devx - k196 * si);
    upper(i) = numeric::Phi(devx + k196 * si);
  }
}

void tpfval(State& st) {
  auto& b5 = st.rep.blk5;
  const int itests = st.tstor.itests;

  for (int c = 1; c <= itests && c <= 2; ++c) {
    Vec<double, 26> tp, bdlow, bdupp;
    curve_grid(st, c, tp, bdlow, bdupp);
    // The curve is kept in State because the combined table after the loop needs both conditions
    // at once.
    for (int i = 1; i <= 26; ++i) b5.tpval(c, i) = tp(i);
    // Four values per grid point, in the order the repeated group of the layout consumes them; 26
    // points make 104 values.
    textio::Values rows;
    for (int i = 1; i <= 26; ++i) {
      rows.push_back(b5.fpval(i));
      rows.push_back(b5.tpval(c, i));
      rows.push_back(bdlow(i));
      rows.push_back(bdupp(i));
    }
    for (int unit : report_units(st)) {
      if (itests != 1)
        textio::write(st, unit, "(/,/,3X,'For condition ',I1,' : ',A,/)",
                      {c, st.des.desc(st.tstor.tindx(c))});
      textio::write(st, unit,
                    "(/,8X,'Estimated Binormal ROC curve, with Lower and Upper',/,8X,"
                    "'Bounds of the Asymmetric Point-wise 95% Confidence',/,8X,"
                    "'Interval for True-Positive Fraction at a Variety',/,8X,"
                    "'of False-Positive Fractions:',/,/,/,12X,'FPF',6X,'TPF',8X,"
                    "'(Lower Bound, Upper Bound)',/,26(/,11X,F5.3,4X,F6.4,7X,'(',3X,"
                    "F6.4,2X,',',3X,F6.4,3X,')'))",
                    rows);
    }
    const char type = c == 1 ? st.prf.prefs(4) : st.prf.prefs(9);
    // Type D gets operating points with limits, while other types get the critical test value
    // beside each point.
    if (type == 'D') {
      optop(st, st.blk1.kk(c), c);
    } else {
      if (st.blk1.kat(c) <= 10) {
        textio::write_free(st, kScreen, {});
        textio::write_free(st, kScreen, {});
      } else {
        textio::write(st, kScreen, "(/)", {});
      }
      // maxdec is indexed by the condition's original number from tindx, not by its position c in
      // this test.
      optpfs(st, st.blk1.kk(c), st.deciml.maxdec(st.tstor.tindx(c)), c);
    }
  }

  if (itests == 1) return;
  textio::Values rows;
  for (int i = 1; i <= 26; ++i) {
    rows.push_back(b5.fpval(i));
    rows.push_back(b5.tpval(1, i));
    rows.push_back(b5.tpval(2, i));
  }
  for (int unit : report_units(st)) {
    textio::write(st, unit,
                  "(/,/,17X,'''','Plots','''',' of the Fitted Binormal',' ROC Curves:',/,12X,"
                  "'*********************************************************',/,/,22X,'FPF',7X,"
                  "'TPF for',8X,'TPF for',/,31X,'Condition 1',4X,'Condition 2',/,21X,'-----',4X,"
                  "'-------------',2X,'-------------',/)",
                  {});
    // The repeat count exceeds the 26 rows supplied; output ends when the 78 values are used up.
    textio::write(st, unit, "(526(/,21X,F5.3,6X,F6.4,9X,F6.4))", rows);
  }
}

// Moves each bound by its own standard error and evaluates both fractions at the moved bound, so
// the limits are themselves points on the fitted curve.
void optop(State& st, int kk, int kond) {
  const auto& vcov = st.est.scoring.blk4.vcov;
  const double a = st.blk7.ai(kond), b = st.blk7.bi(kond);
  Vec<double, 21> efpf, etpf, fpflow, tpflow, fpfupp, tpfupp;
  // The slope and intercept are held fixed: only the bound moves.
  for (int k = 1; k <= kk; ++k) {
    // Finite bound k is stored at index k + 1, while its covariance slot is counted from k.
    const double u = st.blk7.ut(kond, k + 1);
    const int p = bound_slot(st, kond, k);
    const double s = std::sqrt(vcov(p, p));
    efpf(k) = 1.0 - numeric::Phi(u);
    // A lower bound calls more cases positive, so subtracting gives the upper fraction. With u = 1
    // and s = 0.1 the FPF is 0.159, with limits 0.116 and 0.211.
    fpfupp(k) = 1.0 - numeric::Phi(u - k196 * s);
    fpflow(k) = 1.0 - numeric::Phi(u + k196 * s);
    const double t = b * u - a;
    etpf(k) = 1.0 - numeric::Phi(t);
    // The shift is scaled by b because t = b * u - a; moving u by k196 * s moves t by b times as
    // much.
    tpfupp(k) = 1.0 - numeric::Phi(t - b * k196 * s);
    tpflow(k) = 1.0 - numeric::Phi(t + b * k196 * s);
  }
  for (int unit : report_units(st)) {
    textio::write(st, unit,
                  "(/,/,/,/,/,6X,'Estimates of Expected Operating Points on fitt','ed ROC',/,6X,"
                  "'curve, with lower and upper bounds of',' asymmetric 95%',/,6X,"
                  "'confidence interval along the',' curve for those points: ',/,/,/,3X,"
                  "'Expected operating point',10X,'Lower',' bound',10X,'Upper bound',/,7X,"
                  "'(  FPF ,   TPF )',11X,'(  FPF ,   TPF )',5X,'(  FPF ,   TPF )',/)",
                  {});
    // Running from the highest bound down lists the points from the smallest false-positive
    // fraction upwards.
    for (int m = kk; m >= 1; --m)
      textio::write(st, unit,
                    "(7X,'(',F6.4,',',1X,F6.4,')',11X,'(',F6.4,',',1X,F6.4,')',5X,'(',F6.4,',',"
                    "1X,F6.4,')')",
                    {efpf(m), etpf(m), fpflow(m), tpflow(m), fpfupp(m), tpfupp(m)});
  }
}

// Pairs each critical value with its point on the curve, without limits; maxd is the number of
// decimals in the data.
void optpfs(State& st, int kk, int maxd, int kond) {
  const double a = st.blk7.ai(kond), b = st.blk7.bi(kond);
  Vec<double, 21> efpf, etpf;
  for (int k = 1; k <= kk; ++k) {
    const double u = st.blk7.ut(kond, k + 1);
    efpf(k) = 1.0 - numeric::Phi(u);
    etpf(k) = 1.0 - numeric::Phi(b * u - a);
  }
  // The critical value is written with one decimal more than the data.
  static const char* const kRow[7] = {
      "(12X,F9.1,13X,'(',F6.3,',',1X,F6.3,')')",  "(11X,F10.2,13X,'(',F6.3,',',1X,F6.3,')')",
      "(11X,F11.3,12X,'(',F6.3,',',1X,F6.3,')')", "(10X,F12.4,12X,'(',F6.3,',',1X,F6.3,')')",
      "(10X,F13.5,11X,'(',F6.3,',',1X,F6.3,')')", "(9X,F14.6,11X,'(',F6.3,',',1X,F6.3,')')",
      "(9X,F15.7,10X,'(',F6.3,',',1X,F6.3,')')"};
  // Clamping keeps the index within 0 to 6. Data with 2 decimals use F11.3, and 6 or more decimals
  // all share F15.7.
  const char* row = kRow[maxd <= 0 ? 0 : (maxd > 5 ? 6 : maxd)];
  for (int unit : report_units(st)) {
    textio::write(st, unit,
                  "(/,/,6X,'Estimated Relationship between the Critical',' Test-Result Value',/,6X,"
                  "'(which separates ','''','positive','''',' results form ','''','negative','''',"
                  "' results)',/,6X,'and the Corresponding Operating',' Point on the Fitted "
                  "Binormal',/,6X,'ROC Curve:',/,/,1X,'******************************************"
                  "************',"
                  "'*****************',/,/,10X,'Critical Test',11X,'(  FPF ,   TPF )',/,10X,"
                  "'Result Value',/,/)",
                  {});
    // zz is indexed by m itself, whereas the bound behind efpf(m) came from ut at m + 1; both
    // refer to the same category boundary.
    for (int m = kk; m >= 1; --m)
      textio::write(st, unit, row, {st.prep.op.zz(kond, m), efpf(m), etpf(m)});
    for (int i = 0; i < 3; ++i) textio::write_free(st, unit, {});
  }
}

}  // namespace talven::report
