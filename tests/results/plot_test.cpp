// The ROC plot.
//
// On the shipped examples: the document is well-formed XML (xmllint), each
// fitted curve passes through the record's fitted values and its band
// through their bounds, the band has a vertex at every point of the curve
// and holds the curve, the observed points are drawn where they lie, and a
// real renderer (rsvg-convert) turns it into a PNG of the document's size.
// On records made here: the band against the binormal bounds computed
// independently, the legend's entries, the drawing order, every text
// against its box and the document's edge as the renderer measures it
// (rsvg-convert --export-id gives a PNG of one element's extent), the
// subtitle of the caption option, and an analysis without final estimates.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <cmath>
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

// The start tag of the element with the given id ("" when there is none).
std::string element(const std::string& svg, const std::string& id) {
  const size_t at = svg.find("id=\"" + id + "\"");
  if (at == std::string::npos) return "";
  const size_t open = svg.rfind('<', at), close = svg.find('>', at);
  return svg.substr(open, close - open + 1);
}

double attribute(const std::string& tag, const std::string& name) {
  const std::regex a("\\s" + name + "=\"([-0-9.]+)\"");
  std::smatch m;
  if (!std::regex_search(tag, m, a)) ADD_FAILURE() << "no " << name << " in " << tag;
  return m.empty() ? 0 : std::stod(m[1].str());
}

// Where ROC space lies in the document: the rect with id "square".
struct Square {
  double left = 0, top = 0, side = 0;
  double x(double fpf) const { return left + side * fpf; }
  double y(double tpf) const { return top + side * (1 - tpf); }
  double fpf(double px) const { return (px - left) / side; }
  double tpf(double py) const { return 1 - (py - top) / side; }
};
Square square_of(const std::string& svg) {
  const std::string tag = element(svg, "square");
  return {attribute(tag, "x"), attribute(tag, "y"), attribute(tag, "width")};
}

// The "x,y" points of the element with the given id.
std::vector<std::pair<double, double>> points_of(const std::string& svg, const std::string& id) {
  const std::regex points("id=\"" + id + "\" points=\"([^\"]*)\"");
  std::smatch m;
  std::vector<std::pair<double, double>> pts;
  if (!std::regex_search(svg, m, points)) return pts;
  std::istringstream in(m[1].str());
  std::string pair;
  while (in >> pair) {
    const size_t comma = pair.find(',');
    pts.push_back({std::stod(pair.substr(0, comma)), std::stod(pair.substr(comma + 1))});
  }
  return pts;
}

bool has_vertex(const std::vector<std::pair<double, double>>& pts, double x, double y, double tol = 0.0006) {
  // Coordinates are written with three decimals.
  for (const auto& [px, py] : pts)
    if (std::fabs(px - x) <= tol && std::fabs(py - y) <= tol) return true;
  return false;
}

// The size of a PNG, from its IHDR chunk.
std::pair<unsigned, unsigned> png_size(const std::string& png) {
  if (png.size() < 24 || png.substr(0, 8) != std::string("\x89PNG\r\n\x1a\n", 8)) return {0, 0};
  auto be32 = [&](size_t at) {
    return (unsigned(uint8_t(png[at])) << 24) | (unsigned(uint8_t(png[at + 1])) << 16) |
           (unsigned(uint8_t(png[at + 2])) << 8) | unsigned(uint8_t(png[at + 3]));
  };
  return {be32(16), be32(20)};
}

// The width in pixels of one element as the renderer draws it.
double rendered_width(const std::string& file, const std::string& id) {
  EXPECT_EQ(shell("rsvg-convert --export-id=" + id + " " + file + " -o element.png"), 0) << id;
  return png_size(read_file(fs::current_path() / "element.png")).first;
}

// Lower-tail normal probability in extended precision.
double Phi(long double x) { return double(0.5L * std::erfc(-x / std::sqrt(2.0L))); }

