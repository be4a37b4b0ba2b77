// The final results report of an analysis: validity warnings for the test of
// partially-paired data, the estimates with their standard errors and
// confidence intervals, the inter-condition correlations, the selected test,
// and in Full detail the covariance and correlation matrices.
//
// The asymmetric interval of Az is symmetric on the probit scale
// z = a / sqrt(1 + b^2), whose variance follows by the delta method.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "numeric/normal.hpp"
#include "report/report.hpp"
#include "report/report_units.hpp"
#include "textio/format.hpp"

namespace talven::report {

namespace {

// Works out the closing figures of an analysis once and then writes them to each report unit.
// outrsl is the driver: it copies the covariance matrix, scales it to correlations, takes standard
// errors and limits from final_figures and the cautions from validity_warnings, and only then
// enters the unit loop. The fit and the selected test must already have filled State, since their
// results are just read here. One-condition runs leave the loop body early through continue;
// two-condition runs go on to the test result. Whether the matrices appear is decided for each
// unit by full_detail.
enum class Warning { Liberal, Conservative };

// The validity warnings for the test of partially-paired data, from the
// simulation-based table of the program: the balance of paired negatives
// and positives (split), how many paired cases there are for each unpaired
// one (pairing1, pairing2), the smaller paired group (smcase), the larger
// correlation (rhomax) and the larger area (azmax).  All six are single
// precision; the thresholds are double, compared with the widened values.
std::vector<Warning> validity_warnings(const State& st) {
  std::vector<Warning> out;
  const auto& emn = st.blk2.emn;
  const auto& ems = st.blk2.ems;
  // The table judges the test of partially-paired data only; an analysis
  // whose conditions were fitted separately (unpaired, or paired cases in one
  // group only) has no correlations for it to judge.
  if (!(correlations_estimated(st) && st.blkind.overl == 1)) return out;
  // Index 1 of emn and ems holds the paired counts, 2 and 3 the unpaired ones. Paired cases must
  // exist in at least one group, which also keeps split below from being 0 / 0.
  if (!((emn(1) > 0 || ems(1) > 0) &&
        ((emn(2) != emn(3) && ems(2) != ems(3)) || emn(2) > 0 || ems(2) > 0)))
    return out;

  const float n1 = float(emn(1)), s1 = float(ems(1));
  // Taking the larger of the two ratios makes split independent of which group is bigger, so it is
  // at least 1: 30 negatives and 45 positives give max(0.67, 1.5) = 1.5, the first band below.
  const double split = std::max(n1 / s1, s1 / n1);
  // Pairing is judged on the negatives alone. With paired negatives present, a condition without
  // unpaired ones divides by zero, which is infinity in IEEE arithmetic and so counts as 9 or
  // more.
  const double pairing1 = n1 / float(emn(2));
  const double pairing2 = n1 / float(emn(3));
  const double smcase = std::min(n1, s1);
  // Only the strength of a correlation matters, not its sign: r = -0.9 and rho = 0.4 give about
  // 0.9.
  const double rhomax = std::max(float(std::fabs(st.blk7.r)), float(std::fabs(st.blk7.rho)));
  const double azmax = std::max(float(st.blk8.az(1)), float(st.blk8.az(2)));

  // The two flags are not opposites. 90 paired negatives against 10 and 30 unpaired ones give
  // ratios of 9 and 3, so both flags are true and the rules of both blocks apply.
  const bool plow = pairing1 < 9 || pairing2 < 9;
  const bool phigh = pairing1 >= 9 || pairing2 >= 9;
  // A repeated verdict is kept, and outrsl writes one banner per entry. In the first band with
  // plow set and phigh clear, az = 0.9, rh = 0.96 and sm = 40 meet two rules and give two Liberal
  // entries.
  auto rule = [&](bool holds, Warning w) {
    if (holds) out.push_back(w);
  };
  constexpr Warning L = Warning::Liberal, C = Warning::Conservative;
  // Widening from single precision decides cases that sit on a threshold. A correlation of 0.95
  // arrives as 0.94999999 and fails rh >= 0.95, while 0.98 arrives as 0.98000002 and passes rh >=
  // 0.98. Holding these values in double earlier would change such verdicts.
  const double rh = rhomax, sm = smcase, az = azmax;

  // The three bands meet without a gap; a split of exactly 2 or exactly 6 belongs to the middle
  // one.
  if (split > 0 && split < 2) {
    if (plow) {
      if (az > 0.94) {
        rule(rh >= 0.98 && sm <= 100, L);
      } else {
        rule(rh >= 0.95 && sm <= 100, L);
        rule(rh >= 0.90 && sm <= 50, L);
      }
    }
    if (phigh) {
      if (az > 0.94) {
        rule(rh >= 0.85 && sm <= 45, C);
      } else if (az > 0.7) {
        rule(rh >= 0.98 && sm <= 360, L);
      } else {
        rule(rh >= 0.98 && sm <= 180, L);
        rule(rh >= 0.95 && sm <= 90, L);
      }
    }
  } else if (split >= 2 && split <= 6) {
    if (plow) {
      if (az > 0.94) {
        // A small sample can err either way here: with sm <= 25, a correlation from 0.98 up is
        // judged Liberal and one up to 0.85 Conservative, while values in between add nothing.
        rule(rh >= 0.98 && sm <= 25, L);
        rule(rh <= 0.85 && sm <= 25, C);
      } else if (az > 0.7) {
        rule(rh >= 0.95 && sm <= 50, L);
        rule(rh >= 0.90 && sm <= 25, L);
      } else {
        rule(rh >= 0.98 && sm <= 100, L);
        rule(rh >= 0.85 && sm <= 25, L);
      }
    }
    if (phigh) {
      if (az > 0.94) {
        rule(rh >= 0.85 && sm <= 90, C);
      } else if (az > 0.7) {
        rule(rh <= 0.85 && sm <= 22, C);
      } else {
        rule(rh >= 0.98 && sm <= 90, L);
        rule(rh >= 0.95 && sm <= 22, L);
        rule(rh >= 0.85 && sm <= 45, L);
      }
    }
  } else if (split > 6) {
    if (plow) {
      if (az > 0.94) {
        rule(rh >= 0.95 && sm <= 10, L);
        rule(rh <= 0.90 && sm <= 20, C);
      } else if (az > 0.7) {
        rule(rh >= 0.95 && sm <= 40, L);
        rule(rh >= 0.90 && sm <= 20, L);
        rule(rh >= 0.85 && sm <= 10, L);
      } else {
        rule(rh >= 0.90 && sm <= 40, L);
        rule(rh >= 0.85 && sm <= 20, L);
      }
    }
    if (phigh) {
      if (az > 0.94) {
        rule(rh >= 0.85 && sm <= 72, C);
      } else if (az > 0.7) {
        rule(rh >= 0.98 && sm <= 9, L);
        // The next rule is a narrower case of this one, so rh = 0.90 with sm = 8 adds Conservative
        // twice.
        rule(rh <= 0.98 && sm <= 36, C);
        rule(rh <= 0.95 && sm <= 9, C);
      } else {
        rule(rh >= 0.95 && sm <= 36, L);
        rule(rh >= 0.90 && sm <= 18, L);
        rule(rh >= 0.85 && sm <= 36, L);
        // This rule ignores the correlation and can therefore stand beside Liberal ones: rh = 0.96
        // with sm = 8 gives three Liberal entries and then this Conservative one.
        rule(sm < 10, C);
      }
    }
  }
  return out;
}

using Matrix = Mat<double, 46, 46>;

// Writes the lower triangle for one condition. The matrix keeps the two-condition layout, so a and
// b sit in slots 1 and 2 and the bounds start at slot 7; with 5 categories the 4 bounds occupy
// slots 7 to 10.
void single_matrix(State& st, int unit, const Matrix& m) {
  const int kat1 = st.blk1.kat(1);
  textio::write(st, unit, "(9X,2(A8),5X,$)", {"a", "b"});
  // The $ in the layout holds the line open, so the labels collect on one header line until the
  // empty write_free ends it.
  for (int k = 1; k <= kat1 - 1; ++k) textio::write(st, unit, "(3X,'z(',I2,')',$)", {k});
  textio::write_free(st, unit, {});
  textio::write(st, unit, "(5X,A1,5X,2(F7.4,1X),20(F7.4,1X))", {"a", m(1, 1)});
  textio::write(st, unit, "(5X,A1,5X,2(F7.4,1X),20(F7.4,1X))", {"b", m(2, 1), m(2, 2)});
  for (int k = 1; k <= kat1 - 1; ++k) {
    const int p = 6 + k;
    textio::Values row{k, m(p, 1), m(p, 2)};
    // The row jumps from slot 2 to slot 7 because slots 3 to 6 belong to the second condition and
    // the two correlations, which a single fit does not have.
    for (int j = 7; j <= p; ++j) row.push_back(m(p, j));
    textio::write(st, unit, "(5X,'z(',I2,')',1X,2(F7.4,1X),20(F7.4,1X))", row);
  }
}

void two_labels(State& st, int unit) {
  textio::write(st, unit, "(9X,6(A8),'  ',$)", {"ax", "bx", "ay", "by", "rs", "rn"});
  for (int k = 1; k <= st.blk1.kat(1) - 1; ++k)
    textio::write(st, unit, "(2X,'z',A1,'(',I2,')',$)", {"x", k});
  for (int k = 1; k <= st.blk1.kat(2) - 1; ++k)
    textio::write(st, unit, "(2X,'z',A1,'(',I2,')',$)", {"y", k});
}

// Writes the lower triangle for two conditions, with the labels repeated beneath it. The order of
// kNames is the slot order of the covariance matrix, so the two must change together.
void two_matrix(State& st, int unit, const Matrix& m) {
  two_labels(st, unit);
  textio::write_free(st, unit, {});
  static const char* const kNames[6] = {"ax", "bx", "ay", "by", "rs", "rn"};
  for (int p = 1; p <= 6; ++p) {
    textio::Values row{kNames[p - 1]};
    for (int j = 1; j <= p; ++j) row.push_back(m(p, j));
    textio::write(st, unit, "(5X,A2,4X,5(10(F7.4,1X),/,10X))", row);
  }
  for (int c = 1; c <= 2; ++c) {
    for (int k = 1; k <= st.blk1.kat(c) - 1; ++k) {
      // The bounds of y follow directly after those of x. With 5 and 4 categories x takes slots 7
      // to 10 and y takes 11 to 13; bound_slot in fitted_curve.cpp uses the same mapping.
      const int p = c == 1 ? 6 + k : st.blk1.kat(1) + 5 + k;
      textio::Values row{c == 1 ? "x" : "y", k};
      for (int j = 1; j <= p; ++j) row.push_back(m(p, j));
      // A row of more than 45 entries (two conditions of 21 categories)
      // continues on the next line.
      textio::write(st, unit, "(5X,'z',A1,'(',I2,')',45(F7.4,1X))", row);
    }
  }
  two_labels(st, unit);
}

}  // namespace

// Derives the figures that State does not hold directly. Entries that do not apply, such as those
// of a second condition in a single run or onepl for test code 1, keep the values a new
// FinalFigures starts with.
FinalFigures final_figures(const State& st) {
  const int nc = std::min(st.tstor.itests, 2);
  const auto& vcov = st.est.scoring.blk4.vcov;
  const auto& b8 = st.blk8;
  const int tcode = st.blk1.tcode;
  FinalFigures f;
  for (int c = 1; c <= nc; ++c) {
    const double a = st.blk7.ai(c), b = st.blk7.bi(c);
    // The variance of a is at slot 2c - 1 and that of b at 2c, so condition 2 reads slots 3 and 4.
    f.stda(c) = std::sqrt(vcov(2 * c - 1, 2 * c - 1));
    f.stdb(c) = std::sqrt(vcov(2 * c, 2 * c));
    // A zero variance would make this quotient 0 / 0 or worse, so the correlation is then left at
    // its initial value.
    if (vcov(2 * c, 2 * c) != 0 && vcov(2 * c - 1, 2 * c - 1) != 0)
      f.corr_ab(c) = vcov(2 * c, 2 * c - 1) / std::sqrt(vcov(2 * c, 2 * c) * vcov(2 * c - 1, 2 * c - 1));
    f.sdaz(c) = std::sqrt(b8.vaz(c));
    // The interval of Az is symmetric on the probit scale z = a / sqrt(1 + b^2).
    const double za = a / std::sqrt(b * b + 1.0);
    // The derivatives of z are 1 / sqrt(1 + b^2) for a and -w / sqrt(1 + b^2) for b, which gives
    // the minus sign on the covariance term and the common factor at the end. For a = 1.5 and b =
    // 1, w is 0.75 and the variance is (0.5625 var(b) + var(a) - 1.5 cov) / 2.
    const double w = a * b / (b * b + 1.0);
    const double var = (w * w * vcov(2 * c, 2 * c) + vcov(2 * c - 1, 2 * c - 1) -
                        2.0 * w * vcov(2 * c, 2 * c - 1)) *
                       (1.0 / (b * b + 1.0));
    const double sdza = std::sqrt(var);
    double d = 0;
    // Mapping the limits back through Phi keeps them between 0 and 1 and makes the arms unequal.
    // With za = 1.0607 and sdza = 0.2 the area 0.856 gets limits of about 0.748 and 0.927.
    numeric::ndtr(za - 1.96 * sdza, f.az_low(c), d);
    numeric::ndtr(za + 1.96 * sdza, f.az_up(c), d);
  }
  // The one-tailed value is half the two-tailed one, so 0.04 becomes 0.02. The chi-square test,
  // code 1, has no such counterpart.
  if (tcode == 2) f.onepl = b8.zlevel * 0.5;
  if (tcode == 3) f.onepl = b8.tplevl * 0.5;
  if (tcode == 2) {
    // The covariance of the two areas must come off, or correlated data would get too wide an
    // interval: variances 0.0016 and 0.0009 with covariance 0.0005 give s = 0.039 instead of 0.05.
    // The difference is condition 1 minus condition 2.
    const double s = std::sqrt(b8.vaz(1) + b8.vaz(2) - 2.0 * b8.covaz);
    f.azlow = (b8.az(1) - b8.az(2)) - 1.96 * s;
    f.azup = (b8.az(1) - b8.az(2)) + 1.96 * s;
  }
  // Slot 6 is rn and slot 5 is rs, so sdr goes with the negatives and sdrho with the positives.
  f.sdr = std::sqrt(vcov(6, 6));
  f.sdrho = std::sqrt(vcov(5, 5));
  return f;
}

void outrsl(State& st) {
  const int itests = st.tstor.itests;
  const int nc = std::min(itests, 2);
  const auto& vcov = st.est.scoring.blk4.vcov;
  const auto& ai = st.blk7.ai;
  const auto& bi = st.blk7.bi;
  const auto& b8 = st.blk8;
  const auto& kat = st.blk1.kat;
  const int tcode = st.blk1.tcode;

  // Correlation matrix of the estimates (lower triangle).  Chosen: an entry
  // whose row or column has a zero variance is shown as 0.
  const int np = itests == 1 ? kat(1) + 5 : kat(1) + kat(2) + 4;
  // Skipped entries are never assigned, so showing them as 0 relies on a new Matrix being zeroed.
  // Two conditions of 21 categories need 21 + 21 + 4 = 46 slots, exactly the size of Matrix.
  Matrix cx;
  for (int i = 1; i <= np; ++i)
    for (int j = 1; j <= i; ++j)
      if (vcov(i, i) != 0 && vcov(j, j) != 0) cx(i, j) = vcov(i, j) / std::sqrt(vcov(i, i) * vcov(j, j));
  Matrix vc;
  for (int i = 1; i <= np; ++i)
    for (int j = 1; j <= i; ++j) vc(i, j) = vcov(i, j);

  const FinalFigures fig = final_figures(st);
  const auto& stda = fig.stda;
  const auto& stdb = fig.stdb;
  const auto& sdaz = fig.sdaz;
  const double onepl = fig.onepl, azlow = fig.azlow, azup = fig.azup;
  const double sdr = fig.sdr, sdrho = fig.sdrho;
  std::string acorr = "*CORRELATED*";
  if (st.blkind.indcrv == 1) acorr = st.blkind.overl == 1 ? "P-CORRELATED" : "UNCORRELATED";

  const bool cont1 = st.prf.prefs(4) == 'C';
  const bool cont2 = itests == 2 && st.prf.prefs(9) == 'C';
  const std::vector<Warning> warnings = validity_warnings(st);

  // Gathers one value per condition. The layouts have room for two, and output stops where the
  // values run out, so a single condition fills just the first column.
  auto per_condition = [&](auto f) {
    textio::Values v;
    for (int c = 1; c <= nc; ++c) v.push_back(f(c));
    return v;
  };

  for (int unit : report_units(st)) {
    for (Warning w : warnings) {
      if (w == Warning::Liberal)
        textio::write(st, unit,
                      "(/,80('*'),/,'WARNING: The statistical test may produce ',"
                      "'a liberal result with this data',/,80('*'))",
                      {});
      else
        textio::write(st, unit,
                      "(/,80('*'),/,'WARNING: The statistical test may produce ',"
                      "'a Conservative result with this data',/,80('*'))",
                      {});
    }
    textio::write(st, unit, "(/,16X,'Procedure Converges after ',I3,' Iterations')",
                  {st.est.scoring.ctn4.iter});
    textio::write(st, unit,
                  "(/,/,15X,'=====================================================',/,15X,"
                  "'   Final Estimates of the Binormal ROC Parameters    ')",
                  {});
    if (itests != 1)
      textio::write(st, unit, "(15X,'  and the Inter-Condition Correlation Coefficients:  ')", {});
    textio::write(st, unit, "(15X,'=====================================================',/,/)", {});
    if (itests != 1)
      textio::write(st, unit, "(26X,'Condition 1:',18X,'Condition 2:',/,26X,A12,18X,A12,/)",
                    {st.des.desc(st.tstor.tindx(1)), st.des.desc(st.tstor.tindx(2))});
    textio::write(st, unit,
                  "(1X,'Binormal Parameters and Area Under the Estimated ROC :',/,8X,"
                  "'a           =',7X,F7.4,23X,F7.4)",
                  per_condition([&](int c) { return ai(c); }));
    textio::write(st, unit, "(8X,'b           =',7X,F7.4,23X,F7.4)",
                  per_condition([&](int c) { return bi(c); }));
    textio::write(st, unit, "(8X,'Area (Az)   =',7X,F7.4,23X,F7.4)",
                  per_condition([&](int c) { return b8.az(c); }));
    if (cont1 || cont2)
      textio::write(st, unit, "(8X,'Area (Wilc) =',7X,F7.4,23X,F7.4)",
                    per_condition([&](int c) { return st.prep.tra.trapa(c); }));
    if (itests > 1 && !cont1 && !cont2)
      textio::write(st, unit,
                    "(/,2X,'*** Wilcoxon area estimates are',' computed for continuous data only.')",
                    {});
    textio::write_free(st, unit, {});
    for (int c = 1; c <= nc; ++c) {
      textio::Values z{c};
      // The finite bounds start at index 2, so kat(c) categories have kat(c) - 1 of them. With 15
      // categories this line takes ut 2 to 11 and the continuation takes 12 to 15.
      for (int k = 2; k <= std::min(kat(c), 11); ++k) z.push_back(st.blk7.ut(c, k));
      textio::write(st, unit, "(5X,I1,': z(k) = ',10(F6.3,1X))", z);
      if (kat(c) >= 11) {
        textio::Values more;
        for (int k = 12; k <= kat(c); ++k) more.push_back(st.blk7.ut(c, k));
        textio::write(st, unit, "(14X,' ',10(F6.3,1X))", more);
      }
    }
    textio::write(st, unit,
                  "(/,1X,'Estimated Standard Errors and Correlation',' of these Values:',/,8X,"
                  "'Std. Err. (a)  = ',3X,F7.4,23X,F7.4)",
                  per_condition([&](int c) { return stda(c); }));
    textio::write(st, unit, "(8X,'Std. Err. (b)  = ',3X,F7.4,23X,F7.4)",
                  per_condition([&](int c) { return stdb(c); }));
    textio::write(st, unit, "(8X,'Corr(a,b)      = ',3X,F7.4,23X,F7.4)",
                  per_condition([&](int c) { return fig.corr_ab(c); }));
    textio::write(st, unit, "(8X,'Std. Err. (Az) = ',3X,F7.4,23X,F7.4)",
                  per_condition([&](int c) { return sdaz(c); }));
    if (cont1 || cont2)
      textio::write(st, unit, "(8X,'Std. Err.(Wilc)= ',3X,F7.4,23X,F7.4)",
                    per_condition([&](int c) { return st.prep.tra.vtrapa(c); }));
    // Each list holds low and high for condition 1, then for condition 2. The colon in the layouts
    // stops the output once the values are used up, so a single run shows no empty second pair of
    // brackets.
    textio::Values ia, ib, iaz;
    for (int c = 1; c <= nc; ++c) {
      ia.push_back(ai(c) - 1.96 * stda(c));
      ia.push_back(ai(c) + 1.96 * stda(c));
      ib.push_back(bi(c) - 1.96 * stdb(c));
      ib.push_back(bi(c) + 1.96 * stdb(c));
      iaz.push_back(fig.az_low(c));
      iaz.push_back(fig.az_up(c));
    }
    textio::write(st, unit,
                  "(/,1X,'Symmetric 95% Confidence Intervals',/,8X,'For a :',8X,'(',F7.4,',',"
                  "F7.4,')',:,12X,'(',F7.4,',',F7.4,')')",
                  ia);
    textio::write(st, unit, "(8X,'For b :',8X,'(',F7.4,',',F7.4,')',:,12X,'(',F7.4,',',F7.4,')')",
                  ib);
    textio::write(st, unit,
                  "(/,1X,'Asymmetric 95% Confidence Interval',/,8X,'For Az:',8X,'(',F7.4,',',"
                  "F7.4,')',:,12X,'(',F7.4,',',F7.4,')')",
                  iaz);

    // Only correlations that this analysis estimated are shown.
    if (itests != 1 && st.blk2.emn(1) + st.blk2.ems(1) != 0 && correlations_estimated(st)) {
      textio::write(st, unit, "(/,/,1X,'Inter-Condition Decision Variable Correlation Estimates:')",
                    {});
      textio::write(st, unit,
                    "(6X,'Effective Correlation of the Test Results ','Between Conditions:',/,8X,"
                    "'For Actually-Negative Cases (Rn) = ',F7.4,/,8X,"
                    "'For Actually-Positive Cases (Rs) = ',F7.4,/)",
                    {st.blk7.r, st.blk7.rho});
      textio::write(st, unit,
                    "(6X,'Estimated Standard Errors of the Inter-','Condition',/,6X,"
                    "'Correlation Coefficients:',/,8X,"
                    "'Std. Error of Rn (for Actually-Negative Cases)= ',F7.4,/,8X,"
                    "'Std. Error of Rs (for Actually-Positive Cases)= ',F7.4,/,/,/)",
                    {sdr, sdrho});
      textio::write(st, unit, "(6X,'Correlation of Area(1) and Area(2) = ',F8.4,/)", {b8.rarea});
    }

    if (itests == 1) {
      if (full_detail(st, unit)) {
        textio::write(st, unit,
                      "(/,/,16X,'Variance-Covariance Matrix:',/,16X,'===========================',/)",
                      {});
        single_matrix(st, unit, vc);
        textio::write(st, unit, "(/,/,16X,'Correlation Matrix:',/,16X,'===================',/)",
                      {});
        single_matrix(st, unit, cx);
      }
      // A single condition has nothing to compare, so the test section below is skipped and the
      // next unit starts.
      continue;
    }

    textio::write(st, unit,
                  "(/,/,4X,'Statistical Significance of the Difference',' between the Two ',/,4X,"
                  "A,' ROC Curve Estimates According to the',' Selected Test:',/,4X,"
                  "'***********************************************************',/,/)",
                  {acorr});
    const char* stat_layout = "(3X,' The computed ',A,A,' statistic',/,3X,' has a value of = ',F8.4)";
    const char* pvalues_layout =
        "(/,4X,'with corresponding two-tailed p-value = ',F7.4,/,4X,"
        "'and corresponding one-tailed p-value  = ',F7.4,'.')";
    const char* interval_layout =
        "(/,4X,'Approximate 95% Confidence Interval for the Difference:',/,10X,'(',F7.4,',',"
        "F7.4,')')";
    // The chi-square result has one p-value and no interval. For code 2 the interval comes from
    // final_figures, whereas for code 3 it was already stored in blk8; another code would leave
    // just the heading.
    if (tcode == 1) {
      textio::write(st, unit, stat_layout, {acorr, " Bivariate Chi-Square test", b8.xstat});
      textio::write(st, unit, "(/,1X,'with a Corresponding p-value of',F7.4,'.')", {b8.plevel});
    } else if (tcode == 2) {
      textio::write(st, unit, stat_layout, {acorr, " Area test", b8.zstat});
      textio::write(st, unit, pvalues_layout, {b8.zlevel, onepl});
      textio::write(st, unit, interval_layout, {azlow, azup});
    } else if (tcode == 3) {
      textio::write(st, unit, "(/,1X,'At False-Positive-Fraction equal to ',F4.2,':')",
                    {st.blk1.fp});
      textio::write(st, unit, stat_layout, {acorr, " True-Positive-Fraction test", b8.tpstat});
      textio::write(st, unit, pvalues_layout, {b8.tplevl, onepl});
      textio::write(st, unit, interval_layout, {b8.tplow, b8.tpup});
    }
    if (full_detail(st, unit)) {
      textio::write(st, unit,
                    "(/,/,16X,'Variance-Covariance Matrix:',/,16X,'===========================',/)",
                    {});
      two_matrix(st, unit, vc);
      textio::write(st, unit, "(/,/,16X,'Correlation Matrix:',/,16X,'===================',/)", {});
      two_matrix(st, unit, cx);
    }
  }
}

}  // namespace talven::report
