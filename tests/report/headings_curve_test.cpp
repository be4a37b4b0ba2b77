// Report headings, operating points, the initial-estimates fallback and the
// fitted curve with its operating points.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "report/report.hpp"
#include "report_fixture.hpp"
#include "textio/format.hpp"

namespace talven::report {
namespace {

using testing::count_of;
using testing::joined;
using testing::lines_of;
using testing::ReportState;

// Two partially paired conditions: 3 rating categories and a continuous
// condition of 2 categories rated in the opposite direction.
void partially_paired(ReportState& rs, textio::FixedClock& clock) {
  State& st = rs.st;
  // The state keeps a pointer to the clock, so the caller's clock has to outlive every headln call
  // made with this state.
  st.sys.clock = &clock;
  st.des.ident = "Test data";
  st.tstor.itests = 2;
  st.tstor.tindx(2) = 2;
  st.blkind.indcrv = 1;
  st.blkind.overl = 1;
  st.blk1.tcode = 3;
  st.blk1.fp = 0.1;
  // nn is kat plus one: the extra row and column of the joint matrices hold the cases rated in one
  // condition alone, printed under "In".
  st.blk1.kat = {{3, 2}};
  st.blk1.nn = {{4, 3}};
  // ksn names the category most indicative of positivity. Condition 1 has ksn equal to kat, so its
  // categories keep their order; condition 2 has ksn 1, so its labels are turned round in the
  // report.
  st.blk1.ksn = {{3, 1}};
  rs.set_prefs("FNFDNM03CLL02");
  // Rows are categories of condition 2, columns those of condition 1. The last row and column are
  // the independent cases, and their common corner is 0 because no case can be unrated in both
  // conditions.
  const int v[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 0}};
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 4; ++i) {
      st.blk1.vv(j, i) = v[j - 1][i - 1];
      // The positive matrix is the negative one plus 1, so output that mixed up the two matrices
      // would differ in each cell.
      st.blk1.ww(j, i) = v[j - 1][i - 1] + 1;
    }
  // The marginals are deliberately not the sums of the cells: row 1 of v adds up to 10 while
  // sumn(2, 1) is 21. The expected text thus shows that the totals are taken from sumn and sums
  // and not added up again.
  for (int i = 1; i <= 4; ++i) {
    st.blk2.sumn(1, i) = 10 * i;
    st.blk2.sums(1, i) = 11 * i;
  }
  for (int j = 1; j <= 3; ++j) {
    st.blk2.sumn(2, j) = 20 + j;
    st.blk2.sums(2, j) = 30 + j;
  }
  // The order is correlated cases, then independent cases of condition 1, then of condition 2. The
  // grand total under the negative matrix is their sum, 30 + 12 + 10 = 52.
  st.blk2.emn = {{30, 12, 10}};
  st.blk2.ems = {{25, 5, 4}};
}

// Rows run from the highest category of condition 2 down, followed by "In". As condition 2 is
// reversed, the top row holds v[1] = 5 6 7 8 but carries the label 1, and the row labelled 2 holds
// v[0] = 1 2 3 4. The row totals 22, 21 and 23 come from sumn(2, j).
const std::vector<std::string> kNegativeMatrix = {
    "", "", "", "      Input Matrix for Actually-Negative cases:", "",
    "                    Condition 1 Ratings", "   Condition   1    2    3   In", "   2  Categ.",
    "        1      5    6    7    8   22", "        2      1    2    3    4   21",
    "        In     9   10   11    0   23", "", "      sum 1   10   20   30   40   52", ""};

