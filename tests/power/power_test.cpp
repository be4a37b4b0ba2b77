// Planning a reader study: the Franken reference (D = 0.05, J = 6, target
// 0.80 gives K = 121 with power 0.800446896), the three analyses against an
// independent computation in this file (the formulas of Hillis, Obuchowski
// and Berbaum 2011 written again, and the power as a numerical integral of
// the noncentral statistic over the chi-square density of its denominator),
// the search's edges (K just below and at the target), and each error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "mrmc/run.hpp"
#include "power/power.hpp"

namespace talven::power {
namespace {

const std::string kFranken = std::string(TALVEN_SOURCE_DIR) + "/examples/franken_reader_study.csv";

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---- The independent computation ---------------------------------------

// The standard normal distribution function.
long double Phi(long double x) { return 0.5L * std::erfc(-x / std::sqrt(2.0L)); }

// P[(Z + sqrt(lambda))^2 > c W], Z standard normal and W = chi2(nu)/nu
// independent of it (nu infinite: W = 1): the upper tail of the noncentral
// F(1, nu; lambda) at c, or of the noncentral chi-square(1; lambda).  The
// integral over W is taken in t = sqrt(w), where the density of W times
// dw/dt is 2 (nu/2)^(nu/2) / Gamma(nu/2) t^(nu-1) exp(-nu t^2 / 2), by
// Simpson's rule on 20,000 intervals up to where the density is negligible
// (accurate to about 1e-8 when 1 < nu < 2, where t^(nu-1) has no derivative
// at 0; far better otherwise).
long double upper_tail(double c, double nu, double lambda) {
  const long double root = std::sqrt(static_cast<long double>(lambda));
  auto given_w = [&](long double w) {
    const long double x = std::sqrt(c * w);
    return Phi(-x - root) + Phi(-x + root);
  };
  if (std::isinf(nu)) return given_w(1);
  const long double half = nu / 2.0L;
  const long double log_norm = std::log(2.0L) + half * std::log(half) - std::lgamma(half);
  auto density_t = [&](long double t) {
    if (t == 0) return nu == 1 ? std::exp(log_norm) : 0.0L;
    return std::exp(log_norm + (nu - 1) * std::log(t) - half * t * t);
  };
  const long double wmax = 1 + 14 * std::sqrt(2.0L / nu) + 80.0L / nu;
  const long double tmax = std::sqrt(wmax);
  const int n = 20000;
  const long double h = tmax / n;
  long double sum = 0;
  for (int i = 0; i <= n; ++i) {
    const long double t = h * i;
    const long double f = density_t(t) * given_w(t * t);
    sum += (i == 0 || i == n ? 1 : i % 2 ? 4 : 2) * f;
  }
  return sum * h / 3;
}

struct Expected {
  double den, df2, lambda;  // df2 infinite: chi-square
};

// The power of J readers and K cases written from the paper's formulas.
Expected expected(const Components& p, Analysis a, int J, double K, double D) {
  const double c = p.cases / K;
  const double s2 = p.var_tr > 0 ? p.var_tr : 0;
  const double delta = p.cov2 > p.cov3 ? p.cov2 - p.cov3 : 0;
  Expected e{};
  if (a == Analysis::Rrrc) {
    e.den = s2 + c * (p.var_error - p.cov1 + (J - 1) * delta);
    const double b = s2 + c * (p.var_error - p.cov1 - delta);
    e.df2 = e.den * e.den / (b * b / (J - 1));
  } else if (a == Analysis::Frrc) {
    e.den = c * (p.var_error - p.cov1 + (J - 1) * delta);
    e.df2 = INFINITY;
  } else {
    e.den = s2 + c * (p.var_error - p.cov1 - delta);
    e.df2 = J - 1;
  }
  e.lambda = D * D * J / (2 * e.den);
  return e;
}

// Pilots: Franken's components (both constraints active: Var(T*R) < 0,
// Cov2 < Cov3), and two with a positive Var(T*R) and Cov2 > Cov3.
const Components kFrankenRounded{100, -0.00071276, 0.00152578, 0.00079168, 0.00048364, 0.00051251, {}};
const Components kSpread{60, 0.0004, 0.0021, 0.0011, 0.0007, 0.0005, {}};
const Components kTight{200, 0.00005, 0.0009, 0.0006, 0.0004, 0.00035, {}};

TEST(Power, TheThreeAnalysesAgreeWithTheIntegratedNoncentralDensities) {
  struct Case {
    const Components* pilot;
    int readers;
    double cases, effect, alpha;
  } cases[] = {
      {&kFrankenRounded, 6, 121, 0.05, 0.05}, {&kFrankenRounded, 3, 40, 0.04, 0.01},
      {&kSpread, 4, 80, 0.06, 0.05},          {&kSpread, 10, 300, 0.03, 0.05},
      {&kTight, 2, 25, 0.05, 0.10},           {&kTight, 8, 150, 0.02, 0.05},
  };
  for (const Case& k : cases)
    for (const AnalysisInfo& ai : kAnalyses) {
      SCOPED_TRACE(::testing::Message() << ai.name << " J=" << k.readers << " K=" << k.cases);
      const Expected e = expected(*k.pilot, ai.id, k.readers, k.cases, k.effect);
      const Row r = power_at(*k.pilot, ai.id, k.readers, k.cases, k.effect, k.alpha);
      EXPECT_NEAR(r.error_term, e.den, 1e-15);
      EXPECT_NEAR(r.lambda, e.lambda, 1e-10 * e.lambda);
      if (std::isinf(e.df2)) {
        EXPECT_FALSE(r.df2.has_value());
      } else {
        ASSERT_TRUE(r.df2.has_value());
        EXPECT_NEAR(*r.df2, e.df2, 1e-10 * e.df2);
      }
      // The critical value leaves alpha above it under the null; the power
      // is the noncentral tail above it.
      EXPECT_NEAR(static_cast<double>(upper_tail(r.critical, e.df2, 0)), k.alpha, 1e-8);
      EXPECT_NEAR(r.power, static_cast<double>(upper_tail(r.critical, e.df2, e.lambda)), 2e-8);
      EXPECT_TRUE(r.problem.empty()) << r.problem;
    }
}

// The constraints: a negative Var(T*R) and a negative Cov2 - Cov3 act as 0,
// so the power is that of the same pilot with those set to 0.
TEST(Power, NegativeComponentsActAsZero) {
  Components zeroed = kFrankenRounded;
  zeroed.var_tr = 0;
  zeroed.cov2 = zeroed.cov3;
  for (const AnalysisInfo& ai : kAnalyses) {
    const Row a = power_at(kFrankenRounded, ai.id, 5, 90, 0.05, 0.05);
    const Row b = power_at(zeroed, ai.id, 5, 90, 0.05, 0.05);
    EXPECT_EQ(a.power, b.power) << ai.name;
    EXPECT_EQ(a.lambda, b.lambda) << ai.name;
  }
}

TEST(Power, TheFrankenStudyNeeds121CasesForPower080WithSixReaders) {
  Options o;
  o.pilot = read_pilot_text(read_file(kFranken), "franken_reader_study.csv", {}, false);
  o.effect = 0.05;
  o.readers_from = o.readers_to = 6;
  o.target_power = 0.80;
  const Results r = plan(o);
  ASSERT_EQ(r.failure, Failure::None) << r.error;
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0].cases, 121);
  EXPECT_NEAR(r.rows[0].power, 0.800446896, 5e-10);
  EXPECT_TRUE(r.rows[0].reached);
  EXPECT_TRUE(r.complete());
  // One case fewer falls short.
  EXPECT_LT(power_at(r.components, Analysis::Rrrc, 6, 120, 0.05, 0.05).power, 0.80);
  EXPECT_EQ(r.components.cases, 100);
  EXPECT_EQ(r.modalities, (std::vector<std::string>{"TREAT1", "TREAT2"}));
  // Both constraints act on this pilot, and the report says so.
  const std::string report = report_text(r);
  EXPECT_NE(report.find("Var(T*R)     -0.00071276  (negative: taken as 0)"), std::string::npos) << report;
  EXPECT_NE(report.find("Cov2 - Cov3  -0.00002887  (negative: taken as 0)"), std::string::npos) << report;

