// The command line's partial areas, empirical areas, DeLong's test and
// thresholds, held against independent computations from the very values
// written into the input file: brute-force pair counts and placements,
// case-by-case fractions beyond each threshold, quadrature of the fitted
// curve and finite differences for the standard errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../numeric/reference.hpp"
#include "../sessions/harness.hpp"
#include "cli/cli.hpp"
#include "run_command.hpp"
#include "textio/string_console.hpp"

namespace talven::cli {
namespace {

using namespace session::harness;
using nlohmann::json;
using Values = std::vector<double>;
namespace ref = numeric::reference;

using testing::Outcome;
// The command run in this process with the tests' fixed clock.
constexpr auto talven = testing::run_talven;

// ------------------------------------------------------------ fixtures

// Two conditions measured on the same cases, some results missing
// (partially paired); a value is NaN when missing.
struct PairedData {
  std::string prefs;  // the preference line
  // Index i in neg1 and neg2 is the same negative case, and likewise in pos1 and pos2. A missing
  // result stays in place as NaN, because removing it would shift the pairing.
  Values neg1, neg2, pos1, pos2;
  bool small_positive_2 = false;  // condition 2's small values indicate positive cases
};

// A linear congruential generator modulo 2^64 through unsigned wraparound. Its sequence depends on
// the seed alone, whereas the standard library's distributions may differ between implementations.
struct Lcg {
  std::uint64_t s;
  double uniform() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shift leaves the top 53 bits, as many as a double holds exactly; dividing by 2^53 gives
    // a value from 0 up to but not including 1.
    return double(s >> 11) / 9007199254740992.0;
  }
  double normal() {
    // The sum of twelve uniforms has mean 6 and variance 1, so subtracting 6 gives nearly a
    // standard normal value, confined to -6 to 6.
    double t = 0;
    for (int i = 0; i < 12; ++i) t += uniform();
    return t - 6.0;
  }
};

// Continuous results with two decimals (ties occur), condition 2 measured
// on a reversed scale, a few results of each condition missing.
PairedData continuous_data() {
  PairedData d{"CLL CSL", {}, {}, {}, {}, true};
  Lcg g{2024};
  // Rounding makes ties, and it also keeps the values short enough for value_word to write them
  // without loss, so the references work on the numbers the command reads.
  const auto round2 = [](double x) { return std::round(x * 100) / 100; };
  for (int i = 0; i < 60; ++i) {
    const double z = g.normal();
    d.neg1.push_back(round2(10 + 2 * z));
    // The shared z ties the two conditions together, with a minus sign because this scale is
    // reversed. Since 0.6 and 0.8 squared add to 1, the spread is 1. Negative cases centre on 5
    // and positive ones on 3.6, so small values indicate positive cases.
    d.neg2.push_back(round2(5 - 0.6 * z - 0.8 * g.normal()));
  }
  for (int i = 0; i < 50; ++i) {
    const double z = g.normal();
    d.pos1.push_back(round2(12.5 + 2.5 * z));
    d.pos2.push_back(round2(3.6 - 0.6 * z - 0.8 * g.normal()));
  }
  // Results are blanked after all draws, so the random sequence is unaffected. No case loses both
  // results: 60 negatives become 57 and 58 per condition but 55 complete pairs, and 50 positives
  // become 50 and 48 with 48 pairs.
  for (int i : {3, 17, 41}) d.neg1[size_t(i)] = NAN;
  for (int i : {8, 29}) d.neg2[size_t(i)] = NAN;
  for (int i : {5, 33}) d.pos2[size_t(i)] = NAN;
  return d;
}

// Ratings 1 to 5 by two readers of the same cases, as case lists.
PairedData rating_data() {
  PairedData d{"DNL DNL", {}, {}, {}, {}, false};
  Lcg g{99};
  // Clamping after rounding gathers both tails in ratings 1 and 5, so a latent 6.3 becomes 5 and
  // -0.4 becomes 1.
  const auto rate = [](double x) { return std::clamp(std::round(x), 1.0, 5.0); };
  for (int i = 0; i < 55; ++i) {
    const double z = g.normal();
    d.neg1.push_back(rate(2.0 + 1.1 * z));
    d.neg2.push_back(rate(2.2 + 0.8 * z + 0.7 * g.normal()));
  }
  for (int i = 0; i < 48; ++i) {
    const double z = g.normal();
    d.pos1.push_back(rate(3.6 + 1.1 * z));
    d.pos2.push_back(rate(3.9 + 0.8 * z + 0.7 * g.normal()));
  }
  return d;
}

// A missing result is written as "#". Other values get the stream's default six significant
// digits, which is enough for the two-decimal fixtures here.
std::string value_word(double v) {
  if (std::isnan(v)) return "#";
  std::ostringstream s;
  s << v;
  return s.str();
}

// Each line holds one case's two results. The first row of asterisks ends the negative cases and
// the second ends the positive ones, so the order of the two loops decides the truth.
std::string roc_file(const PairedData& d) {
  std::string f = "Measures fixture\r\nVEN\r\n\"One\" \"Two\"\r\n" + d.prefs + "\r\n";
  for (size_t i = 0; i < d.neg1.size(); ++i) f += value_word(d.neg1[i]) + " " + value_word(d.neg2[i]) + "\r\n";
  f += "******\r\n";
  for (size_t i = 0; i < d.pos1.size(); ++i) f += value_word(d.pos1[i]) + " " + value_word(d.pos2[i]) + "\r\n";
  return f + "******\r\n";
}

// ------------------------------------------------------------ references

Values present(const Values& v) {
  // Dropping values loses the index pairing between conditions, so the result serves only
  // computations on a single condition.
  Values out;
  for (const double x : v)
    if (!std::isnan(x)) out.push_back(x);
  return out;
}

// The positive case's value comes first. A tie counts one half; a NaN would compare false twice
// and count as 0, so missing values must be removed beforehand.
double psi(double positive, double negative) {
  return positive > negative ? 1.0 : positive == negative ? 0.5 : 0.0;
}

// Area, DeLong variances and covariance from placements counted pair by pair
// (DeLong, DeLong and Clarke-Pearson 1988); `sign` -1 for a reversed scale.
struct Brute {
  double a1 = 0, a2 = 0, var1 = 0, var2 = 0, cov = 0;
};
// n1 and n2 must have equal lengths and list the same cases in the same order, as must p1 and p2.
// At least two cases of each truth are needed, because the variances divide by n - 1 and m - 1.
Brute brute(const Values& n1, const Values& n2, const Values& p1, const Values& p2, double s1, double s2) {
  const size_t m = n1.size(), n = p1.size();
  Values v10a(n), v10b(n), v01a(m), v01b(m);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < m; ++j) {
      // v10 holds, for each positive case, the fraction of negatives it beats; v01 holds, for each
      // negative case, the fraction of positives that beat it. Negatives {1, 2} and positives {2,
      // 3} give v10 = {0.75, 1}, v01 = {1, 0.75} and area 0.875.
      v10a[i] += psi(s1 * p1[i], s1 * n1[j]) / double(m);
      v10b[i] += psi(s2 * p2[i], s2 * n2[j]) / double(m);
      v01a[j] += psi(s1 * p1[i], s1 * n1[j]) / double(n);
      v01b[j] += psi(s2 * p2[i], s2 * n2[j]) / double(n);
    }
  Brute b;
  for (size_t i = 0; i < n; ++i) b.a1 += v10a[i] / double(n), b.a2 += v10b[i] / double(n);
  for (size_t i = 0; i < n; ++i) {
    // The sample variance of the placements over the number of cases, with the negatives' share
    // added in the next loop. In the example above each share is 0.03125 / 1 / 2 = 0.015625, so
    // the variance is 0.03125.
    b.var1 += (v10a[i] - b.a1) * (v10a[i] - b.a1) / double(n - 1) / double(n);
    b.var2 += (v10b[i] - b.a2) * (v10b[i] - b.a2) / double(n - 1) / double(n);
    b.cov += (v10a[i] - b.a1) * (v10b[i] - b.a2) / double(n - 1) / double(n);
  }
  for (size_t j = 0; j < m; ++j) {
    b.var1 += (v01a[j] - b.a1) * (v01a[j] - b.a1) / double(m - 1) / double(m);
    b.var2 += (v01b[j] - b.a2) * (v01b[j] - b.a2) / double(m - 1) / double(m);
    b.cov += (v01a[j] - b.a1) * (v01b[j] - b.a2) / double(m - 1) / double(m);
  }
  return b;
}