// A fitted condition made here: the curve traced at deviates q from -6 to 6
// with the 26-point grid among them, the record's bounds at the grid.
Condition made_condition(const std::string& description, bool continuous, double a, double b) {
  Condition c;
  c.description = description;
  c.a = a;
  c.b = b;
  c.se_a = 0.21;
  c.se_b = 0.17;
  c.corr_ab = 0.45;
  c.az = Phi(a / std::sqrt(1.0L + b * b));
  c.se_az = 0.0437;
  if (continuous) c.wilcoxon = Wilcoxon{c.az, 0.04};
  c.operating_points = {{0, 0}, {0.1, 0.45}, {0.3, 0.7}, {0.6, 0.9}, {1, 1}};
  c.trace.push_back({0, 0});
  for (int i = 0; i <= 120; ++i) {
    const double q = -6.0 + 12.0 * i / 120;
    c.trace.push_back({Phi(q), Phi(a + b * q)});
  }
  c.trace.push_back({1, 1});
  return c;
}

Analysis made_analysis(const std::vector<std::string>& descriptions, const std::vector<bool>& continuous) {
  Analysis an;
  an.descriptions = descriptions;
  an.design = descriptions.size() == 1 ? Design::Single : Design::Paired;
  an.status = Status::Ok;
  an.negative = {descriptions.size() == 1 ? 0.0 : 55.0, descriptions.size() == 1 ? 60.0 : 0.0, 0};
  an.positive = {descriptions.size() == 1 ? 0.0 : 50.0, descriptions.size() == 1 ? 45.0 : 0.0, 0};
  for (size_t k = 0; k < descriptions.size(); ++k) {
    an.conditions.push_back(made_condition(descriptions[k], continuous[k], 1.0 + 0.4 * double(k), 0.8));
    an.observed.push_back({continuous[k], an.conditions.back().operating_points});
  }
  if (descriptions.size() == 2) an.test = results::Test{TestName::Bivariate, 5.1853, 2, 0.0748, {}, {}, {}};
  return an;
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
    {"paired_continuous.roc", {}},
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
    const Square sq = square_of(svg);
    EXPECT_EQ(sq.side, kSide);
    EXPECT_EQ(sq.left, kLeft);
    const auto& conds = an["conditions"];
    ASSERT_FALSE(conds.empty());
    for (size_t c = 0; c < conds.size(); ++c) {
      const std::string k = std::to_string(c + 1);
      const auto curve = points_of(svg, "curve-" + k);
      const auto band = points_of(svg, "band-" + k);
      ASSERT_GT(curve.size(), 100u);
      EXPECT_TRUE(has_vertex(curve, sq.x(0), sq.y(0)));
      EXPECT_TRUE(has_vertex(curve, sq.x(1), sq.y(1)));
      for (const json& p : conds[c]["fitted_curve"]) {
        const double x = sq.x(p["fpf"]);
        EXPECT_TRUE(has_vertex(curve, x, sq.y(p["tpf"]))) << p.dump();
        EXPECT_TRUE(has_vertex(band, x, sq.y(p["lower"]))) << p.dump();
        EXPECT_TRUE(has_vertex(band, x, sq.y(p["upper"]))) << p.dump();
      }
      // The curve runs from left to right.
      for (size_t i = 1; i < curve.size(); ++i) EXPECT_GE(curve[i].first, curve[i - 1].first);
      // The band has an upper and a lower vertex at every point of the curve
      // inside the square (its edges are as smooth as the curve), and the
      // curve lies between them (pixel y grows downwards).
      for (const auto& [x, y] : curve) {
        if (x <= sq.x(0) || x >= sq.x(1)) continue;
        std::vector<double> ys;
        for (const auto& [bx, by] : band)
          if (bx == x) ys.push_back(by);
        // (Near the corners several points of the curve share a pixel.)
        ASSERT_GE(ys.size(), 2u) << "at x = " << x;
        std::sort(ys.begin(), ys.end());
        ys = {ys.front(), ys.back()};
        EXPECT_LE(std::min(ys[0], ys[1]), y + 0.0005);
        EXPECT_GE(std::max(ys[0], ys[1]), y - 0.0005);
      }
      // Every observed point off the corners is a marker.
      for (const json& p : conds[c]["operating_points"]) {
        const double f = p["fpf"], t = p["tpf"];
        if ((f == 0 && t == 0) || (f == 1 && t == 1)) continue;
        char at[64];
        std::snprintf(at, sizeof at, c == 0 ? "cx=\"%.3f\" cy=\"%.3f\"" : "x=\"%.3f\" y=\"%.3f\"",
                      c == 0 ? sq.x(f) : sq.x(f) - 4.5, c == 0 ? sq.y(t) : sq.y(t) - 4.5);
        EXPECT_NE(svg.find(at), std::string::npos) << p.dump();
      }
      // The legend names the condition with Az +- SE.
      char az[64];
      std::snprintf(az, sizeof az, "Az \u00b1 SE = %.4f \u00b1 %.4f", conds[c]["az"].get<double>(),
                    conds[c]["se_az"].get<double>());
      EXPECT_NE(svg.find(">" + an["descriptions"][c].get<std::string>() + ": " + az + "<"), std::string::npos);
    }
    for (const char* text : {"id=\"chance\"", ">False-positive fraction (1 \u2212 specificity)<",
                             ">True-positive fraction (sensitivity)<", ">0.2<", ">0.8<"})
      EXPECT_NE(svg.find(text), std::string::npos) << text;

    ASSERT_EQ(shell("rsvg-convert roc.svg -o roc.png"), 0) << "rsvg-convert failed";
    const auto [w, h] = png_size(read_file(work.path() / "roc.png"));
    const std::string root = svg.substr(svg.find("<svg"), svg.find('>', svg.find("<svg")) - svg.find("<svg"));
    EXPECT_EQ(double(w), attribute(root, "width"));
    EXPECT_EQ(double(h), attribute(root, "height"));
  }
}

