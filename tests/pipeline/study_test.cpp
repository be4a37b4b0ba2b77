// The in-memory engine against the file route.
//
// Each case is an input file (a shipped example or a random data set of the
// sweep's generator) and its choices.  The file route is `talven analyze`
// with the JSON results on standard output.  The in-memory route reads the
// same file with a small reader of this test's own (the current form's
// lists and matrices, and the old form's two continuous conditions) into a
// Study, and analyses it with analyze_study.  The two results records, as
// JSON at full precision, must be identical but for the input file's name
// and the notices (which name the file's lines).
//
// Then: two threads analysing at once give the records of two sequential
// runs, and bad studies are refused with an error notice that says why.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../sweep/generator.hpp"
#include "cli/cli.hpp"
#include "pipeline/study.hpp"
#include "results/writers.hpp"
#include "textio/string_console.hpp"

namespace talven::pipeline {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kExamples = fs::path(TALVEN_SOURCE_DIR) / "examples";

std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> out;
  std::string w;
  for (char c : line + " ") {
    if (c == ' ' || c == '\t') {
      if (!w.empty()) out.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
  return out;
}

std::string trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::optional<int> test_code(const std::string& word) {
  if (word.empty()) return std::nullopt;
  switch (word[0]) {
    case 'b': case 'B': return 1;
    case 'a': case 'A': return 2;
    case 't': case 'T': return 3;
  }
  return std::nullopt;
}

// A case-list group of n conditions: lines of values ('#' none) up to '*'.
size_t read_lists(const std::vector<std::string>& lines, size_t at, Study& s, bool positive) {
  for (; at < lines.size(); ++at) {
    const auto w = words_of(lines[at]);
    if (w.empty()) continue;
    if (w[0] == "*") return at + 1;
    for (size_t k = 0; k < s.conditions.size(); ++k) {
      auto& list = positive ? s.conditions[k].positive : s.conditions[k].negative;
      list.push_back(w.at(k) == "#" ? kNoValue : std::stod(w.at(k)));
    }
  }
  return at;
}

// A study read from the text of an input file, and the test its test line
// names.
struct FileStudy {
  Study study;
  std::optional<int> test;
};

FileStudy study_of(const std::string& text) {
  const auto lines = lines_of(text);
  FileStudy fs;
  Study& s = fs.study;
  s.title = trim(lines.at(0));
  size_t at = 0;
  if (trim(lines.at(1)) != "VEN") {
    // Old form: two continuous conditions, each a title and a type line.
    for (int k = 0; k < 2; ++k) {
      StudyCondition c;
      // An old-form file's description is the first 12 characters of its
      // condition's title.
      c.description = trim(trim(lines.at(2 * k)).substr(0, 12));
      c.type = DataType::Continuous;
      c.direction = trim(lines.at(2 * k + 1)) == "S" ? Direction::Low : Direction::High;
      s.conditions.push_back(c);
    }
    at = read_lists(lines, 4, s, false);
    at = read_lists(lines, at, s, true);
  } else {
    // Current form: the descriptions, the preference words, the data.
    const std::string& d = lines.at(2);
    for (size_t q = d.find('"'); q != std::string::npos; q = d.find('"', d.find('"', q + 1) + 1)) {
      StudyCondition c;
      c.description = d.substr(q + 1, d.find('"', q + 1) - q - 1);
      s.conditions.push_back(c);
    }
    const auto prefs = words_of(lines.at(3));
    bool matrix = false;
    for (size_t k = 0; k < s.conditions.size(); ++k) {
      const std::string& p = prefs.at(k);
      s.conditions[k].type = p[0] == 'D' ? DataType::Rating : DataType::Continuous;
      s.conditions[k].direction = (p[1] == '1' || p[1] == 'S') ? Direction::Low : Direction::High;
      matrix = p[2] == 'M';
    }
    at = 4;
    if (matrix) {
      for (StudyCondition& c : s.conditions) {
        for (auto* counts : {&c.negative_counts, &c.positive_counts}) {
          at += 1;  // the total
          for (const auto& w : words_of(lines.at(at))) counts->push_back(std::stod(w));
          at += 1;
        }
      }
    } else {
      at = read_lists(lines, at, s, false);
      at = read_lists(lines, at, s, true);
    }
  }
  for (; at < lines.size(); ++at) {
    const auto w = words_of(lines[at]);
    if (!w.empty()) {
      fs.test = test_code(w[0]);
      break;
    }
  }
  return fs;
}

// The JSON record without what only the file route can know.
json comparable(json j) {
  j.erase("input");
  j.erase("notices");
  j.erase("source");  // what a file was read as: the in-memory route reads none
  for (auto& an : j["analyses"]) an.erase("notices");
  return j;
}

struct Case {
  std::string name;
  std::string text;
  Choices choices;
};

// The file route: talven analyze with the choices as options.
json by_file(const Case& c) {
  const fs::path dir = fs::temp_directory_path() / ("talven_pipeline_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / (c.name + ".roc");
  std::ofstream(file, std::ios::binary) << c.text;
  std::vector<std::string> args{"talven", "analyze", file.string(), "--json", "-"};
  const Choices& ch = c.choices;
  if (ch.all_pairs) {
    args.push_back("--all");
  } else {
    args.insert(args.end(), {"--datasets", std::to_string(ch.conditions[0]) + "," + std::to_string(ch.conditions[1])});
  }
  static const char* const kTests[] = {"", "bivariate", "area", "tpf"};
  if (ch.test) args.insert(args.end(), {"--test", kTests[*ch.test]});
  if (ch.fpf) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", *ch.fpf);
    args.insert(args.end(), {"--fpf", buf});
  }
  if (ch.pauc) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g,%.17g", (*ch.pauc)[0], (*ch.pauc)[1]);
    args.insert(args.end(), {"--pauc", buf});
  }
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  textio::FixedClock clock(2006, 12, 5, 13, 4, 5);
  cli::run(int(argv.size()), argv.data(), out, err, clock);
  fs::remove(file);
  return json::parse(out.str());
}

json in_memory(const Study& s, const Choices& ch) { return json::parse(results::to_json(analyze_study(s, ch))); }

void check_same(const Case& c, int& analyses, int& ok) {
  SCOPED_TRACE(c.name);
  const FileStudy fs = study_of(c.text);
  Choices ch = c.choices;
  if (!ch.test && fs.test && fs.study.conditions.size() > 1) ch.test = fs.test;
  const json file = comparable(by_file(c));
  const json memory = comparable(in_memory(fs.study, ch));
  ASSERT_FALSE(file["analyses"].empty());
  EXPECT_EQ(file, memory) << "file:\n" << file.dump(1) << "\nmemory:\n" << memory.dump(1);
  for (const auto& an : file["analyses"]) {
    ++analyses;
    ok += an["status"] == "ok";
  }
}

Choices pair_of(int i, int j, std::optional<int> test = std::nullopt, std::optional<double> fpf = std::nullopt) {
  Choices ch;
  ch.conditions = {i, j};
  ch.test = test;
  ch.fpf = fpf;
  return ch;
}

// The choices with partial areas over f1 <= FPF <= f2.
Choices with_band(Choices ch, double f1, double f2) {
  ch.pauc = std::array<double, 2>{f1, f2};
  return ch;
}

Choices all_pairs(std::optional<int> test = std::nullopt) {
  Choices ch;
  ch.all_pairs = true;
  ch.test = test;
  return ch;
}

TEST(InMemory, EveryShippedExampleGivesTheFileRoutesRecords) {
  const std::vector<std::pair<std::string, Choices>> cases = {
      {"rating_one_test", pair_of(1, 1)},
      {"paired_ratings", pair_of(1, 2, 1)},
      {"paired_ratings", pair_of(1, 2, 2)},
      {"paired_ratings", pair_of(1, 2, 3, 0.5)},
      {"paired_ratings", pair_of(2, 2)},
      {"paired_continuous", pair_of(1, 2)},
      {"partially_paired", pair_of(1, 2, 3, 0.1)},
      {"three_tests", all_pairs(2)},
      {"three_tests", pair_of(2, 3, 1)},
      {"three_tests", pair_of(3, 1)},
      {"old_form", pair_of(1, 2, 1)},
      {"paired_continuous", with_band(pair_of(1, 2), 0, 0.2)},
      {"partially_paired", with_band(pair_of(1, 1), 0.1, 0.3)},
  };
  int analyses = 0, ok = 0;
  for (const auto& [name, ch] : cases) check_same({name, read_file(kExamples / (name + ".roc")), ch}, analyses, ok);
  EXPECT_EQ(analyses, 15);
  EXPECT_EQ(ok, 15);
}

TEST(InMemory, RandomDataSetsGiveTheFileRoutesRecords) {
  sweep::Rng rng(20261216);
  int analyses = 0, ok = 0;
  for (int index = 1; index <= 40; ++index) {
    sweep::Plan p = sweep::draw_plan(rng, index);
    p.nneg = std::min(p.nneg, 300);
    p.npos = std::min(p.npos, 300);
    const sweep::Session s = sweep::write_session(rng, p);
    Choices ch = p.design == sweep::Design::AllPairs ? all_pairs() : pair_of(1, p.nsets);
    if (p.nsets > 1 && p.test == "tpf") {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.2f", p.fpf);
      ch.fpf = std::stod(buf);
    }
    check_same({"random_" + std::to_string(index), s.file, ch}, analyses, ok);
  }
  EXPECT_GE(analyses, 40);
  EXPECT_GE(ok, 25);
}

// Two analyses at once on separate threads give the records and reports of
// the same analyses run one after the other.
TEST(InMemory, TwoThreadsAtOnceGiveTheSequentialRecords) {
  struct Job {
    Study study;
    Choices choices;
    std::string json, report;
  };
  std::vector<Job> jobs(2);
  jobs[0].study = study_of(read_file(kExamples / "three_tests.roc")).study;
  jobs[0].choices = all_pairs(1);
  jobs[1].study = study_of(read_file(kExamples / "partially_paired.roc")).study;
  jobs[1].choices = pair_of(1, 2, 3, 0.25);
  auto run = [](const Job& j, std::string& json_text, std::string& report) {
    textio::FixedClock clock(2006, 12, 5, 13, 4, 5);
    Choices ch = j.choices;
    ch.clock = &clock;
    json_text = results::to_json(analyze_study(j.study, ch, &report));
  };
  for (Job& j : jobs) run(j, j.json, j.report);
  ASSERT_NE(jobs[0].report.find("Date - 05-Dec-06"), std::string::npos);

  constexpr int kRounds = 4;
  std::vector<std::vector<std::pair<std::string, std::string>>> seen(2);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        std::pair<std::string, std::string> got;
        run(jobs[t], got.first, got.second);
        seen[t].push_back(got);
      }
    });
  }
  for (auto& th : threads) th.join();
  for (size_t t = 0; t < 2; ++t) {
    ASSERT_EQ(seen[t].size(), size_t(kRounds));
    for (const auto& [j, r] : seen[t]) {
      EXPECT_EQ(j, jobs[t].json) << "thread " << t;
      EXPECT_EQ(r, jobs[t].report) << "thread " << t;
    }
  }
}

