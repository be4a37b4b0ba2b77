// Figures of merit and covariances, each held against a slow independent
// route: pair counts for the area and the placement values, explicit
// left-out refits for the jackknife, the double sums of DeLong et al. (1988)
// for their covariance, and the exact (ideal) bootstrap covariance of the
// area for the resampling.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "mrmc/analysis.hpp"
#include "mrmc/fom.hpp"
#include "mrmc_test_data.hpp"

namespace talven::mrmc {
namespace {

double psi(double x, double y) { return y > x ? 1.0 : y == x ? 0.5 : 0.0; }

double pair_count_area(const std::vector<double>& neg, const std::vector<double>& pos) {
  double w = 0;
  for (double x : neg)
    for (double y : pos) w += psi(x, y);
  return w / static_cast<double>(neg.size() * pos.size());
}

TEST(EmpiricalArea, MatchesPairCounts) {
  struct Case {
    std::vector<double> neg, pos;
    double area;
  } cases[] = {
      {{1, 3}, {2, 3}, 0.625},                  // a tie counts one half
      {{1, 2, 3}, {4, 5}, 1.0},                 // complete separation
      {{4, 5}, {1, 2, 3}, 0.0},                 // reversed
      {{2, 2, 2}, {2, 2}, 0.5},                 // all tied
      {{1, 1, 2, 5}, {1, 2, 2, 3, 5, 5}, -1},  // area from the pair count
  };
  for (const auto& c : cases) {
    const double want = c.area >= 0 ? c.area : pair_count_area(c.neg, c.pos);
    EXPECT_DOUBLE_EQ(empirical_area(c.neg, c.pos), want);
    EXPECT_DOUBLE_EQ(pair_count_area(c.neg, c.pos), want);
  }
}

TEST(Placements, MatchPairCounts) {
  auto s = testdata::random_study(1, 1, 23, 31, 7, 5);
  std::vector<double> neg, pos;
  s.split(0, 0, neg, pos);
  auto pl = placements(neg, pos);
  ASSERT_EQ(pl.v10.size(), pos.size());
  ASSERT_EQ(pl.v01.size(), neg.size());
  for (std::size_t b = 0; b < pos.size(); ++b) {
    double v = 0;
    for (double x : neg) v += psi(x, pos[b]);
    EXPECT_DOUBLE_EQ(pl.v10[b], v / static_cast<double>(neg.size()));
  }
  for (std::size_t a = 0; a < neg.size(); ++a) {
    double v = 0;
    for (double y : pos) v += psi(neg[a], y);
    EXPECT_DOUBLE_EQ(pl.v01[a], v / static_cast<double>(pos.size()));
  }
}

// The figures of every reading with case k left out, by refitting from the
// reduced lists, and their covariance summed out explicitly.
TEST(Jackknife, PlacementShortcutEqualsRefits) {
  for (int levels : {5, 0}) {
    auto s = testdata::random_study(2, 3, 17, 24, 11, levels);
    auto fast = empirical_estimates(s, {});
    const std::size_t n = 6, c = s.c();
    std::vector<double> neg, pos;
    for (std::size_t p = 0; p < n; ++p) {
      for (std::size_t k = 0; k < c; ++k) {
        std::vector<double> rn, rp;
        for (std::size_t kk = 0; kk < c; ++kk)
          if (kk != k) (s.truth[kk] ? rp : rn).push_back(s.score(p / 3, p % 3, kk));
        EXPECT_NEAR(fast.jackknife[k * n + p], pair_count_area(rn, rp), 1e-14);
      }
    }
    for (std::size_t p = 0; p < n; ++p)
      for (std::size_t q = 0; q < n; ++q) {
        double mp = 0, mq = 0;
        for (std::size_t k = 0; k < c; ++k) {
          mp += fast.jackknife[k * n + p] / double(c);
          mq += fast.jackknife[k * n + q] / double(c);
        }
        double sum = 0;
        for (std::size_t k = 0; k < c; ++k)
          sum += (fast.jackknife[k * n + p] - mp) * (fast.jackknife[k * n + q] - mq);
        EXPECT_NEAR(fast.cov_at(p, q), (double(c) - 1) / double(c) * sum, 1e-15);
      }
    // The general route, refitting through a figure-of-merit function.
    auto general = general_estimates(s, {}, [](auto a, auto b) {
      return fom_value(empirical_area(a, b));
    });
    for (std::size_t i = 0; i < n * n; ++i) EXPECT_NEAR(general.cov[i], fast.cov[i], 1e-15);
    for (std::size_t p = 0; p < n; ++p) EXPECT_DOUBLE_EQ(general.theta[p], fast.theta[p]);
  }
}

TEST(DeLong, CovarianceMatchesDoubleSums) {
  auto s = testdata::random_study(2, 2, 19, 13, 3, 5);
  auto e = empirical_estimates(s, {CovMethod::DeLong});
  const std::size_t n = 4;
  std::vector<std::vector<double>> neg(n), pos(n);
  for (std::size_t p = 0; p < n; ++p) s.split(p / 2, p % 2, neg[p], pos[p]);
  const std::size_t m0 = neg[0].size(), m1 = pos[0].size();
  for (std::size_t p = 0; p < n; ++p)
    for (std::size_t q = 0; q < n; ++q) {
      const double tp = pair_count_area(neg[p], pos[p]), tq = pair_count_area(neg[q], pos[q]);
      // S10: over actually-positive cases of the structural components.
      double s10 = 0, s01 = 0;
      for (std::size_t b = 0; b < m1; ++b) {
        double vp = 0, vq = 0;
        for (std::size_t a = 0; a < m0; ++a) {
          vp += psi(neg[p][a], pos[p][b]) / double(m0);
          vq += psi(neg[q][a], pos[q][b]) / double(m0);
        }
        s10 += (vp - tp) * (vq - tq) / double(m1 - 1);
      }
      for (std::size_t a = 0; a < m0; ++a) {
        double vp = 0, vq = 0;
        for (std::size_t b = 0; b < m1; ++b) {
          vp += psi(neg[p][a], pos[p][b]) / double(m1);
          vq += psi(neg[q][a], pos[q][b]) / double(m1);
        }
        s01 += (vp - tp) * (vq - tq) / double(m0 - 1);
      }
      EXPECT_NEAR(e.cov_at(p, q), s10 / double(m1) + s01 / double(m0), 1e-15);
    }
}

// The exact bootstrap covariance of two areas on the same cases: with
// X* drawn from the m actually-negative and Y* from the n actually-positive
// cases, Cov*(θp, θq) = [τ − θpθq + (n − 1)(E V01p V01q − θpθq)
// + (m − 1)(E V10p V10q − θpθq)] / (mn), τ the mean of ψp·ψq over pairs.
double ideal_bootstrap_cov(const std::vector<double>& np, const std::vector<double>& pp,
                           const std::vector<double>& nq, const std::vector<double>& pq) {
  const std::size_t m = np.size(), n = pp.size();
  const double tp = pair_count_area(np, pp), tq = pair_count_area(nq, pq);
  double tau = 0, e01 = 0, e10 = 0;
  for (std::size_t a = 0; a < m; ++a)
    for (std::size_t b = 0; b < n; ++b) tau += psi(np[a], pp[b]) * psi(nq[a], pq[b]);
  tau /= double(m * n);
  for (std::size_t a = 0; a < m; ++a) {
    double vp = 0, vq = 0;
    for (std::size_t b = 0; b < n; ++b) vp += psi(np[a], pp[b]) / double(n), vq += psi(nq[a], pq[b]) / double(n);
    e01 += vp * vq / double(m);
  }
  for (std::size_t b = 0; b < n; ++b) {
    double vp = 0, vq = 0;
    for (std::size_t a = 0; a < m; ++a) vp += psi(np[a], pp[b]) / double(m), vq += psi(nq[a], pq[b]) / double(m);
    e10 += vp * vq / double(n);
  }
  const double th = tp * tq;
  return (tau - th + double(n - 1) * (e01 - th) + double(m - 1) * (e10 - th)) / double(m * n);
}

TEST(Bootstrap, ApproachesTheExactBootstrapCovariance) {
  auto s = testdata::random_study(2, 2, 15, 12, 5, 5);
  auto e = empirical_estimates(s, {CovMethod::Bootstrap, 20000, 42, 2});
  const std::size_t n = 4;
  std::vector<std::vector<double>> neg(n), pos(n);
  for (std::size_t p = 0; p < n; ++p) s.split(p / 2, p % 2, neg[p], pos[p]);
  for (std::size_t p = 0; p < n; ++p)
    for (std::size_t q = 0; q <= p; ++q) {
      const double exact = ideal_bootstrap_cov(neg[p], pos[p], neg[q], pos[q]);
      const double scale = std::sqrt(ideal_bootstrap_cov(neg[p], pos[p], neg[p], pos[p]) *
                                     ideal_bootstrap_cov(neg[q], pos[q], neg[q], pos[q]));
      // Monte Carlo error of a covariance from 20000 resamples: about
      // scale·sqrt(2/20000) = 0.01·scale; allow five times that.
      EXPECT_NEAR(e.cov_at(p, q), exact, 0.05 * scale) << p << "," << q;
    }
}

TEST(Bootstrap, SameSeedSameResultForAnyThreadCount) {
  auto s = testdata::random_study(2, 3, 20, 20, 9, 0);
  auto one = empirical_estimates(s, {CovMethod::Bootstrap, 300, 7, 1});
  auto three = empirical_estimates(s, {CovMethod::Bootstrap, 300, 7, 3});
  auto other = empirical_estimates(s, {CovMethod::Bootstrap, 300, 8, 1});
  EXPECT_EQ(one.cov, three.cov);
  EXPECT_NE(one.cov, other.cov);
  // A resample keeps the numbers of each truth.
  auto draw = bootstrap_resample(s, 7, 0);
  std::size_t positives = 0;
  for (auto k : draw) positives += s.truth[k];
  EXPECT_EQ(draw.size(), s.c());
  EXPECT_EQ(positives, s.positives());
}

// Neighbouring seeds give unrelated resamples: none of the first resamples
// of seed s comes back among those of seed s + 1, and the bootstrap
// variance spreads over seeds 1 to 6 as much as over distant seeds (a
// rerun with the next seed shows the Monte Carlo error).
TEST(Bootstrap, NeighbouringSeedsAreAsIndependentAsDistantOnes) {
  auto s = testdata::random_study(2, 2, 15, 15, 3, 0);
  for (std::uint64_t seed : {1u, 2u, 41u}) {
    std::set<std::vector<std::size_t>> first;
    for (int b = 0; b < 100; ++b) first.insert(bootstrap_resample(s, seed, b));
    int shared = 0;
    for (int b = 0; b < 100; ++b) shared += first.count(bootstrap_resample(s, seed + 1, b)) > 0;
    EXPECT_EQ(shared, 0) << "seeds " << seed << " and " << seed + 1;
  }
  auto spread = [&](const std::vector<std::uint64_t>& seeds) {
    std::vector<double> v;
    for (auto seed : seeds) v.push_back(empirical_estimates(s, {CovMethod::Bootstrap, 100, seed, 1}).cov_at(0, 0));
    double mean = 0, ss = 0;
    for (double x : v) mean += x / double(v.size());
    for (double x : v) ss += (x - mean) * (x - mean);
    return std::sqrt(ss / double(v.size() - 1));
  };
  const double near = spread({1, 2, 3, 4, 5, 6});
  const double far = spread({1, 1000003, 2000006, 3000009, 4000012, 5000015});
  EXPECT_GT(near, 0.4 * far) << near << " against " << far;
  EXPECT_LT(near, 2.5 * far) << near << " against " << far;
}

// The averaged covariances of the analysis come from sums kept without the
// (t·r)² matrix: held against the averages of the full matrix computed here
// pair by pair from the case-left-out figures, for a small study (whose
// matrix is kept) and one of 600 readings (whose matrix is not), by the
// jackknife and by DeLong's placements.
TEST(Analysis, AveragedCovariancesWithoutTheFullMatrix) {
  struct Case {
    std::size_t t, r;
    CovMethod method;
  } cases[] = {{3, 4, CovMethod::Jackknife}, {2, 300, CovMethod::Jackknife}, {3, 200, CovMethod::DeLong}};
  for (const auto& k : cases) {
    auto s = testdata::random_study(k.t, k.r, 9, 8, 23, 5);
    const auto e = empirical_estimates(s, {k.method, 0, 1, 1});
    const std::size_t n = k.t * k.r, c = s.c();
    EXPECT_EQ(e.cov.empty(), n > kFullCovarianceReadings);
    // Cov_pq by the route's own formula, pair by pair.
    const auto jk = empirical_estimates(s, {});
    std::vector<std::vector<double>> neg(n), pos(n);
    for (std::size_t p = 0; p < n; ++p) s.split(p / k.r, p % k.r, neg[p], pos[p]);
    std::vector<Placements> pl;
    for (std::size_t p = 0; p < n; ++p) pl.push_back(placements(neg[p], pos[p]));
    auto cov = [&](std::size_t p, std::size_t q) {
      double v = 0;
      if (k.method == CovMethod::Jackknife) {
        double mp = 0, mq = 0;
        for (std::size_t x = 0; x < c; ++x) mp += jk.jackknife[x * n + p] / double(c), mq += jk.jackknife[x * n + q] / double(c);
        for (std::size_t x = 0; x < c; ++x) v += (jk.jackknife[x * n + p] - mp) * (jk.jackknife[x * n + q] - mq);
        return v * double(c - 1) / double(c);
      }
      const double m1 = double(pl[p].v10.size()), m0 = double(pl[p].v01.size());
      double s10 = 0, s01 = 0;
      for (std::size_t b = 0; b < pl[p].v10.size(); ++b) s10 += (pl[p].v10[b] - e.theta[p]) * (pl[q].v10[b] - e.theta[q]);
      for (std::size_t a = 0; a < pl[p].v01.size(); ++a) s01 += (pl[p].v01[a] - e.theta[p]) * (pl[q].v01[a] - e.theta[q]);
      return s10 / (m1 - 1) / m1 + s01 / (m0 - 1) / m0;
    };
    double var = 0, cov1 = 0, cov2 = 0, cov3 = 0;
    for (std::size_t p = 0; p < n; ++p)
      for (std::size_t q = 0; q < n; ++q) {
        const double v = cov(p, q);
        if (p == q) var += v;
        else if (p % k.r == q % k.r) cov1 += v;
        else if (p / k.r == q / k.r) cov2 += v;
        else cov3 += v;
      }
    const double dt = double(k.t), dr = double(k.r);
    const auto a = analyze(s, e, 0.05);
    const double scale = a.components.var_error;
    EXPECT_NEAR(a.components.var_error, var / double(n), 1e-12 * scale);
    EXPECT_NEAR(a.components.cov1, cov1 / (dr * dt * (dt - 1)), 1e-12 * scale);
    EXPECT_NEAR(a.components.cov2, cov2 / (dt * dr * (dr - 1)), 1e-12 * scale);
    EXPECT_NEAR(a.components.cov3, cov3 / (dt * (dt - 1) * dr * (dr - 1)), 1e-12 * scale);
    for (std::size_t p : {std::size_t(0), n - 1}) EXPECT_NEAR(e.variance(p), cov(p, p), 1e-15);
    EXPECT_NEAR(e.cov_at(1, k.r + 1), cov(1, k.r + 1), 1e-15);  // one reader, two modalities
  }
}

// A figure computed case by case on several threads is stored in its own
// place, so the estimates do not depend on the number of threads.
TEST(GeneralEstimates, IdenticalForAnyThreadCount) {
  auto s = testdata::random_study(3, 4, 25, 30, 13, 0);
  auto fom = [](std::span<const double> a, std::span<const double> b) {
    double area = empirical_area(a, b);
    return fom_value(area * area, area > 0.9);
  };
  auto one = general_estimates(s, {CovMethod::Jackknife, 0, 1, 1}, fom);
  for (int threads : {2, 5}) {
    auto many = general_estimates(s, {CovMethod::Jackknife, 0, 1, threads}, fom);
    EXPECT_EQ(one.theta, many.theta);
    EXPECT_EQ(one.jackknife, many.jackknife);
    EXPECT_EQ(one.cov, many.cov);
    EXPECT_EQ(one.degenerate_refits, many.degenerate_refits);
  }
}

// More than two modalities: every pair is compared, the mean squares take
// their degrees of freedom, and the pseudovalue F equals the covariance F.
TEST(Analysis, ThreeModalities) {
  auto s = testdata::random_study(3, 5, 30, 25, 21, 5);
  auto e = empirical_estimates(s, {});
  auto a = analyze(s, e, 0.05);
  ASSERT_EQ(a.rrrc.differences.size(), 3u);
  EXPECT_EQ(a.rrrc.differences[2].first, "M2");
  EXPECT_EQ(a.rrrc.differences[2].second, "M3");
  EXPECT_EQ(a.ms.df_t, 2);
  EXPECT_EQ(a.ms.df_tr, 8);
  EXPECT_NEAR(a.dbm.f, a.rrrc.statistic, 1e-9 * a.rrrc.statistic);
  EXPECT_NEAR(a.dbm.ddf, *a.rrrc.df2, 1e-9 * *a.rrrc.df2);
  EXPECT_EQ(a.frrc.readers.size(), 15u);
  // Sum of squares check of MS(T) from the means.
  double grand = (a.means[0] + a.means[1] + a.means[2]) / 3, ss = 0;
  for (double m : a.means) ss += (m - grand) * (m - grand);
  EXPECT_NEAR(a.ms.t, 5 * ss / 2, 1e-15);
  // Wider intervals at a smaller alpha.
  auto b = analyze(s, e, 0.01);
  EXPECT_GT(b.rrrc.differences[0].ci.upper, a.rrrc.differences[0].ci.upper);
  EXPECT_DOUBLE_EQ(b.rrrc.p, a.rrrc.p);
}

// The distribution tails against values of the tables (Abramowitz and
// Stegun 26.7, 26.4, 26.6), and NaN rather than an exception outside the
// domain.
TEST(Distributions, TailsAndDomain) {
  EXPECT_NEAR(t_two_sided(2.0, std::nullopt), 0.0455002638963584, 1e-12);
  EXPECT_NEAR(t_quantile(0.05, std::nullopt), 1.959963984540054, 1e-12);
  EXPECT_NEAR(t_quantile(0.05, 3.0), 3.182446305284263, 1e-12);
  EXPECT_NEAR(chi2_upper(3.841458820694124, 1.0), 0.05, 1e-12);
  EXPECT_NEAR(f_upper(10.127964486013932, 1.0, 3.0), 0.05, 1e-12);
  EXPECT_TRUE(std::isnan(f_upper(std::nan(""), 1, 3)));
  EXPECT_TRUE(std::isnan(t_two_sided(1.0, 0.0)));
  EXPECT_TRUE(std::isnan(chi2_upper(-1, 1)));
  EXPECT_NEAR(f_upper(2.0, 1.0, std::numeric_limits<double>::infinity()), chi2_upper(2.0, 1.0), 1e-15);
}

}  // namespace
}  // namespace talven::mrmc
