// The opening sections of the report of one analysis: the heading with the
// data summary and the joint rating matrices (headln), the observed
// operating points (prtop), and the initial estimates of the bivariate
// model when no final estimates can be derived (outini).
#include <algorithm>
#include <cstdlib>
#include <string>

#include "report/report.hpp"
#include "report/report_units.hpp"
#include "textio/digits.hpp"
#include "textio/format.hpp"

namespace talven::report {

namespace {

using textio::two_digits;

// headln places this text in a Str<60>, so a longer banner has to stay within 60 characters.
constexpr const char* kBanner = "TALVEN (WINDOWS version 1.0.1 BETA 2):";

// Date (DD-Mon-YY) and time (HH:MM:SS) of the heading, from the clock; the
// texts already in the state when no clock is wired.
void date_and_time(State& st, std::string& date, std::string& time) {
  // Without a clock the heading repeats the_date and the_time exactly as the state holds them, so
  // the output does not depend on when the program runs.
  if (st.sys.clock == nullptr) {
    date = st.the_date.str();
    time = st.the_time.str();
    return;
  }
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::tm now = st.sys.clock->now();
  // tm_mon counts from 0 for January. The clamp keeps the index inside kMonths whatever the clock
  // delivers.
  const int mon = std::clamp(now.tm_mon, 0, 11);
  // tm_year counts from 1900, so 2024 arrives as 124 and 124 + 1900 - 2000 gives 24. With tm_mday
  // 5 and tm_mon 2 the date reads 05-Mar-24.
  date = two_digits(now.tm_mday) + "-" + kMonths[mon] + "-" + two_digits(now.tm_year + 1900 - 2000);
  time = two_digits(now.tm_hour) + ":" + two_digits(now.tm_min) + ":" + two_digits(now.tm_sec);
}

// True when condition c was entered as rating data, which the letter 'D' marks. Condition 1 is
// looked up in prefs(4) and any other value of c in prefs(9), so callers pass only 1 or 2.
bool rating(const State& st, int c) {
  return (c == 1 ? st.prf.prefs(4) : st.prf.prefs(9)) == 'D';
}

// Response-data table of one condition: the cases without a result for the
// other condition, in the order of the user's scale.
void response_table(State& st, int unit, int c) {
  const auto& kat = st.blk1.kat;
  const auto& vv = st.blk1.vv;
  const auto& ww = st.blk1.ww;
  // Both vectors are indexed by stored category, not by the user's label; the translation happens
  // when part prints them.
  Vec<int, 22> negsum, possum;
  for (int k = 1; k <= kat(c); ++k) {
    if (c == 1) {
      // The first index of vv and ww is the category of condition 2 and the second that of
      // condition 1. The line after the last category holds the cases that the other condition
      // lacks: with kat(2) = 5, condition 1 is read from row 6. The matrices are 22 by 22, so kat
      // + 1 must not pass 22.
      negsum(k) = vv(kat(2) + 1, k);
      possum(k) = ww(kat(2) + 1, k);
    } else {
      // For condition 2 the roles turn round: the extra column kat(1) + 1 is read down its rows.
      negsum(k) = vv(k, kat(1) + 1);
      possum(k) = ww(k, kat(1) + 1);
    }
  }
  // Prints one block of the table for the user's categories from ... to. The three lists are
  // filled in the same loop, so label, negative count and positive count stay in the same column.
  auto part = [&](int from, int to) {
    textio::Values labels, neg, pos;
    for (int x = from; x <= to; ++x) {
      labels.push_back(x);
      // Here x is the user's category and the call gives the stored one. joint_matrix uses the
      // same function the other way, from stored index to printed label, so the mapping has to
      // remain its own inverse.
      neg.push_back(negsum(stored_category(kat(c), st.blk1.ksn(c), x)));
      pos.push_back(possum(stored_category(kat(c), st.blk1.ksn(c), x)));
    }
    textio::write(st, unit, "(6X,' Category',18X,10(I2,4X))", labels);
    textio::write(st, unit, "(6X,' Actually-Negative Cases ',10(I4,2X))", neg);
    textio::write(st, unit, "(6X,' Actually-Positive Cases ',10(I4,2X))", pos);
  };
  textio::write(st, unit, "(/,6X,'Response Data:')", {});
  // The layouts have ten count fields in a line, so a longer scale is split. With 13 categories
  // the first block shows 1 to 10 and, after an empty line, the second shows 11 to 13; with
  // exactly 10 there is no second block.
  part(1, std::min(kat(c), 10));
  if (kat(c) > 10) {
    textio::write_free(st, unit, {});
    part(11, kat(c));
  }
}

// One joint matrix of paired counts: m is vv or ww, sum the marginal counts
// (sumn or sums), total the three case counts (emn or ems).  A row holds 21
// count fields; with 20 or more categories and the "In" column the row total
// goes on a line of its own after an empty line.
void joint_matrix(State& st, int unit, const std::string& inputtype, const char* truth,
                  const Mat<int, 22, 22>& m, const Mat<int, 2, 22>& sum,
                  const Vec<double, 3>& total, const std::string catorat[2]) {
  const auto& kat = st.blk1.kat;
  const auto& nn = st.blk1.nn;
  // Used below as a number as well as a flag: adding it to kat(1) lengthens the rows and the foot
  // by the "In" column when it is 1 and leaves them alone when it is 0.
  const int indcrv = st.blkind.indcrv;

  textio::Values head{inputtype, truth, catorat[0]};
  // The columns run through the stored categories in ascending order, and only their labels are
  // turned into the user's scale. The counts below are pushed in the same order, so the two loops
  // must stay alike.
  for (int i = 1; i <= kat(1); ++i) head.push_back(stored_category(kat(1), st.blk1.ksn(1), i));
  textio::write(st, unit,
                "(/,/,/,6X,A,' Matrix for Actually-',A,' cases:',/,/,20X,'Condition 1 ',A,/,3X,"
                "'Condition',2X,21(I2,3X,$))",
                head);
  // The '$' in the heading layout holds the line open, so this text follows the last category
  // number and heads the extra column; blanks take its place when there is none.
  textio::write(st, unit, "(3X,A)", {indcrv > 0 ? "In" : "  "});
  textio::write(st, unit, "(3X,'2 ',A7)", {catorat[1]});

  for (int j = 1; j <= kat(2); ++j) {
    // Rows are read from the far end of the matrix. With nn(2) = 6, j = 1 reads row 5 and j = 5
    // reads row 1. The printed label is j when category 1 is the strongest (ksn(2) = 1), otherwise
    // the stored number jopp itself.
    const int jopp = nn(2) - j;
    textio::Values row{st.blk1.ksn(2) == 1 ? j : jopp};
    // With indcrv = 1 the last field is column kat(1) + 1, the cases that have a result for
    // condition 2 only. The row total from sum(2, ...) must use jopp too, or it would belong to
    // another row.
    for (int i = 1; i <= kat(1) + indcrv; ++i) row.push_back(m(jopp, i));
    row.push_back(sum(2, jopp));
    textio::write(st, unit, "(7X,I2,4X,21(I3,2X),/)", row);
  }
  // The closing "In" row holds the cases with a result for condition 1 only. It stands outside the
  // loop above because its label is a text and its index is fixed at kat(2) + 1.
  if (indcrv == 1) {
    textio::Values row{"In"};
    for (int i = 1; i <= kat(1) + 1; ++i) row.push_back(m(kat(2) + 1, i));
    row.push_back(sum(2, kat(2) + 1));
    textio::write(st, unit, "(8X,A,3X,21(I3,2X),/)", row);
  }
  textio::Values foot;
  for (int i = 1; i <= kat(1) + indcrv; ++i) foot.push_back(sum(1, i));
  // The corner figure adds the paired cases (1) and the cases of condition 1 only (2) and
  // condition 2 only (3). The totals are stored as doubles, and the conversion gives the integer
  // that the I3 field takes.
  foot.push_back(int(total(1) + total(2) + total(3)));
  textio::write(st, unit, "(/,6X,'sum 1',2X,21(I3,2X),/)", foot);
}

}  // namespace

void headln(State& st) {
  const int itests = st.tstor.itests;
  const int indcrv = st.blkind.indcrv;
  const int overl = st.blkind.overl;
  const auto& kat = st.blk1.kat;
  const auto& ksn = st.blk1.ksn;
  const auto& emn = st.blk2.emn;
  const auto& ems = st.blk2.ems;

  // Taken once before the loop over the units, so that screen and output file carry the same time.
  std::string date, time;
  date_and_time(st, date, time);

  std::string inputtype;
  std::string catorat[2];
  // catorat keeps one word per condition, while inputtype is overwritten and ends with the kind of
  // the last condition; the comparison after the loop deals with two conditions of different
  // kinds.
  for (int c = 1; c <= std::min(itests, 2); ++c) {
    inputtype = rating(st, c) ? "Rating-Data" : "CATEGORIZED Input";
    catorat[c - 1] = rating(st, c) ? "Ratings" : "Categ.";
  }
  // When one condition is rating data and the other is not, neither name fits the joint matrix, so
  // its title takes the neutral word. Only joint_matrix uses inputtype, so this has no effect on
  // an analysis of one condition.
  if (st.prf.prefs(4) != st.prf.prefs(9)) inputtype = "Input";

  for (int unit : report_units(st)) {
    textio::write(st, unit, "(60X,'Date - ',A,/,61X,'Time - ',A,/,/)", {date, time});
    textio::Values title{Str<60>(kBanner)};
    // The title is handed over character by character because the layout takes it as 60 single A
    // fields after the banner.
    for (int i = 1; i <= 60; ++i) title.push_back(st.des.ident(i));
    textio::write(st, unit, "(6X,A,/,10X,60A,/)", title);
    textio::write(st, unit, "(/,13X,'Maximum Likelihood Estimation of the Parameters')", {});
    if (itests == 2) {
      // "Dependant" in the partially-paired heading: the program's published
      // text, kept as it is.
      if (indcrv == 1 && overl == 1)
        textio::write(st, unit,
                      "(13X,' of the Bivariate Binormal Model for PARTIALLY-PAIRED Data',/,35X,"
                      "'and',/,13X,'the Calculation of the Statistical Significance of ',/,13X,"
                      "'the Difference between Binormal ROC Curve Estimates',/,15X,"
                      "' Assuming the Data Sets are partially Dependant.')",
                      {});
      else if (indcrv == 1)
        textio::write(st, unit,
                      "(13X,' of the Bivariate Binormal Model for UNPAIRED Data',/,35X,'and',/,"
                      "13X,'the Calculation of the Statistical Significance of ',/,13X,"
                      "'the Difference between Binormal ROC Curve Estimates',/,15X,"
                      "' Assuming the Data Sets are INDEPENDENT.')",
                      {});
      else
        textio::write(st, unit,
                      "(12X,' of the Bivariate Binormal Model for PAIRED Data',/,35X,'and',/,13X,"
                      "'the Calculation of the Statistical Significance of',/,13X,"
                      "'the Difference between Binormal ROC Curve Estimates.')",
                      {});
      textio::write(st, unit, "(/,6X,'Statistical Test to be Employed:')", {});
      // These codes must agree with the branches of test(), which computes the area test for 2 and
      // the TPF test at blk1.fp for 3; otherwise the heading would announce a test other than the
      // one reported.
      if (st.blk1.tcode == 1)
        textio::write(st, unit,
                      "(10X,'Chi-Square Test for the Difference between ','(ax,bx) and (ay,by)')",
                      {});
      else if (st.blk1.tcode == 2)
        textio::write(st, unit, "(10X,'Area (Az) test')", {});
      else if (st.blk1.tcode == 3)
        textio::write(st, unit, "(10X,'TPF test at FPF = ',F7.4)", {st.blk1.fp});
    } else {
      textio::write(st, unit, "(22X,'a Single Binormal ROC Curve')", {});
    }
    const std::string name = st.io.infname.trimmed();
    // A trimmed name of fewer than three characters counts as no name at all.
    if (name.size() < 3)
      textio::write(st, unit, "(/,6X,'Name of Input File being used: (none)',/)", {});
    else
      textio::write(st, unit, "(/,6X,'Name of Input File being used: ',A,/)", {name});

    for (int c = 1; c <= std::min(itests, 2); ++c) {
      // The description is found through tindx, because condition c of this analysis need not be
      // data set c of the input.
      textio::write(st, unit, "(/,/,6X,'Condition ',I1,': ',A)", {c, st.des.desc(st.tstor.tindx(c))});
      // Slot 1 of emn and ems counts the paired cases, and slots 2 and 3 those of condition 1 and
      // condition 2 alone, hence c + 1. With two conditions and indcrv other than 1 there are no
      // such cases to announce, and neither branch prints.
      if (itests == 1)
        textio::write(st, unit,
                      "(/,6X,'Total number of actually-negative cases = ',F5.0,/,6X,"
                      "'Total number of actually-positive cases = ',F5.0)",
                      {emn(c + 1), ems(c + 1)});
      else if (indcrv == 1)
        textio::write(st, unit,
                      "(/,6X,'Total number of independent actually-negative cases = ',F5.0,/,6X,"
                      "'Total number of independent actually-positive cases = ',F5.0)",
                      {emn(c + 1), ems(c + 1)});
      if (rating(st, c)) {
        textio::write(st, unit,
                      "(/,6X,'Data effectively collected in ',I2,' categories.',/,6X,'Category ',"
                      "I2,' represents the strongest ','evidence of positivity.',/,6X,"
                      "'(e.g., that the disease is present)')",
                      {kat(c), ksn(c)});
        // Fully paired data have no cases belonging to one condition alone, so this table is left
        // to the other designs; paired counts appear in the joint matrices.
        if (itests == 1 || indcrv == 1) response_table(st, unit, c);
      } else if (ksn(c) == kat(c) || ksn(c) == 1) {
        // ksn is the category with the strongest evidence: at the top of the scale larger values
        // point to a positive case, at 1 smaller ones do. A value in between prints nothing.
        textio::write(st, unit,
                      "(/,6X,'Data collected on a nominally continuous scale.',/,6X,A,"
                      "' values of the test result represent ','stronger evidence that the',/,6X,"
                      "'case is actually-','positive (e.g., that the patient is actually abnormal)')",
                      {ksn(c) == kat(c) ? "Larger" : "Smaller"});
      }
    }
    // One paired case in either group is enough to print both counts, so a zero can appear beside
    // a positive number.
    if (emn(1) >= 1 || ems(1) >= 1)
      textio::write(st, unit,
                    "(/,6X,'Total number of correlated actually-negative cases = ',F5.0,/,6X,"
                    "'Total number of correlated actually-positive cases = ',F5.0)",
                    {emn(1), ems(1)});
    // The matrices need cases rated under both conditions. Wholly unpaired data (indcrv = 1
    // without overl = 1) are therefore left out, and each unit follows its own detail setting.
    if (full_detail(st, unit) && itests > 1 && (indcrv != 1 || overl == 1)) {
      joint_matrix(st, unit, inputtype, "Negative", st.blk1.vv, st.blk2.sumn, emn, catorat);
      joint_matrix(st, unit, inputtype, "Positive", st.blk1.ww, st.blk2.sums, ems, catorat);
    }
  }
}

void prtop(State& st, int irept) {
  const int itests = st.tstor.itests;
  for (int unit : report_units(st)) {
    for (int c = 1; c <= std::min(itests, 2); ++c) {
      textio::write(st, unit, "(/,/,4X,'Operating Points Corresponding to the ',A,A,/)",
                    {irept == 1 ? "Collapsed Data " : "Input Data",
                     rating(st, c) ? ":" : " Categorized by the GRADEX5 Scheme:"});
      if (itests != 1) textio::write(st, unit, "(3X,'For Condition ',I1,':',A,/)", {c});
      const int n = st.blk1.nn(c);
      // Prints points from ... to as a pair of lines. FPF and TPF are taken with the same k, so
      // each TPF stands under its own FPF.
      auto points = [&](int from, int to) {
        textio::Values f, t;
        for (int i = from; i <= to; ++i) {
          const int k = n + 1 - i;  // the i-th point, from k = nn down to 1
          f.push_back(st.blk2.fpf(c, k));
          t.push_back(st.blk2.tpf(c, k));
        }
        textio::write(st, unit, "(4X,'FPF: ',11(F5.3,1X))", f);
        textio::write(st, unit, "(4X,'TPF: ',11(F5.3,1X),/)", t);
      };
      // Eleven points fit on a line. With n = 14 the first call reads k = 14 down to 4 and the
      // second k = 3 down to 1; with n = 11 the second call is skipped.
      points(1, std::min(n, 11));
      if (n >= 12) points(12, n);
      textio::write_free(st, unit, {});
      textio::write_free(st, unit, {});
    }
  }
}

// Only prints what it is given: r is shown for the actually-negative cases and rho for the
// actually-positive ones, so swapping the last two arguments would mislabel them without any
// error.
void outini(State& st, double ax, double bx, double ay, double by, double r, double rho) {
  for (int unit : report_units(st)) {
    textio::write(st, unit,
                  "(6X,'Initial Estimates of the Binormal ROC ','Parameters and',/,6X,"
                  "'the Inter-Condition Correlation Coefficients:',/,/,11X,"
                  "'Binormal ROC Parameters for Condition 1:',/,16X,'a = ',F7.4,/,16X,'b = ',"
                  "F7.4,/,11X,'Binormal ROC Parameters for Condition 2:',/,16X,'a = ',F7.4,/,16X,"
                  "'b = ',F7.4,/)",
                  {ax, bx, ay, by});
    textio::write(st, unit,
                  "(11X,'Effective Correlation of Test Results ','Between Conditions:',/,16X,"
                  "'For actually-negative cases = ',F7.4,/,16X,'For actually-positive cases = ',"
                  "F7.4,/,/)",
                  {r, rho});
    // Written unconditionally, so this routine belongs only on the path where the fit has been
    // given up.
    textio::write(st, unit, kNoFinalEstimatesLayout, {});
  }
}

}  // namespace talven::report