// The report is written only when a text is given for it, in the detail
// chosen, and asking for it changes no figure of the record.
TEST(InMemory, ReportOnlyWhenAskedFor) {
  const Study s = study_of(read_file(kExamples / "paired_continuous.roc")).study;
  std::string report;
  Choices ch = pair_of(1, 2, 2);
  const results::Results with = analyze_study(s, ch, &report);
  EXPECT_NE(report.find("Az"), std::string::npos);
  Choices concise = ch;
  concise.concise = true;
  std::string shorter;
  analyze_study(s, concise, &shorter);
  EXPECT_LT(shorter.size(), report.size());
  EXPECT_EQ(results::to_json(with), results::to_json(analyze_study(s, ch)));
}

TEST(InMemory, FitsWithoutTheMeasuresKeepTheirEstimates) {
  const Study s = study_of(read_file(kExamples / "paired_continuous.roc")).study;
  Choices ch = pair_of(1, 1);
  const results::Results with = analyze_study(s, ch);
  ch.measures = false;
  const results::Results without = analyze_study(s, ch);
  ASSERT_EQ(with.analyses.size(), 1u);
  ASSERT_EQ(without.analyses.size(), 1u);
  const results::Condition& a = with.analyses[0].conditions.at(0);
  const results::Condition& b = without.analyses[0].conditions.at(0);
  EXPECT_TRUE(a.empirical.has_value());
  EXPECT_FALSE(b.empirical.has_value());
  EXPECT_EQ(a.az, b.az);
  EXPECT_EQ(a.a, b.a);
  EXPECT_EQ(a.b, b.b);
}

