// The ROC plot of a reader study (SVG, 600 x 600 pixels): each modality's
// readers drawn thin in the modality's colour -- the fitted binormal curve where the reading has one,
// else its empirical curve through the observed operating points -- and the
// modality's average curve bold, the readers' true-positive fractions
// averaged at each false-positive fraction.  The legend gives each
// modality's mean figure of merit and its interval for random readers and
// cases.
#include <algorithm>
#include <cmath>

#include <boost/math/distributions/normal.hpp>
#include <fmt/format.h>

#include "mrmc/run.hpp"
#include "results/writers.hpp"

namespace talven::mrmc {

namespace {

// The unit square occupies [kLeft, kLeft + kSide] x [kTop, kTop + kSide]
// pixels of a kSize x kSize picture, TPF upwards.
constexpr double kSize = 600, kLeft = 80, kTop = 40, kSide = 480;
double plot_x(double fpf) { return kLeft + kSide * fpf; }
double plot_y(double tpf) { return kTop + kSide * (1.0 - tpf); }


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

struct Point {
  double fpf, tpf;
};

// The empirical operating points of one reading, from (0, 0) to (1, 1):
// a cutoff at each distinct score, cases at or above it called positive.
std::vector<Point> empirical_points(const std::vector<double>& neg, const std::vector<double>& pos) {
  std::vector<double> all(neg);
  all.insert(all.end(), pos.begin(), pos.end());
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  std::vector<double> sn(neg), sp(pos);
  std::sort(sn.begin(), sn.end());
  std::sort(sp.begin(), sp.end());
  auto at_or_above = [](const std::vector<double>& v, double x) {
    return static_cast<double>(v.end() - std::lower_bound(v.begin(), v.end(), x));
  };
  std::vector<Point> pts{{0, 0}};
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    pts.push_back({at_or_above(sn, *it) / static_cast<double>(sn.size()),
                   at_or_above(sp, *it) / static_cast<double>(sp.size())});
  return pts;
}

// TPF of a piecewise linear curve at fpf x (the highest where it rises
// vertically there).
double tpf_on(const std::vector<Point>& pts, double x) {
  double best = 0;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const Point &p = pts[i], &q = pts[i + 1];
    if (x < p.fpf || x > q.fpf) continue;
    double y = q.fpf > p.fpf ? p.tpf + (q.tpf - p.tpf) * (x - p.fpf) / (q.fpf - p.fpf)
                             : std::max(p.tpf, q.tpf);
    best = std::max(best, y);
  }
  return best;
}

std::string polyline(const std::vector<Point>& pts, const char* colour, double width, double opacity) {
  std::string s = fmt::format("<polyline fill=\"none\" stroke=\"{}\" stroke-width=\"{}\" "
                              "stroke-opacity=\"{}\" points=\"",
                              colour, width, opacity);
  for (const auto& p : pts) s += fmt::format("{:.2f},{:.2f} ", plot_x(p.fpf), plot_y(p.tpf));
  if (!pts.empty()) s.pop_back();
  return s + "\"/>\n";
}

}  // namespace