// The binormal partial area by quadrature of the fitted curve in its deviate.
double quadrature(double a, double b, double f1, double f2) {
  // Substituting FPF = Phi(z) turns the area under TPF = Phi(a + b z) into an integral over z
  // weighted by the normal density.
  const auto f = [&](long double z) { return ref::Phi(a + b * z) * ref::phi(z); };
  // Fractions 0 and 1 have infinite deviates, so the range is cut at -12 and 12, beyond which the
  // normal tail is negligible at these tolerances.
  const long double z1 = f1 == 0 ? -12.0L : ref::Phi_inv(f1), z2 = f2 == 1 ? 12.0L : ref::Phi_inv(f2);
  return double(ref::gl20().integrate(f, z1, z2, 200));
}

json analyse(const PairedData& d, const std::string& name, std::vector<std::string> extra) {
  write_file(name, roc_file(d));
  std::vector<std::string> args = {"analyze", name, "--json", "-"};
  args.insert(args.end(), extra.begin(), extra.end());
  // The JSON goes to standard output and is parsed from there. A failed status is only recorded,
  // since ASSERT cannot be used in a function that returns a value; parsing is still attempted.
  const Outcome o = talven(args);
  EXPECT_EQ(o.status, 0) << o.err;
  return json::parse(o.out)["analyses"][0];
}