// A study that cannot be analysed as chosen: one failed analysis whose error
// notice says what is wrong.
// A study of more cases than a state sets aside at first (10000 a group)
// gives the file route's records; handed over, a study gives the records
// of the same study kept, for one pair and for every pair, and keeps its
// descriptions but not its values.
TEST(InMemory, ALargeStudyAndAStudyHandedOverGiveTheSameRecords) {
  std::mt19937 rng(4711);
  std::normal_distribution<double> z(0, 1);
  std::uniform_real_distribution<double> u(0, 1);
  std::string text = "More cases than the first room\r\nVEN\r\n\"First\" \"Second\"\r\nCLL CSL\r\n";
  char buf[64];
  for (int g = 0; g < 2; ++g) {
    for (int k = 0; k < 12000 + 500 * g; ++k) {
      const double x = z(rng) + g;
      std::snprintf(buf, sizeof buf, "%.3f ", x + 0.5 * z(rng));
      text += buf;
      if (u(rng) < 0.02) {
        text += "#\r\n";
      } else {
        std::snprintf(buf, sizeof buf, "%.2f\r\n", -(0.8 * x + 0.6 * z(rng)));
        text += buf;
      }
    }
    text += "*\r\n";
  }
  int analyses = 0, ok = 0;
  check_same({"large", text, pair_of(1, 2, 1)}, analyses, ok);
  EXPECT_EQ(ok, 1);

  const std::pair<std::string, Choices> cases[] = {
      {"large", pair_of(1, 2, 2)}, {"three_tests", all_pairs(1)}, {"partially_paired", pair_of(2, 1, 3, 0.2)}};
  for (const auto& [name, ch] : cases) {
    SCOPED_TRACE(name);
    const Study kept = study_of(name == "large" ? text : read_file(kExamples / (name + ".roc"))).study;
    Study given = kept;
    std::string report_kept;
    const std::string expected = results::to_json(analyze_study(kept, ch, &report_kept));
    std::ostringstream report_given;
    EXPECT_EQ(results::to_json(analyze_study(std::move(given), ch, &report_given)), expected);
    EXPECT_EQ(report_given.str(), report_kept);
    ASSERT_EQ(given.conditions.size(), kept.conditions.size());
    for (size_t k = 0; k < kept.conditions.size(); ++k) {
      EXPECT_EQ(given.conditions[k].description, kept.conditions[k].description);
      EXPECT_TRUE(given.conditions[k].negative.empty() && given.conditions[k].positive.empty());
    }
  }
}

