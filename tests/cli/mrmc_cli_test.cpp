// talven mrmc FILE: the published Franken study analysed by the command
// gives the published figures in its JSON; the report, the JSON and the plot
// are written where the options say, one output at most on standard output;
// each option error ends with status 2 and its message, a study that is no
// crossed design with status 1 and "file:line: ..."; an iMRMC file gives the
// same analysis as the long table of the same readings; a reading without a
// finite binormal fit is named, and refused with --strict.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../sessions/harness.hpp"
#include "run_command.hpp"

namespace talven::cli {
namespace {

using namespace session::harness;
using testing::run_talven;
using nlohmann::json;

const fs::path kFranken = fs::path(TALVEN_SOURCE_DIR) / "tests" / "mrmc" / "data" / "franken.csv";

// The Franken readings (reader, modality, case, truth, rating) as the
// fixture's lines give them, split plainly.
std::vector<std::vector<std::string>> franken_rows() {
  std::istringstream in(read_file(kFranken));
  std::vector<std::vector<std::string>> rows;
  std::string line;
  std::getline(in, line);  // the column names
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream cells(line);
    for (std::string c; std::getline(cells, c, ',');) f.push_back(c);
    rows.push_back(f);
  }
  return rows;
}

// The same readings in the iMRMC form: a header, "BEGIN DATA:", the truth
// rows (reader -1) and one row per reading, reader,case,modality,score.
std::string franken_as_imrmc() {
  std::string text = "Franken et al. 1992, as an iMRMC file\nNR: 4\nN0: 33\nN1: 67\nNM: 2\nBEGIN DATA:\n";
  std::vector<std::string> truth_given;
  const auto rows = franken_rows();
  for (const auto& r : rows)
    if (std::find(truth_given.begin(), truth_given.end(), r[2]) == truth_given.end()) {
      truth_given.push_back(r[2]);
      text += "-1," + r[2] + ",truth," + r[3] + "\n";
    }
  for (const auto& r : rows) text += r[0] + "," + r[2] + "," + r[1] + "," + r[4] + "\n";
  return text;
}

// The published figures of the study (Franken et al. 1992 as the field's
// reference program analyses it: empirical area, jackknife covariances,
// Obuchowski-Rockette with Hillis's degrees of freedom), each given to
// `decimals` decimals and so met within half a unit of the last.
struct Published {
  const char* pointer;  // in the JSON results
  double value;
  int decimals;
};
const Published kPublished[] = {
    {"/fom_table/0/fom", 0.85345997, 8},  // READER_1, TREAT1
    {"/fom_table/1/fom", 0.86499322, 8},
    {"/fom_table/2/fom", 0.85730439, 8},
    {"/fom_table/3/fom", 0.81524197, 8},
    {"/fom_table/4/fom", 0.84961556, 8},  // READER_1, TREAT2
    {"/fom_table/5/fom", 0.84350972, 8},
    {"/fom_table/6/fom", 0.84011759, 8},
    {"/fom_table/7/fom", 0.81433740, 8},
    {"/means/0/mean", 0.84774989, 8},
    {"/means/1/mean", 0.83689507, 8},
    {"/components/mean_squares/t", 0.00023565, 8},
    {"/components/mean_squares/r", 0.00068406, 8},
    {"/components/mean_squares/tr", 0.00005020, 8},
    {"/components/or/var_r", 0.00003776, 8},
    {"/components/or/var_tr", -0.00071276, 8},
    {"/components/or/cov1", 0.00079168, 8},
    {"/components/or/cov2", 0.00048364, 8},
    {"/components/or/cov3", 0.00051251, 8},
    {"/components/or/var_error", 0.00152578, 8},
    {"/rrrc/statistic", 4.69, 2},
    {"/rrrc/df/1", 3.00, 2},
    {"/rrrc/p", 0.1188, 4},
    {"/rrrc/differences/0/estimate", 0.01085482, 8},
    {"/rrrc/differences/0/se", 0.00501, 5},
    {"/rrrc/differences/0/ci/0", -0.00509, 5},
    {"/rrrc/differences/0/ci/1", 0.02680, 5},
    {"/rrrc/modalities/0/se", 0.02440215, 8},
    {"/rrrc/modalities/0/df", 70.12, 2},
    {"/rrrc/modalities/0/ci/0", 0.79908282, 8},
    {"/rrrc/modalities/0/ci/1", 0.89641696, 8},
    {"/rrrc/modalities/1/se", 0.02356642, 8},
    {"/rrrc/modalities/1/df", 253.64, 2},
    {"/rrrc/modalities/1/ci/0", 0.79048429, 8},
    {"/rrrc/modalities/1/ci/1", 0.88330585, 8},
    {"/frrc/statistic", 0.32101, 5},
    {"/frrc/p", 0.5710, 4},
    {"/frrc/differences/0/se", 0.01916, 5},
    {"/frrc/differences/0/ci/0", -0.02670, 5},
    {"/frrc/differences/0/ci/1", 0.04840, 5},
    {"/rrfc/statistic", 4.69, 2},
    {"/rrfc/df/1", 3, 0},
    {"/rrfc/p", 0.1188, 4},
    {"/rrfc/differences/0/ci/0", -0.00509, 5},
    {"/rrfc/differences/0/ci/1", 0.02680, 5},
};

TEST(MrmcCommand, TheFrankenStudyGivesThePublishedFiguresAndItsThreeOutputs) {
  WorkFolder work("mrmc_franken");
  write_file(work.path() / "franken.csv", read_file(kFranken));
  const auto o = run_talven({"mrmc", "franken.csv", "--report", "r.txt", "--json", "r.json", "--plot", "r.svg"});
  ASSERT_EQ(o.status, kAllFinal) << o.err;
  EXPECT_EQ(o.out, "");  // the report has its file
  EXPECT_EQ(o.err, "");

  const json j = json::parse(read_file(work.path() / "r.json"));
  EXPECT_EQ(j["input"], "franken.csv");
  EXPECT_EQ(j["form"], "long table");
  EXPECT_EQ(j["fom"], "empirical");
  EXPECT_EQ(j["cov"], "jackknife");
  EXPECT_EQ(j["readers"], json({"READER_1", "READER_2", "READER_3", "READER_4"}));
  EXPECT_EQ(j["cases"], json({{"negative", 33}, {"positive", 67}}));
  EXPECT_EQ(j["fom_table"][0]["reader"], "READER_1");
  EXPECT_EQ(j["fom_table"][4]["modality"], "TREAT2");
  for (const Published& p : kPublished) {
    SCOPED_TRACE(p.pointer);
    const json& v = j.at(json::json_pointer(p.pointer));
    ASSERT_TRUE(v.is_number()) << v;
    EXPECT_LE(std::abs(v.get<double>() - p.value), 0.5 * std::pow(10.0, -p.decimals) + 1e-15) << v;
  }

  // The report carries the same figures, to 4 decimals (a component below
  // 0.001 to 4 significant digits), its answer first; LF line ends.
  const std::string report = read_file(work.path() / "r.txt");
  EXPECT_NE(report.find("\n\nTREAT1 \u2212 TREAT2 = 0.011 (95% CI \u22120.005 to 0.027), F(1, 3.0) = 4.69, p = 0.119 "
                        "(random readers and cases)\n"),
            std::string::npos)
      << report;
  for (const char* figure : {"0.8535", "0.8143", "0.0005125", "p = 0.1188", "(0.7991, 0.8964)"})
    EXPECT_NE(report.find(figure), std::string::npos) << figure;
  EXPECT_EQ(report.find('\r'), std::string::npos);

  // The plot: well-formed SVG naming both modalities.
  const std::string svg = read_file(work.path() / "r.svg");
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("TREAT1"), std::string::npos);
  EXPECT_NE(svg.find("TREAT2"), std::string::npos);
  EXPECT_EQ(std::system("xmllint --noout r.svg"), 0);
}