// ------------------------------------------------------------ tests

TEST(Measures, EmpiricalAreasAndDeLongAgreeWithPairCounts) {
  WorkFolder work("measures_empirical");
  for (const PairedData& d : {continuous_data(), rating_data()}) {
    SCOPED_TRACE(d.prefs);
    const json an = analyse(d, "fixture.roc", {});
    ASSERT_EQ(an["status"], "ok");
    // Multiplying both sides of a comparison by -1 reverses it, so condition 2's smaller values
    // then count as the more positive.
    const double s2 = d.small_positive_2 ? -1.0 : 1.0;
    // Each condition on all its cases with a result.
    const Values n1 = present(d.neg1), p1 = present(d.pos1), n2 = present(d.neg2), p2 = present(d.pos2);
    // Passing one condition twice puts its own area and variance in a1 and var1. Conditions are
    // handled separately here because each keeps cases that the other lacks.
    const Brute c1 = brute(n1, n1, p1, p1, 1.0, 1.0), c2 = brute(n2, n2, p2, p2, s2, s2);
    const json& e1 = an["conditions"][0]["empirical"];
    const json& e2 = an["conditions"][1]["empirical"];
    EXPECT_EQ(e1["negatives"], n1.size());
    EXPECT_EQ(e2["positives"], p2.size());
    EXPECT_NEAR(e1["area"].get<double>(), c1.a1, 1e-14);
    EXPECT_NEAR(e2["area"].get<double>(), c2.a1, 1e-14);
    EXPECT_NEAR(e1["se_delong"].get<double>(), std::sqrt(c1.var1), 1e-14);
    EXPECT_NEAR(e2["se_delong"].get<double>(), std::sqrt(c2.var1), 1e-14);
    // Continuous data: the classical Wilcoxon area is the same figure.
    if (!an["conditions"][0]["wilcoxon"].is_null()) {
      EXPECT_NEAR(an["conditions"][0]["wilcoxon"]["area"].get<double>(), c1.a1, 1e-14);
      EXPECT_NEAR(an["conditions"][0]["wilcoxon"]["se"].get<double>(), e1["se_hanley_mcneil"].get<double>(), 1e-14);
    }
    // DeLong's test on the cases with both results.
    Values pn1, pn2, pp1, pp2;
    for (size_t i = 0; i < d.neg1.size(); ++i)
      if (!std::isnan(d.neg1[i]) && !std::isnan(d.neg2[i])) pn1.push_back(d.neg1[i]), pn2.push_back(d.neg2[i]);
    for (size_t i = 0; i < d.pos1.size(); ++i)
      if (!std::isnan(d.pos1[i]) && !std::isnan(d.pos2[i])) pp1.push_back(d.pos1[i]), pp2.push_back(d.pos2[i]);
    const Brute b = brute(pn1, pn2, pp1, pp2, 1.0, s2);
    const json& t = an["delong"];
    ASSERT_FALSE(t.is_null());
    EXPECT_EQ(t["negatives"], pn1.size());
    EXPECT_EQ(t["positives"], pp1.size());
    EXPECT_NEAR(t["area_1"].get<double>(), b.a1, 1e-14);
    EXPECT_NEAR(t["area_2"].get<double>(), b.a2, 1e-14);
    // Both areas come from the same cases, so their covariance is taken off twice; adding the
    // variances alone would treat the conditions as independent.
    const double se = std::sqrt(b.var1 + b.var2 - 2 * b.cov);
    EXPECT_NEAR(t["difference"].get<double>(), b.a1 - b.a2, 1e-14);
    EXPECT_NEAR(t["se"].get<double>(), se, 1e-14);
    EXPECT_NEAR(t["z"].get<double>(), (b.a1 - b.a2) / se, 1e-11);
    // erfc(|z| / sqrt(2)) is the two-sided normal probability: z = 1.96 gives about 0.05.
    EXPECT_NEAR(t["p_two_sided"].get<double>(), std::erfc(std::fabs(b.a1 - b.a2) / se / std::sqrt(2.0)), 1e-12);
    EXPECT_NEAR(t["ci95"][0].get<double>(), b.a1 - b.a2 - 1.959963984540054 * se, 1e-13);
  }
}