Choices with_reads(Choices c, std::vector<double> fpfs, std::vector<double> tpfs, int replicates) {
  c.reads = ReadChoice{std::move(fpfs), std::move(tpfs), replicates, 7, 1};
  return c;
}

// Figures read off the curves: the fitted curve's where its a and b put
// them, the empirical curve's with bootstrap intervals that hold them,
// Youden's empirical threshold on the data's own scale (small values
// indicating actually-positive cases included), DeLong's interval of each
// empirical area, and the simultaneous band wider than the pointwise one.
TEST(InMemory, FiguresReadOffTheCurvesAndTheSimultaneousBand) {
  std::mt19937 gen(5);
  std::normal_distribution<double> z;
  for (const Direction dir : {Direction::High, Direction::Low}) {
    SCOPED_TRACE(dir == Direction::High ? "large values positive" : "small values positive");
    const double sign = dir == Direction::High ? 1 : -1;
    StudyCondition c;
    c.description = "Marker";
    c.direction = dir;
    for (int i = 0; i < 80; ++i) c.negative.push_back(sign * std::round(100 * z(gen)) / 100);
    for (int i = 0; i < 60; ++i) c.positive.push_back(sign * std::round(100 * (z(gen) * 1.2 + 1.3)) / 100);
    Study s;
    s.title = "Reads";
    s.conditions = {c};
    Choices ch = with_reads(pair_of(1, 1), {0.1, 0.25}, {0.8}, 300);
    ch.simultaneous_band = true;
    const results::Results r = analyze_study(s, ch);
    ASSERT_EQ(r.analyses.size(), 1u);
    const results::Analysis& an = r.analyses[0];
    ASSERT_EQ(an.status, results::Status::Ok);
    const results::Condition& k = an.conditions[0];
    ASSERT_TRUE(k.reads);
    const results::CurveReads& rd = *k.reads;
    EXPECT_EQ(rd.replicates, 300);
    EXPECT_EQ(rd.seed, 7u);
    ASSERT_EQ(rd.binormal_tpf_at_fpf.size(), 2u);
    ASSERT_EQ(rd.binormal_fpf_at_tpf.size(), 1u);
    ASSERT_EQ(rd.empirical_tpf_at_fpf.size(), 2u);
    ASSERT_EQ(rd.empirical_fpf_at_tpf.size(), 1u);
    const auto Phi = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
    const auto probit = [&](double p) {
      double lo = -40, hi = 40;
      for (int i = 0; i < 200; ++i) (Phi((lo + hi) / 2) < p ? lo : hi) = (lo + hi) / 2;
      return (lo + hi) / 2;
    };
    for (const auto& x : rd.binormal_tpf_at_fpf) {
      EXPECT_NEAR(x.value, Phi(k.a + k.b * probit(x.at)), 1e-9);
      ASSERT_TRUE(x.ci95);
      EXPECT_LT(x.ci95->lower, x.value);
      EXPECT_GT(x.ci95->upper, x.value);
    }
    EXPECT_NEAR(rd.binormal_fpf_at_tpf[0].value, Phi((probit(0.8) - k.a) / k.b), 1e-9);
    // The empirical curve's figures: counted from the cases, within their
    // intervals.
    for (const auto& x : rd.empirical_tpf_at_fpf) {
      ASSERT_TRUE(x.ci95);
      EXPECT_LE(x.ci95->lower, x.value);
      EXPECT_GE(x.ci95->upper, x.value);
      EXPECT_NEAR(x.value, rd.binormal_tpf_at_fpf[&x - &rd.empirical_tpf_at_fpf[0]].value, 0.15);
    }
    ASSERT_TRUE(rd.empirical_youden && rd.empirical_youden->threshold && rd.empirical_youden->threshold_ci95);
    // The threshold on the data's own scale: the cases beyond it give the
    // optimum's point.
    const double t = *rd.empirical_youden->threshold;
    double tp = 0, fp = 0;
    for (double v : c.positive) tp += sign * v >= sign * t;
    for (double v : c.negative) fp += sign * v >= sign * t;
    EXPECT_DOUBLE_EQ(tp / 60, rd.empirical_youden->tpf);
    EXPECT_DOUBLE_EQ(fp / 80, rd.empirical_youden->fpf);
    EXPECT_LE(rd.empirical_youden->threshold_ci95->lower, rd.empirical_youden->threshold_ci95->upper);
    // DeLong's interval of the empirical area.
    ASSERT_TRUE(k.empirical && k.empirical->se_delong && k.empirical->ci95_delong);
    EXPECT_NEAR(k.empirical->ci95_delong->lower, k.empirical->area - 1.959963984540054 * *k.empirical->se_delong, 1e-15);
    EXPECT_NEAR(k.empirical->ci95_delong->upper,
                std::min(1.0, k.empirical->area + 1.959963984540054 * *k.empirical->se_delong), 1e-15);
    // The simultaneous band at the fitted curve's points, wider inside.
    ASSERT_EQ(k.simultaneous_band.size(), k.fitted_curve.size());
    for (size_t i = 0; i < k.fitted_curve.size(); ++i) {
      const auto& p = k.fitted_curve[i];
      const auto& b = k.simultaneous_band[i];
      EXPECT_EQ(b.fpf, p.fpf);
      if (p.fpf > 0 && p.fpf < 1) {
        EXPECT_LT(b.lower, p.lower + 1e-6);
        EXPECT_GT(b.upper, p.upper - 1e-6);
      }
    }
  }
  // Without them asked for, none.
  StudyCondition c;
  c.negative = {1, 2, 3, 4, 5};
  c.positive = {3, 4, 5, 6, 7};
  Study s;
  s.conditions = {c};
  const results::Results plain = analyze_study(s, pair_of(1, 1));
  ASSERT_EQ(plain.analyses[0].status, results::Status::Ok);
  EXPECT_FALSE(plain.analyses[0].conditions[0].reads);
  EXPECT_TRUE(plain.analyses[0].conditions[0].simultaneous_band.empty());
  EXPECT_TRUE(plain.analyses[0].conditions[0].empirical->ci95_delong);
}