// Runs the same data with both values of the first preference: 'F' adds the two joint matrices
// after the heading, while 'C' ends the report right where the heading ends.
TEST(Headln, PartiallyPairedHeadingWithTheJointMatrices) {
  for (char detail : {'F', 'C'}) {
    ReportState rs;
    textio::FixedClock clock(2006, 12, 5, 9, 7, 3);
    partially_paired(rs, clock);
    // This has to follow partially_paired, whose set_prefs call overwrites all 13 preferences, the
    // first one included.
    rs.st.prf.prefs(1) = detail;
    headln(rs.st);
    const std::string out = rs.out();
    // The response table of condition 1 shows the "In" row of the matrices, vv(3, 1..3) = 9 10 11
    // and ww(3, 1..3) = 10 11 12, since those are its independent cases. Descriptions are padded
    // to 12 characters and the title to 60.
    const std::vector<std::string> head = {
        std::string(60, ' ') + "Date - 05-Dec-06",
        std::string(61, ' ') + "Time - 09:07:03",
        "",
        "",
        "      TALVEN (WINDOWS version 1.0.1 BETA 2):                      ",
        "          Test data" + std::string(51, ' '),
        "",
        "",
        "             Maximum Likelihood Estimation of the Parameters",
        "              of the Bivariate Binormal Model for PARTIALLY-PAIRED Data",
        "                                   and",
        "             the Calculation of the Statistical Significance of ",
        "             the Difference between Binormal ROC Curve Estimates",
        "                Assuming the Data Sets are partially Dependant.",
        "",
        "      Statistical Test to be Employed:",
        "          TPF test at FPF =  0.1000",
        "",
        "      Name of Input File being used: (none)",
        "",
        "",
        "",
        "      Condition 1: CT          ",
        "",
        "      Total number of independent actually-negative cases =   12.",
        "      Total number of independent actually-positive cases =    5.",
        "",
        "      Data effectively collected in  3 categories.",
        "      Category  3 represents the strongest evidence of positivity.",
        "      (e.g., that the disease is present)",
        "",
        "      Response Data:",
        "       Category                   1     2     3",
        "       Actually-Negative Cases    9    10    11",
        "       Actually-Positive Cases   10    11    12",
        "",
        "",
        "      Condition 2: MRI         ",
        "",
        "      Total number of independent actually-negative cases =   10.",
        "      Total number of independent actually-positive cases =    4.",
        "",
        "      Data collected on a nominally continuous scale.",
        "      Smaller values of the test result represent stronger evidence that the",
        "      case is actually-positive (e.g., that the patient is actually abnormal)",
        "",
        "      Total number of correlated actually-negative cases =   30.",
        "      Total number of correlated actually-positive cases =   25.",
    };
    // A fatal assertion, because the substr calls below start at the end of the heading and would
    // throw if the report were shorter than that.
    ASSERT_EQ(out.substr(0, joined(head).size()), joined(head)) << detail;
    if (detail == 'F') {
      EXPECT_EQ(out.substr(joined(head).size(), joined(kNegativeMatrix).size()), joined(kNegativeMatrix));
      EXPECT_EQ(count_of(out, "      Input Matrix for Actually-Positive cases:"), 1);
      // The last row of the positive matrix: the corner is 0 + 1 = 1, and the total 33 is sums(2,
      // 3).
      EXPECT_NE(out.find("\r\n        In    10   11   12    1   33\r\n"), std::string::npos);
    } else {
      EXPECT_EQ(out, joined(head));
    }
  }
}

// Twenty categories of condition 1 with the "In" column: a row of 21 counts
// and its total is more than the 21 fields of the row, so the total goes on
// a line of its own after an empty line.
TEST(Headln, TwentyCategoriesWithTheInColumnPutTheRowTotalOnItsOwnLine) {
  ReportState rs;
  textio::FixedClock clock(2006, 12, 5, 9, 7, 3);
  partially_paired(rs, clock);
  State& st = rs.st;
  // Repeats the preferences for the new sizes, 20 and 3 categories, and makes condition 2 a rating
  // condition like condition 1.
  rs.set_prefs("FNFDNM20DNM03");
  st.blk1.kat = {{20, 3}};
  st.blk1.nn = {{21, 4}};
  st.blk1.ksn = {{20, 3}};
  for (int j = 1; j <= 4; ++j)
    for (int i = 1; i <= 21; ++i) {
      // Each row is 1 to 21, which adds up to 231, and four equal rows give column sums of 4 * i.
      // Here the marginals set below do agree with the cells.
      st.blk1.vv(j, i) = i;
      st.blk1.ww(j, i) = i + 1;
    }
  for (int i = 1; i <= 21; ++i) st.blk2.sumn(1, i) = 4 * i;
  for (int j = 1; j <= 4; ++j) st.blk2.sumn(2, j) = 231;
  headln(st);
  // Fields of I3 joined by 2X.
  auto fields = [](int scale) {
    std::string f;
    for (int i = 1; i <= 21; ++i) {
      // The padding is an unsigned subtraction, so a number may have at most three digits. The
      // largest one used is 4 * 21 = 84.
      const std::string n = std::to_string(scale * i);
      f += (i > 1 ? "  " : "") + std::string(3 - n.size(), ' ') + n;
    }
    return f;
  };
  const std::string out = rs.out();
  // Rows 3 (top) and "In", each followed by its total on a line of its own.
  EXPECT_NE(out.find("\r\n        3    " + fields(1) + "\r\n\r\n231\r\n        2    "),
            std::string::npos);
  // The column sums overflow in the same way. Their total is 52, still the sum of emn left by
  // partially_paired, and not 4 * 231; it is printed three wide with a leading blank.
  EXPECT_NE(out.find("\r\n        In   " + fields(1) + "\r\n\r\n231\r\n\r\n      sum 1  " + fields(4) +
                     "\r\n\r\n 52\r\n"),
            std::string::npos);
}

