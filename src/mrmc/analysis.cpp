// Obuchowski–Rockette analysis with Hillis's degrees of freedom, and the
// Dorfman–Berbaum–Metz pseudovalue analysis beside it.
//
// Expected mean squares of the Obuchowski–Rockette model (Hillis 2007,
// table I), with σ²_R and σ²_TR the reader and reader × modality variances:
//   E MS(R)   = t σ²_R + σ²_TR + Var(error) + (t − 1) Cov1 − Cov2 − (t − 1) Cov3
//   E MS(T×R) = σ²_TR + Var(error) − Cov1 − Cov2 + Cov3
// solved with the estimated mean squares and covariances for the components.
#include "mrmc/analysis.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>

namespace talven::mrmc {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool usable_df(double df) { return std::isfinite(df) && df > 0; }

double sq(double x) { return x * x; }

// A quantity in the units of a squared figure of merit (a mean square, a
// covariance, an error term) counts as zero when it is at most kNegligible
// times `scale`, the square of the largest figure or variance.  Figures that
// do not differ at all still leave the rounding of the sums that make them
// in the mean squares and covariances (about 1e-32 in a mean square, and
// some 1e-16 of a variance in a difference of covariances summed over
// thousands of readers), and a ratio of two such remainders is no
// statistic; an error term of a real study (a reader × modality variance
// of figures that differ by 1e-6, a case variance of a million cases) is
// far above the bound.
constexpr double kNegligible = 1e-13;

struct Zero {
  double scale = 0;
  bool operator()(double x) const { return !(std::fabs(x) > kNegligible * scale); }
};

}  // namespace

double f_upper(double f, double df1, double df2) {
  if (!std::isfinite(f) || f < 0 || !usable_df(df1) || !(df2 > 0)) return kNaN;
  if (std::isinf(df2)) return chi2_upper(f * df1, df1);
  return boost::math::cdf(boost::math::complement(boost::math::fisher_f(df1, df2), f));
}

double t_two_sided(double t, std::optional<double> df) {
  if (!std::isfinite(t)) return kNaN;
  if (!df || std::isinf(*df))
    return 2 * boost::math::cdf(boost::math::complement(boost::math::normal(), std::fabs(t)));
  if (!usable_df(*df)) return kNaN;
  return 2 * boost::math::cdf(boost::math::complement(boost::math::students_t(*df), std::fabs(t)));
}

double chi2_upper(double x, double df) {
  if (!std::isfinite(x) || x < 0 || !usable_df(df)) return kNaN;
  return boost::math::cdf(boost::math::complement(boost::math::chi_squared(df), x));
}

double t_quantile(double alpha, std::optional<double> df) {
  if (!(alpha > 0 && alpha < 1)) return kNaN;
  if (!df || std::isinf(*df))
    return boost::math::quantile(boost::math::complement(boost::math::normal(), alpha / 2));
  if (!usable_df(*df)) return kNaN;
  return boost::math::quantile(boost::math::complement(boost::math::students_t(*df), alpha / 2));
}

