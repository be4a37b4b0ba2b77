// What analyze and mrmc write for a reader of the results: the summary on
// standard output by default (the full report only with --report), the
// results table (--table) with the numbers of the JSON, and the plot as
// SVG, PNG or PDF at the size and with the title asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../sessions/harness.hpp"
#include "mrmc/run.hpp"
#include "results/writers.hpp"
#include "run_command.hpp"

namespace talven::cli {
namespace {

using namespace session::harness;
using json = nlohmann::json;
using testing::Outcome;
constexpr auto talven = testing::run_talven;

const fs::path kFranken = fs::path(TALVEN_SOURCE_DIR) / "examples" / "franken_reader_study.csv";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The cells of a CSV line (a quoted cell may hold commas and doubled quotes).
std::vector<std::string> cells_of(const std::string& line) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      cells.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      cells.emplace_back();
    } else {
      cells.back() += c;
    }
  }
  return cells;
}

// A CSV table as rows of column name -> cell, after checking that its
// header is `columns` in their order.
template <class Columns>
std::vector<std::map<std::string, std::string>> table_rows(const std::string& csv, const Columns& columns) {
  const std::vector<std::string> lines = lines_of(csv);
  std::vector<std::map<std::string, std::string>> rows;
  if (lines.empty()) {
    ADD_FAILURE() << "an empty table";
    return rows;
  }
  std::vector<std::string> names;
  for (const auto& c : columns) names.push_back(c.name);
  EXPECT_EQ(cells_of(lines[0]), names);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> cells = cells_of(lines[i]);
    EXPECT_EQ(cells.size(), names.size()) << lines[i];
    std::map<std::string, std::string> row;
    for (std::size_t k = 0; k < std::min(cells.size(), names.size()); ++k) row[names[k]] = cells[k];
    rows.push_back(row);
  }
  return rows;
}

// A cell's number, exactly as the table wrote it (17 significant digits
// read back give the double).
double number(const std::string& cell) {
  EXPECT_FALSE(cell.empty());
  return cell.empty() ? 0.0 : std::stod(cell);
}

// `format` written with its numbers (printf's forms).
template <class... Numbers>
std::string written(const char* format, Numbers... numbers) {
  char buf[256];
  std::snprintf(buf, sizeof buf, format, numbers...);
  return buf;
}

// The width and height of a PNG, from its IHDR chunk.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::string& png) {
  if (png.size() < 24) return {0, 0};
  auto word = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(png[at + i]);
    return v;
  };
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  return {word(16), word(20)};
}

// The root element's width of an SVG document.
double svg_width(const std::string& svg) {
  std::smatch m;
  static const std::regex width("<svg[^>]* width=\"([0-9.]+)\"");
  return std::regex_search(svg, m, width) ? std::stod(m[1]) : 0.0;
}

TEST(Publish, TheSummaryIsOnStandardOutputAndTheReportOnlyWithReport) {
  WorkFolder work("publish_summary");
  write_file(work.path() / "p.roc", read_file(kExamples / "paired_ratings.roc"));
  write_file(work.path() / "three.roc", read_file(kExamples / "three_tests.roc"));

  const Outcome summary = talven({"analyze", "p.roc"});
  ASSERT_EQ(summary.status, kAllFinal) << summary.err;
  const Outcome shown = talven({"analyze", "p.roc", "--report", "-"});
  ASSERT_EQ(shown.status, kAllFinal) << shown.err;
  const Outcome filed = talven({"analyze", "p.roc", "--report", "r.txt"});
  ASSERT_EQ(filed.status, kAllFinal) << filed.err;
  const json j = json::parse(talven({"analyze", "p.roc", "--quiet", "--json", "-"}).out);
  const json& an = j["analyses"][0];

  // The report is the one --report writes to a file, and holds no summary;
  // beside a report file, standard output holds the summary.
  EXPECT_NE(shown.out.find("Final Estimates of the Binormal ROC Parameters"), std::string::npos);
  EXPECT_EQ(read_file(work.path() / "r.txt"), shown.out);
  EXPECT_EQ(shown.out.find("Tests (Az"), std::string::npos);
  EXPECT_EQ(filed.out, summary.out);
  EXPECT_EQ(summary.out.find("Final Estimates"), std::string::npos) << summary.out;

  // A line per test with its Az, its empirical area and DeLong's interval as
  // the JSON holds them, and the comparison with its p.
  for (const json& c : an["conditions"]) {
    const json& e = c["empirical"];
    const std::string az = written("Az = %.4f", c["az"].get<double>());
    const std::string area = written("empirical area = %.4f (95%% CI %.4f to %.4f)", e["area"].get<double>(),
                                     e["ci95_delong"][0].get<double>(), e["ci95_delong"][1].get<double>());
    EXPECT_NE(summary.out.find(az), std::string::npos) << az << "\n" << summary.out;
    EXPECT_NE(summary.out.find(area), std::string::npos) << area << "\n" << summary.out;
  }
  const std::string p = results::p_text(an["delong"]["p_two_sided"].get<double>());
  EXPECT_NE(summary.out.find(p), std::string::npos) << p << "\n" << summary.out;

  // Another output on standard output, or --quiet, leaves the summary out.
  EXPECT_EQ(talven({"analyze", "p.roc", "--quiet"}).out, "");
  EXPECT_EQ(json::parse(talven({"analyze", "p.roc", "--json", "-"}).out), j);
  EXPECT_EQ(talven({"analyze", "p.roc", "--table", "-"}).out.rfind("row,", 0), 0u);

  // Three tests with --all --each: one screen.
  const Outcome three = talven({"analyze", "three.roc", "--all", "--each"});
  ASSERT_EQ(three.status, kAllFinal) << three.err;
  EXPECT_LE(lines_of(three.out).size(), 24u) << three.out;
}