TEST(Measures, RatingMatrixEmpiricalAreaFromItsCounts) {
  WorkFolder work("measures_matrix");
  // These counts repeat the two count rows in the file text and must change with them; they add to
  // the 60 and 45 given there.
  const double neg[] = {23, 17, 11, 7, 2}, pos[] = {5, 4, 6, 9, 21};
  write_file("matrix.roc",
             "Counts\r\nVEN\r\n\"Film\"\r\nDNM5\r\n60\r\n23 17 11 7 2\r\n45\r\n5 4 6 9 21\r\n");
  const Outcome o = talven({"analyze", "matrix.roc", "--json", "-", "--pauc", "0,0.3"});
  ASSERT_EQ(o.status, 0) << o.err;
  const json an = json::parse(o.out)["analyses"][0];
  double w = 0;
  for (int k = 0; k < 5; ++k)
    for (int l = 0; l < 5; ++l) w += pos[k] * neg[l] * (k > l ? 1.0 : k == l ? 0.5 : 0.0);
  const json& c = an["conditions"][0];
  EXPECT_NEAR(c["empirical"]["area"].get<double>(), w / (60.0 * 45.0), 1e-15);
  EXPECT_EQ(c["empirical"]["negatives"], 60);
  EXPECT_TRUE(c["wilcoxon"].is_null());       // the classical record keeps to continuous data
  EXPECT_TRUE(c["positive_above"].is_null());  // ratings have no thresholds
  for (const json& p : c["operating_points"]) EXPECT_TRUE(p["threshold"].is_null());
  EXPECT_TRUE(an["delong"].is_null());
  // The empirical partial area under the joined points, by trapezoids here.
  double area = 0, fpf = 0, tpf = 0, cn = 0, cp = 0;
  // The highest rating comes first, as the strictest criterion gives the lowest FPF. The points
  // run (2/60, 21/45), (9/60, 30/45), (20/60, 36/45), and the third passes the limit of 0.3.
  for (int k = 4; k >= 0; --k) {
    cn += neg[k];
    cp += pos[k];
    const double f = cn / 60, t = cp / 45;
    const double hi = std::min(f, 0.3);
    // A category without negatives gives a vertical step of no width; skipping it avoids dividing
    // by f - fpf = 0.
    if (hi > fpf) {
      // TPF is interpolated where the band ends inside a segment: from 0.15 to 0.3333 the limit
      // 0.3 lies 0.8182 of the way, so t_hi = 0.6667 + 0.8182 * 0.1333 = 0.7758.
      const double t_hi = tpf + (t - tpf) * (hi - fpf) / (f - fpf);
      area += (hi - fpf) * (tpf + t_hi) / 2;
    }
    if (f >= 0.3) break;
    fpf = f, tpf = t;
  }
  EXPECT_NEAR(c["empirical"]["partial_area"].get<double>(), area, 1e-15);
}