struct NameCase {
  const char* infname;
  const char* line;
};

// Names of fewer than three characters count as no name. The cases stand on both sides of that
// limit: "ab" gives (none), "abc" is printed.
TEST(Headln, InputFileNameOrNone) {
  const NameCase cases[] = {{"", "      Name of Input File being used: (none)"},
                            {"a", "      Name of Input File being used: (none)"},
                            {"ab", "      Name of Input File being used: (none)"},
                            {"abc", "      Name of Input File being used: abc"},
                            {"rating_data.roc", "      Name of Input File being used: rating_data.roc"}};
  for (const auto& c : cases) {
    ReportState rs;
    rs.one_condition(5, 1, 1);
    rs.st.io.infname = c.infname;
    headln(rs.st);
    // The line breaks on both sides make this a match of the whole line, so "abc" would not be
    // found inside a longer name.
    EXPECT_NE(rs.out().find("\r\n" + std::string(c.line) + "\r\n"), std::string::npos) << c.infname;
  }
}

// The columns run from category 11 down to category 1 under the labels 1 to 11, and the table
// breaks after ten columns.
TEST(Headln, SingleConditionOfElevenCategoriesInReverseOrder) {
  ReportState rs;
  rs.one_condition(11, 1, 1);
  State& st = rs.st;
  // Must come after one_condition, which sets ksn(1) to kat, the direction that needs no reversal.
  st.blk1.ksn(1) = 1;  // category 1 most indicative of positivity
  for (int k = 1; k <= 11; ++k) {
    // With a single condition the counts are read from row 1 of vv and ww, not from an "In" row.
    st.blk1.vv(1, k) = k;
    st.blk1.ww(1, k) = 100 + k;
  }
  // Slot 2 holds the cases of condition 1. The totals match the cells: 1 + ... + 11 = 66, and 11 *
  // 100 + 66 = 1166.
  st.blk2.emn(2) = 66;
  st.blk2.ems(2) = 1166;
  headln(st);
  const std::string out = rs.out();
  EXPECT_EQ(count_of(out, "a Single Binormal ROC Curve"), 1);
  EXPECT_EQ(count_of(out, "Statistical Test"), 0);
  // The preferences still ask for full detail, but one condition has no joint matrix to print.
  EXPECT_EQ(count_of(out, "Matrix for"), 0);
  EXPECT_NE(out.find("      Total number of actually-negative cases =   66.\r\n"
                     "      Total number of actually-positive cases = 1166.\r\n"),
            std::string::npos);
  // The first column is vv(1, 11) = 11 and ww(1, 11) = 111; the eleventh, in the second block, is
  // category 1 with 1 and 101.
  const std::string table =
      "      Response Data:\r\n"
      "       Category                   1     2     3     4     5     6     7     8     9    10\r\n"
      "       Actually-Negative Cases   11    10     9     8     7     6     5     4     3     2\r\n"
      "       Actually-Positive Cases  111   110   109   108   107   106   105   104   103   102\r\n" +
      textio::free_form({}) +
      "       Category                  11\r\n"
      "       Actually-Negative Cases    1\r\n"
      "       Actually-Positive Cases  101\r\n";
  EXPECT_NE(out.find(table), std::string::npos);
}

// A condition of kat categories has kat + 1 operating points, the two end points included, so 10
// categories fill one line of eleven and 11 categories need a second.
struct PointsCase {
  int kat;
  std::vector<std::string> lines;
};

