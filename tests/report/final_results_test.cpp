// The final results report, byte for byte on small cases.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "report/report.hpp"
#include "report_fixture.hpp"

namespace talven::report {
namespace {

using testing::count_of;
using testing::joined;
using testing::lines_of;
using testing::ReportState;

// One condition of three categories with a small covariance matrix.
void one_condition_kat3(ReportState& rs) {
  State& st = rs.st;
  rs.one_condition(3, 1.25, 0.8);
  // Bounds are stored from index 2, so ut(1, k + 1) is printed as z(k): three categories have two
  // bounds, at indices 2 and 3.
  st.blk7.ut(1, 2) = -0.5;
  st.blk7.ut(1, 3) = 0.75;
  // Rows 1 and 2 hold a and b, and the bounds start at row 7, after the slots for a second
  // condition and the two correlations. Apart from the pair (1, 2) only the lower triangle is
  // filled, which is the part the report prints.
  auto& v = st.est.scoring.blk4.vcov;
  v(1, 1) = 0.04;
  v(2, 1) = v(1, 2) = 0.01;
  v(2, 2) = 0.09;
  v(7, 1) = 0.002;
  v(7, 2) = -0.003;
  v(7, 7) = 0.01;
  v(8, 1) = 0.001;
  v(8, 2) = 0.004;
  v(8, 7) = 0.005;
  v(8, 8) = 0.0225;
  // The report prints az as stored and does not derive it from a and b, which would give Phi(1.25
  // / sqrt(1.64)) = 0.8355. The variance 0.0016 appears as its square root, 0.0400.
  st.blk8.az(1) = 0.8;
  st.blk8.vaz(1) = 0.0016;
  st.est.scoring.ctn4.iter = 7;
}

const std::vector<std::string> kOneConditionResults = {
    "",
    "                Procedure Converges after   7 Iterations",
    "",
    "",
    "               =====================================================",
    "                  Final Estimates of the Binormal ROC Parameters    ",
    "               =====================================================",
    "",
    "",
    " Binormal Parameters and Area Under the Estimated ROC :",
    "        a           =        1.2500",
    "        b           =        0.8000",
    "        Area (Az)   =        0.8000",
    "",
    "     1: z(k) = -0.500  0.750",
    "",
    " Estimated Standard Errors and Correlation of these Values:",
    "        Std. Err. (a)  =     0.2000",
    "        Std. Err. (b)  =     0.3000",
    "        Corr(a,b)      =     0.1667",
    "        Std. Err. (Az) =     0.0400",
    "",
    " Symmetric 95% Confidence Intervals",
    "        For a :        ( 0.8580, 1.6420)",
    "        For b :        ( 0.2120, 1.3880)",
    "",
    " Asymmetric 95% Confidence Interval",
    "        For Az:        ( 0.7248, 0.9123)",
};

// Each correlation is the covariance divided by both standard errors, for example z(2) with b:
// 0.004 / (0.3 * 0.15) = 0.0889. Both matrices are printed as lower triangles with their
// diagonals.
const std::vector<std::string> kOneConditionMatrices = {
    "",
    "",
    "                Variance-Covariance Matrix:",
    "                ===========================",
    "",
    "                a       b   z( 1)   z( 2)",
    "     a      0.0400",
    "     b      0.0100  0.0900",
    "     z( 1)  0.0020 -0.0030  0.0100",
    "     z( 2)  0.0010  0.0040  0.0050  0.0225",
    "",
    "",
    "                Correlation Matrix:",
    "                ===================",
    "",
    "                a       b   z( 1)   z( 2)",
    "     a      1.0000",
    "     b      0.1667  1.0000",
    "     z( 1)  0.1000 -0.1000  1.0000",
    "     z( 2)  0.0333  0.0889  0.3333  1.0000",
};

// The two detail levels share the whole results part; 'F' only appends the two matrices after it.
// Comparing the complete output also proves that 'C' leaves nothing behind the Az interval.
TEST(Outrsl, OneConditionOfThreeCategoriesFullAndConcise) {
  for (char detail : {'F', 'C'}) {
    ReportState rs;
    one_condition_kat3(rs);
    rs.st.prf.prefs(1) = detail;
    outrsl(rs.st);
    std::vector<std::string> expected = kOneConditionResults;
    if (detail == 'F')
      expected.insert(expected.end(), kOneConditionMatrices.begin(), kOneConditionMatrices.end());
    EXPECT_EQ(rs.out(), joined(expected)) << detail;
  }
}

// Screen and file have separate detail settings: prefs(1) governs the captured screen text and
// prefs(3) the file. One call to outrsl must therefore produce two different texts.
TEST(Outrsl, ConciseScreenWithFullFileShowsTheMatricesInTheFileOnly) {
  ReportState rs;
  one_condition_kat3(rs);
  const std::string path = ::testing::TempDir() + "talven_outrsl_report.txt";
  // Binary mode keeps the carriage returns and line feeds as written, so that the comparison holds
  // byte for byte on platforms that translate line ends. The file is read back in the same mode.
  rs.st.sys.out3.open(path, std::ios::binary);
  rs.st.io.nout = 3;
  rs.st.prf.prefs(1) = 'C';
  rs.st.prf.prefs(3) = 'F';
  outrsl(rs.st);
  // Closing flushes the buffered text; reading the file before this could return a truncated
  // report.
  rs.st.sys.out3.close();
  std::ifstream in(path, std::ios::binary);
  std::stringstream file;
  file << in.rdbuf();
  std::remove(path.c_str());
  std::vector<std::string> full = kOneConditionResults;
  full.insert(full.end(), kOneConditionMatrices.begin(), kOneConditionMatrices.end());
  EXPECT_EQ(rs.out(), joined(kOneConditionResults));
  EXPECT_EQ(file.str(), joined(full));
}

// The lines are those expected from the first one containing ": z(k) =" onwards, including the
// blank line that ends the block.
struct ZCase {
  int kat;
  std::vector<std::string> lines;
};

TEST(Outrsl, BoundsOfTenElevenAndTwelveCategories) {
  // A line holds ten bounds, and kat categories have kat - 1 of them. Ten categories leave the
  // line one short, eleven fill it exactly, and the report then still starts a continuation line
  // that holds nothing but its indent. Twelve put the eleventh bound, 1.100, on that line.
  const ZCase cases[] = {
      {10, {"     1: z(k) =  0.100  0.200  0.300  0.400  0.500  0.600  0.700  0.800  0.900", ""}},
      {11,
       {"     1: z(k) =  0.100  0.200  0.300  0.400  0.500  0.600  0.700  0.800  0.900  1.000",
        "               ", ""}},
      {12,
       {"     1: z(k) =  0.100  0.200  0.300  0.400  0.500  0.600  0.700  0.800  0.900  1.000",
        "                1.100", ""}},
  };
  for (const auto& c : cases) {
    ReportState rs;
    rs.one_condition(c.kat, 1.0, 1.0);
    for (int k = 2; k <= c.kat; ++k) rs.st.blk7.ut(1, k) = 0.1 * (k - 1);
    rs.st.prf.prefs(1) = 'C';
    rs.st.est.scoring.blk4.vcov(1, 1) = rs.st.est.scoring.blk4.vcov(2, 2) = 0.01;
    outrsl(rs.st);
    const auto lines = lines_of(rs.out());
    size_t at = 0;
    while (at < lines.size() && lines[at].find(": z(k) =") == std::string::npos) ++at;
    // Fails the test if the bounds row was not found or too few lines follow it, before the loop
    // below indexes past the end.
    ASSERT_LT(at + c.lines.size(), lines.size()) << c.kat;
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(lines[at + i], c.lines[i]) << c.kat;
  }
}

// Two paired conditions of three categories each.
void two_conditions(ReportState& rs, const std::string& prefs) {
  State& st = rs.st;
  // Character 1 is the screen detail and character 3 the file detail. Characters 4 and 9 give the
  // data type of each condition: a 'C' there brings the Wilcoxon lines into the report, while 'D'
  // in both places replaces them with a notice.
  rs.set_prefs(prefs);
  st.tstor.itests = 2;
  st.tstor.tindx(2) = 2;
  st.blk1.kat = {{3, 3}};
  // nn is one more than the number of categories, so it has to change together with kat.
  st.blk1.nn = {{4, 4}};
  st.blk1.ksn = {{3, 3}};
  st.blk7.ai = {{1.25, 1.0}};
  st.blk7.bi = {{0.8, 1.1}};
  st.blk7.r = 0.3;
  st.blk7.rho = 0.4;
  st.blk7.ut(1, 2) = -0.5;
  st.blk7.ut(1, 3) = 0.75;
  st.blk7.ut(2, 2) = -0.25;
  st.blk7.ut(2, 3) = 0.6;
  auto& v = st.est.scoring.blk4.vcov;
  // Distinct variances show which row each printed error comes from: 0.1732 = sqrt(0.03) is a of
  // condition 2, and 0.2236 = sqrt(0.05) belongs to rho. The error of r is 0.2449 = sqrt(0.06), so
  // rho comes before r in the matrix although r is printed first.
  for (int i = 1; i <= 10; ++i) v(i, i) = 0.01 * i;
  // Only the lower element is set, and it alone yields Corr(a,b) = 0.002 / (0.1 * 0.1414) = 0.1414
  // for condition 1. Condition 2 has no covariance and shows 0.0000.
  v(2, 1) = 0.002;
  st.blk2.emn(1) = 50;
  st.blk2.ems(1) = 40;
  st.blk8.az = {{0.8, 0.75}};
  st.blk8.vaz = {{0.0016, 0.0025}};
  st.blk8.rarea = 0.25;
  st.est.scoring.ctn4.iter = 12;
  // The huge value marks a condition without a Wilcoxon area; it does not fit the output field and
  // comes out as asterisks.
  st.prep.tra.trapa = {{214748364.0, 0.7812}};
  // Unlike vaz, these values are printed as standard errors without taking a root: 0.0312 appears
  // unchanged.
  st.prep.tra.vtrapa = {{214748364.0, 0.0312}};
}

TEST(Outrsl, TwoConditionsOneOfThemContinuous) {
  ReportState rs;
  two_conditions(rs, "CNFDNM03CLL03");
  rs.st.blk1.tcode = 3;
  // 0.125 is exact in binary, so printing it with two decimals is a true tie. The report must show
  // 0.13; rounding half to even would give 0.12.
  rs.st.blk1.fp = 0.125;
  rs.st.blk8.tpstat = 1.5;
  rs.st.blk8.tplevl = 0.13361;
  rs.st.blk8.tplow = -0.1;
  rs.st.blk8.tpup = 0.2;
  outrsl(rs.st);
  const std::string out = rs.out();
  // The one-tailed p-value is half the stored two-tailed one, 0.13361 / 2 = 0.0668, whereas the
  // interval for the difference prints tplow and tpup as they stand.
  const std::vector<std::string> expected = {
      "                          Condition 1:                  Condition 2:",
      "                          CT                            MRI         ",
      "",
      " Binormal Parameters and Area Under the Estimated ROC :",
      "        a           =        1.2500                        1.0000",
      "        b           =        0.8000                        1.1000",
      "        Area (Az)   =        0.8000                        0.7500",
      "        Area (Wilc) =       *******                        0.7812",
      "",
      "     1: z(k) = -0.500  0.750",
      "     2: z(k) = -0.250  0.600",
      "",
      " Estimated Standard Errors and Correlation of these Values:",
      "        Std. Err. (a)  =     0.1000                        0.1732",
      "        Std. Err. (b)  =     0.1414                        0.2000",
      "        Corr(a,b)      =     0.1414                        0.0000",
      "        Std. Err. (Az) =     0.0400                        0.0500",
      "        Std. Err.(Wilc)=    *******                        0.0312",
      "",
      " Symmetric 95% Confidence Intervals",
      "        For a :        ( 1.0540, 1.4460)            ( 0.6605, 1.3395)",
      "        For b :        ( 0.5228, 1.0772)            ( 0.7080, 1.4920)",
      "",
      " Asymmetric 95% Confidence Interval",
      "        For Az:        ( 0.7848, 0.8777)            ( 0.6588, 0.8254)",
      "",
      "",
      " Inter-Condition Decision Variable Correlation Estimates:",
      "      Effective Correlation of the Test Results Between Conditions:",
      "        For Actually-Negative Cases (Rn) =  0.3000",
      "        For Actually-Positive Cases (Rs) =  0.4000",
      "",
      "      Estimated Standard Errors of the Inter-Condition",
      "      Correlation Coefficients:",
      "        Std. Error of Rn (for Actually-Negative Cases)=  0.2449",
      "        Std. Error of Rs (for Actually-Positive Cases)=  0.2236",
      "",
      "",
      "",
      "      Correlation of Area(1) and Area(2) =   0.2500",
      "",
      "",
      "",
      "    Statistical Significance of the Difference between the Two ",
      "    *CORRELATED* ROC Curve Estimates According to the Selected Test:",
      "    ***********************************************************",
      "",
      "",
      "",
      " At False-Positive-Fraction equal to 0.13:",
      "    The computed *CORRELATED* True-Positive-Fraction test statistic",
      "    has a value of =   1.5000",
      "",
      "    with corresponding two-tailed p-value =  0.1336",
      "    and corresponding one-tailed p-value  =  0.0668.",
      "",
      "    Approximate 95% Confidence Interval for the Difference:",
      "          (-0.1000, 0.2000)",
  };
  // The comparison starts at the condition headings and runs to the end of the output, so whatever
  // precedes them is not checked here but any extra text after the interval fails.
  const size_t at = out.find(expected[0]);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(out.substr(at), joined(expected));  // Concise: no matrices follow
  EXPECT_EQ(count_of(out, "Wilcoxon area estimates"), 0);
  EXPECT_EQ(count_of(out, "WARNING"), 0);
}

struct TestSectionCase {
  int tcode;
  int indcrv, overl;
  std::vector<std::string> lines;
};

TEST(Outrsl, TestSectionOfEachTestAndPairing) {
  // The wording follows the pairing: indcrv = 0 gives *CORRELATED*, indcrv = 1 gives UNCORRELATED,
  // and overl = 1 turns the latter into P-CORRELATED. For the area test the interval is the
  // difference of the areas, 0.05, plus or minus 1.96 * 0.05, hence -0.0480 and 0.1480.
  const TestSectionCase cases[] = {
      {1, 0, 0,
       {"    *CORRELATED* ROC Curve Estimates According to the Selected Test:",
        "    The computed *CORRELATED* Bivariate Chi-Square test statistic",
        "    has a value of =   4.2500", "", " with a Corresponding p-value of 0.1194."}},
      {2, 1, 0,
       {"    UNCORRELATED ROC Curve Estimates According to the Selected Test:",
        "    The computed UNCORRELATED Area test statistic", "    has a value of =   0.6000", "",
        "    with corresponding two-tailed p-value =  0.5485",
        "    and corresponding one-tailed p-value  =  0.2743.", "",
        "    Approximate 95% Confidence Interval for the Difference:", "          (-0.0480, 0.1480)"}},
      {2, 1, 1,
       {"    P-CORRELATED ROC Curve Estimates According to the Selected Test:",
        "    The computed P-CORRELATED Area test statistic"}},
  };
  for (const auto& c : cases) {
    ReportState rs;
    two_conditions(rs, "CNFDNM03DNM03");
    State& st = rs.st;
    st.blk1.tcode = c.tcode;
    st.blkind.indcrv = c.indcrv;
    st.blkind.overl = c.overl;
    // Unpaired conditions share no cases. With both paired counts at zero the correlation section
    // must vanish, which the last expectation of the loop checks.
    if (c.indcrv == 1 && c.overl == 0) st.blk2.emn(1) = st.blk2.ems(1) = 0;
    st.blk8.xstat = 4.25;
    st.blk8.plevel = 0.11943;
    st.blk8.zstat = 0.6;
    st.blk8.zlevel = 0.54851;
    st.blk8.covaz = 0.0008;  // s = sqrt(0.0016 + 0.0025 - 2 * 0.0008) = 0.05
    outrsl(st);
    const std::string out = rs.out();
    // Each line is looked up with its line end but anywhere in the report, so the order of the
    // lines is not tested here.
    for (const auto& l : c.lines) EXPECT_NE(out.find(l + "\r\n"), std::string::npos) << l;
    // Two rating conditions: no Wilcoxon lines, the notice instead.
    EXPECT_EQ(count_of(out, "Area (Wilc)"), 0);
    EXPECT_EQ(count_of(out, "  *** Wilcoxon area estimates are computed for continuous data only.\r\n"), 1);
    EXPECT_EQ(count_of(out, "Inter-Condition Decision Variable"), st.blk2.emn(1) + st.blk2.ems(1) != 0 ? 1 : 0);
  }
}

struct WarningCase {
  const char* what;
  double emn1, emn2, emn3, ems1, ems2, ems3;
  double azmax, rhomax;
  int liberal, conservative;
};

TEST(Outrsl, ValidityWarningsForPartiallyPairedData) {
  // The expected numbers count printed warnings, since several rules can fire for one data set.
  // Rows four to six differ in rho alone: 0.96 gives one liberal warning, 0.99 gives two and 0.95
  // none.
  const WarningCase cases[] = {
      {"fully paired", 60, 0, 0, 40, 0, 0, 0.8, 0.99, 0, 0},
      {"unpaired", 0, 30, 30, 0, 20, 20, 0.8, 0.99, 0, 0},
      {"split 1.5, P>=, az 0.8", 60, 5, 5, 40, 0, 0, 0.8, 0.99, 1, 0},
      {"split 1.5, P>=, az 0.6, rho 0.96", 60, 5, 5, 40, 0, 0, 0.6, 0.96, 1, 0},
      {"split 1.5, P>=, az 0.6, rho 0.99", 60, 5, 5, 40, 0, 0, 0.6, 0.99, 2, 0},
      {"rho exactly 0.95 is below 0.95 in single precision", 60, 5, 5, 40, 0, 0, 0.6, 0.95, 0, 0},
      {"split 1.5, P>=, az 0.96, small", 60, 5, 5, 40, 0, 0, 0.96, 0.9, 0, 1},
      {"split 1.5, both P< and P>=", 60, 5, 10, 40, 0, 0, 0.6, 0.99, 4, 0},
      {"split 3, P<, az 0.96, low rho", 60, 10, 10, 20, 0, 0, 0.96, 0.5, 0, 1},
  };
  for (const auto& c : cases) {
    ReportState rs;
    two_conditions(rs, "CNFDNM03DNM03");
    State& st = rs.st;
    st.blk1.tcode = 1;
    // Every row is marked as partially paired, even the fully paired and the unpaired one, so in
    // those two the case counts alone must keep the warnings away.
    st.blkind.indcrv = 1;
    st.blkind.overl = 1;
    st.blk2.emn = {{c.emn1, c.emn2, c.emn3}};
    st.blk2.ems = {{c.ems1, c.ems2, c.ems3}};
    st.blk8.az = {{c.azmax, 0.5}};
    // The larger correlation is passed as a negative r with a small rho beside it, so the warnings
    // appear only if magnitudes are compared.
    st.blk7.r = -c.rhomax;
    st.blk7.rho = 0.1;
    outrsl(st);
    const std::string out = rs.out();
    EXPECT_EQ(count_of(out, "WARNING: The statistical test may produce a liberal result with this data\r\n"),
              c.liberal)
        << c.what;
    EXPECT_EQ(count_of(out, "a Conservative result with this data"), c.conservative) << c.what;
    if (c.liberal + c.conservative > 0) {
      // The 84 characters are a line end, 80 asterisks and another line end (2 + 80 + 2): the
      // warnings open the report, ahead of the results.
      EXPECT_EQ(out.substr(0, 84), "\r\n" + std::string(80, '*') + "\r\n") << c.what;
    }
  }
}

// Paired cases in one group only, with unpaired cases in the other: the
// conditions are fitted each by itself (indcrv = 1, overl = 0), so there are
// no correlations to show and no partially-paired test to warn about, even
// when r and rho hold values of an earlier analysis.  A partially-paired
// analysis with the same counts shows both.
TEST(Outrsl, CorrelationsAndWarningsOnlyWhenTheBivariateModelWasFitted) {
  // The first and third rows have identical counts and differ only in overl, which shows that this
  // flag and not the presence of paired cases decides what is printed.
  struct Case {
    const char* what;
    double emn1, emn2, emn3, ems1, ems2, ems3;
    int overl;
    bool shown;
  } cases[] = {
      {"paired negatives, unpaired positives", 30, 0, 0, 0, 20, 20, 0, false},
      {"unpaired negatives, paired positives", 0, 18, 18, 22, 0, 0, 0, false},
      {"partially paired negatives", 30, 0, 0, 0, 20, 20, 1, true},
  };
  for (const auto& c : cases) {
    ReportState rs;
    two_conditions(rs, "CNFDNM03DNM03");
    State& st = rs.st;
    st.blk1.tcode = 2;
    st.blkind.indcrv = 1;
    st.blkind.overl = c.overl;
    st.blk2.emn = {{c.emn1, c.emn2, c.emn3}};
    st.blk2.ems = {{c.ems1, c.ems2, c.ems3}};
    // Together with rho = 0.9 this area is high enough to raise a warning in the partially paired
    // row, so its absence in the other two is due to the fit and not to harmless values.
    st.blk8.az = {{0.97, 0.9}};
    st.blk7.r = 0.5586;  // left by an earlier analysis
    st.blk7.rho = 0.9;
    outrsl(st);
    const std::string out = rs.out();
    const int n = c.shown ? 1 : 0;
    EXPECT_EQ(count_of(out, "Inter-Condition Decision Variable Correlation Estimates:"), n) << c.what;
    EXPECT_EQ(count_of(out, "For Actually-Negative Cases (Rn) =  0.5586"), n) << c.what;
    EXPECT_EQ(count_of(out, "Correlation of Area(1) and Area(2)"), n) << c.what;
    EXPECT_EQ(count_of(out, "WARNING: The statistical test may produce"), c.shown ? 1 : 0) << c.what;
  }
}

TEST(Outrsl, TwoConditionsOfTwentyOneCategoriesContinueTheLastBoundRow) {
  ReportState rs;
  // Full detail on the screen is needed here, because the long rows under test belong to the
  // matrices.
  two_conditions(rs, "FNFDNM21DNM21");
  State& st = rs.st;
  st.blk1.tcode = 1;
  st.blk1.kat = {{21, 21}};
  st.blk1.nn = {{22, 22}};
  // The bounds run from -0.8 at k = 2 to 1.1 at k = 21. The second line of ten therefore starts at
  // k = 12 with 0.200.
  for (int c = 1; c <= 2; ++c)
    for (int k = 2; k <= 21; ++k) st.blk7.ut(c, k) = -1 + 0.1 * k;
  // The matrix has 46 rows: six for both a, b pairs and the two correlations, then 20 bounds for
  // each condition.
  auto& v = st.est.scoring.blk4.vcov;
  for (int i = 1; i <= 46; ++i)
    for (int j = 1; j <= 46; ++j) v(i, j) = i == j ? 0.04 : 0.001;
  outrsl(st);
  const auto lines = lines_of(rs.out());
  int rows = 0;
  // Stops one line early because a matching row is checked together with the line after it.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].rfind("     zy(20)", 0) == 0) {
      ++rows;
      // 45 fields of F7.4 and 1X on the row (the last 1X not written); the
      // 46th entry, the variance, starts the next line.
      EXPECT_EQ(lines[i].size(), 11u + 45 * 8 - 1);
      // The covariance matrix is printed first, so the first overflow line carries the variance
      // 0.04 and the second the unit diagonal of the correlation matrix.
      EXPECT_EQ(lines[i + 1], rows == 1 ? " 0.0400" : " 1.0000");
    }
  }
  EXPECT_EQ(rows, 2);  // covariance and correlation
  // The last z(k) line of 21 categories holds ten bounds.
  EXPECT_NE(rs.out().find("\r\n                0.200  0.300  0.400  0.500  0.600  0.700  0.800  0.900  1.000  1.100\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace talven::report
