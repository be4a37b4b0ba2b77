// The exact-fit areas of degenerate readings, and the data type a study's
// scores are fitted as.
#include "mrmc/binormal.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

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
  if (negative.empty() || positive.empty()) return std::nullopt;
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
  // Every point on the border of the unit square.  A point at the corner
  // (0, 1) is perfect separation, at (1, 0) perverse separation.  Short of
  // a corner, the points lie on two opposite edges only when one truth has
  // all its cases at one score: the curve then runs between the edges at a
  // height (or position) that the data fix only between two bounds, and is
  // taken at their midpoint, which is the empirical area.  Other points on
  // the border (some on the left edge, some on the top) fit no limiting
  // curve.
  const double nn = static_cast<double>(sn.size()), np = static_cast<double>(sp.size());
  if (sn.back() < sp.front())
    return ExactFit{1.0, fmt::format("every actually-positive case scores above every actually-negative "
                                     "case: perfect separation")};
  if (sp.back() < sn.front())
    return ExactFit{0.0, fmt::format("every actually-negative case scores above every actually-positive "
                                     "case: perfect but perverse separation")};
  // The cases of `other` above and at the score v that every case of one
  // truth has, and where v lies among the scores of `other`.
  struct Split {
    std::size_t above, at;
    const char* where;
  };
  auto split_at = [](const std::vector<double>& other, double v) {
    const auto lo = std::lower_bound(other.begin(), other.end(), v);
    const auto hi = std::upper_bound(lo, other.end(), v);
    return Split{static_cast<std::size_t>(other.end() - hi), static_cast<std::size_t>(hi - lo),
                 lo == other.begin() ? "the lowest" : hi == other.end() ? "the highest" : "one"};
  };
  auto bounds = [](double lo, double hi, const char* what) {
    return lo == hi ? fmt::format("at {} {:.4f}", what, lo)
                    : fmt::format("between {} {:.4f} and {:.4f}, taken at their midpoint", what, lo, hi);
  };
  if (sn.front() == sn.back()) {
    const Split x = split_at(sp, sn.front());
    const double lo = static_cast<double>(x.above) / np, hi = static_cast<double>(x.above + x.at) / np;
    return ExactFit{(lo + hi) / 2,
                    fmt::format("all {} actually-negative cases at {} score ({:g}), {} of the {} "
                                "actually-positive cases with them: a horizontal curve {}",
                                sn.size(), x.where, sn.front(), x.at, sp.size(), bounds(lo, hi, "TPF"))};
  }
  if (sp.front() == sp.back()) {
    const Split x = split_at(sn, sp.front());
    const double lo = static_cast<double>(x.above) / nn, hi = static_cast<double>(x.above + x.at) / nn;
    return ExactFit{1 - (lo + hi) / 2,
                    fmt::format("all {} actually-positive cases at {} score ({:g}), {} of the {} "
                                "actually-negative cases with them: a vertical curve {}",
                                sp.size(), x.where, sp.front(), x.at, sn.size(), bounds(lo, hi, "FPF"))};
  }
  return std::nullopt;
}

}  // namespace talven::mrmc