TEST(Prtop, ElevenPointsOnOneLineTwelveOnTwo) {
  const PointsCase cases[] = {
      {10,
       {"    FPF: 1.000 0.900 0.800 0.700 0.600 0.500 0.400 0.300 0.200 0.100 0.000",
        "    TPF: 1.000 0.900 0.800 0.700 0.600 0.500 0.400 0.300 0.200 0.100 0.000", "", "", ""}},
      {11,
       {"    FPF: 1.100 1.000 0.900 0.800 0.700 0.600 0.500 0.400 0.300 0.200 0.100",
        "    TPF: 1.100 1.000 0.900 0.800 0.700 0.600 0.500 0.400 0.300 0.200 0.100", "",
        "    FPF: 0.000", "    TPF: 0.000", "", ""}},
  };
  for (const auto& c : cases) {
    ReportState rs;
    rs.one_condition(c.kat, 1, 1);
    for (int k = 1; k <= c.kat + 1; ++k) {
      // Points are stored with rising FPF and printed from the last one back. For kat = 11 the
      // values reach 1.1, which is no probability but serves here, as only the layout is compared.
      rs.st.blk2.fpf(1, k) = 0.1 * (k - 1);
      rs.st.blk2.tpf(1, k) = 0.1 * (k - 1);
    }
    prtop(rs.st, 0);
    std::vector<std::string> expected = {"", "", "    Operating Points Corresponding to the Input Data:", ""};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    // The empty free-form records are whatever the free form of no value is.
    std::string want = joined(expected);
    const std::string empty_free = textio::free_form({});
    // Cuts the last two CR LF pairs, that is the last two empty entries of the case, and puts two
    // free-form records in their place. In the first case one plain empty line stays, the one that
    // follows a full line of eleven points.
    want = want.substr(0, want.size() - 4) + empty_free + empty_free;
    EXPECT_EQ(rs.out(), want) << c.kat;
  }
}

// The estimates come from the arguments, in the order a and b of condition 1, a and b of condition
// 2, then the correlations for negative and positive cases. Both conditions are printed although
// the state is set up for one.
TEST(Outini, InitialEstimatesAndTheNotice) {
  ReportState rs;
  outini(rs.st, 1.2345, 0.9, -0.25, 1.5, 0.333333, 0.5);
  EXPECT_EQ(rs.out(), joined({"      Initial Estimates of the Binormal ROC Parameters and",
                              "      the Inter-Condition Correlation Coefficients:",
                              "",
                              "           Binormal ROC Parameters for Condition 1:",
                              "                a =  1.2345",
                              "                b =  0.9000",
                              "           Binormal ROC Parameters for Condition 2:",
                              "                a = -0.2500",
                              "                b =  1.5000",
                              "",
                              "           Effective Correlation of Test Results Between Conditions:",
                              "                For actually-negative cases =  0.3333",
                              "                For actually-positive cases =  0.5000",
                              "",
                              "",
                              "",
                              "",
                              "",
                              "      *** NO final estimates can be derived for this data set ***"}));
}

// With a = 0 and b = 1 the curve is TPF = FPF, so the expected TPF at each of the 26 points is the
// FPF itself. With no variance both bounds fall on the estimate.
TEST(Tpfval, ChanceLineWithoutVarianceGivesTheFpfAndEqualBounds) {
  ReportState rs;
  rs.one_condition(5, 0.0, 1.0);
  // Category bounds sit in slots 2 to kat: -1.5, -0.75, 0 and 0.75.
  for (int k = 2; k <= 5; ++k) rs.st.blk7.ut(1, k) = -1.5 + 0.75 * (k - 2);
  tpfval(rs.st);
  const auto& b5 = rs.st.rep.blk5;
  // The FPF grid is held in single precision and widened: this is 0.005f as a double, and
  // comparing with 0.005 would fail.
  EXPECT_EQ(b5.fpval(1), 0.004999999888241291);
  EXPECT_EQ(b5.fpval(26), double(0.95f));
  const auto lines = lines_of(rs.out());
  int rows = 0;
  for (int i = 1; i <= 26; ++i) {
    EXPECT_NEAR(b5.tpval(1, i), b5.fpval(i), 3e-4) << i;
    // The same value is used for the estimate and both bounds, in the layout of a report line.
    const std::string row = textio::format_text("(11X,F5.3,4X,F6.4,7X,'(',3X,F6.4,2X,',',3X,F6.4,3X,')')",
                                                 {b5.fpval(i), b5.tpval(1, i), b5.tpval(1, i), b5.tpval(1, i)});
    // Matches are summed over the whole report, so a row printed twice would upset the count as
    // well.
    for (const auto& l : lines) rows += l == row;
  }
  EXPECT_EQ(rows, 26);
  EXPECT_EQ(count_of(rs.out(), "For condition"), 0);
  EXPECT_EQ(count_of(rs.out(), "'Plots'"), 0);
  // Rating data: four operating points, the smallest FPF first.
  const size_t at = rs.out().find("       (  FPF ,   TPF )           (  FPF ,   TPF )     (  FPF ,   TPF )\r\n\r\n");
  ASSERT_NE(at, std::string::npos);
  const auto tail = lines_of(rs.out().substr(at));
  // Header, empty line and four points: nothing may follow the points.
  ASSERT_EQ(tail.size(), 6u);
  // The highest bound comes first: 1 - Phi(0.75) = 0.2266. The last line is the lowest bound, 1 -
  // Phi(-1.5) = 0.9332.
  EXPECT_EQ(tail[2], "       (0.2266, 0.2266)           (0.2266, 0.2266)     (0.2266, 0.2266)");
  EXPECT_EQ(tail[5], "       (0.9332, 0.9332)           (0.9332, 0.9332)     (0.9332, 0.9332)");
}

