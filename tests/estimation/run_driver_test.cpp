// The analysis run driver in univariate mode: one condition and two
// unpaired conditions analysed end to end, the block of initial estimates,
// the combined covariance matrix, the mean iteration count, and the early
// ends on degenerate data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "binormal_reference.hpp"
#include "estimation/estimation.hpp"
#include "report/report.hpp"
#include "textio/string_console.hpp"

namespace talven::estimation {
namespace {

using reference::BinormalData;

// A state set up as the session leaves it before the estimation run, for
// rating data entered as category-count matrices (direction N).
struct Rig {
  std::unique_ptr<State> st = std::make_unique<State>();
  textio::StringConsole con;
  textio::FixedClock clock{2024, 3, 5, 10, 20, 30};

  Rig() {
    st->sys.con = &con;
    st->sys.clock = &clock;
    st->io.nout = 6;
    const char prefs[] = "FNFDNM20DNM20";
    for (int i = 1; i <= 13; ++i) st->prf.prefs(i) = prefs[i - 1];
    st->des.ident = "Driver test data";
    st->des.desc(1) = "MODALITY A";
    st->des.desc(2) = "MODALITY B";
  }

  static double total(const std::vector<int>& v) {
    double s = 0;
    for (int c : v) s += c;
    return s;
  }

  void one_condition(const BinormalData& d) {
    auto& b1 = st->blk1;
    const int k = d.K();
    b1.kat(1) = k;
    b1.kat(2) = 0;
    for (int i = 1; i <= k; ++i) {
      b1.vv(1, i) = d.neg[i - 1];
      b1.ww(1, i) = d.pos[i - 1];
    }
    st->blk2.emn(2) = total(d.neg);
    st->blk2.ems(2) = total(d.pos);
    st->tstor.itests = 1;
    st->tstor.tindx(1) = 1;
    st->tstor.tindx(2) = 1;
    st->blkind.indcrv = 1;
    b1.ksn(1) = k;
    for (int c = 1; c <= 2; ++c) b1.nn(c) = b1.kk(c) = b1.kat(c) + 1;
  }