// Standard output holds the report by default, or the one output named '-';
// --quiet leaves it empty.
TEST(MrmcCommand, StandardOutputHoldsOneOutput) {
  WorkFolder work("mrmc_stdout");
  write_file(work.path() / "s.csv", read_file(kFranken));
  struct Row {
    std::vector<std::string> options;
    std::string starts;  // how standard output begins ("" for nothing)
  };
  const Row rows[] = {{{}, "TALVEN reader study: s.csv"},
                      {{"--report", "-"}, "TALVEN reader study: s.csv"},
                      {{"--json", "-"}, "{"},
                      {{"--plot", "-"}, "<?xml"},
                      {{"--quiet"}, ""},
                      {{"--quiet", "--json", "j.json"}, ""}};
  for (const Row& r : rows) {
    std::vector<std::string> args{"mrmc", "s.csv"};
    args.insert(args.end(), r.options.begin(), r.options.end());
    SCOPED_TRACE(args.size() > 2 ? args[2] : "(no option)");
    const auto o = run_talven(args);
    ASSERT_EQ(o.status, kAllFinal) << o.err;
    if (r.starts.empty()) {
      EXPECT_EQ(o.out, "");
    } else {
      EXPECT_EQ(o.out.rfind(r.starts, 0), 0u) << o.out.substr(0, 80);
    }
    if (r.starts == "{") {
      EXPECT_TRUE(json::accept(o.out));
    }
    if (r.starts == "<?xml") {
      EXPECT_EQ(o.out.find("</svg>"), o.out.size() - 7);
    }
    EXPECT_FALSE(fs::exists(work.path() / "-"));
  }
  EXPECT_TRUE(json::accept(read_file(work.path() / "j.json")));

  // No output replaces the study's own file.
  const auto o = run_talven({"mrmc", "s.csv", "--quiet", "--json", "s.csv"});
  EXPECT_EQ(o.status, kNotFinal);
  EXPECT_EQ(o.err, "talven: cannot write the JSON results to s.csv: it is the input file\n");
  EXPECT_EQ(read_file(work.path() / "s.csv"), read_file(kFranken));
}

