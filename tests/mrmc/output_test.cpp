// The writers of a reader study's results: the text report carries the
// analysis's figures, the JSON has exactly the documented keys with the
// figures at full precision (null where not finite), and the plot is
// well-formed SVG with a thin curve per reading, a bold one per modality
// and the legend's means and intervals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "mrmc/run.hpp"
#include "results/writers.hpp"
#include "mrmc_test_data.hpp"

namespace talven::mrmc {
namespace {

using nlohmann::ordered_json;

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(Report, CarriesTheFigures) {
  StudyRun run = run_study(testdata::franken(), {});
  ASSERT_EQ(run.error, "");
  const std::string text = report_text(run);
  const auto& a = run.analysis;
  for (double v : a.fom) EXPECT_NE(text.find(fmt::format("{:.4f}", v)), std::string::npos) << v;
  // The answer first: the difference, its interval, F and p of the analysis
  // with random readers and random cases.
  ASSERT_EQ(a.rrrc.differences.size(), 1u);
  const auto& d = a.rrrc.differences[0];
  const auto minus = [](double v) {
    const std::string t = fmt::format("{:.3f}", v);
    return t[0] == '-' ? "\u2212" + t.substr(1) : t;
  };
  const std::string answer =
      fmt::format("TREAT1 \u2212 TREAT2 = {} (95% CI {} to {}), F(1, {:.1f}) = {:.2f}, p = {:.3f} (random readers "
                  "and cases)\n",
                  minus(d.estimate), minus(d.ci.lower), minus(d.ci.upper), *a.rrrc.df2, a.rrrc.statistic, a.rrrc.p);
  const auto lines_from = text.find('\n') + 2;  // after the heading and its blank line
  EXPECT_EQ(text.substr(lines_from, answer.size()), answer) << text;
  // Tables at 4 decimals, never 8.
  EXPECT_EQ(text.find(fmt::format("{:.8f}", a.fom[0])), std::string::npos);
  const std::string expected[] = {
      "2 modalities x 4 readers x 100 cases (33 actually-negative, 67 actually-positive)",
      fmt::format("F = {:.4f} with 1 and {:.2f} degrees of freedom, p = {:.4f}", a.rrrc.statistic,
                  *a.rrrc.df2, a.rrrc.p),
      fmt::format("X2 = {:.5f} with 1 degrees of freedom, p = {:.4f}", a.frrc.statistic, a.frrc.p),
      // A component below 0.001 to 4 significant digits.
      fmt::format(" {:.7f}  correlation {:.4f}", a.components.cov2, a.components.corr2),
      fmt::format("{:.4f}", a.rrrc.modalities[0].ci.lower),
      "READER_3: TREAT1 - TREAT2",
      "Covariances: jackknife over cases",
  };
  for (const auto& e : expected) EXPECT_NE(text.find(e), std::string::npos) << e << "\n" << text;
}

// Three modalities: the answer is the F test, then a line per difference;
// a variance component below 0 has its note.
TEST(Report, ThreeModalitiesOpenWithTheFTestAndEachDifference) {
  ReaderStudy s = testdata::franken();
  // A third modality: the first with every score moved a little, case by
  // case, so that it differs from both.
  s.modalities.push_back("TREAT3");
  const std::size_t block = s.r() * s.c();
  for (std::size_t i = 0; i < block; ++i) s.scores.push_back(s.scores[i] + 0.37 * double(i % 7));
  StudyRun run = run_study(s, {});
  ASSERT_EQ(run.error, "");
  const std::string text = report_text(run);
  const auto& t = run.analysis.rrrc;
  ASSERT_EQ(t.differences.size(), 3u);
  const std::string opening = fmt::format("Modalities compared: F(2, {:.1f}) = {:.2f}, ", *t.df2, t.statistic);
  const auto from = text.find('\n') + 2;
  EXPECT_EQ(text.substr(from, opening.size()), opening) << text;
  const auto next = text.find('\n', from) + 1;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string line = "  " + t.differences[i].first + " \u2212 " + t.differences[i].second + " = ";
    EXPECT_NE(text.find(line, next), std::string::npos) << line;
    EXPECT_LT(text.find(line, next), text.find("Design:")) << line;
  }
  const auto& c = run.analysis.components;
  for (const auto& [name, v] : {std::pair{"Var(R)", c.var_r}, std::pair{"Var(T*R)", c.var_tr}})
    EXPECT_EQ(text.find(std::string("Note: ") + name + " is negative") != std::string::npos, v < 0) << name << " " << v;
  EXPECT_EQ(text.find("Note: Cov2 - Cov3 is negative") != std::string::npos, c.cov2 < c.cov3);
}

// The results table: its declared header, a row per modality and
// difference under each analysis, per reader's own difference and per
// reader and modality, the numbers at full precision.
TEST(Table, RowsPerModalityDifferenceAndReader) {
  StudyRun run = run_study(testdata::franken(), {});
  ASSERT_EQ(run.error, "");
  const std::string csv = results_table(run);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < csv.size();) {
    const std::size_t end = csv.find('\n', at);
    lines.push_back(csv.substr(at, end - at));
    at = end + 1;
  }
  std::string header;
  for (const auto& c : table_columns()) header += (header.empty() ? "" : ",") + std::string(c.name);
  EXPECT_EQ(lines[0], header);
  const auto& a = run.analysis;
  // 3 analyses x (2 modalities + 1 difference), 4 readers' differences, 4 x 2 figures.
  EXPECT_EQ(lines.size(), 1u + 3 * 3 + 4 + 8);
  EXPECT_EQ(count(csv, "\nreader,"), 8u);
  EXPECT_EQ(count(csv, "\nreader_difference,frrc,"), 4u);
  const auto& d = a.rrrc.differences[0];
  EXPECT_NE(csv.find(fmt::format("\ndifference,rrrc,,,TREAT1,TREAT2,{:.17g},{:.17g},{:.17g},{:.17g},{:.17g},{:.17g},{:.17g}\n",
                                 d.estimate, d.se, d.statistic, *d.df, d.p, d.ci.lower, d.ci.upper)),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find(fmt::format("\nreader,,TREAT2,{},,,{:.17g},", a.readers[3], a.fom[1 * 4 + 3])), std::string::npos)
      << csv;
  // Fixed readers: normal, no degrees of freedom.
  EXPECT_NE(csv.find("\ndifference,frrc,,,TREAT1,TREAT2,"), std::string::npos);
  for (const auto& c : table_columns()) EXPECT_GT(std::string(c.meaning).size(), 5u) << c.name;
}