TEST(InMemory, BadStudiesAreRefusedWithTheReason) {
  auto lists = [](DataType t, std::vector<double> neg, std::vector<double> pos) {
    StudyCondition c;
    c.description = "c";
    c.type = t;
    c.negative = std::move(neg);
    c.positive = std::move(pos);
    return c;
  };
  auto counts = [](std::vector<double> neg, std::vector<double> pos) {
    StudyCondition c;
    c.description = "m";
    c.type = DataType::Rating;
    c.negative_counts = std::move(neg);
    c.positive_counts = std::move(pos);
    return c;
  };
  const StudyCondition good = lists(DataType::Continuous, {1, 2, 3, 4}, {3, 4, 5, 6});
  const StudyCondition good_counts = counts({5, 4, 3}, {1, 2, 6});
  struct Bad {
    const char* what;
    std::vector<StudyCondition> conditions;
    Choices choices;
    const char* says;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Bad cases[] = {
      {"no conditions", {}, pair_of(1, 1), "1 to 5 conditions"},
      {"six conditions", std::vector<StudyCondition>(6, good), pair_of(1, 2), "1 to 5 conditions"},
      {"a condition it lacks", {good, good}, pair_of(1, 3), "condition 3 is chosen"},
      {"all pairs of one", {good}, all_pairs(), "all pairs needs two"},
      {"infinite value", {lists(DataType::Continuous, {1, inf}, {2, 3})}, pair_of(1, 1), "not a finite number"},
      // The largest single-precision number marks a missing value: named
      // in the user's words, not by a constant of the program.
      {"the missing-value mark", {lists(DataType::Continuous, {1, 3.4028234663852886e38}, {2, 3})}, pair_of(1, 1),
       "smaller in magnitude than 3.4028234663852886e+38 (the largest single-precision number, which marks a "
       "missing value): give such a number, or leave the case's value missing"},
      {"counts and values", {[&] { auto c = good_counts; c.negative = {1}; return c; }()}, pair_of(1, 1),
       "both case values and category counts"},
      {"counts of a continuous scale", {[&] { auto c = good_counts; c.type = DataType::Continuous; return c; }()},
       pair_of(1, 1), "must be rating"},
      {"counts of unequal length", {counts({1, 2, 3}, {1, 2, 3, 4})}, pair_of(1, 1), "one per category"},
      {"two categories", {counts({1, 2}, {2, 1})}, pair_of(1, 1), "3 to 20"},
      {"a fractional count", {counts({1, 2.5, 3}, {2, 1, 1})}, pair_of(1, 1), "whole number"},
      {"a negative count", {counts({1, -2, 3}, {2, 1, 1})}, pair_of(1, 1), "whole number"},
      {"pair in two forms", {good, good_counts}, pair_of(1, 2), "in one form"},
      {"all pairs with counts", {good, good, good_counts}, all_pairs(), "case values only"},
      {"test code", {good, good}, pair_of(1, 2, 4), "the test is 1"},
      {"TPF without FPF", {good, good}, pair_of(1, 2, 3), "needs its false-positive fraction"},
      {"TPF with FPF 1", {good, good}, pair_of(1, 2, 3, 1.0), "needs its false-positive fraction"},
      {"band the wrong way round", {good, good}, with_band(pair_of(1, 2), 0.3, 0.1), "0 <= F1 < F2 <= 1"},
      {"band past 1", {good}, with_band(pair_of(1, 1), 0.5, 1.5), "0 <= F1 < F2 <= 1"},
      {"an FPF to read past 1", {good}, with_reads(pair_of(1, 1), {0.1, 1.2}, {}, 10), "false-positive fraction to read"},
      {"a TPF to read that is no number", {good}, with_reads(pair_of(1, 1), {}, {NAN}, 10), "true-positive fraction to read"},
      {"negative resamples", {good}, with_reads(pair_of(1, 1), {0.1}, {}, -1), "bootstrap resamples"},
  };
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.what);
    Study s;
    s.title = "bad";
    s.conditions = b.conditions;
    std::string report = "left over";
    const results::Results r = analyze_study(s, b.choices, &report);
    ASSERT_EQ(r.analyses.size(), 1u);
    const results::Analysis& an = r.analyses[0];
    EXPECT_EQ(an.status, results::Status::Failed);
    ASSERT_EQ(an.notices.size(), 1u);
    EXPECT_EQ(an.notices[0].kind, results::NoticeKind::Error);
    EXPECT_NE(an.notices[0].text.find(b.says), std::string::npos) << an.notices[0].text;
    EXPECT_EQ(an.messages, std::vector<std::string>{an.notices[0].text});
    EXPECT_TRUE(report.empty());
  }
}