  // The JSON that talven mrmc writes for the same study plans the same.
  const mrmc::StudyRun run = mrmc::run_file(kFranken, {});
  ASSERT_TRUE(run.error.empty());
  Options j = o;
  j.pilot = read_pilot_text(mrmc::to_json(run), "franken.json", {}, false);
  ASSERT_EQ(j.pilot.kind, PilotKind::Json);
  const Results rj = plan(j);
  ASSERT_EQ(rj.failure, Failure::None) << rj.error;
  EXPECT_EQ(rj.rows.at(0).cases, 121);
  EXPECT_NEAR(rj.rows[0].power, r.rows[0].power, 1e-12);
  EXPECT_EQ(rj.fom, "empirical");
  EXPECT_EQ(rj.cov, "jackknife");

  // And so do its components given as conjectured values.
  Options c = o;
  c.pilot = Pilot{};
  c.pilot.components = r.components;
  const Results rc = plan(c);
  ASSERT_EQ(rc.failure, Failure::None) << rc.error;
  EXPECT_EQ(rc.rows.at(0).cases, 121);
  EXPECT_EQ(rc.rows[0].power, r.rows[0].power);
}

// The search returns the least K with power at least the target: K - 1
// falls short; a target equal to the power of some K0 gives K0 itself, one
// just above it K0 + 1; a target below the power of 2 cases gives 2.
TEST(Power, TheSearchStopsAtTheLeastCasesThatReachTheTarget) {
  struct Case {
    const Components* pilot;
    int readers;
    double effect;
    long k0;
  } cases[] = {{&kFrankenRounded, 6, 0.05, 121}, {&kFrankenRounded, 2, 0.08, 37}, {&kSpread, 5, 0.06, 210},
               {&kSpread, 12, 0.05, 64},         {&kTight, 3, 0.03, 900},       {&kTight, 20, 0.02, 2500},
               {&kTight, 9, 0.2, 3}};
  for (const Case& k : cases)
    for (const AnalysisInfo& ai : kAnalyses) {
      SCOPED_TRACE(::testing::Message() << ai.name << " J=" << k.readers << " K0=" << k.k0);
      const double at_k0 = power_at(*k.pilot, ai.id, k.readers, double(k.k0), k.effect, 0.05).power;
      const double below = power_at(*k.pilot, ai.id, k.readers, double(k.k0 - 1), k.effect, 0.05).power;
      ASSERT_LT(below, at_k0);
      const double limit = power_at(*k.pilot, ai.id, k.readers, INFINITY, k.effect, 0.05).power;
      for (const double target : {at_k0, std::nextafter(at_k0, 1.0), 0.5 * (below + at_k0)}) {
        if (!(target < 1) || (std::isfinite(limit) && target > limit)) continue;
        const Row r = smallest_cases(*k.pilot, ai.id, k.readers, k.effect, 0.05, target, kMaxCasesDefault);
        ASSERT_TRUE(r.reached) << r.problem;
        EXPECT_EQ(r.cases, target > at_k0 ? k.k0 + 1 : k.k0);
        EXPECT_GE(r.power, target);
        if (r.cases > 2) {
          EXPECT_LT(power_at(*k.pilot, ai.id, k.readers, double(r.cases - 1), k.effect, 0.05).power, target);
        }
      }
    }
  // A target the smallest study already has.
  const double at2 = power_at(kSpread, Analysis::Frrc, 4, 2, 0.06, 0.05).power;
  EXPECT_EQ(smallest_cases(kSpread, Analysis::Frrc, 4, 0.06, 0.05, at2 * 0.9, 1000).cases, 2);
}