TEST(Json, DocumentedKeysAndFullPrecision) {
  Options o;
  o.resampling = {CovMethod::Bootstrap, 50, 3, 1};
  StudyRun run = run_study(testdata::franken(), o);
  ASSERT_EQ(run.error, "");
  auto j = ordered_json::parse(to_json(run));
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"program", "version", "input", "form", "design", "fom",
                                            "cov", "bootstrap", "alpha", "readers", "modalities",
                                            "cases", "fom_table", "means", "components", "rrrc",
                                            "frrc", "rrfc", "notices", "error"}));
  EXPECT_TRUE(j["error"].is_null());
  EXPECT_EQ(j["cov"], "bootstrap");
  EXPECT_EQ(j["bootstrap"]["resamples"], 50);
  EXPECT_EQ(j["cases"]["negative"], 33);
  EXPECT_EQ(j["fom_table"].size(), 8u);
  EXPECT_EQ(j["fom_table"][5]["reader"], "READER_2");
  EXPECT_EQ(j["fom_table"][5]["modality"], "TREAT2");
  EXPECT_EQ(j["fom_table"][5]["fom"].get<double>(), run.analysis.fom[5]);
  EXPECT_EQ(j["rrrc"]["statistic"].get<double>(), run.analysis.rrrc.statistic);
  EXPECT_EQ(j["rrrc"]["df"][1].get<double>(), *run.analysis.rrrc.df2);
  EXPECT_EQ(j["frrc"]["readers"].size(), 4u);
  EXPECT_TRUE(j["frrc"]["differences"][0]["df"].is_null());  // normal
  EXPECT_EQ(j["components"]["or"]["cov3"].get<double>(), run.analysis.components.cov3);
  EXPECT_EQ(j["components"]["dbm"]["f"].get<double>(), run.analysis.dbm.f);
  const std::pair<const char*, const ModalityTest*> tests[] = {
      {"rrrc", &run.analysis.rrrc}, {"frrc", &run.analysis.frrc}, {"rrfc", &run.analysis.rrfc}};
  for (auto [k, m] : tests) {
    EXPECT_EQ(j[k]["differences"][0]["ci"][0].get<double>(), m->differences[0].ci.lower) << k;
    EXPECT_EQ(j[k]["p"].get<double>(), m->p) << k;
  }
}

