// The exact-fit areas of degenerate readings, and the data type a study's
// scores are fitted as.
#include "mrmc/binormal.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include <boost/math/distributions/normal.hpp>
#include <fmt/format.h>

namespace talven::mrmc {

pipeline::DataType data_type(const ReaderStudy& study) {
  constexpr double kMaxCategories = 20;
  for (double v : study.scores)
    if (!(v >= 1 && v <= kMaxCategories && v == std::floor(v))) return pipeline::DataType::Continuous;
  return pipeline::DataType::Rating;
}

std::optional<ExactFit> exact_fit(std::span<const double> negative, std::span<const double> positive) {
  std::vector<double> all(negative.begin(), negative.end());
  all.insert(all.end(), positive.begin(), positive.end());
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  if (all.size() <= 1) return ExactFit{0.5, "all cases have one score"};
  std::vector<double> sn(negative.begin(), negative.end()), sp(positive.begin(), positive.end());
  std::sort(sn.begin(), sn.end());
  std::sort(sp.begin(), sp.end());
  auto fraction_at_or_above = [](const std::vector<double>& v, double x) {
    return static_cast<double>(v.end() - std::lower_bound(v.begin(), v.end(), x)) /
           static_cast<double>(v.size());
  };
  // Operating points of the cutoffs between distinct scores.
  struct Point {
    double f, t;
  };
  std::vector<Point> pts;
  for (std::size_t i = 1; i < all.size(); ++i)
    pts.push_back({fraction_at_or_above(sn, all[i]), fraction_at_or_above(sp, all[i])});
  auto interior = [](double v) { return v > 0 && v < 1; };
  std::vector<Point> inner;
  for (const auto& p : pts)
    if (interior(p.f) && interior(p.t)) inner.push_back(p);

  if (!inner.empty()) {
    if (pts.size() == 1) {
      const boost::math::normal N;
      const double d = boost::math::quantile(N, inner[0].t) - boost::math::quantile(N, inner[0].f);
      return ExactFit{boost::math::cdf(N, d / std::sqrt(2.0)),
                      fmt::format("a single operating point ({:.4f}, {:.4f}): the curve of unit slope "
                                  "through it",
                                  inner[0].f, inner[0].t)};
    }
    const bool one_t = std::all_of(inner.begin(), inner.end(), [&](auto& p) { return p.t == inner[0].t; });
    const bool one_f = std::all_of(inner.begin(), inner.end(), [&](auto& p) { return p.f == inner[0].f; });
    const bool border_lr = std::all_of(pts.begin(), pts.end(), [&](auto& p) {
      return (interior(p.f) && interior(p.t)) || p.f == 0 || p.f == 1;
    });
    const bool border_tb = std::all_of(pts.begin(), pts.end(), [&](auto& p) {
      return (interior(p.f) && interior(p.t)) || p.t == 0 || p.t == 1;
    });
    if (one_t && border_lr)
      return ExactFit{inner[0].t, fmt::format("a horizontal curve at TPF {:.4f}", inner[0].t)};
    if (one_f && border_tb)
      return ExactFit{1 - inner[0].f, fmt::format("a vertical curve at FPF {:.4f}", inner[0].f)};
    return std::nullopt;
  }
  // Every point on the border of the unit square: through a corner, or on
  // two opposite edges.
  if (std::all_of(pts.begin(), pts.end(), [](auto& p) { return p.f == 0 || p.t == 1; }))
    return ExactFit{1.0, "perfect separation"};
  if (std::all_of(pts.begin(), pts.end(), [](auto& p) { return p.t == 0 || p.f == 1; }))
    return ExactFit{0.0, "perfect but perverse separation"};
  // Every point on two opposite edges, x = 0 or x = 1 for the coordinate x
  // `across` them: the curve runs between the edges at a level of the other
  // coordinate `along` them that is at least that of each point on the
  // first edge and at most that of each point on the second.  The bounds,
  // when they leave room for such a curve.
  auto between_edges = [&pts](double Point::*across,
                              double Point::*along) -> std::optional<std::pair<double, double>> {
    if (!std::all_of(pts.begin(), pts.end(), [&](auto& p) { return p.*across == 0 || p.*across == 1; }))
      return std::nullopt;
    double lo = 0, hi = 1;
    for (const auto& p : pts) {
      if (p.*across == 0) lo = std::max(lo, p.*along);
      else hi = std::min(hi, p.*along);
    }
    if (lo > hi) return std::nullopt;
    return std::make_pair(lo, hi);
  };
  if (const auto bounds = between_edges(&Point::f, &Point::t)) {
    const auto [lo, hi] = *bounds;
    const double h = (lo + hi) / 2;
    return ExactFit{h, lo == hi ? fmt::format("a horizontal curve at TPF {:.4f}", h)
                                : fmt::format("a horizontal curve between TPF {:.4f} and {:.4f}", lo, hi)};
  }
  if (const auto bounds = between_edges(&Point::t, &Point::f)) {
    const auto [lo, hi] = *bounds;
    const double v = (lo + hi) / 2;
    return ExactFit{1 - v, lo == hi ? fmt::format("a vertical curve at FPF {:.4f}", v)
                                    : fmt::format("a vertical curve between FPF {:.4f} and {:.4f}", lo, hi)};
  }
  return std::nullopt;
}

}  // namespace talven::mrmc
