// The binormal figure of merit: every figure and every case-left-out figure
// is the area of the engine's fit of exactly those scores (a brute-force
// jackknife through the public in-memory entry), the results do not depend
// on the number of threads, and degenerate readings take their exact-fit
// area with a notice naming them (an error with --strict).
#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "mrmc/binormal.hpp"
#include "mrmc/run.hpp"
#include "mrmc_test_data.hpp"
#include "pipeline/study.hpp"

namespace talven::mrmc {
namespace {

// Az of the engine's fit of one list of scores, called directly.
std::optional<double> direct_az(const std::vector<double>& neg, const std::vector<double>& pos,
                                pipeline::DataType type) {
  pipeline::Study study;
  pipeline::StudyCondition c;
  c.type = type;
  c.negative = neg;
  c.positive = pos;
  study.conditions.push_back(c);
  pipeline::Choices ch;
  ch.conditions = {1, 1};
  auto res = pipeline::analyze_study(study, ch);
  if (res.analyses.empty() || res.analyses[0].status != results::Status::Ok) return std::nullopt;
  return res.analyses[0].conditions.at(0).az;
}

TEST(Binormal, JackknifeRefitsThroughThePublicCall) {
  for (int levels : {5, 0}) {
    auto s = testdata::random_study(2, 2, 18, 22, 31, levels);
    const auto type = data_type(s);
    EXPECT_EQ(type, levels ? pipeline::DataType::Rating : pipeline::DataType::Continuous);
    auto e = general_estimates(s, {CovMethod::Jackknife, 0, 1, 2}, binormal_fom(type));
    const std::size_t n = 4, c = s.c();
    std::vector<double> neg, pos;
    for (std::size_t p = 0; p < n; ++p) {
      s.split(p / 2, p % 2, neg, pos);
      auto az = direct_az(neg, pos, type);
      ASSERT_TRUE(az.has_value());
      EXPECT_EQ(e.theta[p], *az);
      EXPECT_FALSE(e.degenerate[p]);
      for (std::size_t k = 0; k < c; ++k) {
        std::vector<double> rn, rp;
        for (std::size_t kk = 0; kk < c; ++kk)
          if (kk != k) (s.truth[kk] ? rp : rn).push_back(s.score(p / 2, p % 2, kk));
        auto left_out = direct_az(rn, rp, type);
        ASSERT_TRUE(left_out.has_value());
        EXPECT_EQ(e.jackknife[k * n + p], *left_out);
      }
    }
    // The binormal area and the empirical area of the same data are close.
    auto emp = empirical_estimates(s, {});
    for (std::size_t p = 0; p < n; ++p) EXPECT_NEAR(e.theta[p], emp.theta[p], 0.06);
  }
}

TEST(Binormal, SameResultsForAnyThreadCount) {
  auto s = testdata::random_study(2, 3, 20, 20, 8, 5);
  Options o;
  o.fom = Fom::Binormal;
  o.resampling.threads = 1;
  const StudyRun one = run_study(s, o);
  ASSERT_EQ(one.error, "");
  for (int threads : {2, 4}) {
    o.resampling.threads = threads;
    const StudyRun many = run_study(s, o);
    EXPECT_EQ(many.estimates.theta, one.estimates.theta);
    EXPECT_EQ(many.estimates.jackknife, one.estimates.jackknife);
    EXPECT_EQ(to_json(many), to_json(one));
  }
}

// Reader R2 separates the groups perfectly in modality M1: its figure is 1,
// and a notice names it with the count of its degenerate refits.
TEST(Binormal, DegenerateReadingTakesItsExactFitArea) {
  auto s = testdata::random_study(2, 3, 15, 15, 12, 5);
  const std::size_t c = s.c();
  for (std::size_t k = 0; k < c; ++k) s.scores[(0 * 3 + 1) * c + k] = s.truth[k] ? 4 + (k % 2) : 1 + (k % 3);
  Options o;
  o.fom = Fom::Binormal;
  const StudyRun run = run_study(s, o);
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.estimates.theta[1], 1.0);
  EXPECT_TRUE(run.estimates.degenerate[1]);
  EXPECT_EQ(run.estimates.degenerate_refits[1], c);  // leaving a case out keeps the separation
  ASSERT_FALSE(run.notices.empty());
  const std::string& text = run.notices[0].text;
  for (const std::string& w : std::vector<std::string>{"reader \"R2\"", "modality \"M1\"", "perfect separation",
                              fmt::format("{} of its {} jackknife refits", c, c)})
    EXPECT_NE(text.find(w), std::string::npos) << w << " not in: " << text;
  EXPECT_NE(report_text(run).find("1.0000*"), std::string::npos);
  o.strict = true;
  const StudyRun strict = run_study(s, o);
  EXPECT_NE(strict.error.find("--strict"), std::string::npos);
}

// One degenerate refit of reading (M1, R1) that takes a limiting area far
// from the reading's own (the case-left-out figure drops to 0.17) makes its
// variance many times the others': the report marks the reading with its
// refits and their share of its variance, the JSON says so, and a warning
// names it and suggests the empirical area.  A degenerate refit that stays
// near the reading's figure is listed but not marked.
TEST(Binormal, ReadingDominatedByDegenerateRefitsIsNamed) {
  auto s = testdata::random_study(2, 3, 20, 20, 31, 0);
  const std::size_t c = s.c();
  std::size_t neg0 = 0, pos0 = 0;
  while (s.truth[neg0]) ++neg0;
  while (!s.truth[pos0]) ++pos0;
  s.scores[neg0] = 100;   // reading 0 with the case neg0: marked by 100 ...
  s.scores[pos0] = 1000;  // ... and reading 0 in every refit by 1000
  struct Case {
    double left_out;   // the refit's figure without case neg0, minus the full figure
    bool dominated;
  } cases[] = {{-0.6, true}, {0.0, false}};
  for (const auto& k : cases) {
    auto fom = [&k](std::span<const double> neg, std::span<const double> pos) {
      const double area = empirical_area(neg, pos);
      const bool reading0 = std::find(pos.begin(), pos.end(), 1000.0) != pos.end();
      if (reading0 && std::find(neg.begin(), neg.end(), 100.0) == neg.end()) {
        FomValue v = fom_value(area + k.left_out, true);
        v.kind = "made up";
        return v;
      }
      return fom_value(area);
    };
    const FomEstimates e = general_estimates(s, {CovMethod::Jackknife, 0, 1, 2}, fom);
    ASSERT_EQ(e.degenerate_refits[0], 1u);
    for (std::size_t p = 1; p < e.readings; ++p) EXPECT_EQ(e.degenerate_share[p], 0.0);
    EXPECT_EQ(refit_dominated(e) == std::vector<std::size_t>{0}, k.dominated) << k.left_out;
    if (k.dominated) {
      EXPECT_GT(e.degenerate_share[0], 0.95);
      EXPECT_GT(e.cov_at(0, 0), 10 * e.cov_at(1, 1));
    }

    Options o;
    o.fom = Fom::Binormal;
    StudyRun run;
    run.options = o;
    run.study = s;
    run.estimates = e;
    run.analysis = analyze(s, e, 0.05);
    run.notices = degenerate_notices(s, e, o);
    ASSERT_EQ(run.notices.size(), k.dominated ? 2u : 1u);
    EXPECT_NE(run.notices[0].text.find(fmt::format("1 of its {} jackknife refits", c)), std::string::npos);
    const std::string report = report_text(run);
    EXPECT_NE(report.find("Degenerate refits"), std::string::npos);
    EXPECT_NE(report.find(fmt::format("{:.1f}%", 100 * e.degenerate_share[0])), std::string::npos);
    EXPECT_EQ(report.find("% !") != std::string::npos, k.dominated);
    const auto j = nlohmann::ordered_json::parse(to_json(run));
    EXPECT_EQ(j["fom_table"][0]["refits_dominate"].get<bool>(), k.dominated);
    EXPECT_EQ(j["fom_table"][0]["degenerate_share"].get<double>(), e.degenerate_share[0]);
    if (k.dominated) {
      const std::string& text = run.notices[1].text;
      for (const char* w : {"reader \"R1\", modality \"M1\"", "--fom empirical", "times the median"})
        EXPECT_NE(text.find(w), std::string::npos) << w << " not in: " << text;
    }
  }
}

}  // namespace
}  // namespace talven::mrmc
