// The analysis run driver in bivariate mode: the iteration's console
// progress and its count, the paired-case marginal counts, the restart on
// collapsed data, and the two exits without a final report.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "estimation/estimation.hpp"
#include "textio/string_console.hpp"

namespace talven::estimation {
namespace {

// Paired rating data of two conditions with k categories each.  Tables are
// written row by row: row j is category j of condition 2, column i
// category i of condition 1.
struct PairedCase {
  const char* name;
  int k;
  std::vector<int> vv, ww;
};

const PairedCase kConverges{"converges", 4,
                            {8, 3, 1, 0, 2, 6, 2, 1, 1, 2, 5, 2, 0, 1, 2, 6},
                            {2, 1, 0, 0, 1, 4, 2, 1, 0, 2, 6, 3, 0, 1, 3, 9}};
// The information matrix stops being positive definite; after 16 retreats
// a cell is truncated and the run starts again with three categories for
// condition 2.
const PairedCase kRestarts{"restarts on collapsed data", 4,
                           {3, 0, 0, 0, 0, 6, 0, 0, 0, 0, 1, 0, 0, 1, 0, 2},
                           {1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}};
// As above, but every merge would leave degenerate data.
const PairedCase kGivesUp{"no merge possible", 4,
                          {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0},
                          {6, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 4}};
// The correlation of the positives runs away: no convergence in 300
// iterations.
const PairedCase kNoConvergence{"does not converge", 3,
                                {2, 0, 0, 2, 3, 1, 1, 0, 4}, {4, 0, 0, 1, 4, 1, 0, 0, 3}};

struct Rig {
  std::unique_ptr<State> st = std::make_unique<State>();
  textio::StringConsole con;
  textio::FixedClock clock{2024, 3, 5, 10, 20, 30};