// Category counts of two conditions: analysed as two independent (unpaired)
// conditions, named by the study's own condition numbers.
TEST(InMemory, CountsOfAChosenPairKeepTheirConditionNumbers) {
  Study s;
  s.title = "Counts";
  for (int k = 0; k < 3; ++k) {
    StudyCondition c;
    c.description = "M" + std::to_string(k + 1);
    c.type = DataType::Rating;
    c.negative_counts = {30, 19, 8, 5, 2};
    c.positive_counts = {3, 6, 9, double(14 + 2 * k), 25};
    s.conditions.push_back(c);
  }
  const results::Results r = analyze_study(s, pair_of(3, 2));
  ASSERT_EQ(r.analyses.size(), 1u);
  const results::Analysis& an = r.analyses[0];
  EXPECT_EQ(an.datasets, (std::array<int, 2>{3, 2}));
  EXPECT_EQ(an.descriptions, (std::vector<std::string>{"M3", "M2"}));
  EXPECT_EQ(an.design, results::Design::Unpaired);
  EXPECT_EQ(an.status, results::Status::Ok);
  ASSERT_EQ(an.conditions.size(), 2u);
  // Condition 3's own fit is the fit of condition 3 alone.
  const results::Results alone = analyze_study(s, pair_of(3, 3));
  ASSERT_EQ(alone.analyses.at(0).conditions.size(), 1u);
  EXPECT_NEAR(an.conditions[0].a, alone.analyses[0].conditions[0].a, 1e-6);
  EXPECT_NEAR(an.conditions[0].b, alone.analyses[0].conditions[0].b, 1e-6);
}

