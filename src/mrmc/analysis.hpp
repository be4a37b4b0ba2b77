// The variance analysis of a reader study: Obuchowski and Rockette's (1995)
// model of the reader × modality figures of merit, with the degrees of
// freedom and the constraint of Hillis (2007) and Hillis, Berbaum and Metz
// (2008), under three views of what generalises:
//
//  * random readers and random cases (RRRC): the F test of the modalities
//    with the error term MS(T×R) + r·max(Cov2 − Cov3, 0) and Hillis's
//    denominator degrees of freedom;
//  * fixed readers, random cases (FRRC): the chi-square test with error
//    Var(error) − Cov1 + (r − 1)·max(Cov2 − Cov3, 0), normal intervals, and
//    each reader's own difference;
//  * random readers, fixed cases (RRFC): the F test on MS(T×R).
//
// The equivalent Dorfman, Berbaum and Metz (1992) analysis of the jackknife
// pseudovalues Y_ijk = c·θ_ij − (c − 1)·θ_ij(k), normalised to the mean θ_ij
// over cases (Hillis, Obuchowski, Schartz and Berbaum 2005), is given beside
// it for comparison, and the components that sample-size planning needs (Hillis,
// Obuchowski and Berbaum 2011): the reader components and the error
// components scaled to one case.
//
// The F, t, chi-square and normal distributions are Boost.Math's.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "mrmc/fom.hpp"
#include "mrmc/study.hpp"

namespace talven::mrmc {

struct Interval {
  double lower = 0, upper = 0;
};

// The difference of two modalities' mean figures (first minus second).
struct Difference {
  std::string first, second;
  double estimate = 0, se = 0;
  double statistic = 0;       // t (or z when df is absent)
  std::optional<double> df;   // absent: normal
  double p = 0;
  Interval ci;
};

// One modality's mean figure with its interval.
struct ModalityInterval {
  std::string modality;
  double mean = 0, se = 0;
  std::optional<double> df;   // absent: normal
  Interval ci;
};

// A reader's own difference between two modalities (fixed readers).
struct ReaderDifference {
  std::string reader;
  Difference difference;
};

// The test of equal modality means under one view, its differences and the
// modalities' own intervals.
struct ModalityTest {
  std::string statistic_name;    // "F" or "X2"
  double statistic = 0;
  double df1 = 0;
  std::optional<double> df2;     // the F test's denominator degrees of freedom
  double p = 0;
  double error_term = 0;         // the denominator of the statistic
  bool zero_error = false;       // the error term is 0 to rounding: no statistic
  std::vector<Difference> differences;
  std::vector<ModalityInterval> modalities;
  std::vector<ReaderDifference> readers;   // fixed readers only
};

struct MeanSquares {
  double t = 0, r = 0, tr = 0;
  double df_t = 0, df_r = 0, df_tr = 0;
};

// Obuchowski–Rockette components: the reader and reader × modality
// variances and the error variance and covariances (Cov1 same reader, other
// modality; Cov2 other reader, same modality; Cov3 other reader and
// modality), with the error correlations r_i = Cov_i / Var(error).
struct OrComponents {
  double var_r = 0, var_tr = 0;
  double cov1 = 0, cov2 = 0, cov3 = 0, var_error = 0;
  double corr1 = 0, corr2 = 0, corr3 = 0;
};

// The Dorfman–Berbaum–Metz analysis of the normalised jackknife
// pseudovalues: the mean squares of the modality × reader × case table, the
// variance components, and its own F test with Hillis's degrees of freedom
// (the same F as the Obuchowski–Rockette test when the covariances are the
// jackknife's, for any figure of merit).  Whatever the covariance route,
// the pseudovalues are the jackknife's.
struct DbmAnalysis {
  double ms_t = 0, ms_r = 0, ms_c = 0, ms_tr = 0, ms_tc = 0, ms_rc = 0, ms_trc = 0;
  double var_r = 0, var_c = 0, var_tr = 0, var_tc = 0, var_rc = 0, var_error = 0;
  double f = 0, ddf = 0, p = 0;
  bool zero_error = false;  // the F test's denominator is 0 to rounding
};

// What sample-size planning carries forward from this study: the reader
// components and the Obuchowski–Rockette error components multiplied by the
// number of cases, so that a planned study of c* cases has error components
// of these divided by c*.
struct PlanningComponents {
  double cases = 0;
  double var_r = 0, var_tr = 0;
  double var_error_per_case = 0, cov1_per_case = 0, cov2_per_case = 0, cov3_per_case = 0;
};

struct MrmcAnalysis {
  std::vector<std::string> modalities, readers;
  std::size_t negatives = 0, positives = 0;
  std::vector<double> fom;     // θ at m·r + j
  std::vector<double> means;   // per modality
  MeanSquares ms;
  OrComponents components;
  // Per modality, the mean error variance and Cov2 within it.
  std::vector<double> var_error_in, cov2_in;
  ModalityTest rrrc, frrc, rrfc;
  DbmAnalysis dbm;
  PlanningComponents planning;
  double alpha = 0.05;
};

// The analysis of the figures and covariances of a study at level alpha
// (intervals of 1 − alpha).  The DBM part needs the case-left-out figures.
MrmcAnalysis analyze(const ReaderStudy& study, const FomEstimates& estimates, double alpha);

// Distribution tails through Boost.Math, NaN for arguments outside their
// domain (a zero error term, no degrees of freedom) rather than an
// exception: the upper tail of F(df1, df2), the two-sided tail of t(df)
// (normal when df is absent or infinite), the upper tail of chi-square(df)
// and the upper 1 − alpha/2 quantile of t(df) or the normal.
double f_upper(double f, double df1, double df2);
double t_two_sided(double t, std::optional<double> df);
double chi2_upper(double x, double df);
double t_quantile(double alpha, std::optional<double> df);

}  // namespace talven::mrmc