TEST(Measures, ThresholdsCutTheDataWhereTheOperatingPointsSay) {
  WorkFolder work("measures_thresholds");
  const PairedData d = continuous_data();
  const json an = analyse(d, "fixture.roc", {});
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(c + 1);
    const json& k = an["conditions"][c];
    const Values neg = present(c == 0 ? d.neg1 : d.neg2), pos = present(c == 0 ? d.pos1 : d.pos2);
    const bool above = c == 0;
    EXPECT_EQ(k["positive_above"], above);
    const json& ops = k["operating_points"];
    const size_t n = ops.size();
    ASSERT_GE(n, 3u);
    // The first and last points are the ends of the curve, where no finite threshold applies.
    EXPECT_TRUE(ops[0]["threshold"].is_null());
    EXPECT_TRUE(ops[n - 1]["threshold"].is_null());
    for (size_t i = 1; i + 1 < n; ++i) {
      const double t = ops[i]["threshold"].get<double>();
      const auto beyond = [&](const Values& v) {
        double count = 0;
        // Both comparisons are strict, so a value equal to the threshold counts as negative
        // whichever way the scale runs.
        for (const double x : v) count += above ? x > t : x < t;
        return count / double(v.size());
      };
      EXPECT_NEAR(ops[i]["fpf"].get<double>(), beyond(neg), 1e-12) << t;
      EXPECT_NEAR(ops[i]["tpf"].get<double>(), beyond(pos), 1e-12) << t;
      // The fitted point at the same boundary's latent bound z(k).
      const double u = k["cutoffs"][n - 2 - i].get<double>();
      const double a = k["a"].get<double>(), b = k["b"].get<double>();
      EXPECT_NEAR(ops[i]["fitted"]["fpf"].get<double>(), double(1 - ref::Phi(u)), 3e-7);
      EXPECT_NEAR(ops[i]["fitted"]["tpf"].get<double>(), double(1 - ref::Phi(b * u - a)), 3e-7);
    }
    // Youden's optimum: on the fitted curve, its threshold between the two it names.
    const json& y = k["youden"];
    const double a = k["a"].get<double>(), b = k["b"].get<double>();
    EXPECT_NEAR(y["tpf"].get<double>(), double(ref::Phi(a + b * ref::Phi_inv(y["fpf"].get<double>()))), 1e-12);
    ASSERT_FALSE(y["threshold"].is_null());
    // The two neighbouring thresholds are accepted in either order, so the check holds for the
    // reversed scale too.
    const double lo = std::min(y["between"][0].get<double>(), y["between"][1].get<double>());
    const double hi = std::max(y["between"][0].get<double>(), y["between"][1].get<double>());
    EXPECT_LE(lo, y["threshold"].get<double>());
    EXPECT_GE(hi, y["threshold"].get<double>());
  }
}

TEST(Measures, PartialAreasAgainstQuadratureAndFiniteDifferences) {
  WorkFolder work("measures_pauc");
  // These limits must equal the ones in the --pauc argument below.
  const double f1 = 0.05, f2 = 0.25;
  const json an = analyse(continuous_data(), "fixture.roc", {"--pauc", "0.05,0.25"});
  const json& cov = an["cov_ab"];
  ASSERT_FALSE(cov.is_null());
  // The joint covariance is ordered a1, b1, a2, b2, so condition c has a at index 2c and b at 2c +
  // 1; the gradient g below follows the same order.
  double a[2], b[2];
  for (int c = 0; c < 2; ++c) {
    const json& k = an["conditions"][c];
    a[c] = k["a"].get<double>();
    b[c] = k["b"].get<double>();
    EXPECT_NEAR(k["se_a"].get<double>(), std::sqrt(cov[2 * c][2 * c].get<double>()), 1e-14);
    const json& p = k["partial_area"];
    EXPECT_EQ(p["f1"], f1);
    EXPECT_EQ(p["f2"], f2);
    EXPECT_NEAR(p["area"].get<double>(), quadrature(a[c], b[c], f1, f2), 1e-12);
    const double s = p["standardized"].get<double>();
    // The area is rescaled so that the chance line gives 0.5 and a perfect curve 1. For this band
    // those areas are 0.03 and 0.2, so an area of 0.115 would give 0.5 * (1 + 0.085 / 0.17) =
    // 0.75.
    EXPECT_NEAR(s, 0.5 * (1 + (p["area"].get<double>() - (f2 * f2 - f1 * f1) / 2) / ((f2 - f1) - (f2 * f2 - f1 * f1) / 2)),
                1e-14);
    EXPECT_LT(p["standardized_ci95"][0].get<double>(), s);
    EXPECT_GT(p["standardized_ci95"][1].get<double>(), s);
    EXPECT_LE(p["standardized_ci95"][1].get<double>(), 1.0);
  }
  // The difference's standard error: gradients by finite differences of the
  // quadrature, and the joint covariance of the bivariate fit.
  const double h = 1e-4;
  double g[4];
  for (int c = 0; c < 2; ++c) {
    // The difference is condition 1 minus condition 2, so condition 2's derivatives enter with a
    // minus sign.
    const double sign = c == 0 ? 1 : -1;
    g[2 * c] = sign * (quadrature(a[c] + h, b[c], f1, f2) - quadrature(a[c] - h, b[c], f1, f2)) / (2 * h);
    g[2 * c + 1] = sign * (quadrature(a[c], b[c] + h, f1, f2) - quadrature(a[c], b[c] - h, f1, f2)) / (2 * h);
  }
  // The delta method: the variance of the difference is the gradient times the covariance times
  // the gradient, cross terms between the conditions included.
  double var = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) var += g[i] * cov[i][j].get<double>() * g[j];
  const json& dif = an["partial_area_difference"];
  EXPECT_NEAR(dif["difference"].get<double>(), quadrature(a[0], b[0], f1, f2) - quadrature(a[1], b[1], f1, f2), 1e-12);
  EXPECT_NEAR(dif["se"].get<double>(), std::sqrt(var), 1e-7);
  EXPECT_NE(cov[0][2].get<double>(), 0.0);  // the bivariate fit couples the conditions
}

