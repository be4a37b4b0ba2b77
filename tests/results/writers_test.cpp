// The JSON results: exactly the documented keys, full precision, null with
// a message in place of a number that is not finite, texts escaped.  (The
// plot has its own tests.)
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../sessions/harness.hpp"
#include "cli/cli.hpp"
#include "results/writers.hpp"
#include "textio/string_console.hpp"

namespace talven::results {
namespace {

using namespace session::harness;
using nlohmann::json;

// Run `talven analyze` in the current folder.
int analyze(std::vector<std::string> args) {
  // The program name and the subcommand go in front. This must come before the pointers are
  // collected, because inserting moves the strings that c_str() points into.
  args.insert(args.begin(), {"talven", "analyze"});
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  // A fixed time keeps the run independent of the day it is made on. What the command prints is
  // dropped here; callers check the exit code and the files.
  textio::FixedClock clock(2006, 12, 5, 13, 4, 5);
  return cli::run(int(argv.size()), argv.data(), out, err, clock);
}

// A record made by hand: texts that need escaping, and figures that are not
// finite.
Analysis odd_analysis() {
  Analysis an;
  an.datasets = {1, 2};
  // The second text has quotes, a control character and a byte that is not valid UTF-8. The parser
  // rejects the last two when written raw, so a successful parse shows that the writer dealt with
  // them.
  an.descriptions = {"A & <B>", "\"C\" \x01\xff"};
  an.design = Design::Paired;
  an.status = Status::Ok;
  Condition c;
  c.description = an.descriptions[0];
  c.a = 1.0 / 3.0;
  c.b = std::numeric_limits<double>::quiet_NaN();
  c.se_a = std::numeric_limits<double>::infinity();
  c.az = 0.75;
  c.fitted_curve = {{0.5, 0.75, 0.6, 0.85}};
  c.trace = {{0, 0}, {0.5, 0.75}, {1, 1}};
  c.operating_points = {{0, 0}, {0.25, 0.5}, {1, 1}};
  // Both conditions are copies of c, so the NaN in b and the infinite se_a occur twice. With the
  // infinite second figure of the correlation that makes five numbers that are not finite.
  an.conditions = {c, c};
  an.conditions[1].description = an.descriptions[1];
  an.correlation = Correlation{0.5, -std::numeric_limits<double>::infinity(), 0.1, 0.1, 0.2};
  an.test = Test{TestName::Area, 1.5, std::nullopt, 0.13, 0.065, std::nullopt, Interval{-0.1, 0.2}};
  return an;
}

TEST(Json, HasExactlyTheDocumentedKeys) {
  WorkFolder work("json_keys");
  // The test writes and reads through work.path() while the command gets bare file names, so both
  // rely on the work folder being the current one.
  write_file(work.path() / "p.roc", read_file(kExamples / "paired_ratings.roc"));
  // The --pauc range is needed for the key lists of the partial areas below, as those parts are
  // null without it and a null has no keys.
  ASSERT_EQ(analyze({"p.roc", "--quiet", "--json", "r.json", "--test", "area", "--pauc", "0,0.2"}), cli::kAllFinal);
  // Parsed keeping the order of the keys as written.
  const nlohmann::ordered_json j = nlohmann::ordered_json::parse(read_file(work.path() / "r.json"));
  // Gives the keys in file order, so comparing with a list finds a missing key, an extra one and a
  // changed order. Plain nlohmann::json would sort them by name and hide the order.
  auto keys = [](const nlohmann::ordered_json& o) {
    std::vector<std::string> k;
    for (auto it = o.begin(); it != o.end(); ++it) k.push_back(it.key());
    return k;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(keys(j), (V{"program", "version", "input", "title", "source", "analyses", "notices"}));
  EXPECT_EQ(keys(j["source"]), (V{"form", "delimiter", "columns", "case_column", "rows_read", "rows_refused", "rows_refused_total"}));
  const auto& an = j["analyses"][0];
  EXPECT_EQ(keys(an), (V{"datasets", "descriptions", "design", "status", "messages", "notices", "cases",
                         "conditions", "correlation", "test", "cov_ab", "partial_area_difference", "empirical",
                         "delong", "convergence"}));
  EXPECT_TRUE(an["convergence"].is_null());  // the fit converged
  EXPECT_EQ(keys(an["cases"]), (V{"negative", "positive"}));
  EXPECT_EQ(keys(an["cases"]["negative"]), (V{"paired", "only_1", "only_2"}));
  EXPECT_EQ(keys(an["conditions"][0]),
            (V{"a", "b", "se_a", "se_b", "corr_ab", "a_ci95", "b_ci95", "az", "se_az", "az_ci95", "cutoffs",
               "wilcoxon", "operating_points", "fitted_curve", "positive_above", "youden", "empirical",
               "partial_area", "reads", "simultaneous_band"}));
  EXPECT_EQ(keys(an["conditions"][0]["operating_points"][0]), (V{"fpf", "tpf", "threshold", "fitted"}));
  EXPECT_EQ(keys(an["conditions"][0]["youden"]), (V{"fpf", "tpf", "index", "threshold", "between"}));
  EXPECT_EQ(keys(an["conditions"][0]["empirical"]), (V{"negatives", "positives", "area", "se_hanley_mcneil",
                                                      "se_delong", "ci95_delong", "partial_area",
                                                      "partial_standardized"}));
  EXPECT_EQ(keys(an["conditions"][0]["partial_area"]),
            (V{"f1", "f2", "area", "se", "ci95", "standardized", "standardized_ci95"}));
  EXPECT_EQ(an["cov_ab"].size(), 4u);
  EXPECT_EQ(keys(an["partial_area_difference"]), (V{"difference", "se", "z", "p_two_sided", "ci95"}));
  EXPECT_EQ(keys(an["delong"]), (V{"negatives", "positives", "area_1", "area_2", "se_1", "se_2", "correlation",
                                  "difference", "se", "z", "p_two_sided", "ci95"}));
  EXPECT_EQ(keys(an["conditions"][0]["fitted_curve"][0]), (V{"fpf", "tpf", "lower", "upper"}));
  EXPECT_EQ(an["conditions"][0]["fitted_curve"].size(), 26u);
  EXPECT_EQ(keys(an["correlation"]), (V{"rn", "rs", "se_rn", "se_rs", "corr_az"}));
  EXPECT_EQ(keys(an["test"]), (V{"name", "statistic", "df", "p_two_sided", "p_one_sided", "fpf", "ci95"}));
  EXPECT_EQ(j["program"], "talven");
  EXPECT_EQ(an["test"]["name"], "area");
  // The area test has neither degrees of freedom nor an FPF. The keys must still be there, as the
  // list above requires, with null as their value.
  EXPECT_TRUE(an["test"]["df"].is_null());
  EXPECT_TRUE(an["test"]["fpf"].is_null());

  // Without --pauc the same keys are written, the partial areas null.
  ASSERT_EQ(analyze({"p.roc", "--quiet", "--json", "plain.json", "--test", "area"}), cli::kAllFinal);
  const nlohmann::ordered_json plain = nlohmann::ordered_json::parse(read_file(work.path() / "plain.json"));
  const auto& pan = plain["analyses"][0];
  // Compares with the first run instead of repeating the lists, so a key dropped when its part is
  // null shows up here.
  EXPECT_EQ(keys(pan), keys(an));
  EXPECT_EQ(keys(pan["conditions"][0]), keys(an["conditions"][0]));
  EXPECT_EQ(keys(pan["conditions"][0]["empirical"]), keys(an["conditions"][0]["empirical"]));
  EXPECT_TRUE(pan["partial_area_difference"].is_null());
  EXPECT_TRUE(pan["conditions"][0]["partial_area"].is_null());
  EXPECT_TRUE(pan["conditions"][0]["empirical"]["partial_area"].is_null());
  EXPECT_FALSE(an["conditions"][0]["partial_area"].is_null());
  EXPECT_TRUE(pan["conditions"][0]["reads"].is_null());
  EXPECT_TRUE(pan["conditions"][0]["simultaneous_band"].is_null());
  // The DeLong interval does not depend on --pauc, so it must keep its two limits in the plain
  // run.
  EXPECT_EQ(pan["conditions"][0]["empirical"]["ci95_delong"].size(), 2u);
}

// The figures read off the curves and the simultaneous band, from a record
// made here: every key in its place, the numbers at full precision, an
// absent interval or threshold null.
TEST(Json, FiguresReadOffTheCurvesAndTheSimultaneousBand) {
  Results res;
  Analysis an = odd_analysis();
  // Replaces the figures of condition 0 that are not finite, and the correlation is dropped below.
  // Condition 1 keeps its NaN and infinity, which do not matter to the checks here.
  an.conditions[0].b = 0.9;
  an.conditions[0].se_a = 0.1;
  an.correlation.reset();
  CurveReads r;
  r.binormal_tpf_at_fpf = {{0.1, 0.6123456789012345, Interval{0.5, 0.7}}};
  r.binormal_fpf_at_tpf = {{0.9, 0.35, std::nullopt}};
  r.empirical_tpf_at_fpf = {{0.1, 0.625, Interval{0.45, 0.78125}}};
  r.empirical_fpf_at_tpf = {{0.9, 0.3, Interval{0.2, 0.5}}};
  // The order is threshold, FPF, TPF, index and then their four intervals in the same order. The
  // threshold and its interval are absent and must be written as null, not left out.
  r.empirical_youden = EmpiricalYouden{std::nullopt, 0.2, 0.75, 0.55, std::nullopt, Interval{0.1, 0.3},
                                       Interval{0.6, 0.9}, Interval{0.4, 0.7}};
  r.replicates = 2000;
  // Above the largest signed 64-bit number, 9223372036854775807, and too long for a double, so it
  // comes back unchanged only if it is written and read as an unsigned integer.
  r.seed = 12345678901234567890ULL;
  an.conditions[0].reads = r;
  an.conditions[0].simultaneous_band = {{0.5, 0.75, 0.55, 0.9}};
  res.analyses = {an};
  const nlohmann::ordered_json j = nlohmann::ordered_json::parse(to_json(res));
  const auto& c = j["analyses"][0]["conditions"][0];
  std::vector<std::string> k;
  for (auto it = c["reads"].begin(); it != c["reads"].end(); ++it) k.push_back(it.key());
  EXPECT_EQ(k, (std::vector<std::string>{"binormal_tpf_at_fpf", "binormal_fpf_at_tpf", "empirical_tpf_at_fpf",
                                         "empirical_fpf_at_tpf", "empirical_youden", "bootstrap"}));
  EXPECT_EQ(c["reads"]["binormal_tpf_at_fpf"][0]["value"].get<double>(), 0.6123456789012345);
  EXPECT_EQ(c["reads"]["binormal_tpf_at_fpf"][0]["ci95"], json::parse("[0.5, 0.7]"));
  EXPECT_TRUE(c["reads"]["binormal_fpf_at_tpf"][0]["ci95"].is_null());
  EXPECT_EQ(c["reads"]["empirical_fpf_at_tpf"][0]["at"].get<double>(), 0.9);
  const auto& y = c["reads"]["empirical_youden"];
  EXPECT_TRUE(y["threshold"].is_null());
  EXPECT_TRUE(y["threshold_ci95"].is_null());
  EXPECT_EQ(y["tpf_ci95"], json::parse("[0.6, 0.9]"));
  EXPECT_EQ(y["index"].get<double>(), 0.55);
  EXPECT_EQ(c["reads"]["bootstrap"]["seed"].get<unsigned long long>(), 12345678901234567890ULL);
  EXPECT_EQ(c["simultaneous_band"][0]["lower"].get<double>(), 0.55);
  // Reads belong to one condition: filling them for the first must leave the second with null.
  EXPECT_TRUE(j["analyses"][0]["conditions"][1]["reads"].is_null());
}

TEST(Json, FullPrecisionAndNullsWithMessagesForNumbersThatAreNotFinite) {
  Results r;
  r.input = "in.roc";
  r.title = "T";
  r.analyses.push_back(odd_analysis());
  const json j = json::parse(to_json(r));
  const json& an = j["analyses"][0];
  // 1/3 comes back as the same double.
  EXPECT_EQ(an["conditions"][0]["a"].get<double>(), 1.0 / 3.0);
  EXPECT_TRUE(an["conditions"][0]["b"].is_null());
  EXPECT_TRUE(an["conditions"][0]["se_a"].is_null());
  EXPECT_TRUE(an["correlation"]["rs"].is_null());
  const std::string messages = an["messages"].dump();
  // The message names the place by its path in the JSON, with conditions counted from 0, and says
  // whether the value was NaN or infinite. The negative infinity of rs is called infinite as well.
  for (const char* where : {"conditions[0].b is not a finite number (NaN)", "conditions[1].se_a is not a finite number (infinite)",
                            "correlation.rs is not a finite number (infinite)"})
    EXPECT_NE(messages.find(where), std::string::npos) << where << " in " << messages;
  EXPECT_EQ(an["messages"].size(), 5u);  // b and se_a of both conditions, and Rs
  // The escaped characters come back as they were put in.
  EXPECT_EQ(an["descriptions"][0], "A & <B>");
  // Each is also an error notice that concerns no line of the input.
  ASSERT_EQ(an["notices"].size(), 5u);
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(an["notices"][k]["kind"], "error");
    EXPECT_TRUE(an["notices"][k]["line"].is_null());
    // Notices and messages must run in the same order, entry by entry.
    EXPECT_EQ(an["notices"][k]["text"], an["messages"][k]);
  }
}

// A fit that did not converge: its iterations and last criterion as
// numbers, a criterion that is not finite as null with an error notice.
TEST(Json, NoConvergenceGivesIterationsAndCriterion) {
  // One criterion that can be written as a number and one that cannot. The first must add no
  // notice, the second exactly one, naming convergence.criterion.
  for (const double crit : {0.25, std::numeric_limits<double>::infinity()}) {
    Results r;
    Analysis an;
    an.status = Status::NotConverged;
    an.convergence = Convergence{301, crit};
    r.analyses.push_back(an);
    const json j = json::parse(to_json(r))["analyses"][0];
    EXPECT_EQ(j["convergence"]["iterations"], 301);
    if (std::isfinite(crit)) {
      EXPECT_EQ(j["convergence"]["criterion"], crit);
      EXPECT_TRUE(j["notices"].empty());
    } else {
      EXPECT_TRUE(j["convergence"]["criterion"].is_null());
      ASSERT_EQ(j["notices"].size(), 1u);
      EXPECT_EQ(j["notices"][0]["kind"], "error");
      EXPECT_NE(j["notices"][0]["text"].get<std::string>().find("convergence.criterion"), std::string::npos);
    }
  }
}

// Notices of an analysis and of the input as a whole: kind, line (null for
// none) and text, in the order they were given.
TEST(Json, NoticesWithTheirKindLineAndText) {
  Results r;
  r.input = "in.roc";
  r.notices = {{NoticeKind::Warning, 7, "--- not enough data entered ---"}, {NoticeKind::Info, 0, "read"}};
  Analysis an;
  an.status = Status::NotConverged;
  an.messages = {"no convergence"};
  an.notices = {{NoticeKind::Info, 12, "a note"}, {NoticeKind::Error, 0, "no convergence"}};
  r.analyses.push_back(an);
  const json j = json::parse(to_json(r));
  const json file = json::array({{{"kind", "warning"}, {"line", 7}, {"text", "--- not enough data entered ---"}},
                                 {{"kind", "info"}, {"line", nullptr}, {"text", "read"}}});
  EXPECT_EQ(j["notices"], file);
  const json mine = json::array({{{"kind", "info"}, {"line", 12}, {"text", "a note"}},
                                 {{"kind", "error"}, {"line", nullptr}, {"text", "no convergence"}}});
  // The analysis has a message with the same text as its error notice. The list must still hold
  // just the two notices given, with none added from the message and none of the input's own mixed
  // in.
  EXPECT_EQ(j["analyses"][0]["notices"], mine);
}

// Degenerate data: the record gives the reason in the program's words and
// says plainly that the analysis was not run (the dialogue's screen keeps
// its own closing line, as its golden transcripts show).
TEST(Json, ARefusedAnalysisSaysItWasNotRunAndWhy) {
  WorkFolder work("json_not_run");
  // The two groups, 1 to 4 and 5 to 8, each ended by a star, do not overlap. A cut between 4 and 5
  // separates them fully, which is what makes the data degenerate.
  write_file(work.path() / "separated.roc",
             "Separated\r\nVEN\r\n\"Marker\"\r\nCLL\r\n1\r\n2\r\n3\r\n4\r\n*\r\n5\r\n6\r\n7\r\n8\r\n*\r\n");
  const char* argv[] = {"talven", "analyze", "separated.roc", "--report", "r.txt", "--json", "r.json"};
  std::ostringstream out, err;
  textio::FixedClock clock(2006, 12, 5, 13, 4, 5);
  // The 7 is the number of entries in argv and must change with them. The run ends with kNotFinal,
  // yet the JSON file must be there to read.
  ASSERT_EQ(cli::run(7, argv, out, err, clock), cli::kNotFinal);
  const json an = json::parse(read_file(work.path() / "r.json"))["analyses"][0];
  EXPECT_EQ(an["status"], "degenerate");
  const std::string messages = an["messages"].dump();
  EXPECT_NE(messages.find("Marginal data for condition 1 are Degenerate"), std::string::npos) << messages;
  EXPECT_NE(messages.find("This analysis was not run: no binormal curve can be fitted to degenerate data."),
            std::string::npos)
      << messages;
  // The word must be missing from the JSON messages and from the error output alike, while the
  // plain sentence is required in both.
  for (const std::string& said : {messages, err.str()}) EXPECT_EQ(said.find("ABORTED"), std::string::npos) << said;
  EXPECT_NE(err.str().find("This analysis was not run"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace talven::results
