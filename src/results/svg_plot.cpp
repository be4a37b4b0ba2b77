// The ROC plot of one analysis as an SVG document.
//
// 600 x 600 pixels: ROC space is the 480-pixel square at (80, 40), FPF to
// the right and TPF upwards, with grid lines and ticks at 0.2 and the chance
// diagonal dashed.  Each condition draws, in its own colour, the shaded
// pointwise 95% band of its fitted curve (the bounds at the report's 26
// FPFs, closed at the corners), the fitted binormal curve (a polyline through
// the record's trace, which holds the 26 fitted points), and its observed
// operating points as markers (circles for condition 1, squares for
// condition 2).  The legend in the lower right names each condition with
// Az +- SE.  Elements carry ids (band-1, curve-1, points-1, ...) so that the
// document can be checked and styled.
#include <cstdio>
#include <string>

#include "results/writers.hpp"

namespace talven::results {

namespace {

constexpr const char* kColour[2] = {"#1f5fa8", "#c0392b"};

std::string fixed(double v, int decimals = 3) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string xy(double fpf, double tpf) { return fixed(plot_x(fpf)) + "," + fixed(plot_y(tpf)); }

// Text for an XML element or attribute.
std::string escape(const std::string& s) {
  std::string out;
  for (unsigned char ch : s) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // Control characters are not allowed in XML 1.0; bytes above 127
        // that are not UTF-8 would make the document unreadable.
        if (ch < 0x20 || ch >= 0x80) {
          out += '?';
        } else {
          out += char(ch);
        }
    }
  }
  return out;
}

const char* status_text(Status s) {
  switch (s) {
    case Status::Ok: return "ok";
    case Status::Degenerate: return "degenerate data";
    case Status::NotConverged: return "the fit did not converge";
    case Status::Failed: return "the fit failed";
  }
  return "";
}

void frame(std::string& svg, const std::string& title) {
  svg += "<rect width=\"600\" height=\"600\" fill=\"#ffffff\"/>\n";
  if (!title.empty())
    svg += "<text id=\"title\" x=\"320\" y=\"24\" text-anchor=\"middle\" font-size=\"15\">" + escape(title) +
           "</text>\n";
  // Grid and ticks at 0.2.
  svg += "<g id=\"grid\" stroke=\"#dddddd\" stroke-width=\"1\">\n";
  for (int i = 1; i <= 4; ++i) {
    const double v = 0.2 * i;
    svg += "<line x1=\"" + fixed(plot_x(v)) + "\" y1=\"" + fixed(plot_y(0)) + "\" x2=\"" + fixed(plot_x(v)) +
           "\" y2=\"" + fixed(plot_y(1)) + "\"/>\n";
    svg += "<line x1=\"" + fixed(plot_x(0)) + "\" y1=\"" + fixed(plot_y(v)) + "\" x2=\"" + fixed(plot_x(1)) +
           "\" y2=\"" + fixed(plot_y(v)) + "\"/>\n";
  }
  svg += "</g>\n";
  svg += "<g id=\"ticks\" stroke=\"#000000\" stroke-width=\"1\">\n";
  for (int i = 0; i <= 5; ++i) {
    const double v = 0.2 * i;
    svg += "<line x1=\"" + fixed(plot_x(v)) + "\" y1=\"" + fixed(plot_y(0)) + "\" x2=\"" + fixed(plot_x(v)) +
           "\" y2=\"" + fixed(plot_y(0) + 6) + "\"/>\n";
    svg += "<line x1=\"" + fixed(plot_x(0) - 6) + "\" y1=\"" + fixed(plot_y(v)) + "\" x2=\"" + fixed(plot_x(0)) +
           "\" y2=\"" + fixed(plot_y(v)) + "\"/>\n";
  }
  svg += "</g>\n";
  svg += "<g id=\"tick-labels\" font-size=\"13\" fill=\"#000000\">\n";
  for (int i = 0; i <= 5; ++i) {
    const double v = 0.2 * i;
    svg += "<text x=\"" + fixed(plot_x(v)) + "\" y=\"" + fixed(plot_y(0) + 22) + "\" text-anchor=\"middle\">" +
           fixed(v, 1) + "</text>\n";
    svg += "<text x=\"" + fixed(plot_x(0) - 10) + "\" y=\"" + fixed(plot_y(v) + 4.5) + "\" text-anchor=\"end\">" +
           fixed(v, 1) + "</text>\n";
  }
  svg += "</g>\n";
  svg += "<text id=\"x-label\" x=\"" + fixed(plot_x(0.5)) + "\" y=\"" + fixed(plot_y(0) + 50) +
         "\" text-anchor=\"middle\" font-size=\"15\">FPF</text>\n";
  svg += "<text id=\"y-label\" x=\"26\" y=\"" + fixed(plot_y(0.5)) + "\" text-anchor=\"middle\" font-size=\"15\"" +
         " transform=\"rotate(-90 26 " + fixed(plot_y(0.5)) + ")\">TPF</text>\n";
  svg += "<line id=\"chance\" x1=\"" + fixed(plot_x(0)) + "\" y1=\"" + fixed(plot_y(0)) + "\" x2=\"" +
         fixed(plot_x(1)) + "\" y2=\"" + fixed(plot_y(1)) +
         "\" stroke=\"#888888\" stroke-width=\"1.2\" stroke-dasharray=\"6 5\"/>\n";
}