  explicit Rig(const PairedCase& c) {
    st->sys.con = &con;
    st->sys.clock = &clock;
    st->io.nout = 6;
    const char prefs[] = "CNFDNM20DNM20";
    for (int i = 1; i <= 13; ++i) st->prf.prefs(i) = prefs[i - 1];
    st->des.desc(1) = "FIRST";
    st->des.desc(2) = "SECOND";
    auto& b1 = st->blk1;
    double n = 0, s = 0;
    for (int j = 1; j <= c.k; ++j) {
      for (int i = 1; i <= c.k; ++i) {
        b1.vv(j, i) = c.vv[(j - 1) * c.k + (i - 1)];
        b1.ww(j, i) = c.ww[(j - 1) * c.k + (i - 1)];
        n += b1.vv(j, i);
        s += b1.ww(j, i);
      }
    }
    b1.kat(1) = b1.kat(2) = c.k;
    st->blk2.emn(1) = n;
    st->blk2.ems(1) = s;
    st->tstor.itests = 2;
    st->tstor.tindx(1) = 1;
    st->tstor.tindx(2) = 2;
    b1.ksn(1) = b1.ksn(2) = c.k;
    b1.tcode = 1;
    for (int k = 1; k <= 2; ++k) b1.nn(k) = b1.kk(k) = b1.kat(k) + 1;
  }
};

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

std::string iteration_line(int i) {
  std::string n = std::to_string(i);
  return "\r\n beginning iteration #" + std::string(3 - n.size(), ' ') + n;
}

TEST(Bvest2Bivariate, IteratesToConvergenceWithOneLinePerIteration) {
  Rig rig(kConverges);
  bvest2(*rig.st);
  const State& st = *rig.st;
  const std::string out = rig.con.output();
  const int iter = st.est.scoring.ctn4.iter;

  EXPECT_EQ(st.est.scoring.ctn4.lstat, 2);
  ASSERT_GE(iter, 3);
  EXPECT_EQ(count(out, " beginning iteration #"), iter);
  // Each iteration but the last takes a step and shows a dot after its
  // number; the last only computes the covariance matrix.
  for (int i = 1; i < iter; ++i) EXPECT_EQ(count(out, iteration_line(i) + "."), 1) << i;
  EXPECT_EQ(count(out, iteration_line(iter) + "\r\n"), 1);
  EXPECT_EQ(count(out, iteration_line(iter + 1)), 0);
  // Two blocks of initial estimates, then the final report.
  EXPECT_EQ(count(out, "Initial Estimates of the Binormal ROC Parameters"), 2);
  EXPECT_LT(out.find("For Condition 2: SECOND"), out.find(iteration_line(1)));
  EXPECT_NE(out.find("Final Estimates"), std::string::npos);
  EXPECT_GT(st.blk7.r, 0.5);
  EXPECT_LT(st.blk7.r, 1);
  EXPECT_GT(st.blk7.rho, 0.5);
  EXPECT_LT(st.blk7.rho, 1);
  EXPECT_EQ(st.est.blk6.ier(1), 0);
  EXPECT_EQ(st.est.blk6.ier(2), 0);
}

TEST(Bvest2Bivariate, MarginalCountsComeFromThePairedCasesAlone) {
  // Partially paired: cases with a result for one condition only lie in
  // row kat(2) + 1 (condition 1) and column kat(1) + 1 (condition 2).
  Rig rig(kConverges);
  State& st = *rig.st;
  const int k = 4;
  const int only1_neg[] = {3, 1, 0, 1}, only1_pos[] = {0, 1, 1, 2};
  const int only2_neg[] = {2, 2, 1, 0}, only2_pos[] = {0, 0, 2, 3};
  double e2 = 0, s2 = 0, e3 = 0, s3 = 0;
  for (int i = 1; i <= k; ++i) {
    st.blk1.vv(k + 1, i) = only1_neg[i - 1];
    st.blk1.ww(k + 1, i) = only1_pos[i - 1];
    st.blk1.vv(i, k + 1) = only2_neg[i - 1];
    st.blk1.ww(i, k + 1) = only2_pos[i - 1];
    e2 += only1_neg[i - 1];
    s2 += only1_pos[i - 1];
    e3 += only2_neg[i - 1];
    s3 += only2_pos[i - 1];
  }
  st.blk2.emn(2) = e2;
  st.blk2.ems(2) = s2;
  st.blk2.emn(3) = e3;
  st.blk2.ems(3) = s3;
  st.blkind.indcrv = 1;
  st.blkind.overl = 1;
  bvest2(st);

  ASSERT_EQ(st.est.scoring.ctn4.lstat, 2);
  for (int i = 1; i <= k; ++i) {
    int n1 = 0, p1 = 0, n2 = 0, p2 = 0;
    for (int j = 1; j <= k; ++j) {
      n1 += kConverges.vv[(j - 1) * k + (i - 1)];
      p1 += kConverges.ww[(j - 1) * k + (i - 1)];
      n2 += kConverges.vv[(i - 1) * k + (j - 1)];
      p2 += kConverges.ww[(i - 1) * k + (j - 1)];
    }
    EXPECT_EQ(st.blk2.sumn(1, i), n1) << i;
    EXPECT_EQ(st.blk2.sums(1, i), p1) << i;
    EXPECT_EQ(st.blk2.sumn(2, i), n2) << i;
    EXPECT_EQ(st.blk2.sums(2, i), p2) << i;
  }
  EXPECT_EQ(st.blk2.sumn(1, k + 1), 0);
  EXPECT_EQ(st.blk2.sumn(2, k + 1), 0);
}

TEST(Bvest2Bivariate, RestartsOnCollapsedData) {
  Rig rig(kRestarts);
  bvest2(*rig.st);
  const State& st = *rig.st;
  const std::string out = rig.con.output();
  const size_t restart = out.find("Restarting with collapsed data");
  ASSERT_NE(restart, std::string::npos) << out;

  EXPECT_EQ(st.blk1.kat(2), 3);
  EXPECT_EQ(st.est.scoring.ctn4.lstat, 2);
  // The restart repeats neither the heading, nor the operating points of
  // the input, nor the initial estimates.
  EXPECT_EQ(count(out, "Maximum Likelihood Estimation of the Parameters"), 1);
  EXPECT_EQ(count(out, "Corresponding to the Input Data"), 2);
  EXPECT_EQ(count(out, "Initial Estimates of the Binormal ROC Parameters"), 2);
  EXPECT_EQ(count(out, "--- program is running; please wait ---"), 2);
  // The iteration is counted again from 1 ...
  EXPECT_NE(out.find(iteration_line(1), restart), std::string::npos);
  const int iter = st.est.scoring.ctn4.iter;
  EXPECT_NE(out.find(iteration_line(iter) + "\r\n", restart), std::string::npos);
  // ... and the operating points of the collapsed data come after it,
  // right before the final results.
  const size_t collapsed = out.find("Collapsed Data", restart);
  const size_t last_iteration = out.find(iteration_line(iter) + "\r\n", restart);
  const size_t final_results = out.find("Final Estimates");
  EXPECT_LT(last_iteration, collapsed);
  EXPECT_LT(collapsed, final_results);
  EXPECT_EQ(count(out, "Corresponding to the Collapsed Data"), 2);
}

TEST(Bvest2Bivariate, GivesUpWhenNoMergeIsPossible) {
  Rig rig(kGivesUp);
  State& st = *rig.st;
  bvest2(st);
  const std::string out = rig.con.output();
  EXPECT_NE(out.find("would cause degene"), std::string::npos);
  // The estimates at the start of the iteration, with the notice, end the
  // run; no final report.
  const std::string notice = "*** NO final estimates can be derived for this data set ***\r\n";
  ASSERT_NE(out.find(notice), std::string::npos) << out;
  EXPECT_EQ(out.rfind(notice) + notice.size(), out.size());
  EXPECT_EQ(out.find("Final Estimates"), std::string::npos);
  EXPECT_EQ(out.find("Restarting"), std::string::npos);
  EXPECT_EQ(st.est.scoring.ctn4.lstat, 0);
}

TEST(Bvest2Bivariate, StopsAfterIteration300) {
  Rig rig(kNoConvergence);
  State& st = *rig.st;
  bvest2(st);
  const std::string out = rig.con.output();
  EXPECT_EQ(st.est.scoring.ctn4.iter, 301);
  EXPECT_EQ(count(out, " beginning iteration #"), 301);
  EXPECT_NE(out.find(iteration_line(301)), std::string::npos);
  const size_t msg = out.find(" procedure does not converge after 100 iterations\r\n"
                              " on the last iteration crit=");
  ASSERT_NE(msg, std::string::npos) << out.substr(out.size() - 400);
  EXPECT_GT(msg, out.find(iteration_line(301)));
  // The message ends the run: three empty lines and nothing more.
  EXPECT_EQ(out.substr(out.size() - 8), "\r\n\r\n\r\n\r\n");
  EXPECT_EQ(out.find("Final Estimates"), std::string::npos);
}

}  // namespace
}  // namespace talven::estimation
