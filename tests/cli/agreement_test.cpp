// The command line against the dialogue: the same file and the same choices
// give the same report, and the JSON results carry the report's figures.
//
// Each case runs the dialogue with scripted answers (output file "report",
// full detail) and `talven analyze` with the equivalent options (--report,
// --json), both with the same fixed clock, in a fresh folder.  Then:
//   - the two reports are the same text, byte for byte, but for the line
//     ends: the dialogue's file ends its lines with CR LF, what the command
//     line writes with LF alone;
//   - for every analysis, the JSON agrees with the report to the report's
//     decimals: a, b, Az, their standard errors and intervals, Corr(a,b), the
//     Wilcoxon area, the bounds z(k), Rn, Rs, their standard errors, the
//     correlation of the areas, and the test's statistic, p-values, FPF and
//     interval; an analysis without final estimates has a failure status and
//     no final results in the report.
// The cases are every shipped example and random data sets drawn from the
// binormal and bivariate binormal models (the sweep's generator).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../sessions/harness.hpp"
#include "../sweep/generator.hpp"
#include "cli/cli.hpp"
#include "session/session.hpp"
#include "textio/format.hpp"

namespace talven::cli {
namespace {

using namespace session::harness;
using nlohmann::json;

struct Case {
  std::string name;
  std::string file;       // the input file's name in the folder
  std::string contents;   // its text
  std::string answers;    // the dialogue's answers
  std::vector<std::string> args;  // the command line's options after FILE
};

struct BothWays {
  std::string dialogue_report;
  std::string cli_report;
  json results;
  int status = -1;
  std::string err;
};

BothWays run_both(const Case& c) {
  WorkFolder work("cli_agree_" + c.name);
  write_file(work.path() / c.file, c.contents);
  BothWays b;
  {
    textio::StringConsole con(c.answers);
    textio::FixedClock clock(2006, 12, 5, 13, 4, 5);
    session::run_program(con, clock);
    b.dialogue_report = read_file(work.path() / "report.txt");
  }
  std::vector<std::string> argv_s{"talven", "analyze", c.file, "--report", "cli_report.txt", "--json", "cli.json"};
  argv_s.insert(argv_s.end(), c.args.begin(), c.args.end());
  std::vector<const char*> argv;
  for (const auto& a : argv_s) argv.push_back(a.c_str());
  std::ostringstream out, err;
  textio::FixedClock clock(2006, 12, 5, 13, 4, 5);
  b.status = run(int(argv.size()), argv.data(), out, err, clock);
  b.err = err.str();
  b.cli_report = read_file(work.path() / "cli_report.txt");
  b.results = json::parse(read_file(work.path() / "cli.json"));
  return b;
}

// ---- Reading figures off the report ----------------------------------------

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

std::string trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// One analysis's part of the report.
class Section {
 public:
  explicit Section(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  // Index of the first line whose text starts with `label`, or -1.
  int find(const std::string& label) const {
    for (size_t i = 0; i < lines_.size(); ++i)
      if (trim(lines_[i]).rfind(label, 0) == 0) return int(i);
    return -1;
  }
  bool has(const std::string& text) const {
    for (const auto& l : lines_)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  // The words after `label` on its line.
  std::vector<std::string> after(const std::string& label) const {
    const int i = find(label);
    if (i < 0) return {};
    return words(trim(lines_[size_t(i)]).substr(label.size()));
  }
  // The "(x,y)" pairs of a line.
  std::vector<std::pair<std::string, std::string>> pairs(int i) const {
    std::vector<std::pair<std::string, std::string>> out;
    if (i < 0 || i >= int(lines_.size())) return out;
    static const std::regex kPair(R"(\(([^,()]*),([^,()]*)\))");
    const std::string& l = lines_[size_t(i)];
    for (auto it = std::sregex_iterator(l.begin(), l.end(), kPair); it != std::sregex_iterator(); ++it)
      out.push_back({trim((*it)[1]), trim((*it)[2])});
    return out;
  }
  const std::string& line(int i) const { return lines_[size_t(i)]; }

 private:
  std::vector<std::string> lines_;
};

// The analyses of a report: each begins with its heading.
std::vector<Section> sections(const std::string& report) {
  std::vector<Section> out;
  std::vector<std::string> cur;
  bool started = false;
  for (const std::string& l : lines_of(report)) {
    if (l.find("Maximum Likelihood Estimation of the Parameters") != std::string::npos) {
      if (started) out.emplace_back(cur);
      cur.clear();
      started = true;
    }
    cur.push_back(l);
  }
  if (started) out.emplace_back(cur);
  return out;
}

// The report's text of a JSON number in an Fw.d field (asterisks for null).
std::string as_field(const json& v, int w, int d) {
  if (v.is_null()) return std::string(size_t(w), '*');
  return trim(textio::edit_f(v.get<double>(), w, d));
}

std::string strip_point(std::string s) {
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

void check_analysis(const Section& s, const json& an, const std::string& where) {
  SCOPED_TRACE(where);
  const bool ok = an["status"] == "ok";
  ASSERT_EQ(ok, s.has("Final Estimates of the Binormal ROC Parameters")) << an.dump();
  if (!ok) {
    EXPECT_FALSE(an["messages"].empty());
    EXPECT_TRUE(an["conditions"].empty());
    return;
  }
  const json& conds = an["conditions"];
  const size_t nc = conds.size();
  ASSERT_EQ(nc, an["design"] == "single" ? 1u : 2u);

  auto per_condition = [&](const std::string& label, const std::string& key, int w, int d) {
    const auto got = s.after(label);
    ASSERT_GE(got.size(), nc) << label;
    for (size_t c = 0; c < nc; ++c) EXPECT_EQ(got[c], as_field(conds[c][key], w, d)) << label << " condition " << c + 1;
  };
  per_condition("a           =", "a", 7, 4);
  per_condition("b           =", "b", 7, 4);
  per_condition("Area (Az)   =", "az", 7, 4);
  per_condition("Std. Err. (a)  =", "se_a", 7, 4);
  per_condition("Std. Err. (b)  =", "se_b", 7, 4);
  per_condition("Corr(a,b)      =", "corr_ab", 7, 4);
  per_condition("Std. Err. (Az) =", "se_az", 7, 4);

  // The Wilcoxon area: shown when a condition has continuous data; a
  // condition without one shows asterisks.
  const auto wilc = s.after("Area (Wilc) =");
  const auto wilc_se = s.after("Std. Err.(Wilc)=");
  bool any_wilcoxon = false;
  for (size_t c = 0; c < nc; ++c) any_wilcoxon = any_wilcoxon || !conds[c]["wilcoxon"].is_null();
  if (any_wilcoxon) {
    ASSERT_EQ(wilc.size(), nc);
    ASSERT_EQ(wilc_se.size(), nc);
    for (size_t c = 0; c < nc; ++c) {
      const json& w = conds[c]["wilcoxon"];
      if (w.is_null()) {
        EXPECT_EQ(wilc[c], "*******");
      } else {
        EXPECT_EQ(wilc[c], as_field(w["area"], 7, 4));
        EXPECT_EQ(wilc_se[c], as_field(w["se"], 7, 4));
      }
    }
  }

  // Intervals: two per condition on one line.
  auto intervals = [&](const std::string& label, const std::string& key) {
    const auto got = s.pairs(s.find(label));
    ASSERT_EQ(got.size(), nc) << label;
    for (size_t c = 0; c < nc; ++c) {
      EXPECT_EQ(got[c].first, as_field(conds[c][key][0], 7, 4)) << label;
      EXPECT_EQ(got[c].second, as_field(conds[c][key][1], 7, 4)) << label;
    }
  };
  intervals("For a :", "a_ci95");
  intervals("For b :", "b_ci95");
  intervals("For Az:", "az_ci95");

  // The bounds z(k), ten to a line.
  for (size_t c = 0; c < nc; ++c) {
    const std::string label = std::to_string(c + 1) + ": z(k) =";
    const int i = s.find(label);
    ASSERT_GE(i, 0) << label;
    std::vector<std::string> got = words(trim(s.line(i)).substr(label.size()));
    if (conds[c]["cutoffs"].size() > 10) {
      const auto more = words(s.line(i + 1));
      got.insert(got.end(), more.begin(), more.end());
    }
    ASSERT_EQ(got.size(), conds[c]["cutoffs"].size()) << label;
    for (size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], as_field(conds[c]["cutoffs"][k], 6, 3)) << label;
  }

  const json& corr = an["correlation"];
  EXPECT_EQ(!corr.is_null(), s.has("Inter-Condition Decision Variable Correlation Estimates"));
  EXPECT_EQ(!corr.is_null(), an["design"] == "paired" || an["design"] == "partially paired");
  if (!corr.is_null()) {
    auto one = [&](const std::string& label, const json& v, int w) {
      const auto got = s.after(label);
      ASSERT_EQ(got.size(), 1u) << label;
      EXPECT_EQ(got[0], as_field(v, w, 4)) << label;
    };
    one("For Actually-Negative Cases (Rn) =", corr["rn"], 7);
    one("For Actually-Positive Cases (Rs) =", corr["rs"], 7);
    one("Std. Error of Rn (for Actually-Negative Cases)=", corr["se_rn"], 7);
    one("Std. Error of Rs (for Actually-Positive Cases)=", corr["se_rs"], 7);
    one("Correlation of Area(1) and Area(2) =", corr["corr_az"], 8);
  }

  const json& test = an["test"];
  ASSERT_EQ(test.is_null(), nc == 1);
  if (test.is_null()) return;
  const auto stat = s.after("has a value of =");
  ASSERT_EQ(stat.size(), 1u);
  EXPECT_EQ(stat[0], as_field(test["statistic"], 8, 4));
  if (test["name"] == "bivariate") {
    EXPECT_TRUE(s.has("Bivariate Chi-Square test statistic"));
    EXPECT_EQ(test["df"], 2);
    const auto p = s.after("with a Corresponding p-value of");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(strip_point(p[0]), as_field(test["p_two_sided"], 7, 4));
    return;
  }
  EXPECT_TRUE(s.has(test["name"] == "area" ? " Area test statistic" : "True-Positive-Fraction test statistic"));
  const auto p2 = s.after("with corresponding two-tailed p-value =");
  const auto p1 = s.after("and corresponding one-tailed p-value  =");
  ASSERT_EQ(p2.size(), 1u);
  ASSERT_EQ(p1.size(), 1u);
  EXPECT_EQ(p2[0], as_field(test["p_two_sided"], 7, 4));
  EXPECT_EQ(strip_point(p1[0]), as_field(test["p_one_sided"], 7, 4));
  const auto ci = s.pairs(s.find("Approximate 95% Confidence Interval for the Difference:") + 1);
  ASSERT_EQ(ci.size(), 1u);
  EXPECT_EQ(ci[0].first, as_field(test["ci95"][0], 7, 4));
  EXPECT_EQ(ci[0].second, as_field(test["ci95"][1], 7, 4));
  if (test["name"] == "tpf") {
    const auto f = s.after("At False-Positive-Fraction equal to");
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0], as_field(test["fpf"], 4, 2) + ":");
  }
}

// What the compared analyses covered.
struct Tally {
  int ok = 0, failed = 0;
  std::set<std::string> designs, tests;
};

void check_both_ways(const Case& c, Tally& tally) {
  SCOPED_TRACE(c.name);
  const BothWays b = run_both(c);
  ASSERT_FALSE(b.dialogue_report.empty());
  EXPECT_EQ(b.cli_report.find('\r'), std::string::npos);
  std::string dialogue_lf;
  for (size_t i = 0; i < b.dialogue_report.size(); ++i)
    if (!(b.dialogue_report[i] == '\r' && i + 1 < b.dialogue_report.size() && b.dialogue_report[i + 1] == '\n'))
      dialogue_lf += b.dialogue_report[i];
  EXPECT_NE(dialogue_lf.size(), b.dialogue_report.size());  // the dialogue keeps its CR LF
  EXPECT_EQ(b.cli_report, dialogue_lf);
  const auto secs = sections(b.dialogue_report);
  const json& analyses = b.results["analyses"];
  ASSERT_EQ(secs.size(), analyses.size()) << b.err;
  bool all_ok = true;
  for (size_t i = 0; i < secs.size(); ++i) {
    check_analysis(secs[i], analyses[i], c.name + " analysis " + std::to_string(i + 1));
    const bool ok = analyses[i]["status"] == "ok";
    all_ok = all_ok && ok;
    if (!ok) {
      ++tally.failed;
      continue;
    }
    ++tally.ok;
    tally.designs.insert(analyses[i]["design"].get<std::string>());
    if (!analyses[i]["test"].is_null()) tally.tests.insert(analyses[i]["test"]["name"].get<std::string>());
  }
  EXPECT_EQ(b.status, all_ok ? kAllFinal : kNotFinal) << b.err;
}

// ---- Every shipped example ---------------------------------------------------

TEST(BothWays, EveryShippedExample) {
  const std::string report = "f\nreport\nc\n";
  const Case cases[] = {
      {"rating_one_test", "rating_one_test.roc", "", "y\nrating_one_test.roc\n" + report + "q\n", {}},
      {"paired_ratings_bivariate", "paired_ratings.roc", "",
       "y\npaired_ratings.roc\n" + report + "1\n2\nbivariate\nq\n", {"--test", "bivariate"}},
      {"paired_ratings_area", "paired_ratings.roc", "", "y\npaired_ratings.roc\n" + report + "1\n2\narea\nq\n",
       {"--datasets", "1,2"}},
      {"paired_ratings_tpf", "paired_ratings.roc", "", "y\npaired_ratings.roc\n" + report + "1\n2\ntpf\n0.5\nq\n",
       {"--test", "tpf", "--fpf", "0.5"}},
      {"paired_ratings_film_alone", "paired_ratings.roc", "", "y\npaired_ratings.roc\n" + report + "1\n0\nq\n",
       {"--datasets", "1"}},
      {"paired_continuous", "paired_continuous.roc", "", "y\npaired_continuous.roc\n" + report + "1\n2\nq\n", {}},
      {"partially_paired_tpf", "partially_paired.roc", "",
       "y\npartially_paired.roc\n" + report + "1\n2\ntpf\n0.1\nq\n", {"--test", "tpf", "--fpf", "0.1"}},
      {"three_tests_all_pairs", "three_tests.roc", "", "y\nthree_tests.roc\n" + report + "all\narea\nq\n",
       {"--all", "--test", "area"}},
      {"three_tests_2_3", "three_tests.roc", "", "y\nthree_tests.roc\n" + report + "2\n3\nbivariate\nq\n",
       {"--datasets", "2,3", "--test", "bivariate"}},
      {"old_form", "old_form.roc", "", "y\nold_form.roc\n" + report + "n\n1\n2\nbivariate\nq\n", {"--test", "bivariate"}},
  };
  Tally tally;
  for (Case c : cases) {
    c.contents = read_file(kExamples / c.file);
    ASSERT_FALSE(c.contents.empty()) << c.file;
    check_both_ways(c, tally);
  }
  // An old-form file whose test line and FPF line follow the data.
  {
    Case c{"old_form_tpf_from_file", "old.roc",
           read_file(kScenarios / "old_form_tpf_from_file" / "old.roc"),
           "y\nold.roc\n" + report + "n\n1\n2\nq\n", {}};
    check_both_ways(c, tally);
  }
  EXPECT_EQ(tally.ok, 13);
  EXPECT_EQ(tally.designs, (std::set<std::string>{"single", "paired", "partially paired"}));
  EXPECT_EQ(tally.tests, (std::set<std::string>{"bivariate", "area", "tpf"}));
}

// ---- Random data sets ----------------------------------------------------------

TEST(BothWays, RandomDataSets) {
  // A fixed seed: the same data sets on every machine.  The sweep's plans:
  // one condition, paired, unpaired and partially paired pairs, three data
  // sets in all pairs; rating lists and matrices and continuous lists.
  sweep::Rng rng(20261215);
  Tally tally;
  constexpr int kSets = 60;
  for (int index = 1; index <= kSets; ++index) {
    sweep::Plan p = sweep::draw_plan(rng, index);
    // Keep the whole test short: at most 400 cases per group.
    p.nneg = std::min(p.nneg, 400);
    p.npos = std::min(p.npos, 400);
    sweep::Session s = sweep::write_session(rng, p);
    Case c;
    c.name = "random_" + std::to_string(index);
    c.file = "sweep.roc";
    c.contents = s.file;
    // The sweep's answers with an output file of full detail in place of none.
    const std::string prefix = "y\nsweep.roc\nn\nf\n";
    ASSERT_EQ(s.answers.rfind(prefix, 0), 0u);
    c.answers = "y\nsweep.roc\nf\nreport\nc\n" + s.answers.substr(prefix.size());
    if (p.design == sweep::Design::AllPairs) c.args.push_back("--all");
    if (p.nsets > 1 && p.test == "tpf") {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.2f", p.fpf);
      c.args.insert(c.args.end(), {"--fpf", buf});
    }
    check_both_ways(c, tally);
  }
  // The comparison covered every design and test, and most analyses ended
  // with final estimates.
  EXPECT_GE(tally.ok, 40) << tally.failed << " without final estimates";
  EXPECT_EQ(tally.designs, (std::set<std::string>{"single", "paired", "partially paired", "unpaired"}));
  EXPECT_EQ(tally.tests, (std::set<std::string>{"bivariate", "area", "tpf"}));
}

}  // namespace
}  // namespace talven::cli
