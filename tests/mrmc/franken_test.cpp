// The Franken et al. (1992) neonatal radiograph study (2 modalities, 4
// readers, 33 + 67 cases) analysed by the empirical area with jackknife
// covariances: every figure published for it (Hillis 2007; Hillis, Berbaum
// and Metz 2008) is reproduced to the decimals it is given with.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <span>
#include <sstream>
#include <string>

#include "mrmc/analysis.hpp"
#include "mrmc/binormal.hpp"
#include "mrmc_test_data.hpp"

namespace talven::mrmc {
namespace {

// x rounds to `published` at `decimals` decimals.
::testing::AssertionResult Rounds(double x, double published, int decimals) {
  const double half = 0.5 * std::pow(10.0, -decimals);
  if (std::fabs(x - published) <= half * (1 + 1e-9)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << x << " does not round to " << published << " at "
                                       << decimals << " decimals";
}

class Franken : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    study_ = new ReaderStudy(testdata::franken());
    estimates_ = new FomEstimates(empirical_estimates(*study_, {}));
    analysis_ = new MrmcAnalysis(analyze(*study_, *estimates_, 0.05));
  }
  static void TearDownTestSuite() {
    delete analysis_;
    delete estimates_;
    delete study_;
  }
  static ReaderStudy* study_;
  static FomEstimates* estimates_;
  static MrmcAnalysis* analysis_;
};
ReaderStudy* Franken::study_;
FomEstimates* Franken::estimates_;
MrmcAnalysis* Franken::analysis_;

TEST_F(Franken, Design) {
  EXPECT_EQ(study_->t(), 2u);
  EXPECT_EQ(study_->r(), 4u);
  EXPECT_EQ(analysis_->negatives, 33u);
  EXPECT_EQ(analysis_->positives, 67u);
}

TEST_F(Franken, ReaderAreasAndMeans) {
  const double published[2][4] = {{0.85345997, 0.86499322, 0.85730439, 0.81524197},
                                  {0.84961556, 0.84350972, 0.84011759, 0.81433740}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_TRUE(Rounds(analysis_->fom[i * 4 + j], published[i][j], 8));
  EXPECT_TRUE(Rounds(analysis_->means[0], 0.84774989, 8));
  EXPECT_TRUE(Rounds(analysis_->means[1], 0.83689507, 8));
  EXPECT_TRUE(Rounds(analysis_->rrrc.differences.at(0).estimate, 0.01085482, 8));
}

TEST_F(Franken, MeanSquaresAndComponents) {
  const auto& ms = analysis_->ms;
  const auto& c = analysis_->components;
  struct Case {
    const char* name;
    double value, published;
  } cases[] = {
      {"MS(T)", ms.t, 0.00023565},     {"MS(R)", ms.r, 0.00068406},
      {"MS(TxR)", ms.tr, 0.00005020},  {"Var(R)", c.var_r, 0.00003776},
      {"Var(TxR)", c.var_tr, -0.00071276}, {"Cov1", c.cov1, 0.00079168},
      {"Cov2", c.cov2, 0.00048364},    {"Cov3", c.cov3, 0.00051251},
      {"Var(error)", c.var_error, 0.00152578},
  };
  for (const auto& k : cases) EXPECT_TRUE(Rounds(k.value, k.published, 8)) << k.name;
  EXPECT_EQ(ms.df_t, 1);
  EXPECT_EQ(ms.df_r, 3);
  EXPECT_EQ(ms.df_tr, 3);
}

TEST_F(Franken, RandomReadersRandomCases) {
  const auto& m = analysis_->rrrc;
  EXPECT_TRUE(Rounds(m.statistic, 4.69, 2));
  EXPECT_EQ(m.df1, 1);
  EXPECT_TRUE(Rounds(*m.df2, 3.00, 2));
  EXPECT_TRUE(Rounds(m.p, 0.1188, 4));
  const auto& d = m.differences.at(0);
  EXPECT_TRUE(Rounds(d.estimate, 0.01085, 5));
  EXPECT_TRUE(Rounds(d.se, 0.00501, 5));
  EXPECT_TRUE(Rounds(d.ci.lower, -0.00509, 5));
  EXPECT_TRUE(Rounds(d.ci.upper, 0.02680, 5));
  // The difference's t test is the F test's square root.
  EXPECT_NEAR(d.statistic * d.statistic, m.statistic, 1e-9);
  EXPECT_NEAR(d.p, m.p, 1e-12);
}

TEST_F(Franken, SingleModalityIntervals) {
  struct Case {
    double mean, se, df, lower, upper;
  } published[] = {{0.84774989, 0.02440215, 70.12, 0.79908282, 0.89641696},
                   {0.83689507, 0.02356642, 253.64, 0.79048429, 0.88330585}};
  for (int i = 0; i < 2; ++i) {
    const auto& mi = analysis_->rrrc.modalities.at(i);
    EXPECT_EQ(mi.modality, i == 0 ? "TREAT1" : "TREAT2");
    EXPECT_TRUE(Rounds(mi.mean, published[i].mean, 8));
    EXPECT_TRUE(Rounds(mi.se, published[i].se, 8));
    EXPECT_TRUE(Rounds(*mi.df, published[i].df, 2));
    EXPECT_TRUE(Rounds(mi.ci.lower, published[i].lower, 8));
    EXPECT_TRUE(Rounds(mi.ci.upper, published[i].upper, 8));
  }
}

TEST_F(Franken, FixedReadersRandomCases) {
  const auto& m = analysis_->frrc;
  EXPECT_TRUE(Rounds(m.statistic, 0.32101, 5));
  EXPECT_EQ(m.df1, 1);
  EXPECT_FALSE(m.df2.has_value());
  EXPECT_TRUE(Rounds(m.p, 0.5710, 4));
  const auto& d = m.differences.at(0);
  EXPECT_TRUE(Rounds(d.se, 0.01916, 5));
  EXPECT_TRUE(Rounds(d.ci.lower, -0.02670, 5));
  EXPECT_TRUE(Rounds(d.ci.upper, 0.04840, 5));
  EXPECT_FALSE(d.df.has_value());
  ASSERT_EQ(m.readers.size(), 4u);
  for (std::size_t j = 0; j < 4; ++j) {
    const auto& rd = m.readers[j].difference;
    EXPECT_NEAR(rd.estimate, analysis_->fom[j] - analysis_->fom[4 + j], 1e-15);
    const double v = estimates_->cov_at(j, j) + estimates_->cov_at(4 + j, 4 + j) -
                     2 * estimates_->cov_at(j, 4 + j);
    EXPECT_NEAR(rd.se, std::sqrt(v), 1e-15);
  }
}

TEST_F(Franken, RandomReadersFixedCases) {
  const auto& m = analysis_->rrfc;
  EXPECT_TRUE(Rounds(m.statistic, 4.69, 2));
  EXPECT_EQ(m.df1, 1);
  EXPECT_EQ(*m.df2, 3);
  EXPECT_TRUE(Rounds(m.p, 0.1188, 4));
  const auto& d = m.differences.at(0);
  EXPECT_TRUE(Rounds(d.se, 0.00501, 5));
  EXPECT_TRUE(Rounds(d.ci.lower, -0.00509, 5));
  EXPECT_TRUE(Rounds(d.ci.upper, 0.02680, 5));
}

// Hillis (2007): with jackknife covariances the pseudovalue analysis gives
// the same F statistic and degrees of freedom as the covariance analysis.
TEST_F(Franken, PseudovalueAnalysisAgrees) {
  const auto& d = analysis_->dbm;
  EXPECT_NEAR(d.f, analysis_->rrrc.statistic, 1e-9 * analysis_->rrrc.statistic);
  EXPECT_NEAR(d.ddf, *analysis_->rrrc.df2, 1e-9 * *analysis_->rrrc.df2);
  EXPECT_NEAR(d.p, analysis_->rrrc.p, 1e-9);
  // MS(T) of the pseudovalues is c times that of the figures, as is MS(T×R).
  EXPECT_NEAR(d.ms_t, 100 * analysis_->ms.t, 1e-12);
  EXPECT_NEAR(d.ms_tr, 100 * analysis_->ms.tr, 1e-12);
}

// With normalised pseudovalues the equality holds for any figure of merit:
// the binormal Az of each reading (a figure whose pseudovalues do not
// average to it), and a figure made up for the test, the squared area.
TEST(FrankenFigures, PseudovalueFEqualsTheCovarianceFForAnyFigure) {
  const ReaderStudy s = testdata::franken();
  auto squared = [](std::span<const double> a, std::span<const double> b) {
    const double area = empirical_area(a, b);
    return fom_value(area * area);
  };
  const FomEstimates estimates[] = {
      general_estimates(s, {CovMethod::Jackknife, 0, 1, 2}, binormal_fom(data_type(s))),
      general_estimates(s, {CovMethod::Jackknife, 0, 1, 1}, squared)};
  for (const auto& e : estimates) {
    const MrmcAnalysis a = analyze(s, e, 0.05);
    EXPECT_NEAR(a.dbm.f, a.rrrc.statistic, 1e-9 * a.rrrc.statistic);
    EXPECT_NEAR(a.dbm.ddf, *a.rrrc.df2, 1e-9 * *a.rrrc.df2);
    EXPECT_NEAR(a.dbm.ms_t, 100 * a.ms.t, 1e-9 * a.dbm.ms_t);
    EXPECT_NEAR(a.dbm.ms_tr, 100 * a.ms.tr, 1e-9 * a.dbm.ms_tr);
  }
}

}  // namespace
}  // namespace talven::mrmc