  void two_unpaired(const BinormalData& d1, const BinormalData& d2, int tcode) {
    auto& b1 = st->blk1;
    const int k1 = d1.K(), k2 = d2.K();
    b1.kat(1) = k1;
    b1.kat(2) = k2;
    for (int i = 1; i <= k1; ++i) {
      b1.vv(k2 + 1, i) = d1.neg[i - 1];
      b1.ww(k2 + 1, i) = d1.pos[i - 1];
    }
    for (int j = 1; j <= k2; ++j) {
      b1.vv(j, k1 + 1) = d2.neg[j - 1];
      b1.ww(j, k1 + 1) = d2.pos[j - 1];
    }
    st->blk2.emn(2) = total(d1.neg);
    st->blk2.ems(2) = total(d1.pos);
    st->blk2.emn(3) = total(d2.neg);
    st->blk2.ems(3) = total(d2.pos);
    st->tstor.itests = 2;
    st->tstor.tindx(1) = 1;
    st->tstor.tindx(2) = 2;
    st->blkind.indcrv = 1;
    st->blkind.overl = 0;
    b1.tcode = tcode;
    b1.ksn(1) = k1;
    b1.ksn(2) = k2;
    for (int c = 1; c <= 2; ++c) b1.nn(c) = b1.kk(c) = b1.kat(c) + 1;
  }
};

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

std::string fixed(const char* fmt, double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

// The initial estimates of one condition as the driver obtains them: the
// least-squares line, then the refined cutoffs.
void initial_estimates(const BinormalData& d, double& a, double& b, std::vector<double>& z) {
  Rig rig;
  rig.one_condition(d);
  State& st = *rig.st;
  const int k = d.K();
  Mat<double, 2, 22> fpf, tpf, x;
  double cn = 0, cp = 0;
  for (int i = k; i >= 1; --i) {
    cn += d.neg[i - 1];
    cp += d.pos[i - 1];
    fpf(1, i) = cn / Rig::total(d.neg);
    tpf(1, i) = cp / Rig::total(d.pos);
    st.blk2.sumn(1, i) = d.neg[i - 1];
    st.blk2.sums(1, i) = d.pos[i - 1];
  }
  estm1(a, b, k, fpf, tpf, x, Rig::total(d.neg), Rig::total(d.pos), 1);
  report::cutoff(st, a, b, k, x, 1);
  z.clear();
  for (int j = 1; j <= k - 1; ++j) z.push_back(-x(1, j));
}

std::string initial_block(const BinormalData& d, int cond, const char* desc) {
  double a = 0, b = 0;
  std::vector<double> z;
  initial_estimates(d, a, b, z);
  std::string s =
      "\r\n             -----------------------------------------------------\r\n"
      "               Initial Estimates of the Binormal ROC Parameters: \r\n"
      "             -----------------------------------------------------\r\n";
  if (cond > 0) s += "\r\n   For Condition " + std::to_string(cond) + ": " + desc + "\r\n";
  s += "\r\n                  a = " + fixed("%7.4f", a) + "\r\n                  b = " +
       fixed("%7.4f", b) + "\r\n\r\n";
  s += "      z(k) = ";
  for (size_t j = 0; j < z.size() && j < 10; ++j) {
    if (j > 0) s += " ";
    s += fixed("%6.3f", z[j]);
  }
  s += "\r\n";
  if (d.K() > 10) {
    s += "             ";
    for (size_t j = 10; j < z.size(); ++j) {
      if (j > 10) s += " ";
      s += fixed("%6.3f", z[j]);
    }
    s += "\r\n";
  }
  return s;
}

const BinormalData kFive{{33, 6, 6, 11, 2}, {3, 2, 2, 11, 33}};
const BinormalData kFour{{40, 30, 20, 10}, {2, 8, 20, 70}};

// The final estimates left in the shared state are a maximum of the
// condition's likelihood.
void expect_maximum(const State& st, int k, const BinormalData& d) {
  std::vector<long double> th{st.blk7.ai(k), st.blk7.bi(k)};
  for (int i = 2; i <= d.K(); ++i) th.push_back(st.blk7.ut(k, i));
  const auto g = reference::gradient(d, th);
  const auto info = reference::expected_information(d, th);
  const long double L = reference::loglik(d, th);
  for (size_t i = 0; i < th.size(); ++i) {
    EXPECT_LT(std::fabs(double(g[i])), 2e-3 * std::sqrt(double(info[i][i])) + 1e-2)
        << "gradient component " << i;
    for (int sgn = -1; sgn <= 1; sgn += 2) {
      auto p = th;
      p[i] += sgn * 1e-3;
      EXPECT_LE(reference::loglik(d, p), L + 1e-9L) << "parameter " << i;
    }
  }
}

TEST(Bvest2, OneConditionIsFittedAndReported) {
  Rig rig;
  rig.one_condition(kFive);
  State& st = *rig.st;
  st.blk7.r = 0.25;
  st.blk7.rho = -0.5;
  bvest2(st);
  const std::string out = rig.con.output();

  EXPECT_EQ(st.est.blk6.ier(1), 0);
  EXPECT_EQ(count(out, "\r\n\r\n--- program is running; please wait ---\r\n"), 1);
  EXPECT_EQ(count(out, "Initial Estimates of the Binormal ROC Parameters"), 1);
  EXPECT_EQ(count(out, "For Condition"), 0);
  EXPECT_EQ(count(out, initial_block(kFive, 0, "")), 1) << out;

  // Final estimates: a maximum of the likelihood, cutoffs in ut(1, 2..K)
  // with zeros at both ends.
  expect_maximum(st, 1, kFive);
  EXPECT_EQ(st.blk7.ut(1, 1), 0);
  EXPECT_EQ(st.blk7.ut(1, 6), 0);
  // No correlation is estimated: the values left by an earlier analysis
  // are cleared, not carried into this one.
  EXPECT_EQ(st.blk7.r, 0);
  EXPECT_EQ(st.blk7.rho, 0);
  EXPECT_EQ(st.est.scoring.ctn4.lstat, 0);
  EXPECT_GE(st.est.scoring.ctn4.iter, 2);
  EXPECT_LE(st.est.scoring.ctn4.iter, 101);

  // The covariance matrix: a, b and the four cutoffs in slots 1, 2, 7..10;
  // nothing in the slots of condition 2 and of the correlations.
  const auto& vcov = st.est.scoring.blk4.vcov;
  for (int s : {1, 2, 7, 8, 9, 10}) EXPECT_GT(vcov(s, s), 0) << s;
  for (int s = 3; s <= 6; ++s) {
    for (int t = 1; t <= kScoringSlots; ++t) {
      EXPECT_EQ(vcov(s, t), 0);
      EXPECT_EQ(vcov(t, s), 0);
    }
  }
  // The final report follows.
  EXPECT_LT(out.find("Initial Estimates"), out.rfind("a = "));
}

TEST(Bvest2, ASecondAnalysisOfTheSameDataGivesTheSameResults) {
  // The session runs analysis after analysis on one state: nothing of the
  // first may leak into the second.
  Rig rig;
  rig.one_condition(kFive);
  bvest2(*rig.st);
  const auto first_vcov = rig.st->est.scoring.blk4.vcov;
  const double a = rig.st->blk7.ai(1), b = rig.st->blk7.bi(1);
  const std::string first_out = rig.con.output();
  rig.con.clear_output();
  rig.one_condition(kFive);
  bvest2(*rig.st);
  EXPECT_EQ(rig.st->blk7.ai(1), a);
  EXPECT_EQ(rig.st->blk7.bi(1), b);
  for (int s = 1; s <= kScoringSlots; ++s) {
    for (int t = 1; t <= kScoringSlots; ++t) {
      EXPECT_EQ(rig.st->est.scoring.blk4.vcov(s, t), first_vcov(s, t)) << s << "," << t;
    }
  }
  EXPECT_EQ(rig.con.output(), first_out);
}

TEST(Bvest2, TwoUnpairedConditionsAreFittedSeparately) {
  // Each condition of the pair gives the estimates it gives alone; the
  // covariance matrix holds both blocks and the iteration count is the
  // truncated mean of the two fits' counts.
  Rig one, two;
  one.one_condition(kFive);
  bvest2(*one.st);
  two.one_condition(kFour);
  bvest2(*two.st);

  for (int tcode = 1; tcode <= 3; ++tcode) {
    SCOPED_TRACE(tcode);
    Rig pair;
    pair.two_unpaired(kFive, kFour, tcode);
    pair.st->blk1.fp = 0.1;
    pair.st->blk7.r = 0.125;
    pair.st->blk7.rho = 0.375;
    bvest2(*pair.st);
    const State& st = *pair.st;
    const std::string out = pair.con.output();

    EXPECT_EQ(st.blk7.ai(1), one.st->blk7.ai(1));
    EXPECT_EQ(st.blk7.bi(1), one.st->blk7.bi(1));
    EXPECT_EQ(st.blk7.ai(2), two.st->blk7.ai(1));
    EXPECT_EQ(st.blk7.bi(2), two.st->blk7.bi(1));
    for (int j = 1; j <= 6; ++j) EXPECT_EQ(st.blk7.ut(1, j), one.st->blk7.ut(1, j));
    for (int j = 1; j <= 5; ++j) EXPECT_EQ(st.blk7.ut(2, j), two.st->blk7.ut(1, j));
    EXPECT_EQ(st.est.scoring.ctn4.iter,
              (one.st->est.scoring.ctn4.iter + two.st->est.scoring.ctn4.iter) / 2);
    EXPECT_EQ(st.blk7.r, 0);  // not estimated; the earlier values are cleared
    EXPECT_EQ(st.blk7.rho, 0);

    // Slots: a1 b1 a2 b2 rho r, cutoffs of condition 1 (7..10), of
    // condition 2 (11..13).
    const auto& v = st.est.scoring.blk4.vcov;
    const auto& v1 = one.st->est.scoring.blk4.vcov;
    const auto& v2 = two.st->est.scoring.blk4.vcov;
    const int s1[] = {1, 2, 7, 8, 9, 10};
    const int s2[] = {3, 4, 11, 12, 13};
    const int alone2[] = {1, 2, 7, 8, 9};
    for (int i = 0; i < 6; ++i) {
      for (int j = 0; j < 6; ++j) EXPECT_EQ(v(s1[i], s1[j]), v1(s1[i], s1[j]));
      for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(v(s1[i], s2[j]), 0);
        EXPECT_EQ(v(s2[j], s1[i]), 0);
      }
    }
    for (int i = 0; i < 5; ++i) {
      for (int j = 0; j < 5; ++j) EXPECT_EQ(v(s2[i], s2[j]), v2(alone2[i], alone2[j]));
    }
    for (int t = 1; t <= kScoringSlots; ++t) {
      EXPECT_EQ(v(5, t), 0);
      EXPECT_EQ(v(6, t), 0);
    }

    // One block of initial estimates per condition, each with its name.
    EXPECT_EQ(count(out, "Initial Estimates of the Binormal ROC Parameters"), 2);
    const size_t b1 = out.find(initial_block(kFive, 1, "MODALITY A  "));
    const size_t b2 = out.find(initial_block(kFour, 2, "MODALITY B  "));
    EXPECT_NE(b1, std::string::npos) << out;
    EXPECT_NE(b2, std::string::npos) << out;
    EXPECT_LT(b1, b2);
  }
}

// The cutoffs of the initial estimates, ten to a line.
struct ZLinesCase {
  int k;
  int value_lines;   // lines of the z(k) record(s)
};

const ZLinesCase kZLines[] = {{3, 1}, {10, 1}, {11, 2}, {20, 2}};

TEST(Bvest2, InitialCutoffsTenToALine) {
  for (const auto& c : kZLines) {
    SCOPED_TRACE(c.k);
    BinormalData d;
    for (int i = 1; i <= c.k; ++i) {
      d.neg.push_back(c.k + 3 - i);
      d.pos.push_back(2 + i);
    }
    Rig rig;
    rig.one_condition(d);
    bvest2(*rig.st);
    const std::string out = rig.con.output();
    const std::string block = initial_block(d, 0, "");
    EXPECT_EQ(count(out, block), 1) << out;
    const size_t z = block.find("      z(k) = ");
    EXPECT_EQ(count(block.substr(z), "\r\n"), c.value_lines);
    if (c.k == 11) {
      EXPECT_NE(block.find("\r\n             \r\n"), std::string::npos);
    }
  }
}

// --- Degenerate data end the run -----------------------------------------

TEST(Bvest2, DegenerateDataEndTheRun) {
  // Condition 1 separates the groups completely: perfect discrimination.
  const BinormalData perfect{{10, 5, 0, 0}, {0, 0, 5, 10}};
  struct Case {
    const char* name;
    bool second;        // degenerate data in condition 2
  } cases[] = {{"condition 1 degenerate", false}, {"condition 2 degenerate", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    if (c.second) {
      rig.two_unpaired(kFive, perfect, 2);
    } else {
      rig.two_unpaired(perfect, kFive, 2);
    }
    rig.st->blk7.ai.fill(-9);
    bvest2(*rig.st);
    const std::string out = rig.con.output();
    const std::string abort = "Execution of this bivariate dataset ABORTED.\r\n";
    ASSERT_NE(out.find(abort), std::string::npos) << out;
    // Nothing is written after the degeneracy records.
    EXPECT_EQ(out.rfind(abort) + abort.size(), out.size());
    EXPECT_EQ(count(out, "Initial Estimates"), c.second ? 1 : 0);
    if (c.second) {
      EXPECT_NE(out.find(initial_block(kFive, 1, "MODALITY A  ")), std::string::npos);
      EXPECT_NE(rig.st->est.blk6.iclass(2), 0);
    } else {
      EXPECT_NE(rig.st->est.blk6.iclass(1), 0);
      EXPECT_EQ(rig.st->blk7.ai(1), -9);   // no estimate was made
    }
    EXPECT_EQ(rig.st->blk7.ai(2), -9);
  }
}

}  // namespace
}  // namespace talven::estimation