TEST(Measures, SectionFollowsTheUnchangedReport) {
  WorkFolder work("measures_section");
  write_file("fixture.roc", roc_file(continuous_data()));
  const Outcome plain = talven({"analyze", "fixture.roc", "--report", "-"});
  const Outcome asked = talven({"analyze", "fixture.roc", "--pauc", "0,0.2", "--thresholds", "--report", "-"});
  ASSERT_EQ(plain.status, 0);
  ASSERT_EQ(asked.status, 0);
  // This has to stop the test on failure, because substr below throws when its start lies past the
  // end of the shorter text.
  ASSERT_GT(asked.out.size(), plain.out.size());
  EXPECT_EQ(asked.out.substr(0, plain.out.size()), plain.out);
  const std::string section = asked.out.substr(plain.out.size());
  // Both the "above" and the "below" sentence are expected, since condition 2 of this fixture runs
  // on a reversed scale.
  for (const char* says : {"Partial areas, empirical areas and thresholds: data sets 1 and 2",
                           "Empirical (trapezoidal) area", "standardised (McClish)",
                           "a case is positive when its value lies above the threshold",
                           "a case is positive when its value lies below the threshold", "Youden's optimum",
                           "DeLong's test of the empirical areas"})
    EXPECT_NE(section.find(says), std::string::npos) << says;
  EXPECT_EQ(plain.out.find("Empirical (trapezoidal)"), std::string::npos);
}

TEST(Measures, BadBandsAreUsageErrorsThatSayWhatToGive) {
  WorkFolder work("measures_usage");
  write_file("fixture.roc", roc_file(rating_data()));
  // Equal limits are refused as well as reversed ones, a trailing comma leaves an empty second
  // number, and "nan" is refused as a word although common number parsers accept it.
  struct Row {
    const char* band;
    const char* says;
  } const rows[] = {
      {"0.2,0.1", "F1 must be smaller than F2"}, {"0.1,0.1", "F1 must be smaller than F2"},
      {"-0.1,0.2", "between 0 and 1"},           {"0,1.5", "between 0 and 1"},
      {"0.1", "two false-positive fractions"},   {"0,0.1,0.2", "two false-positive fractions"},
      {"a,0.2", "'a' is not a number"},          {"0.1,", "'' is not a number"},
      {"0.1,nan", "'nan' is not a number"},
  };
  for (const Row& r : rows) {
    const Outcome o = talven({"analyze", "fixture.roc", "--pauc", r.band});
    EXPECT_EQ(o.status, 2) << r.band;
    EXPECT_NE(o.err.find("--pauc"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(r.says), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("for example --pauc 0,0.2"), std::string::npos) << o.err;
  }
}

}  // namespace
}  // namespace talven::cli
