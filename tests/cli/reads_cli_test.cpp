// The figures read off the curves and the band on the command line:
//  - every wrong value of --at-fpf, --at-tpf, --boot, --seed and --band is a
//    usage error (status 2) that says what is wrong, before any file is read;
//  - the figures reach the JSON, the report's section after it and the plot,
//    the plot's legend names the band it shades, and the simultaneous band
//    of the JSON is the Working-Hotelling envelope of the fitted a and b
//    (2.4477 standard errors of a + b z on the probit scale);
//  - the bootstrap alone gives Youden's empirical optimum its intervals;
//    another seed other intervals, the same seed the same.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../sessions/harness.hpp"
#include "cli/cli.hpp"
#include "run_command.hpp"

namespace talven::cli {
namespace {

using namespace session::harness;
using nlohmann::json;
using testing::Outcome;
using testing::run_talven;

const fs::path kExamples = fs::path(TALVEN_SOURCE_DIR) / "examples";

TEST(ReadsOptions, WrongValuesAreUsageErrorsThatSayWhy) {
  WorkFolder work("reads_usage");
  write_file(work.path() / "scores.csv", read_file(kExamples / "scores.csv"));
  struct Row {
    std::vector<std::string> args;
    std::string says;
  };
  const Row rows[] = {
      {{"--at-fpf", ""}, "item 1 is empty"},
      {{"--at-fpf", "0.1,,0.2"}, "item 2 is empty"},
      {{"--at-fpf", "0.1,"}, "item 2 is empty"},
      {{"--at-fpf", "0.1,abc"}, "'abc' is not a number"},
      {{"--at-fpf", "10%"}, "'10%' is not a number"},
      {{"--at-fpf", "1.5"}, "--at-fpf 1.5: a false-positive fraction to read off the curves is a number from 0 to 1"},
      {{"--at-fpf", "-0.1"}, "--at-fpf -0.1: a false-positive fraction"},
      {{"--at-fpf", "nan"}, "--at-fpf nan: a false-positive fraction"},
      {{"--at-fpf", "0.1,0.2,0.10"}, "--at-fpf gives 0.1 twice"},
      {{"--at-tpf", "0.9,2"}, "--at-tpf 2: a true-positive fraction to read off the curves is a number from 0 to 1"},
      {{"--at-tpf", "x"}, "'x' is not a number"},
      {{"--at-tpf", "0.5, 0.5"}, "--at-tpf gives 0.5 twice"},
      {{"--boot", "-1"}, "--boot -1: the number of bootstrap resamples is a whole number from 0 to 100000"},
      {{"--boot", "100001"}, "--boot 100001: the number of bootstrap resamples"},
      {{"--boot", "2.5"}, "must be a whole number from 0 to 100000"},
      {{"--boot", "99999999999"}, "must be a whole number from 0 to 100000"},
      {{"--seed", "-3"}, "must be a whole number from 0 to 2^64 - 1"},
      {{"--seed", "18446744073709551616"}, "must be a whole number from 0 to 2^64 - 1"},
      {{"--seed", "seven"}, "must be a whole number from 0 to 2^64 - 1"},
      {{"--band", "both"}, "must be one of pointwise|simultaneous"},
      {{"--band", ""}, "must be one of pointwise|simultaneous"},
  };
  // More fractions than are read off a curve.
  std::string many;
  for (int i = 0; i <= 100; ++i) many += (i ? "," : "") + std::to_string(i / 100.0);
  std::vector<Row> all(std::begin(rows), std::end(rows));
  all.push_back({{"--at-fpf", many}, "--at-fpf gives 101 false-positive fractions to read off the curves: give at most 100"});
  for (const char* file : {"scores.csv", "missing.roc"}) {
    for (const Row& r : all) {
      std::vector<std::string> args{"analyze", file, "--quiet", "--json", "-"};
      args.insert(args.end(), r.args.begin(), r.args.end());
      std::string line;
      for (const auto& a : r.args) line += a + " ";
      SCOPED_TRACE(std::string(file) + " " + line.substr(0, 60));
      const Outcome o = run_talven(args);
      EXPECT_EQ(o.status, kUsageError);
      EXPECT_NE(o.err.find(r.says), std::string::npos) << o.err;
      EXPECT_EQ(o.out, "");
    }
  }
}

double phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }
double probit(double p) {
  double lo = -40, hi = 40;
  for (int i = 0; i < 200; ++i) (phi((lo + hi) / 2) < p ? lo : hi) = (lo + hi) / 2;
  return (lo + hi) / 2;
}

TEST(ReadsOptions, FiguresReachTheJsonReportAndPlotAndTheBandIsWorkingHotellings) {
  WorkFolder work("reads_outputs");
  write_file(work.path() / "scores.csv", read_file(kExamples / "scores.csv"));
  const Outcome o = run_talven({"analyze", "scores.csv", "--at-fpf", "0.1,0.2", "--at-tpf", "0.9", "--boot", "300",
                                "--seed", "11", "--band", "simultaneous", "--json", "run.json", "--plot", "roc.svg",
                                "--report", "report.txt"});
  ASSERT_EQ(o.status, kAllFinal) << o.err;
  const json j = json::parse(read_file(work.path() / "run.json"));
  const json& conditions = j["analyses"][0]["conditions"];
  ASSERT_EQ(conditions.size(), 2u);
  for (size_t k = 0; k < conditions.size(); ++k) {
    SCOPED_TRACE("condition " + std::to_string(k + 1));
    const json& c = conditions[k];
    const json& r = c["reads"];
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["bootstrap"]["replicates"].get<int>(), 300);
    EXPECT_EQ(r["bootstrap"]["seed"].get<unsigned long long>(), 11u);
    ASSERT_EQ(r["binormal_tpf_at_fpf"].size(), 2u);
    ASSERT_EQ(r["empirical_tpf_at_fpf"].size(), 2u);
    ASSERT_EQ(r["binormal_fpf_at_tpf"].size(), 1u);
    ASSERT_EQ(r["empirical_fpf_at_tpf"].size(), 1u);
    EXPECT_EQ(r["empirical_tpf_at_fpf"][1]["at"].get<double>(), 0.2);
    EXPECT_TRUE(r["empirical_tpf_at_fpf"][1]["ci95"].is_array());
    EXPECT_TRUE(r["empirical_youden"]["threshold_ci95"].is_array());
    // The simultaneous band: at each point of the fitted curve's table,
    // Phi(a + b z -+ 2.4477 sd(a + b z)), z = Phi_inv(FPF), the variance of
    // a + b z from the fit's standard errors and correlation.
    const double a = c["a"], b = c["b"], sa = c["se_a"], sb = c["se_b"], rab = c["corr_ab"];
    const json& band = c["simultaneous_band"];
    ASSERT_TRUE(band.is_array());
    ASSERT_FALSE(band.empty());
    int inside = 0;
    for (const json& p : band) {
      const double f = p["fpf"];
      if (!(f > 0 && f < 1)) continue;
      ++inside;
      const double z = probit(f);
      const double sd = std::sqrt(sa * sa + 2 * z * rab * sa * sb + z * z * sb * sb);
      EXPECT_NEAR(p["lower"].get<double>(), phi(a + b * z - 2.4477468306808 * sd), 1e-6) << f;
      EXPECT_NEAR(p["upper"].get<double>(), phi(a + b * z + 2.4477468306808 * sd), 1e-6) << f;
    }
    EXPECT_GT(inside, 10);
  }
  // The report's section after the report reads them out; the plot marks
  // them and says which band it shades.
  const std::string report = read_file(work.path() / "report.txt");
  EXPECT_NE(report.find("Read off the curves"), std::string::npos);
  EXPECT_NE(report.find("bootstrap, 300 resamples, seed 11"), std::string::npos);
  EXPECT_NE(report.find("At FPF 0.1000: TPF fitted"), std::string::npos);
  EXPECT_NE(report.find("At TPF 0.9000: FPF fitted"), std::string::npos);
  const std::string svg = read_file(work.path() / "roc.svg");
  EXPECT_NE(svg.find("id=\"reads-1\""), std::string::npos);
  EXPECT_NE(svg.find("simultaneous 95% confidence band"), std::string::npos);