// Each option error: status 2, its message first on standard error, nothing
// on standard output and no output file written.
TEST(MrmcCommand, EachOptionErrorEndsWithStatus2) {
  WorkFolder work("mrmc_options");
  write_file(work.path() / "s.csv", read_file(kFranken));
  write_file(work.path() / "s.imrmc", franken_as_imrmc());
  struct Row {
    std::vector<std::string> args;
    std::string says;  // the start of standard error
  };
  const Row rows[] = {
      {{"s.csv", "--fom", "roc"}, "talven: --fom: must be empirical or binormal"},
      {{"s.csv", "--cov", "obuchowski"}, "talven: --cov: must be jackknife, delong or bootstrap"},
      {{"s.csv", "--fom", "binormal", "--cov", "delong"},
       "talven mrmc: --cov delong is for the empirical area only: with --fom binormal use --cov jackknife or "
       "--cov bootstrap\n"},
      {{"s.csv", "--boot", "100"}, "talven mrmc: --boot applies to the bootstrap: add --cov bootstrap\n"},
      {{"s.csv", "--seed", "7"}, "talven mrmc: --seed applies to the bootstrap: add --cov bootstrap\n"},
      {{"s.csv", "--cov", "bootstrap", "--boot", "1"}, "talven: --boot: must be a whole number from 2 to"},
      {{"s.csv", "--cov", "bootstrap", "--boot", "20x"}, "talven: --boot: must be a whole number from 2 to"},
      {{"s.csv", "--cov", "bootstrap", "--seed", "-3"}, "talven: --seed: must be a whole number from 0 to"},
      {{"s.csv", "--alpha", "0"}, "talven: --alpha: must be a number between 0 and 1 (exclusive)"},
      {{"s.csv", "--alpha", "1"}, "talven: --alpha: must be a number between 0 and 1 (exclusive)"},
      {{"s.csv", "--alpha", "0.05x"}, "talven: --alpha: must be a number between 0 and 1 (exclusive)"},
      {{"s.csv", "--threads", "0"}, "talven: --threads: must be a whole number from 1 to 1024"},
      {{"s.csv", "--modalities", "TREAT1"}, "talven: --modalities: names at least 2 modalities to compare: A,B"},
      {{"s.csv", "--modalities", "TREAT1,TREAT1"}, "talven: --modalities: names modality \"TREAT1\" twice"},
      {{"s.csv", "--modalities", "TREAT1,TREAT3"},
       "talven mrmc: --modalities TREAT1,TREAT3: no modality \"TREAT3\" in the study (modalities: TREAT1, "
       "TREAT2) in s.csv\n"},
      {{"s.csv", "--reader", ""}, "talven: --reader: must name a column"},
      {{"s.csv", "--rating", "grade"},
       "talven: s.csv:1: no column \"grade\" (--value grade): the columns are reader, modality, case, truth, "
       "rating\n"},
      {{"s.imrmc", "--treatment", "modality"},
       "talven mrmc: --modality names a column of a long table; s.imrmc is an iMRMC file, whose columns are "
       "fixed\n"},
      {{"s.csv", "--json", "-", "--plot", "-"},
       "talven mrmc: --json - and --plot - would both write to standard output; give one of them a file\n"},
      {{"s.csv", "--report", "-", "--json", "-"},
       "talven mrmc: --report - and --json - would both write to standard output"},
      {{"s.csv", "--jsno", "r.json"}, "talven mrmc: unknown option '--jsno'; did you mean '--json'?\n"},
      {{"s.csv", "other.csv"}, "talven mrmc: unexpected argument 'other.csv'; the command takes one FILE\n"},
      {{}, "talven: FILE is required"},
  };
  for (const Row& r : rows) {
    std::vector<std::string> args{"mrmc"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    args.insert(args.end(), {"--plot", "p.svg"});
    if (std::find(r.args.begin(), r.args.end(), "--plot") != r.args.end()) args.resize(args.size() - 2);
    SCOPED_TRACE(r.says);
    const auto o = run_talven(args);
    EXPECT_EQ(o.status, kUsageError);
    EXPECT_EQ(o.err.rfind(r.says, 0), 0u) << o.err;
    EXPECT_NE(o.err.find("\n"), std::string::npos);
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(fs::exists(work.path() / "p.svg"));
  }
}

// A study that is not a crossed design, or cannot be read: status 1, the
// file and line (when there is one) and what is wrong; nothing written.
// A study that cannot be read or analysed ends with status 1, its message,
// and JSON results (when asked for) that hold the message as their error.
TEST(MrmcCommand, AStudyThatCannotBeAnalysedEndsWithStatus1) {
  WorkFolder work("mrmc_design");
  std::string two_truths = "reader,modality,case,truth,rating\n";
  std::string missing = two_truths;
  for (const char* reader : {"R1", "R2"})
    for (const char* modality : {"A", "B"})
      for (int k = 1; k <= 4; ++k) {
        const std::string row = std::string(reader) + "," + modality + ",c" + std::to_string(k) + "," +
                                (k > 2 ? "1" : "0") + "," + std::to_string(k) + "\n";
        // Reader R2 reads case c3 in modality B with the other truth, or
        // not at all.
        const bool odd = std::string(reader) == "R2" && std::string(modality) == "B" && k == 3;
        two_truths += odd ? "R2,B,c3,0,3\n" : row;
        if (!odd) missing += row;
      }
  write_file(work.path() / "truths.csv", two_truths);
  write_file(work.path() / "missing.csv", missing);
  struct Row {
    std::string file;
    std::string says;
  };
  const Row rows[] = {
      {"truths.csv",
       "talven: truths.csv:16: case \"c3\" is actually-positive on line 4 but actually-negative on line 16: a case "
       "has one truth on all its rows\n"},
      {"missing.csv",
       "talven: missing.csv: reader \"R2\" has no reading of case \"c3\" in modality \"B\" (the case is first read "
       "on line 4): every reader must read every case in every modality\n"},
      {"none.csv", "talven: none.csv: cannot open the input file (no such file)\n"},
      {".", "talven: .: cannot use the input file: it is a folder, not a file\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    const auto o = run_talven({"mrmc", r.file, "--json", "r.json"});
    EXPECT_EQ(o.status, kNotFinal);
    EXPECT_EQ(o.err, r.says);
    EXPECT_EQ(o.out, "");
    // The JSON results record the failure, as analyze's do.
    const json j = json::parse(read_file(work.path() / "r.json"));
    EXPECT_EQ(j["error"], r.says.substr(8, r.says.size() - 9));
    EXPECT_EQ(j["input"], r.file);
    EXPECT_TRUE(j["fom_table"].empty());
    fs::remove(work.path() / "r.json");
  }
}

// The iMRMC form of the same readings gives the same analysis.
TEST(MrmcCommand, AnImrmcFileGivesTheAnalysisOfItsLongTable) {
  WorkFolder work("mrmc_imrmc");
  write_file(work.path() / "s.csv", read_file(kFranken));
  write_file(work.path() / "s.imrmc", franken_as_imrmc());
  ASSERT_EQ(run_talven({"mrmc", "s.csv", "--quiet", "--json", "long.json"}).status, kAllFinal);
  const auto o = run_talven({"mrmc", "s.imrmc", "--quiet", "--json", "imrmc.json"});
  ASSERT_EQ(o.status, kAllFinal) << o.err;
  const json a = json::parse(read_file(work.path() / "long.json"));
  const json b = json::parse(read_file(work.path() / "imrmc.json"));
  EXPECT_EQ(b["form"], "iMRMC");
  EXPECT_EQ(b["readers"], a["readers"]);
  EXPECT_EQ(b["modalities"], a["modalities"]);
  EXPECT_EQ(b["cases"], a["cases"]);
  for (const Published& p : kPublished) {
    const json::json_pointer at(p.pointer);
    EXPECT_NEAR(b.at(at).get<double>(), a.at(at).get<double>(), 1e-12) << p.pointer;
  }
}

// The analysis options reach the analysis: the modalities compared, the
// level of the intervals, the bootstrap's resamples and seed (the same seed
// gives the same figures, another seed others).
TEST(MrmcCommand, TheAnalysisOptionsReachTheAnalysis) {
  WorkFolder work("mrmc_analysis_options");
  std::string three = read_file(kFranken);
  // A third modality: TREAT1's ratings again, under another name.
  for (const auto& r : franken_rows())
    if (r[1] == "TREAT1") three += r[0] + ",COPY," + r[2] + "," + r[3] + "," + r[4] + "\n";
  write_file(work.path() / "three.csv", three);
  auto json_of = [](std::vector<std::string> args) {
    args.insert(args.begin(), {"mrmc", "three.csv", "--quiet", "--json", "-"});
    const auto o = run_talven(args);
    EXPECT_EQ(o.status, kAllFinal) << o.err;
    return json::parse(o.out);
  };
  const json all = json_of({});
  EXPECT_EQ(all["modalities"], json({"TREAT1", "TREAT2", "COPY"}));
  const json two = json_of({"--modalities", "COPY,TREAT2"});
  EXPECT_EQ(two["modalities"], json({"COPY", "TREAT2"}));
  // COPY is TREAT1 again: the published comparison, with its sign turned.
  EXPECT_NEAR(two["rrrc"]["differences"][0]["estimate"].get<double>(), 0.01085482, 5e-9);
  EXPECT_NEAR(two["rrrc"]["p"].get<double>(), 0.1188, 5e-5);

  // The 90% interval is narrower than the 95% one, by the ratio of the t
  // quantiles with Hillis's 3.00 degrees of freedom (t(0.95; 3) = 2.353363,
  // t(0.975; 3) = 3.182446).
  const json a10 = json_of({"--modalities", "TREAT1,TREAT2", "--alpha", "0.1"});
  const json a05 = json_of({"--modalities", "TREAT1,TREAT2"});
  auto half_width = [](const json& j) {
    const json& ci = j["rrrc"]["differences"][0]["ci"];
    return (ci[1].get<double>() - ci[0].get<double>()) / 2;
  };
  EXPECT_DOUBLE_EQ(a10["alpha"].get<double>(), 0.1);
  EXPECT_NEAR(half_width(a10) / half_width(a05), 2.353363 / 3.182446, 1e-4);

  const std::vector<std::string> boot{"--cov", "bootstrap", "--boot", "40", "--seed", "11"};
  const json b1 = json_of(boot);
  const json b2 = json_of(boot);
  std::vector<std::string> other = boot;
  other.back() = "12";
  const json b3 = json_of(other);
  EXPECT_EQ(b1["bootstrap"], json({{"resamples", 40}, {"seed", 11}}));
  EXPECT_EQ(b1["components"], b2["components"]);
  EXPECT_NE(b1["components"]["or"]["var_error"], b3["components"]["or"]["var_error"]);
  // The figures of merit do not depend on the covariances' route.
  EXPECT_EQ(b1["fom_table"][0]["fom"], all["fom_table"][0]["fom"]);
}

// A reader whose ratings separate the truths has no finite binormal fit:
// the command names the reading and goes on, or fails with --strict.
TEST(MrmcCommand, ADegenerateBinormalFitIsNamedAndRefusedWithStrict) {
  WorkFolder work("mrmc_degenerate");
  std::string text = "reader,modality,case,truth,rating\n";
  for (const char* reader : {"R1", "R2", "R3"})
    for (const char* modality : {"A", "B"})
      for (int k = 0; k < 24; ++k) {
        const int truth = k % 2;
        // R1 in A rates negatives 1-2 and positives 4-5; the others overlap.
        const bool separating = std::string(reader) == "R1" && std::string(modality) == "A";
        const int rating = separating ? (truth ? 4 + k % 4 / 2 : 1 + k % 4 / 2)
                                      : 1 + (k * 7 + reader[1] * 3 + modality[0]) % 4 + truth;
        text += std::string(reader) + "," + modality + "," + std::to_string(k) + "," + std::to_string(truth) +
                "," + std::to_string(rating) + "\n";
      }
  write_file(work.path() / "d.csv", text);
  const auto plain = run_talven({"mrmc", "d.csv", "--fom", "binormal", "--threads", "2", "--json", "d.json"});
  ASSERT_EQ(plain.status, kAllFinal) << plain.err;
  EXPECT_NE(plain.err.find("talven: d.csv: reader \"R1\", modality \"A\": no finite binormal fit"),
            std::string::npos)
      << plain.err;
  const json j = json::parse(read_file(work.path() / "d.json"));
  EXPECT_EQ(j["fom_table"][0]["fom"].get<double>(), 1.0);  // perfect separation: the exact fit's area
  EXPECT_FALSE(j["notices"].empty());

  const auto strict = run_talven({"mrmc", "d.csv", "--fom", "binormal", "--strict", "--json", "s.json"});
  EXPECT_EQ(strict.status, kNotFinal);
  EXPECT_NE(strict.err.find("talven: --strict: "), std::string::npos) << strict.err;
  // The JSON records the failure with its message, and no figures.
  const json s = json::parse(read_file(work.path() / "s.json"));
  EXPECT_NE(s["error"].get<std::string>().find("--strict: "), std::string::npos) << s["error"];
  EXPECT_TRUE(s["fom_table"].empty());
}

}  // namespace
}  // namespace talven::cli