// A paired fit whose correlation ends held at its bound of 0.9999 keeps its
// estimates and gets a warning notice; a fit inside the bounds gets none.
TEST(InMemory, ACorrelationHeldAtItsBoundIsAWarning) {
  // The same ratings twice: the two conditions agree on every case, so the
  // likelihood rises towards a correlation of 1 that the scoring may not
  // reach.
  Study s = study_of(read_file(kExamples / "paired_ratings.roc")).study;
  s.conditions[1].negative = s.conditions[0].negative;
  s.conditions[1].positive = s.conditions[0].positive;
  const results::Results same = analyze_study(s, pair_of(1, 2, 1));
  ASSERT_EQ(same.analyses.size(), 1u);
  const results::Analysis& an = same.analyses[0];
  ASSERT_EQ(an.status, results::Status::Ok);
  ASSERT_TRUE(an.correlation);
  int warnings = 0;
  for (const auto& [name, v] : {std::pair<std::string, double>{"Rn", an.correlation->rn}, {"Rs", an.correlation->rs}}) {
    const bool held = std::fabs(v) >= double(0.9999f);
    bool said = false;
    for (const results::Notice& n : an.notices)
      said = said || (n.kind == results::NoticeKind::Warning && n.text.rfind(name + " ended held at its bound", 0) == 0);
    EXPECT_EQ(said, held) << name << " = " << v;
    warnings += said;
  }
  EXPECT_GE(warnings, 1);
  EXPECT_FALSE(an.conditions.empty());

  const results::Results apart = analyze_study(study_of(read_file(kExamples / "paired_ratings.roc")).study,
                                               pair_of(1, 2, 1));
  ASSERT_TRUE(apart.analyses.at(0).correlation);
  EXPECT_LT(std::fabs(apart.analyses[0].correlation->rn), 0.99);
  EXPECT_TRUE(apart.analyses[0].notices.empty());
}

}  // namespace
}  // namespace talven::pipeline