std::string to_svg(const StudyRun& run, const std::optional<std::string>& title) {
  const auto& s = run.study;
  const auto& e = run.estimates;
  const boost::math::normal N;
  const double side = kSide, left = kLeft, top = kTop;
  std::string out = fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0}\" height=\"{0}\" viewBox=\"0 0 {0} {0}\" "
      "font-family=\"sans-serif\" font-size=\"13\">\n"
      "<rect x=\"0\" y=\"0\" width=\"{0}\" height=\"{0}\" fill=\"white\"/>\n",
      kSize);
  out += fmt::format("<text x=\"{}\" y=\"{}\" text-anchor=\"middle\" font-size=\"15\">{}</text>\n",
                     left + side / 2, top - 15,
                     escape(title ? *title
                                  : fmt::format("Reader study{}: {} area", run.input.empty() ? "" : " " + run.input,
                                                fom_name(run.options.fom))));
  out += fmt::format("<rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"none\" stroke=\"black\"/>\n",
                     left, top, side, side);
  out += fmt::format("<line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\" stroke=\"#999999\" stroke-dasharray=\"4,4\"/>\n",
                     plot_x(0), plot_y(0), plot_x(1), plot_y(1));
  for (int k = 0; k <= 5; ++k) {
    const double v = k / 5.0;
    out += fmt::format("<line x1=\"{0:.2f}\" y1=\"{1:.2f}\" x2=\"{0:.2f}\" y2=\"{2:.2f}\" stroke=\"black\"/>\n",
                       plot_x(v), plot_y(0), plot_y(0) + 5);
    out += fmt::format("<text x=\"{:.2f}\" y=\"{:.2f}\" text-anchor=\"middle\">{:.1f}</text>\n", plot_x(v),
                       plot_y(0) + 20, v);
    out += fmt::format("<line x1=\"{0:.2f}\" y1=\"{1:.2f}\" x2=\"{2:.2f}\" y2=\"{1:.2f}\" stroke=\"black\"/>\n",
                       plot_x(0), plot_y(v), plot_x(0) - 5);
    out += fmt::format("<text x=\"{:.2f}\" y=\"{:.2f}\" text-anchor=\"end\">{:.1f}</text>\n", plot_x(0) - 8,
                       plot_y(v) + 4, v);
  }
  out += fmt::format("<text x=\"{}\" y=\"{}\" text-anchor=\"middle\">False-positive fraction (1 \u2212 specificity)</text>\n",
                     left + side / 2, top + side + 40);
  out += fmt::format("<text x=\"{0}\" y=\"{1}\" text-anchor=\"middle\" transform=\"rotate(-90 {0} {1})\">"
                     "True-positive fraction (sensitivity)</text>\n",
                     left - 45, top + side / 2);

  // FPFs at which curves are drawn and averaged: even on the probit scale,
  // so that the steep start of a curve is drawn finely, plus the corners.
  std::vector<double> grid{0.0};
  for (int k = -400; k <= 400; ++k) grid.push_back(boost::math::cdf(N, k / 100.0));
  grid.push_back(1.0);

  std::vector<double> neg, pos;
  for (std::size_t i = 0; i < s.t(); ++i) {
    const char* colour = results::plot_colour(int(i) + 1);
    std::vector<double> mean(grid.size(), 0.0);
    for (std::size_t j = 0; j < s.r(); ++j) {
      const std::size_t p = i * s.r() + j;
      std::vector<Point> curve;
      if (e.a.size() > p && e.a[p] && e.b[p]) {
        for (double x : grid) {
          double y = x <= 0 ? 0.0 : x >= 1 ? 1.0 : boost::math::cdf(N, *e.a[p] + *e.b[p] * boost::math::quantile(N, x));
          curve.push_back({x, y});
        }
        for (std::size_t g = 0; g < grid.size(); ++g) mean[g] += curve[g].tpf;
      } else {
        s.split(i, j, neg, pos);
        curve = empirical_points(neg, pos);
        for (std::size_t g = 0; g < grid.size(); ++g) mean[g] += tpf_on(curve, grid[g]);
      }
      out += polyline(curve, colour, 1, 0.6);
    }
    std::vector<Point> avg{{0, 0}};
    for (std::size_t g = 0; g < grid.size(); ++g) avg.push_back({grid[g], mean[g] / static_cast<double>(s.r())});
    out += polyline(avg, colour, 3.5, 1);
  }

  // The legend, inside the square at its lower right.
  const double lx = plot_x(0.36), ly0 = plot_y(0.05) - 22.0 * static_cast<double>(s.t());
  out += fmt::format("<rect x=\"{:.2f}\" y=\"{:.2f}\" width=\"{:.2f}\" height=\"{:.2f}\" fill=\"white\" "
                     "fill-opacity=\"0.85\" stroke=\"#cccccc\"/>\n",
                     lx - 8, ly0 - 18, plot_x(0.99) - lx + 8, 22.0 * static_cast<double>(s.t()) + 26);
  const std::string level = fmt::format("{:g}%", 100 * (1 - run.analysis.alpha));
  for (std::size_t i = 0; i < s.t(); ++i) {
    const double y = ly0 + 22.0 * static_cast<double>(i);
    const auto& mi = run.analysis.rrrc.modalities[i];
    out += fmt::format("<line x1=\"{0:.2f}\" y1=\"{1:.2f}\" x2=\"{2:.2f}\" y2=\"{1:.2f}\" stroke=\"{3}\" stroke-width=\"3.5\"/>\n",
                       lx, y - 4, lx + 24, results::plot_colour(int(i) + 1));
    out += fmt::format("<text x=\"{:.2f}\" y=\"{:.2f}\">{}</text>\n", lx + 30, y,
                       escape(fmt::format("{}: {:.4f} ({:.4f}, {:.4f})", mi.modality, mi.mean,
                                          mi.ci.lower, mi.ci.upper)));
  }
  out += fmt::format("<text x=\"{:.2f}\" y=\"{:.2f}\" font-size=\"11\" fill=\"#555555\">{}</text>\n", lx,
                     ly0 + 22.0 * static_cast<double>(s.t()),
                     escape(fmt::format("bold: readers' mean, area with {} interval", level)));
  out += "</svg>\n";
  return out;
}

}  // namespace talven::mrmc