// Targets that cannot be reached are said so, with the reason, instead of
// being searched for ever.
TEST(Power, AnUnreachableTargetIsSaidSo) {
  // Var(T*R) > 0: random readers cannot pass the power of infinitely many
  // cases, for any maximum.
  const double limit = power_at(kSpread, Analysis::Rrrc, 3, INFINITY, 0.03, 0.05).power;
  ASSERT_LT(limit, 0.5);
  Row r = smallest_cases(kSpread, Analysis::Rrrc, 3, 0.03, 0.05, 0.8, kMaxCasesDefault);
  EXPECT_FALSE(r.reached);
  EXPECT_EQ(r.cases, 0);
  EXPECT_NEAR(r.limit_power, limit, 1e-15);
  EXPECT_NE(r.problem.find("plan more readers"), std::string::npos) << r.problem;

  // Reachable, but not within the maximum of cases.
  r = smallest_cases(kFrankenRounded, Analysis::Rrrc, 6, 0.05, 0.05, 0.8, 120);
  EXPECT_FALSE(r.reached);
  EXPECT_NE(r.problem.find("the most cases searched, 120"), std::string::npos) << r.problem;
  EXPECT_TRUE(smallest_cases(kFrankenRounded, Analysis::Rrrc, 6, 0.05, 0.05, 0.8, 121).reached);

  // Cov2 - Cov3 above Var - Cov1: the fixed-cases error term grows with K.
  const Components odd{50, 0.0001, 0.0010, 0.0008, 0.0009, 0.0004, {}};
  r = smallest_cases(odd, Analysis::Rrfc, 4, 0.05, 0.05, 0.8, 1000);
  EXPECT_FALSE(r.reached);
  EXPECT_NE(r.problem.find("do not raise the power"), std::string::npos) << r.problem;

  // An error term that is not positive: no power, and said why.
  const Components flat{50, 0, 0.0010, 0.0010, 0.0002, 0.0004, {}};
  const Row f = power_at(flat, Analysis::Frrc, 4, 60, 0.05, 0.05);
  EXPECT_TRUE(std::isnan(f.power));
  EXPECT_NE(f.problem.find("not positive"), std::string::npos);
}