struct CriticalCase {
  int maxd;
  int lead;           // blanks before the value
  const char* value;
  int gap;            // blanks before the operating point
};

// The value is printed with maxd + 1 decimals, up to 7, so 6 and 9 give the same text. Its field
// widens from 21 to 24 columns while the gap shrinks from 13 to 10, which keeps the operating
// point at the same place: lead, value and gap add up to 34, as in 16 + 5 + 13.
TEST(Optpfs, CriticalValuesTakeOneDecimalMoreThanTheData) {
  const CriticalCase cases[] = {
      {0, 16, "-12.3", 13},     {1, 15, "-12.35", 13},    {2, 15, "-12.346", 12},
      {3, 14, "-12.3456", 12},  {4, 14, "-12.34560", 11}, {5, 13, "-12.345600", 11},
      {6, 13, "-12.3456000", 10}, {9, 13, "-12.3456000", 10},
  };
  for (const auto& c : cases) {
    ReportState rs;
    // Two categories have one bound, hence a single row. Its critical value is zz(1, 1), while the
    // bound itself is ut(1, 2).
    rs.one_condition(2, 1.0, 1.0);
    rs.st.blk7.ut(1, 2) = 0.0;
    rs.st.prep.op.zz(1, 1) = -12.3456;
    optpfs(rs.st, 1, c.maxd, 1);
    const std::string e = textio::free_form({});
    // At bound 0 with a = b = 1, FPF is 1 - Phi(0) = 0.500 and TPF is Phi(1) = 0.841.
    const std::string row = std::string(size_t(c.lead), ' ') + c.value + std::string(size_t(c.gap), ' ') + "( 0.500,  0.841)";
    EXPECT_NE(rs.out().find("Result Value\r\n\r\n\r\n" + row + "\r\n" + e + e + e), std::string::npos)
        << c.maxd << "\n" << rs.out();
  }
}

// A rating condition gets the table of expected operating points, a continuous one the table of
// critical values, and a joint plot of both curves closes the report.
TEST(Tpfval, TwoConditionsOfDifferentTypesEndWithBothCurves) {
  ReportState rs;
  State& st = rs.st;
  st.tstor.itests = 2;
  // Condition 2 is data set 3, so its description and its number of decimals are looked up in slot
  // 3, not slot 2.
  st.tstor.tindx(2) = 3;
  st.des.desc(3) = "PET";
  rs.set_prefs("FNFDNM03CLL03");
  st.blk1.kat = {{3, 3}};
  // one_condition is not used here, so the number of bounds, kat - 1, is set by hand.
  st.blk1.kk = {{2, 2}};
  st.blk7.ai = {{1.0, 0.0}};
  st.blk7.bi = {{1.0, 1.0}};
  st.deciml.maxdec(3) = 2;
  st.prep.op.zz(2, 1) = 1.5;
  st.prep.op.zz(2, 2) = 2.5;
  tpfval(st);
  const std::string out = rs.out();
  EXPECT_EQ(count_of(out, "   For condition 1 : CT          \r\n"), 1);
  EXPECT_EQ(count_of(out, "   For condition 2 : PET         \r\n"), 1);
  EXPECT_EQ(count_of(out, "Estimates of Expected Operating Points"), 1);
  EXPECT_EQ(count_of(out, "Estimated Relationship between the Critical"), 1);
  EXPECT_EQ(count_of(out, std::string(17, ' ') + "2.500" + std::string(12, ' ') + "("), 1);  // F11.3: decimals of data set 3
  EXPECT_NE(out.find("                 'Plots' of the Fitted Binormal ROC Curves:\r\n"), std::string::npos);
  // At FPF 0.5 the normal deviate is 0 and b drops out: the curves give Phi(1) = 0.8413 and Phi(0)
  // = 0.5.
  EXPECT_NE(out.find("\r\n                     0.500      0.8413         0.5000"), std::string::npos);
}

}  // namespace
}  // namespace talven::report
