// The plot of a plan (SVG, 640 x 480 pixels): power against the number of
// cases, one curve per number of readers asked (a colour each) and per
// analysis (a dash pattern each), the target power as a dashed line and each
// K found marked with a dot.  Drawn from the curves of the results record.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "power/power.hpp"

namespace talven::power {

namespace {

// The plot area spans x 70 to 490 and y 40 to 420. The 150 pixels to its right hold the legend,
// and the 60 below hold the tick labels and the axis title, so a change to one of these sizes must
// keep that room.
constexpr double kWidth = 640, kHeight = 480, kLeft = 70, kTop = 40, kPlotW = 420, kPlotH = 380;
// The legend's cut-off of ten named reader counts equals the length of this palette, so change the
// two together.
constexpr const char* kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e",
                                    "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};
// The empty first entry means a solid line: the stroke-dasharray attribute is then left out
// altogether.
constexpr const char* kDashes[] = {"", "8,4", "2,3"};

// Works in one pass over the input, so the ampersands it inserts are not escaped again. The
// apostrophe is left as it is, so the result fits element text and double-quoted attributes.
std::string escape(const std::string& s) {
  std::string out;
  for (char ch : s) switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += ch;
    }
  return out;
}

// The position in the order asked, which the legend also counts by, so a curve and its legend
// entry share a dash. An analysis not in the list gives the list's size.
std::size_t analysis_index(const Options& o, Analysis a) {
  return static_cast<std::size_t>(std::find(o.analyses.begin(), o.analyses.end(), a) - o.analyses.begin());
}

}  // namespace