// The plot shown in docs/GUIDE.md is the program's current output for its
// command.
TEST(Plot, TheReadmePictureIsTheProgramsOwn) {
  WorkFolder work("plot_readme");
  write_file(work.path() / "paired_ratings.roc", read_file(kExamples / "paired_ratings.roc"));
  ASSERT_EQ(analyze({"paired_ratings.roc", "--test", "bivariate", "--quiet", "--plot", "roc.svg"}), cli::kAllFinal);
  std::string committed = read_file(fs::path(TALVEN_SOURCE_DIR) / "docs" / "paired_ratings_roc.svg");
  ASSERT_FALSE(committed.empty());
  EXPECT_EQ(read_file(work.path() / "roc.svg"), committed);
}

// Between the report's FPFs the band is the binormal pointwise 95% band,
// Phi(a + b q -+ 1.96 s) with s^2 = var a + 2 q cov(a, b) + q^2 var b, at
// the deviate q of each point of the trace.
TEST(Plot, TheBandIsTheBinormalBandAtEveryPointOfTheCurve) {
  const Analysis an = made_analysis({"A", "B"}, {false, false});
  const std::string svg = to_svg(an, "");
  const Square sq = square_of(svg);
  for (size_t k = 0; k < 2; ++k) {
    const Condition& c = an.conditions[k];
    const auto band = points_of(svg, "band-" + std::to_string(k + 1));
    const long double cov = (long double)c.corr_ab * c.se_a * c.se_b;
    for (int i = 0; i <= 120; ++i) {
      const long double q = -6.0L + 12.0L * i / 120;
      const long double s = std::sqrt(q * q * c.se_b * c.se_b + 2 * q * cov + (long double)c.se_a * c.se_a);
      const long double dev = c.a + c.b * q, z = (long double)double(1.96f);
      const double x = sq.x(Phi(q));
      EXPECT_TRUE(has_vertex(band, x, sq.y(Phi(dev - z * s)), 0.002)) << "lower at q = " << double(q);
      EXPECT_TRUE(has_vertex(band, x, sq.y(Phi(dev + z * s)), 0.002)) << "upper at q = " << double(q);
    }
  }
}