Options good_options() {
  Options o;
  o.pilot.components = kSpread;
  o.effect = 0.05;
  o.readers_from = 3;
  o.readers_to = 5;
  o.target_power = 0.8;
  return o;
}

TEST(Power, EachOptionErrorIsNamed) {
  struct Case {
    void (*change)(Options&);
    const char* says;
  } cases[] = {
      {[](Options& o) { o.effect = 0; }, "--effect 0 is no difference to detect"},
      {[](Options& o) { o.effect = NAN; }, "--effect nan is no difference to detect"},
      {[](Options& o) { o.effect = INFINITY; }, "--effect inf is no difference"},
      {[](Options& o) { o.readers_from = 1; }, "--readers 1: a planned study needs at least 2 readers"},
      {[](Options& o) { o.readers_from = 8; }, "--readers 8-5 runs backwards: give the smaller number first, 5-8"},
      {[](Options& o) { o.readers_to = 1001; }, "--readers 1001: at most 1000 readers"},
      {[](Options& o) { o.cases = 100; }, "--cases and --target-power exclude each other"},
      {[](Options& o) { o.target_power.reset(); }, "give --cases K for the power of a study of K cases"},
      {[](Options& o) { o.target_power.reset(), o.cases = 1; }, "--cases 1: a planned study needs at least 2"},
      {[](Options& o) { o.target_power = 0; }, "--target-power 0 is outside (0, 1)"},
      {[](Options& o) { o.target_power = 1; }, "--target-power 1 is outside (0, 1)"},
      {[](Options& o) { o.alpha = 1.5; }, "--alpha 1.5 is outside (0, 1)"},
      {[](Options& o) { o.max_cases = 1; }, "--max-cases 1: give a number from 2"},
      {[](Options& o) { o.analyses = {Analysis::Frrc, Analysis::Frrc}; }, "--analysis names frrc twice"},
      {[](Options& o) { o.analyses.clear(); }, "--analysis: name at least one"},
      {[](Options& o) { o.modalities = {"A", "B"}; }, "--modalities names the pair of a pilot study"},
      {[](Options& o) { o.pilot.components.var_error = 0; }, "--components: var = 0 is no error variance"},
      {[](Options& o) { o.pilot.components.cases = 0.5; }, "--components: cases = 0.5 is not a number of cases"},
      {[](Options& o) { o.pilot.components.cov2 = NAN; }, "--components: cov2 is not a finite number"},
  };
  EXPECT_EQ(good_options().check(), "");
  for (const Case& k : cases) {
    Options o = good_options();
    k.change(o);
    const std::string e = o.check();
    EXPECT_EQ(e.rfind(k.says, 0), 0u) << e;
    const Results r = plan(o);
    EXPECT_EQ(r.failure, Failure::Options);
    EXPECT_EQ(r.error, e);
    EXPECT_TRUE(r.rows.empty());
  }
}

