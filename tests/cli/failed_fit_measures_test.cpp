// talven analyze on a pair whose binormal fit fails (condition 1 separates
// the truths perfectly: degenerate data): the empirical areas and DeLong's
// test do not depend on the fit, and are reported all the same -- in the
// JSON and in the measures section -- while the exit status still says
// that the fit failed.  The figures are held against pair counts and
// placements computed here from the values written into the file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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
using Values = std::vector<double>;

double psi(double x, double y) { return y > x ? 1.0 : y == x ? 0.5 : 0.0; }

double pair_count_area(const Values& neg, const Values& pos) {
  double w = 0;
  for (double x : neg)
    for (double y : pos) w += psi(x, y);
  return w / double(neg.size() * pos.size());
}

// DeLong's variance of one area and covariance of two, from placements.
double delong_cov(const Values& n1, const Values& p1, const Values& n2, const Values& p2) {
  const double a1 = pair_count_area(n1, p1), a2 = pair_count_area(n2, p2);
  const std::size_t m = n1.size(), n = p1.size();
  double s10 = 0, s01 = 0;
  for (std::size_t b = 0; b < n; ++b) {
    double v1 = 0, v2 = 0;
    for (std::size_t a = 0; a < m; ++a) v1 += psi(n1[a], p1[b]) / double(m), v2 += psi(n2[a], p2[b]) / double(m);
    s10 += (v1 - a1) * (v2 - a2);
  }
  for (std::size_t a = 0; a < m; ++a) {
    double v1 = 0, v2 = 0;
    for (std::size_t b = 0; b < n; ++b) v1 += psi(n1[a], p1[b]) / double(n), v2 += psi(n2[a], p2[b]) / double(n);
    s01 += (v1 - a1) * (v2 - a2);
  }
  return s10 / double(n - 1) / double(n) + s01 / double(m - 1) / double(m);
}

// One line of a paired case list: condition 1's value, then condition 2's.
std::string fmt_pair(double a, double b) {
  char line[64];
  std::snprintf(line, sizeof line, "%g %g\r\n", a, b);
  return line;
}

TEST(FailedFit, EmpiricalAreasAndDeLongAreReportedAllTheSame) {
  const Values neg1{1, 2, 3, 4, 5, 6}, pos1{7, 8, 9, 10, 11, 12};  // perfect separation
  const Values neg2{0.5, 1.5, 0.7, 2.0, 1.1, 0.9}, pos2{1.0, 2.2, 1.2, 0.6, 1.9, 2.4};
  std::string text = "Failed fit\r\nVEN\r\n\"A\" \"B\"\r\nCLL CLL\r\n";
  for (std::size_t k = 0; k < neg1.size(); ++k) text += fmt_pair(neg1[k], neg2[k]);
  text += "*\r\n";
  for (std::size_t k = 0; k < pos1.size(); ++k) text += fmt_pair(pos1[k], pos2[k]);
  text += "*\r\n";
  WorkFolder work("failed_fit_measures");
  write_file(work.path() / "f.roc", text);

  const testing::Outcome o =
      testing::run_talven({"analyze", "f.roc", "--json", "r.json", "--pauc", "0,0.2", "--report", "r.txt"});
  EXPECT_EQ(o.status, kNotFinal) << o.err;  // the fit failed
  const json an = json::parse(read_file(work.path() / "r.json"))["analyses"][0];
  EXPECT_EQ(an["status"], "degenerate");
  EXPECT_TRUE(an["conditions"].empty());
  ASSERT_TRUE(an["empirical"].is_array()) << an.dump();
  ASSERT_EQ(an["empirical"].size(), 2u);
  const Values* neg[] = {&neg1, &neg2};
  const Values* pos[] = {&pos1, &pos2};
  for (std::size_t c = 0; c < 2; ++c) {
    const json& e = an["empirical"][c];
    EXPECT_NEAR(e["area"].get<double>(), pair_count_area(*neg[c], *pos[c]), 1e-12) << c;
    EXPECT_NEAR(e["se_delong"].get<double>(), std::sqrt(delong_cov(*neg[c], *pos[c], *neg[c], *pos[c])), 1e-12)
        << c;
    EXPECT_EQ(e["negatives"], 6);
  }
  ASSERT_TRUE(an["delong"].is_object()) << an.dump();
  EXPECT_NEAR(an["delong"]["area_1"].get<double>(), 1.0, 1e-15);
  EXPECT_NEAR(an["delong"]["area_2"].get<double>(), pair_count_area(neg2, pos2), 1e-12);
  const double var_difference = delong_cov(neg1, pos1, neg1, pos1) + delong_cov(neg2, pos2, neg2, pos2) -
                                2 * delong_cov(neg1, pos1, neg2, pos2);
  EXPECT_NEAR(an["delong"]["se"].get<double>(), std::sqrt(var_difference), 1e-12);

  const std::string report = read_file(work.path() / "r.txt");
  EXPECT_NE(report.find("No final estimates, so no figures of the fitted curves."), std::string::npos) << report;
  EXPECT_NE(report.find("Empirical (trapezoidal) area 1.0000"), std::string::npos) << report;
  EXPECT_NE(report.find("DeLong's test of the empirical areas, 1 - 2"), std::string::npos) << report;
}

}  // namespace
}  // namespace talven::cli