namespace {

Difference difference(const std::string& a, const std::string& b, double estimate, double var,
                      std::optional<double> df, double alpha, const Zero& zero) {
  Difference d;
  d.first = a;
  d.second = b;
  d.estimate = estimate;
  if (zero(var)) var = 0;
  d.se = var >= 0 ? std::sqrt(var) : kNaN;
  d.df = df;
  d.statistic = d.se > 0 ? estimate / d.se : kNaN;
  d.p = t_two_sided(d.statistic, df);
  const double q = t_quantile(alpha, df);
  d.ci = {estimate - q * d.se, estimate + q * d.se};
  return d;
}

ModalityInterval interval(const std::string& name, double mean, double var,
                          std::optional<double> df, double alpha, const Zero& zero) {
  ModalityInterval mi;
  mi.modality = name;
  mi.mean = mean;
  if (zero(var)) var = 0;
  mi.se = var >= 0 ? std::sqrt(var) : kNaN;
  mi.df = df;
  const double q = t_quantile(alpha, df);
  mi.ci = {mean - q * mi.se, mean + q * mi.se};
  return mi;
}

// Hillis's denominator degrees of freedom (Satterthwaite): the error term
// squared over the squared mean square it is built on, divided by that
// mean square's degrees of freedom.  Infinite when the mean square is 0
// and the error term is not; not defined when both are 0.
double satterthwaite(double error_term, double ms, double df, const Zero& zero) {
  if (zero(error_term)) return kNaN;
  if (zero(ms)) return std::numeric_limits<double>::infinity();
  return sq(error_term) / (sq(ms) / df);
}

DbmAnalysis dbm(const ReaderStudy& study, const FomEstimates& e, const Zero& zero) {
  const std::size_t t = study.t(), r = study.r(), c = study.c(), n = t * r;
  const double dt = static_cast<double>(t), dr = static_cast<double>(r),
               dc = static_cast<double>(c);
  // Normalised pseudovalues (Hillis, Obuchowski, Schartz and Berbaum 2005):
  // Y(i, j, k) = c·θ_ij − (c − 1)·θ_ij(k), shifted so that their mean over
  // the cases is θ_ij.  Their mean squares are then c times those of the
  // figures and the pseudovalue F equals the jackknife Obuchowski–Rockette F
  // for any figure of merit; for the empirical area the shift is 0 (to
  // rounding), since the mean of its pseudovalues is the area itself.
  std::vector<double> y(n * c);
  for (std::size_t p = 0; p < n; ++p) {
    double mean = 0;
    for (std::size_t k = 0; k < c; ++k) {
      y[p * c + k] = dc * e.theta[p] - (dc - 1.0) * e.jackknife[k * n + p];
      mean += y[p * c + k] / dc;
    }
    for (std::size_t k = 0; k < c; ++k) y[p * c + k] += e.theta[p] - mean;
  }
  // Their margins.
  auto Y = [&](std::size_t i, std::size_t j, std::size_t k) { return y[(i * r + j) * c + k]; };
  std::vector<double> mi(t, 0), mj(r, 0), mk(c, 0), mij(n, 0), mik(t * c, 0), mjk(r * c, 0);
  double mean = 0;
  for (std::size_t i = 0; i < t; ++i)
    for (std::size_t j = 0; j < r; ++j)
      for (std::size_t k = 0; k < c; ++k) {
        double v = Y(i, j, k);
        mean += v;
        mi[i] += v;
        mj[j] += v;
        mk[k] += v;
        mij[i * r + j] += v;
        mik[i * c + k] += v;
        mjk[j * c + k] += v;
      }
  mean /= dt * dr * dc;
  for (auto& v : mi) v /= dr * dc;
  for (auto& v : mj) v /= dt * dc;
  for (auto& v : mk) v /= dt * dr;
  for (auto& v : mij) v /= dc;
  for (auto& v : mik) v /= dr;
  for (auto& v : mjk) v /= dt;
  double ss_t = 0, ss_r = 0, ss_c = 0, ss_tr = 0, ss_tc = 0, ss_rc = 0, ss_trc = 0;
  for (std::size_t i = 0; i < t; ++i) ss_t += sq(mi[i] - mean);
  for (std::size_t j = 0; j < r; ++j) ss_r += sq(mj[j] - mean);
  for (std::size_t k = 0; k < c; ++k) ss_c += sq(mk[k] - mean);
  for (std::size_t i = 0; i < t; ++i)
    for (std::size_t j = 0; j < r; ++j) ss_tr += sq(mij[i * r + j] - mi[i] - mj[j] + mean);
  for (std::size_t i = 0; i < t; ++i)
    for (std::size_t k = 0; k < c; ++k) ss_tc += sq(mik[i * c + k] - mi[i] - mk[k] + mean);
  for (std::size_t j = 0; j < r; ++j)
    for (std::size_t k = 0; k < c; ++k) ss_rc += sq(mjk[j * c + k] - mj[j] - mk[k] + mean);
  for (std::size_t i = 0; i < t; ++i)
    for (std::size_t j = 0; j < r; ++j)
      for (std::size_t k = 0; k < c; ++k)
        ss_trc += sq(Y(i, j, k) - mij[i * r + j] - mik[i * c + k] - mjk[j * c + k] + mi[i] +
                     mj[j] + mk[k] - mean);
  DbmAnalysis d;
  d.ms_t = dr * dc * ss_t / (dt - 1);
  d.ms_r = dt * dc * ss_r / (dr - 1);
  d.ms_c = dt * dr * ss_c / (dc - 1);
  d.ms_tr = dc * ss_tr / ((dt - 1) * (dr - 1));
  d.ms_tc = dr * ss_tc / ((dt - 1) * (dc - 1));
  d.ms_rc = dt * ss_rc / ((dr - 1) * (dc - 1));
  d.ms_trc = ss_trc / ((dt - 1) * (dr - 1) * (dc - 1));
  // Expected mean squares of the three-way random-effects model
  // (Dorfman, Berbaum and Metz 1992).
  d.var_r = (d.ms_r - d.ms_tr - d.ms_rc + d.ms_trc) / (dt * dc);
  d.var_c = (d.ms_c - d.ms_tc - d.ms_rc + d.ms_trc) / (dt * dr);
  d.var_tr = (d.ms_tr - d.ms_trc) / dc;
  d.var_tc = (d.ms_tc - d.ms_trc) / dr;
  d.var_rc = (d.ms_rc - d.ms_trc) / dt;
  d.var_error = d.ms_trc;
  // Hillis (2008): denominator MS(TR) + max(MS(TC) − MS(TRC), 0).
  // The pseudovalues are c times the figures' scale in their mean squares.
  const Zero dzero{zero.scale * dc};
  const double den = d.ms_tr + std::max(d.ms_tc - d.ms_trc, 0.0);
  d.zero_error = dzero(den);
  d.f = d.zero_error ? kNaN : d.ms_t / den;
  d.ddf = satterthwaite(den, d.ms_tr, (dt - 1) * (dr - 1), dzero);
  d.p = f_upper(d.f, dt - 1, d.ddf);
  return d;
}

}  // namespace