TEST(Publish, TheResultsTableHoldsTheNumbersOfTheJson) {
  WorkFolder work("publish_table");
  write_file(work.path() / "p.roc", read_file(kExamples / "paired_ratings.roc"));
  write_file(work.path() / "f.csv", read_file(kFranken));

  // analyze: a row per condition and a row per comparison.
  ASSERT_EQ(talven({"analyze", "p.roc", "--quiet", "--table", "t.csv", "--json", "r.json"}).status, kAllFinal);
  const json an = json::parse(read_file(work.path() / "r.json"))["analyses"][0];
  const auto rows = table_rows(read_file(work.path() / "t.csv"), results::table_columns());
  std::size_t conditions = 0, comparisons = 0;
  for (const auto& row : rows) {
    if (row.at("row") == "condition") {
      const json& c = an["conditions"][conditions++];
      EXPECT_EQ(number(row.at("az")), c["az"].get<double>());
      EXPECT_EQ(number(row.at("se_az")), c["se_az"].get<double>());
      EXPECT_EQ(number(row.at("empirical_area")), c["empirical"]["area"].get<double>());
      EXPECT_EQ(number(row.at("empirical_lower")), c["empirical"]["ci95_delong"][0].get<double>());
    } else if (row.at("row") == "comparison") {
      ++comparisons;
      const json& t = row.at("test") == "delong" ? an["delong"] : an["test"];
      EXPECT_EQ(row.at("datasets"), "1 2");
      EXPECT_EQ(number(row.at("p")), t["p_two_sided"].get<double>()) << row.at("test");
      EXPECT_EQ(number(row.at("upper")), t["ci95"][1].get<double>()) << row.at("test");
    }
  }
  EXPECT_EQ(conditions, 2u);
  EXPECT_EQ(comparisons, 2u);

  // mrmc: a row per modality and difference of each analysis, per reader.
  ASSERT_EQ(talven({"mrmc", "f.csv", "--quiet", "--table", "m.csv", "--json", "m.json"}).status, kAllFinal);
  const json m = json::parse(read_file(work.path() / "m.json"));
  const auto mrows = table_rows(read_file(work.path() / "m.csv"), mrmc::table_columns());
  std::size_t modalities = 0, differences = 0;
  for (const auto& row : mrows) {
    if (row.at("analysis") != "rrrc") continue;
    if (row.at("row") == "modality") {
      const json& mi = m["rrrc"]["modalities"][modalities++];
      EXPECT_EQ(row.at("modality"), mi["modality"].get<std::string>());
      EXPECT_EQ(number(row.at("estimate")), mi["mean"].get<double>());
      EXPECT_EQ(number(row.at("lower")), mi["ci"][0].get<double>());
    } else if (row.at("row") == "difference") {
      const json& d = m["rrrc"]["differences"][differences++];
      EXPECT_EQ(row.at("first"), d["first"].get<std::string>());
      EXPECT_EQ(number(row.at("estimate")), d["estimate"].get<double>());
      EXPECT_EQ(number(row.at("p")), d["p"].get<double>());
    }
  }
  EXPECT_EQ(modalities, 2u);
  EXPECT_EQ(differences, 1u);
  const std::size_t readers = std::count_if(mrows.begin(), mrows.end(), [](const auto& r) { return r.at("row") == "reader"; });
  EXPECT_EQ(readers, m["readers"].size() * m["modalities"].size());
}

