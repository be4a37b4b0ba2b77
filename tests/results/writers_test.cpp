// The writers of the results record: the ROC plot and the JSON results.
//
// Plot: the document is well-formed XML (xmllint), each fitted curve passes
// through the record's fitted values and its band through their bounds, the
// observed points are drawn where they lie, and a real renderer
// (rsvg-convert) turns it into a 600 x 600 PNG.  JSON: exactly the
// documented keys, full precision, null with a message in place of a number
// that is not finite, texts escaped.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <regex>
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

int shell(const std::string& cmd) {
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Run `talven analyze` in the current folder.
int analyze(std::vector<std::string> args) {
  args.insert(args.begin(), {"talven", "analyze"});
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  textio::FixedClock clock(2006, 12, 5, 13, 4, 5);
  return cli::run(int(argv.size()), argv.data(), out, err, clock);
}

// The "x,y" points of the element with the given id.
std::vector<std::pair<double, double>> points_of(const std::string& svg, const std::string& id) {
  const std::regex element("id=\"" + id + "\" points=\"([^\"]*)\"");
  std::smatch m;
  std::vector<std::pair<double, double>> pts;
  if (!std::regex_search(svg, m, element)) return pts;
  std::istringstream in(m[1].str());
  std::string pair;
  while (in >> pair) {
    const size_t comma = pair.find(',');
    pts.push_back({std::stod(pair.substr(0, comma)), std::stod(pair.substr(comma + 1))});
  }
  return pts;
}

bool has_vertex(const std::vector<std::pair<double, double>>& pts, double x, double y) {
  // Coordinates are written with three decimals.
  for (const auto& [px, py] : pts)
    if (std::fabs(px - x) <= 0.0006 && std::fabs(py - y) <= 0.0006) return true;
  return false;
}

// The examples analysed for their plots: one condition of ratings, paired
// ratings, and a partially paired continuous pair.
struct Example {
  std::string file;
  std::vector<std::string> options;
};
const Example kExamplesPlotted[] = {
    {"rating_one_test.roc", {}},
    {"paired_ratings.roc", {"--test", "bivariate"}},
    {"partially_paired.roc", {"--test", "tpf", "--fpf", "0.1"}},
};

TEST(Plot, PassesThroughTheFittedValuesIsWellFormedAndRenders) {
  WorkFolder work("plot");
  for (const Example& e : kExamplesPlotted) {
    SCOPED_TRACE(e.file);
    write_file(work.path() / e.file, read_file(kExamples / e.file));
    std::vector<std::string> args{e.file, "--quiet", "--json", "r.json", "--plot", "roc.svg"};
    args.insert(args.end(), e.options.begin(), e.options.end());
    ASSERT_EQ(analyze(args), cli::kAllFinal);
    const std::string svg = read_file(work.path() / "roc.svg");
    const json an = json::parse(read_file(work.path() / "r.json"))["analyses"][0];

    ASSERT_EQ(shell("xmllint --noout roc.svg"), 0) << "not well-formed XML";
    const auto& conds = an["conditions"];
    ASSERT_FALSE(conds.empty());
    for (size_t c = 0; c < conds.size(); ++c) {
      const std::string k = std::to_string(c + 1);
      const auto curve = points_of(svg, "curve-" + k);
      const auto band = points_of(svg, "band-" + k);
      ASSERT_GT(curve.size(), 100u);
      EXPECT_TRUE(has_vertex(curve, plot_x(0), plot_y(0)));
      EXPECT_TRUE(has_vertex(curve, plot_x(1), plot_y(1)));
      for (const json& p : conds[c]["fitted_curve"]) {
        const double x = plot_x(p["fpf"]);
        EXPECT_TRUE(has_vertex(curve, x, plot_y(p["tpf"]))) << p.dump();
        EXPECT_TRUE(has_vertex(band, x, plot_y(p["lower"]))) << p.dump();
        EXPECT_TRUE(has_vertex(band, x, plot_y(p["upper"]))) << p.dump();
      }
      // The curve runs from left to right.
      for (size_t i = 1; i < curve.size(); ++i) EXPECT_GE(curve[i].first, curve[i - 1].first);
      // Every observed point off the corners is a marker.
      for (const json& p : conds[c]["operating_points"]) {
        const double f = p["fpf"], t = p["tpf"];
        if ((f == 0 && t == 0) || (f == 1 && t == 1)) continue;
        char cx[64];
        std::snprintf(cx, sizeof cx, c == 0 ? "cx=\"%.3f\" cy=\"%.3f\"" : "x=\"%.3f\" y=\"%.3f\"",
                      c == 0 ? plot_x(f) : plot_x(f) - 4.5, c == 0 ? plot_y(t) : plot_y(t) - 4.5);
        EXPECT_NE(svg.find(cx), std::string::npos) << p.dump();
      }
      // The legend names the condition with Az +- SE.
      char az[64];
      std::snprintf(az, sizeof az, "Az = %.4f \u00b1 %.4f", conds[c]["az"].get<double>(),
                    conds[c]["se_az"].get<double>());
      EXPECT_NE(svg.find(an["descriptions"][c].get<std::string>() + ": " + az), std::string::npos);
    }
    for (const char* id : {"id=\"chance\"", "id=\"square\"", ">FPF<", ">TPF<", ">0.2<", ">0.8<"})
      EXPECT_NE(svg.find(id), std::string::npos) << id;

    ASSERT_EQ(shell("rsvg-convert -w 600 -h 600 roc.svg -o roc.png"), 0) << "rsvg-convert failed";
    const std::string png = read_file(work.path() / "roc.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // IHDR: width and height, big-endian, at bytes 16 and 20.
    auto be32 = [&](size_t at) {
      return (unsigned(uint8_t(png[at])) << 24) | (unsigned(uint8_t(png[at + 1])) << 16) |
             (unsigned(uint8_t(png[at + 2])) << 8) | unsigned(uint8_t(png[at + 3]));
    };
    EXPECT_EQ(be32(16), 600u);
    EXPECT_EQ(be32(20), 600u);
  }
}

// The plot shown in the README is the program's current output for its
// command.
TEST(Plot, TheReadmePictureIsTheProgramsOwn) {
  WorkFolder work("plot_readme");
  write_file(work.path() / "paired_ratings.roc", read_file(kExamples / "paired_ratings.roc"));
  ASSERT_EQ(analyze({"paired_ratings.roc", "--test", "bivariate", "--quiet", "--plot", "roc.svg"}), cli::kAllFinal);
  std::string committed = read_file(fs::path(TALVEN_SOURCE_DIR) / "docs" / "paired_ratings_roc.svg");
  ASSERT_FALSE(committed.empty());
  EXPECT_EQ(read_file(work.path() / "roc.svg"), committed);
}

// A record made by hand: texts that need escaping, and figures that are not
// finite.
Analysis odd_analysis() {
  Analysis an;
  an.datasets = {1, 2};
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
  an.conditions = {c, c};
  an.conditions[1].description = an.descriptions[1];
  an.correlation = Correlation{0.5, -std::numeric_limits<double>::infinity(), 0.1, 0.1, 0.2};
  an.test = Test{TestName::Area, 1.5, std::nullopt, 0.13, 0.065, std::nullopt, Interval{-0.1, 0.2}};
  return an;
}

TEST(Json, HasExactlyTheDocumentedKeys) {
  WorkFolder work("json_keys");
  write_file(work.path() / "p.roc", read_file(kExamples / "paired_ratings.roc"));
  ASSERT_EQ(analyze({"p.roc", "--quiet", "--json", "r.json", "--test", "area"}), cli::kAllFinal);
  // Parsed keeping the order of the keys as written.
  const nlohmann::ordered_json j = nlohmann::ordered_json::parse(read_file(work.path() / "r.json"));
  auto keys = [](const nlohmann::ordered_json& o) {
    std::vector<std::string> k;
    for (auto it = o.begin(); it != o.end(); ++it) k.push_back(it.key());
    return k;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(keys(j), (V{"program", "version", "input", "title", "analyses"}));
  const auto& an = j["analyses"][0];
  EXPECT_EQ(keys(an), (V{"datasets", "descriptions", "design", "status", "messages", "cases", "conditions",
                         "correlation", "test"}));
  EXPECT_EQ(keys(an["cases"]), (V{"negative", "positive"}));
  EXPECT_EQ(keys(an["cases"]["negative"]), (V{"paired", "only_1", "only_2"}));
  EXPECT_EQ(keys(an["conditions"][0]),
            (V{"a", "b", "se_a", "se_b", "corr_ab", "a_ci95", "b_ci95", "az", "se_az", "az_ci95", "cutoffs",
               "wilcoxon", "operating_points", "fitted_curve"}));
  EXPECT_EQ(keys(an["conditions"][0]["operating_points"][0]), (V{"fpf", "tpf"}));
  EXPECT_EQ(keys(an["conditions"][0]["fitted_curve"][0]), (V{"fpf", "tpf", "lower", "upper"}));
  EXPECT_EQ(an["conditions"][0]["fitted_curve"].size(), 26u);
  EXPECT_EQ(keys(an["correlation"]), (V{"rn", "rs", "se_rn", "se_rs", "corr_az"}));
  EXPECT_EQ(keys(an["test"]), (V{"name", "statistic", "df", "p_two_sided", "p_one_sided", "fpf", "ci95"}));
  EXPECT_EQ(j["program"], "talven");
  EXPECT_EQ(an["test"]["name"], "area");
  EXPECT_TRUE(an["test"]["df"].is_null());
  EXPECT_TRUE(an["test"]["fpf"].is_null());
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
  for (const char* where : {"conditions[0].b is not a finite number (NaN)", "conditions[1].se_a is not a finite number (infinite)",
                            "correlation.rs is not a finite number (infinite)"})
    EXPECT_NE(messages.find(where), std::string::npos) << where << " in " << messages;
  EXPECT_EQ(an["messages"].size(), 5u);  // b and se_a of both conditions, and Rs
  EXPECT_EQ(an["descriptions"][0], "A & <B>");
}

TEST(Plot, EscapesTextsAndShowsAnAnalysisWithoutEstimates) {
  WorkFolder work("plot_texts");
  write_file(work.path() / "odd.svg", to_svg(odd_analysis(), "Title <with> & \"quotes\""));
  EXPECT_EQ(shell("xmllint --noout odd.svg"), 0);
  Analysis failed;
  failed.status = Status::Degenerate;
  const std::string svg = to_svg(failed, "");
  write_file(work.path() / "failed.svg", svg);
  EXPECT_EQ(shell("xmllint --noout failed.svg"), 0);
  EXPECT_NE(svg.find("No fitted curve: degenerate data"), std::string::npos);
  EXPECT_EQ(svg.find("curve-1"), std::string::npos);
}

}  // namespace
}  // namespace talven::results
