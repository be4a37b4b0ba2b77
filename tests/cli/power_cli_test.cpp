// talven power PILOT: the Franken study, its mrmc JSON and its components
// as conjectured values plan the same (K = 121, power 0.800446896, for six
// readers and power 0.8); the report, JSON, table and plot go where the
// options say, one at most on standard output; each option error ends with
// status 2 and its message before anything is written, a pilot that cannot
// be used with status 1; a target that cannot be reached is said so, with
// status 1 and the outputs written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../sessions/harness.hpp"
#include "run_command.hpp"

namespace talven::cli {
namespace {

using namespace session::harness;
using testing::run_talven;
using nlohmann::json;

// The tests copy this file into their work folder under a short name, so the commands can name it
// without a path and the expected messages can begin with that name.
const fs::path kFranken = fs::path(TALVEN_SOURCE_DIR) / "examples" / "franken_reader_study.csv";
// The plan shared by the tests, complete and valid in itself, so a test that adds one wrong option
// sees only the error of that option.
const std::vector<std::string> kPlan{"--effect", "0.05", "--readers", "6", "--target-power", "0.8"};

std::vector<std::string> args(std::vector<std::string> head, const std::vector<std::string>& tail = kPlan) {
  head.insert(head.begin(), "power");
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST(PowerCommand, TheFrankenPilotPlansTheSameFromItsStudyItsJsonAndItsComponents) {
  WorkFolder work("power_franken");
  write_file(work.path() / "franken.csv", read_file(kFranken));
  // Two of the three pilots below come from this JSON, so a failure here stops the test rather
  // than showing up later as a parse error.
  ASSERT_EQ(run_talven({"mrmc", "franken.csv", "--json", "franken.json", "--quiet"}).status, kAllFinal);
  const auto pilot = json::parse(read_file(work.path() / "franken.json"))["components"]["or"];
  // dump() writes each double with enough digits to read back as the same value, where
  // std::to_string would keep six decimals and could shift the power by more than the 5e-10
  // allowed below. The error variance is var_error in the JSON but var on the command line.
  const std::string components =
      "var_tr=" + pilot["var_tr"].dump() + ",var=" + pilot["var_error"].dump() + ",cov1=" + pilot["cov1"].dump() +
      ",cov2=" + pilot["cov2"].dump() + ",cov3=" + pilot["cov3"].dump() + ",cases=100";
  // The same pilot in three forms; the loop holds each of them to the same numbers, so a change to
  // one way of reading it that alters the plan fails under that form's trace.
  const std::vector<std::string> pilots[] = {
      {"franken.csv"}, {"franken.json"}, {"--components", components}};
  for (const auto& p : pilots) {
    SCOPED_TRACE(p[0]);
    // The range 5-7 gives one row for each number of readers in rising order, so rows[1] below is
    // the row for six readers. No --analysis is given, which makes the "rrrc" checked there the
    // default.
    const auto o = run_talven(args(p, {"--effect", "0.05", "--readers", "5-7", "--target-power", "0.8", "--json",
                                       "-"}));
    ASSERT_EQ(o.status, kAllFinal) << o.err;
    EXPECT_EQ(o.err, "");
    const json j = json::parse(o.out);
    ASSERT_EQ(j["rows"].size(), 3u);
    EXPECT_EQ(j["rows"][1]["readers"], 6);
    EXPECT_EQ(j["rows"][1]["cases"], 121);
    // The expected power is written to nine decimals, and the tolerance is half a unit of the
    // ninth.
    EXPECT_NEAR(j["rows"][1]["power"].get<double>(), 0.800446896, 5e-10);
    EXPECT_EQ(j["rows"][1]["analysis"], "rrrc");
    // For the components form this is the cases=100 given by hand above; for the other two it must
    // come from the pilot itself.
    EXPECT_EQ(j["components"]["cases"], 100);
  }
}

TEST(PowerCommand, TheOutputsGoWhereTheOptionsSay) {
  WorkFolder work("power_outputs");
  write_file(work.path() / "s.csv", read_file(kFranken));
  // Four outputs, each sent to a file of its own, so nothing is left for standard output. One
  // number of readers under --analysis all gives the three rows counted below, one for each
  // analysis.
  auto o = run_talven(args({"s.csv", "--analysis", "all", "--report", "r.txt", "--json", "r.json", "--table",
                            "r.csv", "--plot", "r.svg"}));
  ASSERT_EQ(o.status, kAllFinal) << o.err;
  EXPECT_EQ(o.out, "");
  const std::string report = read_file(work.path() / "r.txt");
  // The report rounds the power to six decimals: 0.800446896 stands as 0.800447, beside its 121
  // cases.
  for (const char* text : {"Random readers and random cases", "Fixed readers, random cases",
                           "Random readers, fixed cases", "      121   0.800447", "(negative: taken as 0)"})
    EXPECT_NE(report.find(text), std::string::npos) << text << "\n" << report;
  const json j = json::parse(read_file(work.path() / "r.json"));
  EXPECT_EQ(j["rows"].size(), 3u);
  EXPECT_EQ(j["curves"].size(), 3u);  // the plot asked for them
  EXPECT_EQ(read_file(work.path() / "r.csv").rfind("analysis,readers,cases,power,", 0), 0u);
  // Checks that the plot is well-formed XML. The test needs xmllint on the path and fails without
  // it; the bare name r.svg is found because the process works inside the work folder.
  EXPECT_EQ(std::system("xmllint --noout r.svg"), 0);

  // Standard output: the report by default, else the one output named '-'.
  o = run_talven(args({"s.csv", "--table", "-"}));
  EXPECT_EQ(o.status, kAllFinal);
  EXPECT_EQ(o.out.rfind("analysis,readers,", 0), 0u) << o.out;
  // With --quiet and no output named, the default report is dropped as well.
  o = run_talven(args({"s.csv", "--quiet"}));
  EXPECT_EQ(o.out, "");
  o = run_talven(args({"s.csv"}));
  EXPECT_EQ(o.out.rfind("Power and sample size of a reader study", 0), 0u) << o.out;
}

TEST(PowerCommand, EachUsageErrorEndsWithStatus2BeforeAnythingIsWritten) {
  WorkFolder work("power_usage");
  write_file(work.path() / "s.csv", read_file(kFranken));
  // Writes s.json for the rows below that give the pilot as JSON and add an option that does not
  // go with it.
  ASSERT_EQ(run_talven({"mrmc", "s.csv", "--json", "s.json", "--quiet"}).status, kAllFinal);
  // A third modality, a copy of the first.
  std::string three = read_file(kFranken), extra;
  // Finds each row of TREAT1, cuts out its whole line from the newline before it to the one after,
  // and collects a copy renamed TREAT3. The 8 in the replace is the length of ",TREAT1," with both
  // commas, which keep the match to a whole field.
  for (std::size_t at = three.find(",TREAT1,"); at != std::string::npos; at = three.find(",TREAT1,", at + 1)) {
    const std::size_t start = three.rfind('\n', at) + 1, end = three.find('\n', at);
    std::string line = three.substr(start, end - start);
    extra += line.replace(line.find(",TREAT1,"), 8, ",TREAT3,") + "\n";
  }
  // The copies start on a line of their own only if the study file ends with a newline.
  write_file(work.path() / "three.csv", three + extra);
  // Complete, usable components, so the rows that add an option to them fail for that option
  // alone.
  const std::string comps = "var_tr=0,var=0.0015,cov1=0.0008,cov2=0.0005,cov3=0.0005,cases=100";
  struct Row {
    std::vector<std::string> args;
    std::string says;  // the start of standard error
  };
  // Each row should hold one fault only, since just the first message is compared. Rows that pass
  // no tail take kPlan: {"s.csv", "--cases", "100"} thus meets the --target-power 0.8 of the plan,
  // and the empty head leaves a full plan without a pilot. The text after "talven" is part of what
  // is pinned: some messages begin "talven:", others "talven power:".
  const Row rows[] = {
      {args({"s.csv"}, {"--effect", "0", "--readers", "6", "--target-power", "0.8"}),
       "talven power: --effect 0 is no difference to detect"},
      {args({"s.csv"}, {"--effect", "nan", "--readers", "6", "--cases", "50"}), "talven power: --effect nan is no"},
      {args({"s.csv"}, {"--effect", "0.05x", "--readers", "6", "--cases", "50"}), "talven: --effect: must be a number"},
      {args({"s.csv"}, {"--readers", "6", "--cases", "50"}), "talven: --effect is required"},
      {args({"s.csv"}, {"--effect", "0.05", "--readers", "1", "--cases", "50"}),
       "talven power: --readers 1: a planned study needs at least 2 readers"},
      {args({"s.csv"}, {"--effect", "0.05", "--readers", "9-4", "--cases", "50"}),
       "talven power: --readers 9-4 runs backwards: give the smaller number first, 4-9"},
      {args({"s.csv"}, {"--effect", "0.05", "--readers", "4-", "--cases", "50"}),
       "talven: --readers: must be J or J1-J2"},
      {args({"s.csv"}, {"--effect", "0.05", "--readers", "6", "--cases", "1"}),
       "talven power: --cases 1: a planned study needs at least 2 cases"},
      {args({"s.csv"}, {"--effect", "0.05", "--readers", "6", "--target-power", "1.2"}),
       "talven power: --target-power 1.2 is outside (0, 1)"},
      {args({"s.csv"}, {"--effect", "0.05", "--readers", "6", "--target-power", "0"}),
       "talven power: --target-power 0 is outside (0, 1)"},
      {args({"s.csv", "--cases", "100"}), "talven power: --cases and --target-power exclude each other"},
      {args({"s.csv"}, {"--effect", "0.05", "--readers", "6"}), "talven power: give --cases K"},
      {args({"s.csv", "--alpha", "1"}), "talven power: --alpha 1 is outside (0, 1)"},
      {args({"s.csv", "--analysis", "dbm"}), "talven: --analysis: must be one of rrrc, frrc, rrfc or all"},
      {args({"s.csv"}, {"--effect", "0.05", "--readers", "6", "--cases", "50", "--max-cases", "500"}),
       "talven power: --max-cases bounds the search of --target-power"},
      {args({}), "talven power: give the pilot: a reader-study file"},
      {args({"s.csv", "--components", comps}), "talven power: PILOT and --components exclude each other"},
      {args({"--components", "var=0.0015,cov1=0.0008,cov2=0.0005,cov3=0.0005,cases=100"}),
       "talven power: --components: give var_tr as well"},
      {args({"--components", comps, "--fom", "binormal"}),
       "talven power: --fom applies to a pilot study file, not to --components"},
      {args({"--components", comps, "--modalities", "A,B"}), "talven power: --modalities names the pair of a"},
      {args({"s.json", "--cov", "delong"}),
       "talven power: --cov applies to a pilot study file; s.json is the JSON of talven mrmc"},
      {args({"s.json", "--modalities", "TREAT1,TREAT3"}),
       "talven power: --modalities TREAT1,TREAT3: s.json compares TREAT1 and TREAT2\n"},
      {args({"three.csv"}), "talven power: three.csv has 3 modalities (TREAT1, TREAT2, TREAT3): name the pair"},
      {args({"three.csv", "--modalities", "TREAT1,TREAT2,TREAT3"}),
       "talven power: --modalities names 3 modalities: the power is planned for one pair"},
      {args({"s.csv", "--rating", "grade"}), "talven: s.csv:1: no column \"grade\" (--value grade)"},
      {args({"s.csv", "--json", "-", "--table", "-"}),
       "talven power: --json - and --table - would both write to standard output"},
      {args({"s.csv", "--tabel", "t.csv"}), "talven power: unknown option '--tabel'; did you mean '--table'?"},
  };
  for (const Row& r : rows) {
    std::vector<std::string> a = r.args;
    // Gives the command a file it would write if it went on, so that the missing p.svg below shows
    // it stopped first. The copy is needed because the rows are const.
    if (std::find(a.begin(), a.end(), "--plot") == a.end()) a.insert(a.end(), {"--plot", "p.svg"});
    SCOPED_TRACE(r.says);
    const auto o = run_talven(a);
    EXPECT_EQ(o.status, kUsageError);
    EXPECT_EQ(o.err.rfind(r.says, 0), 0u) << o.err;
    // Without --quiet the report would go to standard output by default, so an empty one shows
    // that no report came before the error.
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(fs::exists(work.path() / "p.svg"));
  }
}

TEST(PowerCommand, APilotThatCannotBeUsedEndsWithStatus1) {
  WorkFolder work("power_pilot");
  write_file(work.path() / "s.csv", read_file(kFranken));
  ASSERT_EQ(run_talven({"mrmc", "s.csv", "--json", "s.json", "--quiet"}).status, kAllFinal);
  // Takes a good result and removes only its planning block, so the file is still recognised as
  // that of talven mrmc and fails for the missing block alone.
  json no_planning = json::parse(read_file(work.path() / "s.json"));
  no_planning["components"].erase("planning");
  write_file(work.path() / "old.json", no_planning.dump());
  write_file(work.path() / "analyze.json", "{\"program\": \"talven\", \"analyses\": []}\n");
  // The first 200 characters break off inside the JSON, which makes this a syntax error, unlike
  // analyze.json, which parses but holds other results.
  write_file(work.path() / "cut.json", read_file(work.path() / "s.json").substr(0, 200));
  // One reader, one modality and two cases: readable as a table but too little for a comparison.
  // Only the file's name is pinned for it below, not the wording.
  write_file(work.path() / "one.csv", "reader,modality,case,truth,rating\nR1,A,1,0,1\nR1,A,2,1,2\n");
  const std::pair<const char*, const char*> rows[] = {
      {"missing.csv", "talven: missing.csv: cannot open the input file"},
      {"old.json", "talven: old.json: the JSON results of talven mrmc lack their planning block"},
      {"analyze.json", "talven: analyze.json: not the JSON results of talven mrmc"},
      {"cut.json", "talven: cut.json: not readable as JSON (byte"},
      {"one.csv", "talven: one.csv"},
  };
  // The plan is the valid kPlan throughout, so the status is 1 for the pilot and not 2 for an
  // option. As with the usage errors, the JSON asked for must not appear.
  for (const auto& [pilot, says] : rows) {
    SCOPED_TRACE(pilot);
    const auto o = run_talven(args({pilot, "--json", "p.json"}));
    EXPECT_EQ(o.status, kNotFinal);
    EXPECT_EQ(o.err.rfind(says, 0), 0u) << o.err;
    EXPECT_FALSE(fs::exists(work.path() / "p.json"));
  }
}

// A target the readers cannot reach, or not within --max-cases: said on
// standard error and in the outputs, status 1.
TEST(PowerCommand, AnUnreachableTargetIsSaidWithStatus1) {
  WorkFolder work("power_unreached");
  const std::string comps = "var_tr=0.0004,var=0.0021,cov1=0.0011,cov2=0.0007,cov3=0.0005,cases=60";
  // Both numbers of readers miss the target, which gives the two notices counted below. Unlike a
  // pilot that cannot be used, this still writes r.json.
  auto o = run_talven(args({"--components", comps, "--json", "r.json"},
                           {"--effect", "0.03", "--readers", "3-4", "--target-power", "0.8"}));
  EXPECT_EQ(o.status, kNotFinal);
  EXPECT_NE(o.err.find("talven power: rrrc, 3 readers: the power cannot reach 0.8 with 3 readers"), std::string::npos)
      << o.err;
  json j = json::parse(read_file(work.path() / "r.json"));
  // A row that misses its target keeps its place, with reached false and cases null rather than a
  // number that could be taken for a plan.
  EXPECT_FALSE(j["rows"][0]["reached"].get<bool>());
  EXPECT_TRUE(j["rows"][0]["cases"].is_null());
  EXPECT_EQ(j["notices"].size(), 2u);

  write_file(work.path() / "s.csv", read_file(kFranken));
  // The plan needs 121 cases, so a bound of 120 stops the search one short, and the bound of 121
  // below succeeds: --max-cases includes its own value. --quiet does not silence the message.
  o = run_talven(args({"s.csv", "--max-cases", "120", "--quiet"}));
  EXPECT_EQ(o.status, kNotFinal);
  EXPECT_NE(o.err.find("the most cases searched, 120"), std::string::npos) << o.err;
  o = run_talven(args({"s.csv", "--max-cases", "121", "--quiet"}));
  EXPECT_EQ(o.status, kAllFinal) << o.err;
}

}  // namespace
}  // namespace talven::cli