// Every band is drawn before every curve, and every curve before every
// condition's points: no band covers another condition's curve.
TEST(Plot, DrawsAllBandsThenAllCurvesThenAllPoints) {
  const std::string svg = to_svg(made_analysis({"A", "B"}, {false, true}), "Order");
  std::vector<size_t> band, curve, points;
  for (const char* k : {"1", "2"}) {
    band.push_back(svg.find(std::string("id=\"band-") + k + "\""));
    curve.push_back(svg.find(std::string("id=\"curve-") + k + "\""));
    points.push_back(svg.find(std::string("id=\"points-") + k + "\""));
  }
  for (const auto* ids : {&band, &curve, &points})
    for (size_t at : *ids) ASSERT_NE(at, std::string::npos);
  EXPECT_LT(*std::max_element(band.begin(), band.end()), *std::min_element(curve.begin(), curve.end()));
  EXPECT_LT(*std::max_element(curve.begin(), curve.end()), *std::min_element(points.begin(), points.end()));
}

// The legend says what each thing drawn is.
TEST(Plot, TheLegendSaysWhatIsDrawn) {
  struct Row {
    std::vector<std::string> descriptions;
    std::vector<bool> continuous;
    std::string points;  // the text of the markers' entry
  };
  const Row rows[] = {
      {{"Chest film"}, {false}, "Markers: observed operating points"},
      {{"Film", "Digital"}, {false, false}, "Markers: observed operating points"},
      {{"Marker X", "Marker Y"}, {true, true}, "Markers: observed operating points of the categorised data"},
      {{"Score", "Rating"}, {true, false}, "Markers: observed operating points (Score: of the categorised data)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.descriptions[0]);
    const Analysis an = made_analysis(r.descriptions, r.continuous);
    const std::string svg = to_svg(an, "Legend");
    for (size_t k = 0; k < r.descriptions.size(); ++k) {
      char az[64];
      std::snprintf(az, sizeof az, ": Az \u00b1 SE = %.4f \u00b1 %.4f<", an.conditions[k].az, an.conditions[k].se_az);
      EXPECT_NE(element(svg, "legend-" + std::to_string(k + 1)), "");
      EXPECT_NE(svg.find(">" + r.descriptions[k] + az), std::string::npos);
    }
    const bool one = r.descriptions.size() == 1;
    EXPECT_NE(svg.find(one ? ">Curve: binormal maximum-likelihood fit<" : ">Curves: binormal maximum-likelihood fits<"),
              std::string::npos);
    EXPECT_NE(svg.find(">" + r.points + "<"), std::string::npos);
    EXPECT_NE(svg.find(">Shading: pointwise 95% confidence band<"), std::string::npos);
    EXPECT_NE(svg.find(">Az \u00b1 SE: area under the curve \u00b1 its standard error<"), std::string::npos);
  }
}

// Every text of the legend ends inside its box, the box and the headings
// inside the document, as the renderer draws them; the widest 12-character
// descriptions and a 60-character title included.
TEST(Plot, EveryTextFitsItsBoxAndTheDocument) {
  WorkFolder work("plot_widths");
  struct Row {
    std::string title;
    std::vector<std::string> descriptions;
  };
  const Row rows[] = {
      {"Mammograms read twice: film and digital (invented data)", {"Film", "Digital"}},
      {std::string(60, 'W'), {"WWWWWWWWWWWW", "MMMMMMMMMMMM"}},
      {std::string(60, 'm'), {"@@@@@@@@@@@@", "%%%%%%%%%%%%"}},
      {"\u00c4rztliche Befunde \u00c4\u00d6\u00dc", {"\u00c4\u00d6\u00dc\u00c4\u00d6\u00dc\u00c4\u00d6\u00dc\u00c4\u00d6\u00dc",
                                                     "\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.descriptions[0]);
    const Analysis an = made_analysis(r.descriptions, {true, true});
    const std::string svg = to_svg(an, r.title, PlotOptions{true});
    write_file(work.path() / "p.svg", svg);
    ASSERT_EQ(shell("xmllint --noout p.svg"), 0);
    const std::string root = svg.substr(svg.find("<svg"), svg.find('>', svg.find("<svg")) - svg.find("<svg"));
    const double width = attribute(root, "width");
    const std::string box = element(svg, "legend-box");
    const double box_right = attribute(box, "x") + attribute(box, "width");
    EXPECT_LE(box_right, width);
    for (const char* id : {"legend-1", "legend-2", "legend-fit", "legend-points", "legend-band", "legend-se"}) {
      const std::string tag = element(svg, id);
      ASSERT_NE(tag, "") << id;
      EXPECT_LE(attribute(tag, "x") + rendered_width("p.svg", id), box_right) << id;
    }
    // Headings are centred on their x: half their width on either side.
    for (const char* id : {"title", "title-2", "subtitle", "subtitle-2"}) {
      const std::string tag = element(svg, id);
      if (tag.empty()) continue;
      const double half = rendered_width("p.svg", id) / 2, x = attribute(tag, "x");
      EXPECT_GE(x - half, 0) << id;
      EXPECT_LE(x + half, width) << id;
      // Above the square.
      EXPECT_LT(attribute(tag, "y"), square_of(svg).top) << id;
    }
  }
}

// The caption option's subtitle: the design, the cases and the test.
TEST(Plot, TheCaptionGivesDesignCasesAndTest) {
  struct Row {
    Design design;
    CaseCounts negative, positive;
    std::optional<results::Test> test;
    std::string says;
  };
  const Row rows[] = {
      {Design::Single, {0, 60, 0}, {0, 45, 0}, std::nullopt, "60 actually-negative and 45 actually-positive cases"},
      {Design::Paired, {55, 0, 0}, {50, 0, 0}, results::Test{TestName::Bivariate, 5.18534, 2, 0.07478, {}, {}, {}},
       "Paired: 55 actually-negative and 50 actually-positive cases; bivariate chi-square = 5.1853 (2 df), p = 0.0748"},
      {Design::PartiallyPaired, {40, 5, 3}, {38, 4, 3}, results::Test{TestName::Area, -1.5, {}, 0.1336, 0.0668, {}, {}},
       "Partially paired: 48 actually-negative cases (40 paired) and 45 actually-positive (38 paired); area test z = "
       "-1.5000, two-sided p = 0.1336"},
      {Design::Unpaired, {0, 30, 25}, {0, 28, 30}, results::Test{TestName::Tpf, 2.5, {}, 0.00001, 0.000005, 0.1, {}},
       "Unpaired: 30 and 25 actually-negative, 28 and 30 actually-positive cases; TPF test at FPF 0.1: z = 2.5000, "
       "two-sided p < 0.0001"},
  };
  for (const Row& r : rows) {
    Analysis an = made_analysis(r.design == Design::Single ? std::vector<std::string>{"A"} : std::vector<std::string>{"A", "B"},
                                {false, false});
    an.design = r.design;
    an.negative = r.negative;
    an.positive = r.positive;
    an.test = r.test;
    std::string subtitle;
    const std::string svg = to_svg(an, "T", PlotOptions{true});
    for (const char* id : {"subtitle", "subtitle-2"}) {
      const std::string tag = element(svg, id);
      if (tag.empty()) continue;
      const size_t from = svg.find(tag) + tag.size();
      subtitle += (subtitle.empty() ? "" : " ") + svg.substr(from, svg.find("</text>", from) - from);
    }
    EXPECT_EQ(std::regex_replace(subtitle, std::regex("&lt;"), "<"), r.says);
    // Off by default.
    EXPECT_EQ(to_svg(an, "T").find("subtitle"), std::string::npos);
  }
}

// Degenerate data have no curve, but their observed points are drawn and
// the caption says why there is no curve.
TEST(Plot, DegenerateDataShowTheirPointsAndTheReason) {
  WorkFolder work("plot_degenerate");
  write_file(work.path() / "separated.roc",
             "Separated\r\nVEN\r\n\"Marker\"\r\nCLL\r\n1\r\n2\r\n3\r\n4\r\n*\r\n5\r\n6\r\n7\r\n8\r\n*\r\n");
  ASSERT_EQ(analyze({"separated.roc", "--quiet", "--plot", "roc.svg"}), cli::kNotFinal);
  const std::string svg = read_file(work.path() / "roc.svg");
  ASSERT_EQ(shell("xmllint --noout roc.svg"), 0);
  EXPECT_EQ(svg.find("curve-1"), std::string::npos);
  EXPECT_EQ(svg.find("band-1"), std::string::npos);
  // Perfect separation: the one observed point off the corners is (0, 1).
  const Square sq = square_of(svg);
  char at[64];
  std::snprintf(at, sizeof at, "cx=\"%.3f\" cy=\"%.3f\"", sq.x(0), sq.y(1));
  const size_t points = svg.find("id=\"points-1\"");
  ASSERT_NE(points, std::string::npos);
  EXPECT_NE(svg.find(at, points), std::string::npos);
  const std::string caption = element(svg, "caption");
  ASSERT_NE(caption, "");
  const size_t from = svg.find(caption) + caption.size();
  EXPECT_EQ(svg.substr(from, svg.find("</text>", from) - from).rfind("No fitted curve: degenerate data. Marginal", 0), 0u);
  EXPECT_EQ(svg.find("This analysis was not run"), std::string::npos);  // "No fitted curve" says so
  EXPECT_NE(svg.find(">Marker<"), std::string::npos);
  EXPECT_NE(svg.find(">Markers: observed operating points of the categorised data<"), std::string::npos);
  EXPECT_EQ(svg.find("Az \u00b1 SE"), std::string::npos);
  ASSERT_EQ(shell("rsvg-convert roc.svg -o roc.png"), 0);
}

// A record made by hand: texts that need escaping, and figures that are not
// finite.
TEST(Plot, EscapesTextsAndShowsAnAnalysisWithoutEstimates) {
  WorkFolder work("plot_texts");
  Analysis odd = made_analysis({"A & <B>", "\"C\" \x01\xff \u00c4"}, {false, false});
  odd.conditions[0].b = std::nan("");
  const std::string svg = to_svg(odd, "Title <with> & \"quotes\"");
  write_file(work.path() / "odd.svg", svg);
  EXPECT_EQ(shell("xmllint --noout odd.svg"), 0);
  // Well-formed UTF-8 is kept; a control character and a stray byte are not.
  EXPECT_NE(svg.find(">&quot;C&quot; ?? \u00c4: Az"), std::string::npos);
  EXPECT_NE(svg.find(">A &amp; &lt;B&gt;: Az"), std::string::npos);
  Analysis failed;
  failed.status = Status::Degenerate;
  const std::string empty = to_svg(failed, "");
  write_file(work.path() / "failed.svg", empty);
  EXPECT_EQ(shell("xmllint --noout failed.svg"), 0);
  EXPECT_NE(empty.find("No fitted curve: degenerate data"), std::string::npos);
  EXPECT_EQ(empty.find("curve-1"), std::string::npos);
}

// The simultaneous band: the pointwise band's construction with the
// Working-Hotelling constant sqrt(chi2_2(0.95)) = sqrt(-2 ln 0.05) in place
// of 1.96, at every point of the trace, and the legend says which band.
TEST(Plot, TheSimultaneousBandUsesTheWorkingHotellingConstant) {
  const Analysis an = made_analysis({"A"}, {false});
  PlotOptions o;
  o.band = PlotBand::Simultaneous;
  const std::string svg = to_svg(an, "", o);
  const Square sq = square_of(svg);
  const Condition& c = an.conditions[0];
  const auto band = points_of(svg, "band-1");
  const long double cov = (long double)c.corr_ab * c.se_a * c.se_b, k = std::sqrt(-2 * std::log(0.05L));
  EXPECT_NEAR(double(k), 2.4477, 5e-5);
  for (int i = 1; i < 120; ++i) {
    const long double q = -6.0L + 12.0L * i / 120;
    const long double s = std::sqrt(q * q * c.se_b * c.se_b + 2 * q * cov + (long double)c.se_a * c.se_a);
    const long double dev = c.a + c.b * q;
    const double x = sq.x(Phi(q));
    EXPECT_TRUE(has_vertex(band, x, sq.y(Phi(dev - k * s)), 0.002)) << "lower at q = " << double(q);
    EXPECT_TRUE(has_vertex(band, x, sq.y(Phi(dev + k * s)), 0.002)) << "upper at q = " << double(q);
  }
  EXPECT_NE(svg.find(">Shading: simultaneous 95% confidence band of the whole curve (Working\u2013Hotelling)<"),
            std::string::npos);
  EXPECT_EQ(svg.find("pointwise"), std::string::npos);
}

// A data set has one colour in every plot of a run, whatever its place in
// the pair; data sets 1 and 2 keep the colours of earlier plots.
TEST(Plot, EachDataSetKeepsItsColourInEveryPlot) {
  auto fill_of = [](const std::string& svg, const std::string& id) {
    const std::regex f("fill=\"(#[0-9a-f]{6})\"");
    std::smatch m;
    const std::string tag = element(svg, id);
    return std::regex_search(tag, m, f) ? m[1].str() : std::string();
  };
  Analysis an = made_analysis({"A", "B"}, {false, false});
  std::map<int, std::set<std::string>> colours;  // data set -> colours drawn
  for (const std::array<int, 2> pair : {std::array{1, 2}, {1, 3}, {3, 2}, {2, 5}, {4, 1}}) {
    an.datasets = pair;
    const std::string svg = to_svg(an, "");
    for (int k = 0; k < 2; ++k) {
      colours[pair[size_t(k)]].insert(fill_of(svg, "band-" + std::to_string(k + 1)));
      colours[pair[size_t(k)]].insert(fill_of(svg, "points-" + std::to_string(k + 1)));
    }
  }
  std::set<std::string> all;
  for (const auto& [set, cs] : colours) {
    EXPECT_EQ(cs.size(), 1u) << "data set " << set;
    all.insert(*cs.begin());
  }
  EXPECT_EQ(all.size(), 5u);  // five data sets, five colours
  EXPECT_EQ(*colours[1].begin(), "#1f5fa8");
  EXPECT_EQ(*colours[2].begin(), "#c0392b");
  // A single data set alone has its own colour too.
  Analysis one = made_analysis({"C"}, {false});
  one.datasets = {3, 3};
  EXPECT_EQ(fill_of(to_svg(one, ""), "band-1"), *colours[3].begin());
}

// The figures read off the fitted curve: a diamond at each, with its
// interval upright (TPF at an FPF) or across (FPF at a TPF), and a legend
// entry; none without them.
TEST(Plot, FiguresReadOffTheCurveAreDiamondsWithTheirIntervals) {
  Analysis an = made_analysis({"A"}, {false});
  EXPECT_EQ(to_svg(an, "").find("reads-1"), std::string::npos);
  CurveReads r;
  r.binormal_tpf_at_fpf = {{0.1, 0.62, Interval{0.5, 0.72}}};
  r.binormal_fpf_at_tpf = {{0.9, 0.45, Interval{0.3, 0.6}}};
  an.conditions[0].reads = r;
  const std::string svg = to_svg(an, "");
  const Square sq = square_of(svg);
  const size_t at = svg.find("id=\"reads-1\"");
  ASSERT_NE(at, std::string::npos);
  const std::string group = svg.substr(at, svg.find("</g>", at) - at);
  char want[160];
  std::snprintf(want, sizeof want, "x1=\"%.3f\" y1=\"%.3f\" x2=\"%.3f\" y2=\"%.3f\"", sq.x(0.1), sq.y(0.5), sq.x(0.1),
                sq.y(0.72));
  EXPECT_NE(group.find(want), std::string::npos) << want;
  std::snprintf(want, sizeof want, "x1=\"%.3f\" y1=\"%.3f\" x2=\"%.3f\" y2=\"%.3f\"", sq.x(0.3), sq.y(0.9), sq.x(0.6),
                sq.y(0.9));
  EXPECT_NE(group.find(want), std::string::npos) << want;
  std::snprintf(want, sizeof want, "points=\"%.3f,%.3f ", sq.x(0.1), sq.y(0.62) - 6);
  EXPECT_NE(group.find(want), std::string::npos) << want;
  std::snprintf(want, sizeof want, "points=\"%.3f,%.3f ", sq.x(0.45), sq.y(0.9) - 6);
  EXPECT_NE(group.find(want), std::string::npos) << want;
  EXPECT_NE(svg.find(">Diamonds: the fitted curve read at the fractions asked for, with 95% intervals<"),
            std::string::npos);
  // Drawn over the points, so that no marker hides them.
  EXPECT_GT(at, svg.find("id=\"points-1\""));
}

}  // namespace
}  // namespace talven::results