std::string to_svg(const Results& r) {
  const Options& o = r.options;
  // Starting at 10 keeps the divisor kmax - 2 in px at 8 or more, even with no curves.
  double kmax = 10;
  // Takes the last point of a curve as its largest K, so the points must be in ascending order of
  // K.
  for (const Curve& c : r.curves)
    if (!c.points.empty()) kmax = std::max(kmax, static_cast<double>(c.points.back().first));
  // K = 2 falls on the left edge and kmax on the right: with kmax = 102, K = 52 gives x = 280.
  auto px = [&](double k) { return kLeft + kPlotW * (k - 2) / (kmax - 2); };
  // SVG's y grows downwards, hence 1 - p: power 0.8 gives y = 116, power 0 the bottom edge at 420.
  auto py = [&](double p) { return kTop + kPlotH * (1 - p); };

  std::string out = fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0}\" height=\"{1}\" viewBox=\"0 0 {0} {1}\" "
      "font-family=\"sans-serif\" font-size=\"13\">\n"
      "<rect x=\"0\" y=\"0\" width=\"{0}\" height=\"{1}\" fill=\"white\"/>\n",
      kWidth, kHeight);
  const std::string pair = r.modalities.size() == 2 ? r.modalities[0] + " vs " + r.modalities[1] : "";
  // The whole title is escaped because the modality names are free text that could hold markup
  // characters.
  out += fmt::format("<text x=\"{}\" y=\"{}\" text-anchor=\"middle\" font-size=\"15\">{}</text>\n",
                     kLeft + kPlotW / 2, kTop - 15,
                     escape(fmt::format("Power to detect {}{}{}", o.effect, pair.empty() ? "" : ", ", pair)));
  out += fmt::format("<rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"none\" stroke=\"black\"/>\n",
                     kLeft, kTop, kPlotW, kPlotH);
  // Axes: power 0 to 1 by 0.2; cases at five even steps.
  for (int i = 0; i <= 5; ++i) {
    const double p = i / 5.0, k = 2 + (kmax - 2) * i / 5.0;
    out += fmt::format("<line x1=\"{0:.2f}\" y1=\"{1:.2f}\" x2=\"{2:.2f}\" y2=\"{1:.2f}\" stroke=\"black\"/>\n",
                       kLeft, py(p), kLeft - 5);
    out += fmt::format("<text x=\"{:.2f}\" y=\"{:.2f}\" text-anchor=\"end\">{:.1f}</text>\n", kLeft - 8, py(p) + 4, p);
    out += fmt::format("<line x1=\"{0:.2f}\" y1=\"{1:.2f}\" x2=\"{0:.2f}\" y2=\"{2:.2f}\" stroke=\"black\"/>\n",
                       px(k), py(0), py(0) + 5);
    out += fmt::format("<text x=\"{:.2f}\" y=\"{:.2f}\" text-anchor=\"middle\">{:.0f}</text>\n", px(k), py(0) + 20,
                       k);
  }
  out += fmt::format("<text x=\"{}\" y=\"{}\" text-anchor=\"middle\">Cases</text>\n", kLeft + kPlotW / 2,
                     kTop + kPlotH + 40);
  out += fmt::format("<text x=\"{0}\" y=\"{1}\" text-anchor=\"middle\" transform=\"rotate(-90 {0} {1})\">"
                     "Power</text>\n",
                     kLeft - 45, kTop + kPlotH / 2);
  if (o.target_power)
    out += fmt::format("<line x1=\"{0:.2f}\" y1=\"{1:.2f}\" x2=\"{2:.2f}\" y2=\"{1:.2f}\" stroke=\"#999999\" "
                       "stroke-dasharray=\"4,4\"/>\n",
                       kLeft, py(*o.target_power), kLeft + kPlotW);

  for (const Curve& c : r.curves) {
    // Colours go by the offset from readers_from, so readers must not be below it. From J = 5, J =
    // 15 has offset 10 and takes the colour of J = 5 again.
    const char* colour = kColours[static_cast<std::size_t>(c.readers - o.readers_from) % std::size(kColours)];
    const char* dash = kDashes[analysis_index(o, c.analysis) % std::size(kDashes)];
    std::string pts;
    // Points without a finite power are left out, and the line joins their neighbours directly.
    for (const auto& [k, p] : c.points)
      if (std::isfinite(p)) pts += fmt::format("{:.2f},{:.2f} ", px(static_cast<double>(k)), py(p));
    if (pts.empty()) continue;
    pts.pop_back();
    out += fmt::format("<polyline fill=\"none\" stroke=\"{}\" stroke-width=\"2\"{} points=\"{}\"/>\n", colour,
                       *dash ? fmt::format(" stroke-dasharray=\"{}\"", dash) : std::string(), pts);
  }
  // Zero cases marks a search that found no K. Designs beyond kmax would fall right of the frame,
  // so they get no dot.
  for (const Row& row : r.rows)
    if (row.cases > 0 && std::isfinite(row.power) && static_cast<double>(row.cases) <= kmax)
      out += fmt::format("<circle cx=\"{:.2f}\" cy=\"{:.2f}\" r=\"3.5\" fill=\"{}\"/>\n",
                         px(static_cast<double>(row.cases)), py(row.power),
                         kColours[static_cast<std::size_t>(row.readers - o.readers_from) % std::size(kColours)]);

  // The legend to the right of the plot: readers by colour (at most ten
  // named), analyses by dash.
  double y = kTop + 10;
  const double lx = kLeft + kPlotW + 15;
  for (int j = o.readers_from; j <= o.readers_to && j - o.readers_from < 10; ++j, y += 20) {
    out += fmt::format("<line x1=\"{0:.2f}\" y1=\"{1:.2f}\" x2=\"{2:.2f}\" y2=\"{1:.2f}\" stroke=\"{3}\" "
                       "stroke-width=\"3\"/>\n",
                       lx, y - 4, lx + 24, kColours[static_cast<std::size_t>(j - o.readers_from) % std::size(kColours)]);
    out += fmt::format("<text x=\"{:.2f}\" y=\"{:.2f}\">{} readers</text>\n", lx + 30, y, j);
  }
  // The comma keeps the step down under the same condition, so y moves only when the note is
  // written.
  if (o.readers_to - o.readers_from >= 10)
    out += fmt::format("<text x=\"{:.2f}\" y=\"{:.2f}\">(colours repeat)</text>\n", lx, y), y += 20;
  y += 10;
  for (std::size_t i = 0; i < o.analyses.size(); ++i, y += 20) {
    const char* dash = kDashes[i % std::size(kDashes)];
    out += fmt::format("<line x1=\"{0:.2f}\" y1=\"{1:.2f}\" x2=\"{2:.2f}\" y2=\"{1:.2f}\" stroke=\"black\" "
                       "stroke-width=\"2\"{3}/>\n",
                       lx, y - 4, lx + 24, *dash ? fmt::format(" stroke-dasharray=\"{}\"", dash) : std::string());
    out += fmt::format("<text x=\"{:.2f}\" y=\"{:.2f}\">{}</text>\n", lx + 30, y, info(o.analyses[i]).name);
  }
  out += "</svg>\n";
  return out;
}

}  // namespace talven::power