void condition(std::string& svg, const Condition& c, int k) {
  const std::string id = std::to_string(k + 1);
  const char* colour = kColour[k % 2];
  // The band: the upper bounds from (0, 0) to (1, 1), back along the lower.
  std::string band = xy(0, 0);
  for (const CurvePoint& p : c.fitted_curve) band += " " + xy(p.fpf, p.upper);
  band += " " + xy(1, 1);
  for (auto it = c.fitted_curve.rbegin(); it != c.fitted_curve.rend(); ++it) band += " " + xy(it->fpf, it->lower);
  svg += "<polygon id=\"band-" + id + "\" points=\"" + band + "\" fill=\"" + colour +
         "\" fill-opacity=\"0.18\" stroke=\"none\"/>\n";
  std::string line;
  for (const OperatingPoint& p : c.trace) line += (line.empty() ? "" : " ") + xy(p.fpf, p.tpf);
  svg += "<polyline id=\"curve-" + id + "\" points=\"" + line + "\" fill=\"none\" stroke=\"" + colour +
         "\" stroke-width=\"2.2\" stroke-linejoin=\"round\"/>\n";
}

void markers(std::string& svg, const Condition& c, int k) {
  const char* colour = kColour[k % 2];
  svg += "<g id=\"points-" + std::to_string(k + 1) + "\" fill=\"" + colour +
         "\" stroke=\"#ffffff\" stroke-width=\"1.2\">\n";
  for (const OperatingPoint& p : c.operating_points) {
    // The corners (0, 0) and (1, 1) belong to every curve.
    if ((p.fpf == 0 && p.tpf == 0) || (p.fpf == 1 && p.tpf == 1)) continue;
    if (k == 0) {
      svg += "<circle cx=\"" + fixed(plot_x(p.fpf)) + "\" cy=\"" + fixed(plot_y(p.tpf)) + "\" r=\"5\"/>\n";
    } else {
      svg += "<rect x=\"" + fixed(plot_x(p.fpf) - 4.5) + "\" y=\"" + fixed(plot_y(p.tpf) - 4.5) +
             "\" width=\"9\" height=\"9\"/>\n";
    }
  }
  svg += "</g>\n";
}

void legend(std::string& svg, const Analysis& an) {
  const int n = int(an.conditions.size());
  const double width = 270, row = 24, height = 12 + row * n;
  const double x0 = plot_x(1) - 10 - width, y0 = plot_y(0) - 10 - height;
  svg += "<g id=\"legend\" font-size=\"13\">\n";
  svg += "<rect x=\"" + fixed(x0) + "\" y=\"" + fixed(y0) + "\" width=\"" + fixed(width) + "\" height=\"" +
         fixed(height) + "\" fill=\"#ffffff\" fill-opacity=\"0.9\" stroke=\"#999999\"/>\n";
  for (int k = 0; k < n; ++k) {
    const Condition& c = an.conditions[size_t(k)];
    const double y = y0 + 6 + row * k + row / 2;
    const char* colour = kColour[k % 2];
    svg += "<line x1=\"" + fixed(x0 + 10) + "\" y1=\"" + fixed(y) + "\" x2=\"" + fixed(x0 + 40) + "\" y2=\"" +
           fixed(y) + "\" stroke=\"" + colour + "\" stroke-width=\"2.2\"/>\n";
    if (k == 0)
      svg += "<circle cx=\"" + fixed(x0 + 25) + "\" cy=\"" + fixed(y) + "\" r=\"5\" fill=\"" + colour +
             "\" stroke=\"#ffffff\" stroke-width=\"1.2\"/>\n";
    else
      svg += "<rect x=\"" + fixed(x0 + 20.5) + "\" y=\"" + fixed(y - 4.5) + "\" width=\"9\" height=\"9\" fill=\"" +
             colour + "\" stroke=\"#ffffff\" stroke-width=\"1.2\"/>\n";
    const std::string name = c.description.empty() ? "Condition " + std::to_string(k + 1) : c.description;
    svg += "<text id=\"legend-" + std::to_string(k + 1) + "\" x=\"" + fixed(x0 + 50) + "\" y=\"" + fixed(y + 4.5) +
           "\">" + escape(name) + ": Az = " + fixed(c.az, 4) + " \u00b1 " + fixed(c.se_az, 4) + "</text>\n";
  }
  svg += "</g>\n";
}

}  // namespace

std::string to_svg(const Analysis& an, const std::string& title) {
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"600\" height=\"600\" "
      "viewBox=\"0 0 600 600\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n";
  frame(svg, title);
  if (an.conditions.empty()) {
    svg += "<text id=\"no-curve\" x=\"" + fixed(plot_x(0.5)) + "\" y=\"" + fixed(plot_y(0.5)) +
           "\" text-anchor=\"middle\" font-size=\"15\">No fitted curve: " + escape(status_text(an.status)) +
           "</text>\n";
  }
  for (size_t k = 0; k < an.conditions.size(); ++k) condition(svg, an.conditions[k], int(k));
  for (size_t k = 0; k < an.conditions.size(); ++k) markers(svg, an.conditions[k], int(k));
  svg += "<rect id=\"square\" x=\"" + fixed(plot_x(0)) + "\" y=\"" + fixed(plot_y(1)) + "\" width=\"" +
         fixed(kSide) + "\" height=\"" + fixed(kSide) + "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1.2\"/>\n";
  if (!an.conditions.empty()) legend(svg, an);
  svg += "</svg>\n";
  return svg;
}

}  // namespace talven::results