  // Without --band, the pointwise band and no simultaneous band recorded.
  const Outcome p = run_talven({"analyze", "scores.csv", "--at-fpf", "0.1", "--json", "-", "--quiet"});
  ASSERT_EQ(p.status, kAllFinal) << p.err;
  const json pj = json::parse(p.out);
  EXPECT_TRUE(pj["analyses"][0]["conditions"][0]["simultaneous_band"].is_null());
  EXPECT_EQ(pj["analyses"][0]["conditions"][0]["reads"]["bootstrap"]["replicates"].get<int>(), 2000);
  const Outcome ps = run_talven({"analyze", "scores.csv", "--plot", "-"});
  ASSERT_EQ(ps.status, kAllFinal) << ps.err;
  EXPECT_NE(ps.out.find("pointwise 95% confidence band"), std::string::npos);
}

TEST(ReadsOptions, TheBootstrapAloneGivesYoudensIntervalsFromItsSeed) {
  WorkFolder work("reads_seed");
  write_file(work.path() / "paired.roc", read_file(kExamples / "paired_continuous.roc"));
  auto youden = [](const std::vector<std::string>& extra) {
    std::vector<std::string> args{"analyze", "paired.roc", "--quiet", "--json", "-"};
    args.insert(args.end(), extra.begin(), extra.end());
    const Outcome o = run_talven(args);
    EXPECT_EQ(o.status, kAllFinal) << o.err;
    const json j = json::parse(o.out);
    return j["analyses"][0]["conditions"][0]["reads"];
  };
  const json one = youden({"--boot", "400", "--seed", "1"});
  ASSERT_TRUE(one.is_object());
  EXPECT_TRUE(one["binormal_tpf_at_fpf"].empty());
  ASSERT_TRUE(one["empirical_youden"]["threshold_ci95"].is_array());
  ASSERT_TRUE(one["empirical_youden"]["tpf_ci95"].is_array());
  EXPECT_EQ(youden({"--boot", "400", "--seed", "1"}), one);
  const json two = youden({"--boot", "400", "--seed", "2"});
  EXPECT_NE(two["empirical_youden"], one["empirical_youden"]);
  // --boot 0: the optimum without intervals.
  const json none = youden({"--boot", "0"});
  EXPECT_TRUE(none["empirical_youden"]["threshold_ci95"].is_null());
  EXPECT_EQ(none["empirical_youden"]["threshold"], one["empirical_youden"]["threshold"]);
  // Without any of the options, no figures read off the curves.
  EXPECT_TRUE(youden({}).is_null());
}

}  // namespace
}  // namespace talven::cli