// Two modalities read identically by identical readers: the figures do not
// vary, the error term is 0 and the statistics are undefined -- null in the
// JSON, "n/a" in the report, and a notice says why.
TEST(Json, UndefinedFiguresAreNull) {
  auto s = testdata::random_study(2, 2, 10, 10, 4, 5);
  const std::size_t c = s.c();
  for (std::size_t p = 1; p < 4; ++p)
    for (std::size_t k = 0; k < c; ++k) s.scores[p * c + k] = s.scores[k];
  StudyRun run = run_study(s, {});
  ASSERT_EQ(run.error, "");
  auto j = ordered_json::parse(to_json(run));
  EXPECT_TRUE(j["rrrc"]["statistic"].is_null());
  EXPECT_TRUE(j["rrrc"]["p"].is_null());
  ASSERT_EQ(j["notices"].size(), 1u);
  EXPECT_NE(j["notices"][0]["text"].get<std::string>().find("error term"), std::string::npos);
  EXPECT_NE(report_text(run).find("F = n/a"), std::string::npos);
}

// Studies in which no modality differs at all leave only the rounding of
// the sums in the mean squares: every test is undefined (null, "n/a") and
// one notice names them, whatever the number of readers.
TEST(Json, NoDifferenceAtAllIsUndefinedForAnyNumberOfReaders) {
  struct Case {
    const char* name;
    void (*make)(ReaderStudy&);
  } cases[] = {
      {"every rating tied", [](ReaderStudy& s) { std::fill(s.scores.begin(), s.scores.end(), 3.0); }},
      {"every reader perfect",
       [](ReaderStudy& s) {
         for (std::size_t at = 0; at < s.scores.size(); ++at) s.scores[at] = s.truth[at % s.c()] ? 5 : 1;
       }},
      {"one modality a copy of the other",
       [](ReaderStudy& s) {
         const std::size_t half = s.scores.size() / 2;
         std::copy(s.scores.begin(), s.scores.begin() + static_cast<long>(half),
                   s.scores.begin() + static_cast<long>(half));
       }},
  };
  for (const auto& c : cases)
    for (std::size_t readers : {3u, 4u, 5u, 7u}) {
      auto s = testdata::random_study(2, readers, 12, 9, 11, 5);
      c.make(s);
      StudyRun run = run_study(s, {});
      ASSERT_EQ(run.error, "") << c.name;
      auto j = ordered_json::parse(to_json(run));
      const std::string where = fmt::format("{}, {} readers", c.name, readers);
      for (const char* test : {"rrrc", "frrc", "rrfc"}) {
        EXPECT_TRUE(j[test]["statistic"].is_null()) << where << ": " << test << " " << j[test]["statistic"];
        EXPECT_TRUE(j[test]["p"].is_null()) << where << ": " << test;
        EXPECT_TRUE(j[test]["differences"][0]["p"].is_null()) << where << ": " << test;
      }
      EXPECT_TRUE(j["components"]["dbm"]["f"].is_null()) << where;
      ASSERT_EQ(j["notices"].size(), 1u) << where;
      EXPECT_EQ(j["notices"][0]["text"].get<std::string>(),
                "the error term of the random-readers test, the fixed-readers test, the fixed-cases test "
                "and the pseudovalue test is 0 (the figures do not vary beyond rounding): their statistic "
                "and p-value are not defined")
          << where;
    }
}