TEST(Power, ConjecturedComponentsAreReadWhole) {
  std::string why;
  const Components c =
      parse_components("cases=60,var=0.0021,cov1=0.0011,cov2=0.0007,cov3=0.0005,var_tr=0.0004", why);
  EXPECT_EQ(why, "");
  EXPECT_EQ(c.cases, 60);
  EXPECT_EQ(c.var_tr, 0.0004);
  EXPECT_EQ(c.var_error, 0.0021);
  EXPECT_EQ(c.cov1, 0.0011);
  EXPECT_EQ(c.cov2, 0.0007);
  EXPECT_EQ(c.cov3, 0.0005);
  const std::pair<const char*, const char*> bad[] = {
      {"var_tr=0,var=1,cov1=0,cov2=0,cov3=0", "give cases as well"},
      {"var_tr=0,var=1,cov1=0,cov2=0,cov3=0,cases=10,var=2", "var is given twice"},
      {"var_tr=0,var=1x,cov1=0,cov2=0,cov3=0,cases=10", "var=1x is not a number"},
      {"var_tr=0,var=1,cov1=0,cov2=0,cov4=0,cases=10", "\"cov4=0\" is not name=value"},
      {"", "\"\" is not name=value"},
      {"var_tr=0,var=1,cov1=0,cov2=0,cov3=,cases=10", "cov3= is not a number"},
  };
  for (const auto& [text, says] : bad) {
    parse_components(text, why);
    EXPECT_EQ(why.rfind(says, 0), 0u) << text << ": " << why;
  }
}