// The plot's form and size: PNG pixels as --plot-size gives them (or twice
// the drawing's), a PDF page in points, for analyze and mrmc alike.
TEST(Publish, APlotIsWrittenInTheFormAndSizeAskedFor) {
  WorkFolder work("publish_plot");
  write_file(work.path() / "p.roc", read_file(kExamples / "paired_ratings.roc"));
  write_file(work.path() / "f.csv", read_file(kFranken));
  const std::vector<std::string> analyze{"analyze", "p.roc", "--quiet"}, mrmc{"mrmc", "f.csv", "--quiet"};
  struct Case {
    std::vector<std::string> command;
    std::string plot, size;
    std::uint32_t width, height;  // PNG: pixels; PDF: points of the page
  } cases[] = {
      {analyze, "a.png", "800x600", 800, 600},
      {analyze, "b.PNG", "2x1.5in@100", 200, 150},
      {analyze, "c.png", "640\u00d7480", 640, 480},
      {mrmc, "m.png", "300X300", 300, 300},
      {analyze, "a.pdf", "7x5in", 504, 360},
      {analyze, "b.pdf", "960x480", 720, 360},
      {mrmc, "m.pdf", "3x3in@600dpi", 216, 216},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command[0] + " " + c.plot + " " + c.size);
    std::vector<std::string> args = c.command;
    args.insert(args.end(), {"--plot", c.plot, "--plot-size", c.size});
    const Outcome o = talven(args);
    ASSERT_EQ(o.status, kAllFinal) << o.err;
    const std::string file = read_file(work.path() / c.plot);
    if (results::plot_format_for(c.plot) == results::PlotFormat::Png) {
      ASSERT_EQ(file.rfind("\x89PNG\r\n\x1a\n", 0), 0u);
      EXPECT_EQ(png_size(file), std::make_pair(c.width, c.height));
    } else {
      ASSERT_EQ(file.rfind("%PDF-", 0), 0u);
      EXPECT_NE(file.find(written("/MediaBox [ 0 0 %u %u ]", unsigned(c.width), unsigned(c.height))), std::string::npos);
    }
  }
  // Without a size, a PNG is twice the drawing; an SVG is the drawing, and
  // takes the size given too.
  for (const auto& command : {analyze, mrmc}) {
    SCOPED_TRACE(command[0]);
    std::vector<std::string> svg = command, png = command, sized = command;
    svg.insert(svg.end(), {"--plot", "own.svg"});
    png.insert(png.end(), {"--plot", "own.png"});
    sized.insert(sized.end(), {"--plot", "sized.svg", "--plot-size", "1000x700"});
    ASSERT_EQ(talven(svg).status, kAllFinal);
    ASSERT_EQ(talven(png).status, kAllFinal);
    ASSERT_EQ(talven(sized).status, kAllFinal);
    const double own = svg_width(read_file(work.path() / "own.svg"));
    ASSERT_GT(own, 0);
    EXPECT_EQ(png_size(read_file(work.path() / "own.png")).first, std::uint32_t(2 * own));
    EXPECT_EQ(svg_width(read_file(work.path() / "sized.svg")), 1000);
  }
}

TEST(Publish, ThePlotsTitleIsTheOneGiven) {
  WorkFolder work("publish_title");
  write_file(work.path() / "p.roc", read_file(kExamples / "paired_ratings.roc"));
  write_file(work.path() / "f.csv", read_file(kFranken));
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"analyze", "p.roc"}, std::vector<std::string>{"mrmc", "f.csv"}}) {
    SCOPED_TRACE(command[0]);
    std::vector<std::string> own = command, given = command;
    own.insert(own.end(), {"--quiet", "--plot", "own.svg"});
    given.insert(given.end(), {"--quiet", "--plot", "given.svg", "--plot-title", "Film & digital <2026>"});
    ASSERT_EQ(talven(own).status, kAllFinal);
    ASSERT_EQ(talven(given).status, kAllFinal);
    const std::string a = read_file(work.path() / "own.svg"), b = read_file(work.path() / "given.svg");
    EXPECT_EQ(a.find("Film &amp; digital"), std::string::npos);
    EXPECT_NE(b.find(">Film &amp; digital &lt;2026&gt;</text>"), std::string::npos) << b.substr(0, 800);
  }
  // The title of the data, when none is given.
  EXPECT_NE(read_file(work.path() / "own.svg").find("Reader study f.csv"), std::string::npos);
}