// The pseudovalue analysis is the jackknife's whatever the covariances; the
// report says so when they are not the jackknife's.
TEST(Report, PseudovalueBlockNamesTheJackknife) {
  const ReaderStudy s = testdata::random_study(2, 3, 12, 10, 6, 5);
  const std::string note = "(from the jackknife over cases, not from the";
  for (CovMethod m : {CovMethod::Jackknife, CovMethod::DeLong, CovMethod::Bootstrap}) {
    Options o;
    o.resampling = {m, 50, 1, 1};
    const StudyRun run = run_study(s, o);
    ASSERT_EQ(run.error, "");
    const std::string text = report_text(run);
    EXPECT_EQ(text.find(note) != std::string::npos, m != CovMethod::Jackknife) << cov_name(m);
    if (m != CovMethod::Jackknife) {
      EXPECT_NE(text.find(fmt::format("{} covariances above", m == CovMethod::DeLong ? "DeLong" : "bootstrap")),
                std::string::npos);
    }
  }
}

TEST(Plot, ReadersThinModalitiesBoldLegend) {
  StudyRun run = run_study(testdata::franken(), {});
  const std::string svg = to_svg(run);
  const std::string path = ::testing::TempDir() + "/mrmc_plot.svg";
  std::ofstream(path) << svg;
  ASSERT_EQ(std::system(("xmllint --noout " + path).c_str()), 0) << "not well-formed XML";
  EXPECT_EQ(count(svg, "stroke-width=\"1\" stroke-opacity=\"0.6\""), 8u);
  // Each modality bold once, in the colour analyze's plots give a test in
  // the same place.
  for (int m : {1, 2})
    EXPECT_EQ(count(svg, fmt::format("<polyline fill=\"none\" stroke=\"{}\" stroke-width=\"3.5\"",
                                     results::plot_colour(m))),
              1u);
  // The axes named as analyze's plot names them.
  EXPECT_EQ(count(svg, ">False-positive fraction (1 \u2212 specificity)<"), 1u);
  EXPECT_EQ(count(svg, ">True-positive fraction (sensitivity)<"), 1u);
  for (const auto& mi : run.analysis.rrrc.modalities)
    EXPECT_NE(svg.find(fmt::format("{}: {:.4f} ({:.4f}, {:.4f})", mi.modality, mi.mean, mi.ci.lower,
                                   mi.ci.upper)),
              std::string::npos);
}

TEST(Run, OptionsAreChecked) {
  struct Case {
    Options options;
    const char* says;
  };
  Options alpha, delong, boot, modal;
  alpha.alpha = 1.5;
  delong.fom = Fom::Binormal;
  delong.resampling.method = CovMethod::DeLong;
  boot.resampling = {CovMethod::Bootstrap, 1, 1, 1};
  modal.modalities = {"TREAT1", "TREAT9"};
  const Case cases[] = {{alpha, "--alpha 1.5"},
                        {delong, "--cov delong is for the empirical area only"},
                        {boot, "--boot 1 is too few"},
                        {modal, "--modalities: no modality \"TREAT9\""}};
  const auto s = testdata::franken();
  for (const auto& c : cases) {
    StudyRun run = run_study(s, c.options);
    EXPECT_NE(run.error.find(c.says), std::string::npos) << run.error;
  }
}

}  // namespace
}  // namespace talven::mrmc

namespace talven::mrmc {
namespace {

// The README and docs/GUIDE.md show the plot of the shipped example as the
// command line writes it (talven mrmc examples/franken_reader_study.csv
// --plot ...): the picture in docs/ is kept equal to it.
TEST(Plot, ShippedExampleAsTheReadmeShowsIt) {
  const StudyRun run = run_file("examples/franken_reader_study.csv", {});
  ASSERT_EQ(run.error, "");
  std::ifstream in("docs/franken_reader_study_roc.svg", std::ios::binary);
  ASSERT_TRUE(in) << "docs/franken_reader_study_roc.svg";
  const std::string shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(shipped, to_svg(run));
}

}  // namespace
}  // namespace talven::mrmc