MrmcAnalysis analyze(const ReaderStudy& study, const FomEstimates& e, double alpha) {
  const std::size_t t = study.t(), r = study.r(), n = t * r;
  const double dt = static_cast<double>(t), dr = static_cast<double>(r);
  MrmcAnalysis a;
  a.alpha = alpha;
  a.modalities = study.modalities;
  a.readers = study.readers;
  a.negatives = study.negatives();
  a.positives = study.positives();
  a.fom = e.theta;
  auto theta = [&](std::size_t i, std::size_t j) { return e.theta[i * r + j]; };

  // Means and mean squares of the t × r table of figures.
  a.means.assign(t, 0.0);
  std::vector<double> reader_mean(r, 0.0);
  double grand = 0;
  for (std::size_t i = 0; i < t; ++i)
    for (std::size_t j = 0; j < r; ++j) {
      a.means[i] += theta(i, j) / dr;
      reader_mean[j] += theta(i, j) / dt;
      grand += theta(i, j) / (dt * dr);
    }
  MeanSquares& ms = a.ms;
  ms.df_t = dt - 1;
  ms.df_r = dr - 1;
  ms.df_tr = (dt - 1) * (dr - 1);
  for (std::size_t i = 0; i < t; ++i) ms.t += sq(a.means[i] - grand);
  ms.t *= dr / ms.df_t;
  for (std::size_t j = 0; j < r; ++j) ms.r += sq(reader_mean[j] - grand);
  ms.r *= dt / ms.df_r;
  for (std::size_t i = 0; i < t; ++i)
    for (std::size_t j = 0; j < r; ++j)
      ms.tr += sq(theta(i, j) - a.means[i] - reader_mean[j] + grand);
  ms.tr /= ms.df_tr;

  // Error variance and covariances: averages of the covariance matrix over
  // the pairs of readings of each kind, from the sums of the summary.  For
  // modalities m and m2, the sum over all pairs of readers less the sum
  // over the same reader leaves the pairs of different readers; kept apart
  // per pair of modalities, so that two modalities with the same readings
  // give the same Cov2 and Cov3 to the last bit.
  const CovSummary& cs = e.covariance;
  std::vector<double> same(t * t, 0.0);  // Σ over j of Cov((m, j), (m2, j))
  for (std::size_t j = 0; j < r; ++j)
    for (std::size_t i = 0; i < t * t; ++i) same[i] += cs.reader[j * t * t + i];
  double var = 0, cov1 = 0, cov2 = 0, cov3 = 0;
  a.var_error_in.assign(t, 0.0);
  a.cov2_in.assign(t, 0.0);
  for (std::size_t i = 0; i < t; ++i)
    for (std::size_t i2 = 0; i2 < t; ++i2) {
      const double other_readers = cs.modality[i * t + i2] - same[i * t + i2];
      if (i == i2) {
        var += same[i * t + i];
        a.var_error_in[i] = same[i * t + i] / dr;
        a.cov2_in[i] = other_readers / (dr * (dr - 1));
        cov2 += other_readers;
      } else {
        cov1 += same[i * t + i2];
        cov3 += other_readers;
      }
    }
  const double n1 = dr * dt * (dt - 1), n2 = dt * dr * (dr - 1), n3 = dt * (dt - 1) * dr * (dr - 1);
  OrComponents& oc = a.components;
  oc.var_error = var / static_cast<double>(n);
  oc.cov1 = cov1 / n1;
  oc.cov2 = cov2 / n2;
  oc.cov3 = cov3 / n3;
  oc.var_tr = ms.tr - oc.var_error + oc.cov1 + oc.cov2 - oc.cov3;
  oc.var_r = (ms.r - oc.var_error - (dt - 1) * oc.cov1 + oc.cov2 + (dt - 1) * oc.cov3 - oc.var_tr) / dt;
  // The scale of what counts as zero: the largest squared figure or variance.
  Zero zero;
  for (std::size_t p = 0; p < n; ++p) zero.scale = std::max({zero.scale, sq(e.theta[p]), e.variance(p)});
  const bool no_error = zero(oc.var_error);
  oc.corr1 = no_error ? kNaN : oc.cov1 / oc.var_error;
  oc.corr2 = no_error ? kNaN : oc.cov2 / oc.var_error;
  oc.corr3 = no_error ? kNaN : oc.cov3 / oc.var_error;

  const double excess = std::max(oc.cov2 - oc.cov3, 0.0);
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t i = 0; i < t; ++i)
    for (std::size_t i2 = i + 1; i2 < t; ++i2) pairs.emplace_back(i, i2);
  // Each modality's mean square over readers, MS(R_i).
  std::vector<double> ms_r_in(t, 0.0);
  for (std::size_t i = 0; i < t; ++i) {
    for (std::size_t j = 0; j < r; ++j) ms_r_in[i] += sq(theta(i, j) - a.means[i]);
    ms_r_in[i] /= dr - 1;
  }

  // Random readers, random cases.
  {
    ModalityTest& m = a.rrrc;
    m.statistic_name = "F";
    m.error_term = ms.tr + dr * excess;
    m.zero_error = zero(m.error_term);
    m.statistic = m.zero_error ? kNaN : ms.t / m.error_term;
    m.df1 = ms.df_t;
    m.df2 = satterthwaite(m.error_term, ms.tr, ms.df_tr, zero);
    m.p = f_upper(m.statistic, m.df1, *m.df2);
    for (auto [i, i2] : pairs)
      m.differences.push_back(difference(study.modalities[i], study.modalities[i2],
                                         a.means[i] - a.means[i2], 2.0 / dr * m.error_term,
                                         m.df2, alpha, zero));
    for (std::size_t i = 0; i < t; ++i) {
      const double term = ms_r_in[i] + dr * std::max(a.cov2_in[i], 0.0);
      m.modalities.push_back(interval(study.modalities[i], a.means[i], term / dr,
                                      satterthwaite(term, ms_r_in[i], dr - 1, zero), alpha, zero));
    }
  }
  // Fixed readers, random cases.
  {
    ModalityTest& m = a.frrc;
    m.statistic_name = "X2";
    m.error_term = oc.var_error - oc.cov1 + (dr - 1) * excess;
    m.zero_error = zero(m.error_term);
    m.statistic = m.zero_error || m.error_term < 0 ? kNaN : ms.df_t * ms.t / m.error_term;
    m.df1 = ms.df_t;
    m.p = chi2_upper(m.statistic, m.df1);
    for (auto [i, i2] : pairs)
      m.differences.push_back(difference(study.modalities[i], study.modalities[i2],
                                         a.means[i] - a.means[i2], 2.0 / dr * m.error_term,
                                         std::nullopt, alpha, zero));
    for (std::size_t i = 0; i < t; ++i)
      m.modalities.push_back(interval(
          study.modalities[i], a.means[i],
          (a.var_error_in[i] + (dr - 1) * std::max(a.cov2_in[i], 0.0)) / dr, std::nullopt, alpha,
          zero));
    for (std::size_t j = 0; j < r; ++j)
      for (auto [i, i2] : pairs) {
        const std::size_t p = i * r + j, q = i2 * r + j;
        const double v = e.variance(p) + e.variance(q) - 2 * e.cov_at(p, q);
        m.readers.push_back({study.readers[j],
                             difference(study.modalities[i], study.modalities[i2],
                                        theta(i, j) - theta(i2, j), v, std::nullopt, alpha, zero)});
      }
  }
  // Random readers, fixed cases.
  {
    ModalityTest& m = a.rrfc;
    m.statistic_name = "F";
    m.error_term = ms.tr;
    m.zero_error = zero(ms.tr);
    m.statistic = m.zero_error ? kNaN : ms.t / ms.tr;
    m.df1 = ms.df_t;
    m.df2 = ms.df_tr;
    m.p = f_upper(m.statistic, m.df1, *m.df2);
    for (auto [i, i2] : pairs)
      m.differences.push_back(difference(study.modalities[i], study.modalities[i2],
                                         a.means[i] - a.means[i2], 2.0 / dr * ms.tr, m.df2,
                                         alpha, zero));
    for (std::size_t i = 0; i < t; ++i)
      m.modalities.push_back(
          interval(study.modalities[i], a.means[i], ms_r_in[i] / dr, dr - 1, alpha, zero));
  }

  a.dbm = dbm(study, e, zero);
  const double dc = static_cast<double>(study.c());
  a.planning = {dc,          oc.var_r,        oc.var_tr,       dc * oc.var_error,
                dc * oc.cov1, dc * oc.cov2, dc * oc.cov3};
  return a;
}

}  // namespace talven::mrmc