// Pilots that cannot be planned with: files are named, with what to do;
// a pilot that does not fit the options is the options' fault.
TEST(Power, PilotFaultsAreNamed) {
  const mrmc::StudyRun run = mrmc::run_file(kFranken, {});
  ASSERT_TRUE(run.error.empty());
  auto edited = [&](void (*edit)(nlohmann::json&)) {
    nlohmann::json j = nlohmann::json::parse(mrmc::to_json(run));
    edit(j);
    return j.dump(2);
  };
  const std::string without_planning = edited([](nlohmann::json& j) { j["components"].erase("planning"); });
  const std::string null_cov =
      edited([](nlohmann::json& j) { j["components"]["planning"]["cov2_per_case"] = nullptr; });

  // Three modalities: the Franken readings with a third modality, a copy of
  // the first.
  std::string three = read_file(kFranken);
  std::istringstream lines(three);
  std::string line, extra;
  std::getline(lines, line);
  while (std::getline(lines, line))
    if (line.find(",TREAT1,") != std::string::npos) extra += line.replace(line.find(",TREAT1,"), 8, ",TREAT3,") + "\n";
  three += extra;
  mrmc::Options three_modalities;
  three_modalities.modalities = {"TREAT1", "TREAT2", "TREAT3"};
  const std::string three_json = mrmc::to_json(
      mrmc::run_read("three.csv", mrmc::read_study_text(three, "three.csv", {}, false), three_modalities));

  struct Case {
    std::string text;
    std::vector<std::string> modalities;
    Failure failure;
    const char* says;
  } cases[] = {
      {"{\"program\": \"talven\",", {}, Failure::Pilot, "p: not readable as JSON (byte"},
      {"{\"program\": \"talven\", \"analyses\": []}", {}, Failure::Pilot, "p: not the JSON results of talven mrmc"},
      {"[1, 2]", {}, Failure::Pilot, "p:"},  // no JSON object: read as a table, which it is not
      {without_planning, {}, Failure::Pilot, "p: the JSON results of talven mrmc lack their planning block"},
      {null_cov, {}, Failure::Pilot, "p: components.planning.cov2_per_case is null where a number is needed"},
      {three_json, {}, Failure::Pilot, "p: the pilot compares 3 modalities (TREAT1, TREAT2, TREAT3)"},
      {mrmc::to_json(run), {"TREAT1", "TREAT3"}, Failure::Options,
       "--modalities TREAT1,TREAT3: p compares TREAT1 and TREAT2"},
      {three, {}, Failure::Options, "p has 3 modalities (TREAT1, TREAT2, TREAT3): name the pair to plan with"},
      {three, {"TREAT1", "TREAT4"}, Failure::Options, "--modalities TREAT1,TREAT4: no modality \"TREAT4\""},
      {"reader,modality,case,truth,rating\n", {}, Failure::Pilot, "p:"},
  };
  for (const Case& k : cases) {
    Options o = good_options();
    o.pilot = read_pilot_text(k.text, "p", {}, false);
    o.modalities = k.modalities;
    const Results r = plan(o);
    SCOPED_TRACE(k.says);
    EXPECT_EQ(r.failure, k.failure);
    EXPECT_EQ(r.error.rfind(k.says, 0), 0u) << r.error;
    EXPECT_TRUE(r.rows.empty());
  }
  // The pair named from three modalities plans as the two alone (the third
  // modality, a copy, changes nothing of the pair's components).
  Options o = good_options();
  o.pilot = read_pilot_text(three, "three.csv", {}, false);
  o.modalities = {"TREAT2", "TREAT1"};
  o.readers_from = o.readers_to = 6;
  o.effect = 0.05;
  const Results r = plan(o);
  ASSERT_EQ(r.failure, Failure::None) << r.error;
  EXPECT_EQ(r.modalities, (std::vector<std::string>{"TREAT2", "TREAT1"}));
  EXPECT_EQ(r.rows.at(0).cases, 121);
}

// The outputs hold what the record holds: one table row and one JSON row
// per analysis and J, the curves on the plot.
TEST(Power, TheOutputsHoldEveryRow) {
  Options o = good_options();
  o.analyses = {Analysis::Rrrc, Analysis::Frrc, Analysis::Rrfc};
  o.target_power = 0.5;
  o.curves = true;
  const Results r = plan(o);
  ASSERT_EQ(r.failure, Failure::None) << r.error;
  ASSERT_EQ(r.rows.size(), 9u);
  ASSERT_EQ(r.curves.size(), 9u);
  const auto j = nlohmann::json::parse(to_json(r));
  ASSERT_EQ(j["rows"].size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(j["rows"][i]["analysis"], info(r.rows[i].analysis).name);
    if (r.rows[i].reached) {
      EXPECT_EQ(j["rows"][i]["cases"], r.rows[i].cases);
      EXPECT_TRUE(j["rows"][i]["problem"].is_null());
    } else {
      EXPECT_TRUE(j["rows"][i]["cases"].is_null());
      EXPECT_EQ(j["rows"][i]["problem"], r.rows[i].problem);
    }
    EXPECT_EQ(j["rows"][i]["power"].get<double>(), r.rows[i].power);
  }
  EXPECT_EQ(j["form"], "components");
  const std::string table = to_table(r);
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 10);
  EXPECT_NE(table.find(fmt::format("rrfc,5,{},{},", r.rows[8].cases, r.rows[8].power)), std::string::npos) << table;
  const std::string svg = to_svg(r);
  std::size_t lines = 0;
  for (std::size_t p = svg.find("<polyline"); p != std::string::npos; p = svg.find("<polyline", p + 1)) ++lines;
  EXPECT_EQ(lines, 9u);
  const std::string report = report_text(r);
  for (const AnalysisInfo& ai : kAnalyses) EXPECT_NE(report.find(ai.title + 1), std::string::npos);
  EXPECT_EQ(report.find("taken as 0"), std::string::npos) << report;  // Var(T*R) > 0, Cov2 > Cov3
}

}  // namespace
}  // namespace talven::power