// With --all and --each, a test is drawn in one colour in every plot.
TEST(Publish, ATestKeepsItsColourInEveryPlotOfARun) {
  WorkFolder work("publish_colour");
  write_file(work.path() / "three.roc", read_file(kExamples / "three_tests.roc"));
  ASSERT_EQ(talven({"analyze", "three.roc", "--all", "--each", "--quiet", "--plot", "roc.svg"}).status, kAllFinal);
  const struct {
    const char* file;
    std::vector<int> drawn;
  } plots[] = {{"roc_2.svg", {2}}, {"roc_1_2.svg", {1, 2}}, {"roc_2_3.svg", {2, 3}}, {"roc_1_3.svg", {1, 3}}};
  for (const auto& p : plots) {
    const std::string svg = read_file(work.path() / p.file);
    for (int test = 1; test <= 3; ++test) {
      const bool drawn = std::find(p.drawn.begin(), p.drawn.end(), test) != p.drawn.end();
      EXPECT_EQ(svg.find(results::plot_colour(test)) != std::string::npos, drawn) << p.file << " test " << test;
    }
  }
}

// A blank title or a size that is none is a usage error of its own.
TEST(Publish, AWrongTitleOrSizeIsAUsageError) {
  WorkFolder work("publish_errors");
  write_file(work.path() / "p.roc", read_file(kExamples / "paired_ratings.roc"));
  write_file(work.path() / "f.csv", read_file(kFranken));
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--plot-title", ""}, "--plot-title: takes a title to write"},
      {{"--plot-title", "   "}, "--plot-title: takes a title to write"},
      {{"--plot-size", "big"}, "--plot-size: 'big' is not a size"},
      {{"--plot-size", "800x"}, "--plot-size: '800x' is not a size"},
      {{"--plot-size", "5x5"}, "is not from 16 to 8000 pixels a side"},
      {{"--plot-size", "9000x600"}, "is not from 16 to 8000 pixels a side"},
      {{"--plot-size", "7x5in@10"}, "is not from 36 to 2400 dpi"},
      {{"--plot-size", "7x5cm"}, "is not a size"},
  };
  for (const char* command : {"analyze", "mrmc"}) {
    for (const auto& c : cases) {
      std::vector<std::string> args{command, std::string(command) == "mrmc" ? "f.csv" : "p.roc", "--quiet",
                                    "--plot", "x.png"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      SCOPED_TRACE(std::string(command) + " " + c.args[0] + " '" + c.args[1] + "'");
      const Outcome o = talven(args);
      EXPECT_EQ(o.status, kUsageError);
      EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
      EXPECT_FALSE(fs::exists(work.path() / "x.png"));
    }
    // A title or size with no plot to take it.
    for (const char* option : {"--plot-title", "--plot-size"}) {
      SCOPED_TRACE(std::string(command) + " " + option + " without --plot");
      const Outcome o = talven({command, std::string(command) == "mrmc" ? "f.csv" : "p.roc", "--quiet", option,
                                std::string(option) == "--plot-size" ? "800x600" : "A title"});
      EXPECT_EQ(o.status, kUsageError);
      EXPECT_NE(o.err.find(std::string(option) + " sets the plot's"), std::string::npos) << o.err;
      EXPECT_NE(o.err.find("give --plot PATH too"), std::string::npos) << o.err;
    }
  }
}

// --concise shapes the report, which only --report writes: alone it would
// change nothing, so it is refused rather than ignored.
TEST(Publish, ConciseWithoutAReportIsAUsageError) {
  WorkFolder work("publish_concise");
  write_file(work.path() / "p.roc", read_file(kExamples / "paired_ratings.roc"));
  const Outcome concise = talven({"analyze", "p.roc", "--concise"});
  EXPECT_EQ(concise.status, kUsageError);
  EXPECT_EQ(concise.out, "");
  EXPECT_NE(concise.err.find("--concise shortens the report, and no report is written: give --report PATH too"),
            std::string::npos)
      << concise.err;
}

}  // namespace
}  // namespace talven::cli
