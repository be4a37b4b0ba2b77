// Collapsing of empty categories, the classes of degenerate operating
// points and their report records.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "numeric/normal.hpp"
#include "prep/prep.hpp"
#include "prep_fixture.hpp"
#include "textio/format.hpp"

namespace talven::prep {
namespace {

using testing::Fixture;

// ---- check -------------------------------------------------------------------

struct CheckCase {
  const char* name;
  // Points run from the (1,1) corner down to (0,0), so K categories need K + 1 entries and the
  // size less one is the category count given to check.
  std::vector<double> fpf, tpf;  // operating points 1 .. K + 1
  // In this table icon is the number of points strictly inside the unit square, and class 0 marks
  // data that are usable.
  int iclass, icon;
  // A 0 stands for an entry that is not compared, so {0, 2, 2} tests slots 2 and 3 only.
  std::vector<int> iary;         // iary(kond, 1 ..) expected, as far as given
};

// Shifts the 0-based vector to the 1-based columns of row k. The other row and the columns past
// the end of v keep what they held.
void fill(Mat<double, 2, 22>& m, int k, const std::vector<double>& v) {
  for (size_t j = 0; j < v.size(); ++j) m(k, int(j) + 1) = v[j];
}

TEST(Check, ClassOfEachConfiguration) {
  const CheckCase cases[] = {
      {"usable: the continuous example", {1, 1. / 3, 1. / 3, 0, 0}, {1, 1, 2. / 3, 2. / 3, 0}, 0, 1, {3}},
      {"usable: four interior points", {1, .8, .6, .4, .2, 0}, {1, .95, .9, .8, .6, 0}, 0, 4, {2, 3, 4, 5}},
      {"1: no boundary", {1, 0}, {1, 0}, 1, 0, {}},
      {"1: no actually-negative case", {0, 0, 0}, {1, .5, 0}, 1, 0, {}},
      {"1: no actually-positive case", {1, .5, 0}, {0, 0, 0}, 1, 0, {}},
      {"2: a single interior point", {1, .3, 0}, {1, .8, 0}, 2, 1, {2}},
      {"3: left and right edges", {1, 1, 0, 0}, {1, .4, .4, 0}, 3, 0, {2, 3}},
      {"4: top and bottom edges", {1, .6, .6, 0}, {1, 1, 0, 0}, 4, 0, {2, 3, 2, 3}},
      {"5: one point, horizontal", {1, .5, 0, 0}, {1, .7, .7, 0}, 5, 1, {2}},
      {"6: one point, vertical", {1, .3, .3, 0}, {1, 1, .6, 0}, 6, 1, {3}},
      {"7: points at one TPF", {1, .8, .4, 0, 0}, {1, .5, .5, .5, 0}, 7, 2, {2, 3}},
      {"8: points at one FPF", {1, 1, .4, .4, 0}, {1, 1, .6, .2, 0}, 8, 2, {3, 4}},
      {"9: through (0, 1)", {1, 0, 0}, {1, 1, 0}, 9, 0, {0, 2, 2}},
      {"9: through (0, 1), three categories", {1, .5, 0, 0}, {1, 1, 1, 0}, 9, 0, {0, 0, 3}},
      {"10: through (1, 0)", {1, 1, 0}, {1, 0, 0}, 10, 0, {2, 0, 0, 2}},
      {"10: through (1, 0), three categories", {1, 1, 1, 0}, {1, .5, 0, 0}, 10, 0, {3}},
  };
  // Every configuration runs once in each row, which shows that the class does not depend on the
  // condition that holds the data.
  for (int kond = 1; kond <= 2; ++kond) {
    for (const auto& c : cases) {
      Mat<double, 2, 22> fpf, tpf;
      fill(fpf, kond, c.fpf);
      fill(tpf, kond, c.tpf);
      Mat<int, 2, 22> iary;
      // No case expects -1, so a result that check fails to set cannot pass as the legitimate
      // value 0.
      int iclass = -1, icon = -1;
      check(iclass, int(c.fpf.size()) - 1, fpf, tpf, icon, iary, kond);
      EXPECT_EQ(iclass, c.iclass) << c.name;
      EXPECT_EQ(icon, c.icon) << c.name;
      for (size_t j = 0; j < c.iary.size(); ++j) {
        if (c.iary[j] != 0) {
          EXPECT_EQ(iary(kond, int(j) + 1), c.iary[j]) << c.name << " " << j;
        }
      }
      // The other condition's row is left alone.
      for (int j = 1; j <= 22; ++j) EXPECT_EQ(iary(3 - kond, j), 0) << c.name;
    }
  }
}

// ---- degmsg and degene ---------------------------------------------------------

const std::string S15(15, ' ');
// Records end in CR LF whatever the platform, and L("") is a blank record.
std::string L(const std::string& s) { return s + "\r\n"; }

// With stop set, the heading ends its sentence. Without it, the body carries the sentence on with
// "and ...".
std::string heading(int k, bool stop) {
  return L("") + L("") + L("") +
         L(S15 + "Marginal data for condition " + std::to_string(k) + " are Degenerate" +
           (stop ? "." : ""));
}
std::string aborted() { return L("") + L("") + L(S15 + "Execution of this bivariate dataset ABORTED."); }

// Runs check and then degmsg on one degenerate condition at a time and compares the whole screen
// output, blank records included.
TEST(Degmsg, RecordOfEachClass) {
  double x8, x3, d;
  int ie;
  numeric::zdev(0.8, x8, d, ie);
  numeric::zdev(0.3, x3, d, ie);
  // The expected d' goes through the same zdev and F8.4 format as a report value would, so the
  // approximation's last digits cannot upset the text comparison. The assertion below ties it to
  // the known value within 1e-3.
  const std::string dprime = textio::format_text("(F8.4)", {x8 - x3});
  ASSERT_NEAR(x8 - x3, 1.366022, 1e-3);  // Phi^-1(0.8) - Phi^-1(0.3)

  struct Case {
    const char* name;
    int kond;
    std::vector<double> fpf, tpf;
    std::string body;
  };
  // Bodies must match character for character, with numbers right-aligned in eight columns. In
  // class 4 the points come as FPF .6 then .25, but the record names the smaller bound first.
  const Case cases[] = {
      {"class 1", 1, {1, 0}, {1, 0},
       L(S15 + "and provide no operating points off the (0,0)") + L(S15 + "and (1,1) corners.")},
      {"class 2", 1, {1, .3, 0}, {1, .8, 0},
       L(S15 + "and provide only a single operating point off") +
           L(S15 + "the (0,0) and (1,1) corners.  binormal roc curve") +
           L(S15 + "cannot be estimated uniquely.  unit slope roc curve") +
           L(S15 + "(b=1) would have a=d'=" + dprime + ".")},
      {"class 3", 2, {1, 1, 0, 0}, {1, .4, .4, 0},
       L(S15 + "and produce no operating points off the borders") +
           L(S15 + "of the unit square.  implied exact-fit binormal") +
           L(S15 + "roc curve is horizontal at undetermined height") +
           L(S15 + "between tpf=  0.4000and tpf=  0.4000.")},
      {"class 4", 1, {1, .6, .25, 0}, {1, 1, 0, 0},
       L(S15 + "and produce no operating points off the borders") +
           L(S15 + "of the unit square.  implied exact-fit binormal") +
           L(S15 + "roc curve is vertical at undetermined position") +
           L(S15 + "between fpf=  0.2500and fpf=  0.6000.")},
      {"class 5", 1, {1, .5, 0, 0}, {1, .7, .7, 0},
       L(S15 + "implied exact-fit binormal roc curve is horizontal") + L(S15 + "at constant tpf=  0.7000.")},
      {"class 8", 2, {1, 1, .4, .4, 0}, {1, 1, .6, .2, 0},
       L(S15 + "implied exact-fit binormal roc curve is vertical") + L(S15 + "at constant fpf=  0.4000.")},
      {"class 9", 1, {1, 0, 0}, {1, 1, 0}, L(S15 + "and imply perfect decision performance.")},
      {"class 10", 2, {1, 1, 0}, {1, 0, 0},
       L(S15 + "and imply perfect (but perverse) decision") + L(S15 + "performance.")},
  };
  for (const auto& c : cases) {
    // A new Fixture for each case keeps earlier records out of fx.out() and leaves the other
    // condition without a class, so just one heading is expected.
    Fixture fx;
    fill(fx.st.blk2.fpf, c.kond, c.fpf);
    fill(fx.st.blk2.tpf, c.kond, c.tpf);
    auto& b6 = fx.st.est.blk6;
    // The class, count and indices go straight into blk6 of the state handed to degmsg, so this
    // call has to come first.
    check(b6.iclass(c.kond), int(c.fpf.size()) - 1, fx.st.blk2.fpf, fx.st.blk2.tpf,
          b6.icon(c.kond), b6.iary, c.kond);
    const int cls = b6.iclass(c.kond);
    // Class 0 would mean usable data with nothing to report. A failure here ends the whole test,
    // later cases included.
    ASSERT_NE(cls, 0) << c.name;
    int keydeg = 0;
    degmsg(fx.st, keydeg);
    EXPECT_EQ(keydeg, 1) << c.name;
    // Classes 5 to 8 take the heading with a full stop because their body starts a new sentence,
    // "implied exact-fit ...".
    EXPECT_EQ(fx.out(), heading(c.kond, cls >= 5 && cls <= 8) + c.body + aborted()) << c.name;
  }
}

TEST(Degmsg, BothConditionsAndTheOutputFile) {
  Fixture fx;
  const std::string path = ::testing::TempDir() + "talven_degmsg_report.txt";
  // Binary mode here and on reading back keeps CR LF untranslated, so the file can be compared
  // byte for byte.
  fx.st.sys.out3.open(path, std::ios::binary);
  // With nout at 3 the records are expected in out3 as well as on the screen.
  fx.st.io.nout = 3;
  // Condition 1 passes through (0,1), class 9, and condition 2 through (1,0), class 10, so the two
  // records have different bodies.
  fill(fx.st.blk2.fpf, 1, {1, 0, 0});
  fill(fx.st.blk2.tpf, 1, {1, 1, 0});
  fill(fx.st.blk2.fpf, 2, {1, 1, 0});
  fill(fx.st.blk2.tpf, 2, {1, 0, 0});
  auto& b6 = fx.st.est.blk6;
  for (int k = 1; k <= 2; ++k)
    check(b6.iclass(k), 2, fx.st.blk2.fpf, fx.st.blk2.tpf, b6.icon(k), b6.iary, k);
  int keydeg = 0;
  degmsg(fx.st, keydeg);
  // Closing flushes the stream; without it the read below could miss buffered records.
  fx.st.sys.out3.close();
  const std::string records = heading(1, false) + L(S15 + "and imply perfect decision performance.") +
                              heading(2, false) + L(S15 + "and imply perfect (but perverse) decision") +
                              L(S15 + "performance.");
  // Two degenerate conditions give two records but a single abandonment line, after both.
  EXPECT_EQ(fx.out(), records + aborted());
  std::ifstream in(path, std::ios::binary);
  std::stringstream file;
  file << in.rdbuf();
  EXPECT_EQ(file.str(), records);  // the abandonment goes to the screen only
  std::remove(path.c_str());
}

// ---- clapse --------------------------------------------------------------------

TEST(Clapse, OneConditionRemovesCategoriesEmptyInBothGroups) {
  struct Case {
    const char* name;
    std::vector<int> vv, ww;  // categories 1 .. kat, then the missing-value slot
    // Either the top category or 1. A top value follows the shrinking count, as 5 becomes 4 in the
    // first case, while 1 stays 1.
    int ksn;
    std::vector<int> sumn, sums;  // expected 1 .. kat + 1
    int ksn_after;
  };
  // A category goes only if both groups are empty there: in the first case category 3 (0 and 0)
  // goes, but category 1 (2 and 0) stays. The missing-value slot moves down with the rest and
  // survives even when it is 0 in both groups, as in "empty top and bottom".
  const Case cases[] = {
      {"empty category 3 of five", {2, 1, 0, 3, 4, 1}, {0, 2, 0, 1, 5, 0}, 5,
       {2, 1, 3, 4, 1}, {0, 2, 1, 5, 0}, 4},
      {"the same, direction 1", {2, 1, 0, 3, 4, 1}, {0, 2, 0, 1, 5, 0}, 1,
       {2, 1, 3, 4, 1}, {0, 2, 1, 5, 0}, 1},
      {"empty for negatives only is kept", {2, 0, 3, 0}, {1, 2, 3, 0}, 3, {2, 0, 3, 0}, {1, 2, 3, 0}, 3},
      {"empty top and bottom", {0, 2, 3, 0, 0}, {0, 1, 1, 0, 0}, 4, {2, 3, 0}, {1, 1, 0}, 2},
      {"all in one category", {0, 4, 0, 0}, {0, 3, 0, 0}, 3, {4, 0}, {3, 0}, 1},
  };
  for (const auto& c : cases) {
    Fixture fx;
    // The groups are left empty because clapse is tested on category counts, which are written by
    // hand below.
    fx.one('D', 'N', {}, {});
    const int kat = int(c.vv.size()) - 1;
    fx.st.blk1.kat(1) = kat;
    fx.st.blk1.ksn(1) = c.ksn;
    for (int j = 1; j <= kat + 1; ++j) {
      fx.st.blk1.vv(1, j) = c.vv[size_t(j - 1)];
      fx.st.blk1.ww(1, j) = c.ww[size_t(j - 1)];
    }
    clapse(fx.st);
    const int after = int(c.sumn.size()) - 1;
    const auto& b1 = fx.st.blk1;
    EXPECT_EQ(b1.kat(1), after) << c.name;
    // The derived sizes must follow the new count: 4 kept categories give nn 5, kk 3 and kkil 2.
    // With a single category left, kkil is -1.
    EXPECT_EQ(b1.nn(1), after + 1) << c.name;
    EXPECT_EQ(b1.kk(1), after - 1) << c.name;
    EXPECT_EQ(b1.kkil, after - 2) << c.name;
    EXPECT_EQ(b1.ksn(1), c.ksn_after) << c.name;
    // Going through all 22 columns also proves that the slots vacated by the move are cleared, not
    // left with stale counts.
    for (int j = 1; j <= 22; ++j) {
      const int n = j <= after + 1 ? c.sumn[size_t(j - 1)] : 0;
      const int s = j <= after + 1 ? c.sums[size_t(j - 1)] : 0;
      EXPECT_EQ(fx.st.blk2.sumn(1, j), n) << c.name << " " << j;
      EXPECT_EQ(fx.st.blk2.sums(1, j), s) << c.name << " " << j;
      EXPECT_EQ(b1.vv(1, j), n) << c.name << " " << j;
      EXPECT_EQ(b1.ww(1, j), s) << c.name << " " << j;
    }
    // The fractions the run driver derives are those of the kept categories.
    fx.st.blk2.emn(2) = 0;
    fx.st.blk2.ems(2) = 0;
    // The totals stop before the missing-value slot: the first case gives 2 + 1 + 3 + 4 = 10
    // negatives and 0 + 2 + 1 + 5 = 8 positives.
    for (int j = 1; j <= after; ++j) {
      fx.st.blk2.emn(2) += c.sumn[size_t(j - 1)];
      fx.st.blk2.ems(2) += c.sums[size_t(j - 1)];
    }
    tpffpf(fx.st);
    EXPECT_EQ(fx.st.blk2.fpf(1, 1), 1.0) << c.name;
  }
}

TEST(Clapse, TwoConditionsMoveRowsColumnsAndTheMissingValueCounts) {
  Fixture fx;
  auto& b1 = fx.st.blk1;
  fx.st.tstor.itests = 2;
  fx.st.blkind.indcrv = 1;
  b1.kat(1) = 4;
  b1.kat(2) = 3;
  b1.ksn(1) = 4;
  b1.ksn(2) = 1;
  // vv(j, i): condition-1 category i, condition-2 category j.  Condition 1's
  // category 2 and condition 2's category 3 are empty in both groups.
  // Column 5 (no condition-1 value) and row 4 (no condition-2 value).
  const int v[4][5] = {{1, 0, 2, 0, 1},   // j = 1
                       {0, 0, 1, 3, 2},   // j = 2
                       {0, 0, 0, 0, 0},   // j = 3
                       {4, 0, 0, 5, 0}};  // j = 4: no condition-2 value
  for (int j = 1; j <= 4; ++j)
    for (int i = 1; i <= 5; ++i) {
      b1.vv(j, i) = v[j - 1][i - 1];
      // Doubling the counts keeps the same cells empty in both groups yet lets a mix-up of vv and
      // ww show.
      b1.ww(j, i) = 2 * v[j - 1][i - 1];
    }
  clapse(fx.st);
  EXPECT_EQ(b1.kat(1), 3);
  EXPECT_EQ(b1.kat(2), 2);
  EXPECT_EQ(b1.ksn(1), 3);
  EXPECT_EQ(b1.ksn(2), 1);
  // The second condition's counterpart of kkil: 2 kept categories less 2.
  EXPECT_EQ(b1.kkjl, 0);
  // The input without its column 2 and row 3. The missing-value column moves from 5 to 4 and the
  // missing-value row from 4 to 3.
  const int want[3][4] = {{1, 2, 0, 1},   // condition-2 category 1
                          {0, 1, 3, 2},   // category 2
                          {4, 0, 5, 0}};  // no condition-2 value
  for (int j = 1; j <= 22; ++j)
    for (int i = 1; i <= 22; ++i) {
      const int w = (j <= 3 && i <= 4) ? want[j - 1][i - 1] : 0;
      EXPECT_EQ(b1.vv(j, i), w) << j << "," << i;
      EXPECT_EQ(b1.ww(j, i), 2 * w) << j << "," << i;
    }
  // Condition 1's counts over the condition-2 categories 1, 2 and the
  // missing slot; condition 2's over condition 1's 1 .. 3 and its slot.
  const int sumn1[] = {5, 3, 8, 3}, sumn2[] = {4, 6, 9};
  // Column sums of the kept table, such as 1 + 0 + 4 = 5 for category 1. The 4 are cases without a
  // condition-2 value, which still count for condition 1.
  for (int j = 1; j <= 4; ++j) EXPECT_EQ(fx.st.blk2.sumn(1, j), sumn1[j - 1]) << j;
  // Row sums in the same way: 1 + 2 + 0 + 1 = 4 for category 1, with the last 1 from the column of
  // missing condition-1 values.
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(fx.st.blk2.sumn(2, j), sumn2[j - 1]) << j;
}

}  // namespace
}  // namespace talven::prep
