// Planning a reader study: the power of a planned study of J readers and K
// cases to detect a difference D between two modalities' mean figures of
// merit, or the smallest K that reaches a target power, from the
// Obuchowski-Rockette components of a pilot study (Hillis, Obuchowski and
// Berbaum, Acad Radiol 2011;18:129-142) or from conjectured components
// (Hillis and Schartz, Stat Methods Med Res 2018).
//
// For a pilot of K* cases with the reader x modality variance s2 (taken as 0
// when its estimate is negative), the error variance Var and the covariances
// Cov1, Cov2, Cov3, a planned study of K cases has the error components of
// the pilot scaled by c = K*/K.  With D2 = max(Cov2 - Cov3, 0):
//
//  * random readers and cases: error term s2 + c(Var - Cov1 + (J-1)D2),
//    Hillis's denominator degrees of freedom
//    den^2 / [(s2 + c(Var - Cov1 - D2))^2 / (J-1)], noncentral F;
//  * fixed readers, random cases: error term c(Var - Cov1 + (J-1)D2),
//    noncentral chi-square with 1 degree of freedom;
//  * random readers, fixed cases: error term s2 + c(Var - Cov1 - D2), F with
//    J - 1 denominator degrees of freedom;
//
// with the noncentrality lambda = D^2 J / (2 den) in each.  The power is the
// chance that the statistic exceeds the test's critical value at level
// alpha.  Noncentral F and chi-square are Boost.Math's.
//
// The entry `plan` takes checked options (the pilot, the effect, the
// readers, the cases or the target power, the level, the analyses) and
// returns a plain results record; the command line and any other driver map
// their inputs to the options and the record to their outputs.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mrmc/read.hpp"
#include "mrmc/run.hpp"
#include "results/results.hpp"

namespace talven::power {

// The three views of what generalises, declared once: their names on the
// command line and in the JSON, and their titles in the report and help.
enum class Analysis { Rrrc, Frrc, Rrfc };
struct AnalysisInfo {
  Analysis id;
  const char* name;   // "rrrc"
  const char* title;  // "random readers and random cases"
  const char* test;   // the statistic's distribution under the alternative
};
inline constexpr std::array<AnalysisInfo, 3> kAnalyses{{
    {Analysis::Rrrc, "rrrc", "random readers and random cases", "noncentral F"},
    {Analysis::Frrc, "frrc", "fixed readers, random cases", "noncentral chi-square"},
    {Analysis::Rrfc, "rrfc", "random readers, fixed cases", "noncentral F"},
}};
const AnalysisInfo& info(Analysis a);
std::optional<Analysis> analysis_named(std::string_view name);

// The largest planned study the search and the options go to.
inline constexpr int kMaxReaders = 1000;
inline constexpr long kMaxCasesDefault = 1000000;
inline constexpr long kMaxCasesLimit = 1000000000;

// The pilot's Obuchowski-Rockette components for the two modalities
// compared: its number of cases K*, the reader x modality variance, the
// error variance and the three error covariances (Cov1 same reader, other
// modality; Cov2 other reader, same modality; Cov3 other reader and
// modality), each for the pilot's K* cases.
struct Components {
  double cases = 0;
  double var_tr = 0, var_error = 0, cov1 = 0, cov2 = 0, cov3 = 0;
  std::optional<double> var_r;  // the reader variance, when the pilot gives it (reported only)
  // "" when usable: every value finite, K* at least 1, Var(error) > 0.
  std::string check() const;
};

// The names of the conjectured components, as --components takes them.
inline constexpr std::array<const char*, 6> kComponentNames{"var_tr", "var", "cov1", "cov2", "cov3", "cases"};

// "var_tr=...,var=...,cov1=...,cov2=...,cov3=...,cases=..." (each once, in any
// order) as components; "" in `why` when good, else what is wrong.
Components parse_components(const std::string& text, std::string& why);

// Where the pilot's components come from.
enum class PilotKind { Study, Json, Components };

struct Pilot {
  PilotKind kind = PilotKind::Components;
  std::string name;            // the file as named in messages ("" for components)
  mrmc::StudyFile study;       // Study: the study read from the file
  mrmc::Options study_options; // Study: how its figures and covariances are estimated
  std::string json;            // Json: the text that `talven mrmc --json` wrote
  Components components;       // Components: conjectured values
};

// The text of a pilot file as a pilot: the JSON of `talven mrmc` when its
// first non-blank character is '{', else a reader study in either form that
// `talven mrmc` reads (with these columns; `strict` refuses a bad row).
Pilot read_pilot_text(const std::string& text, const std::string& name, const mrmc::TableColumns& columns,
                      bool strict);

// The same for a pilot file read from `in` as a stream: a study is read as
// `talven mrmc` reads it, holding no more of the file than a row and its
// readings.
Pilot read_pilot(std::istream& in, const std::string& name, const mrmc::TableColumns& columns, bool strict);

struct Options {
  Pilot pilot;
  // The two modalities compared ("A", "B"); empty: the pilot's own two.
  std::vector<std::string> modalities;
  double effect = 0;                        // D, the difference of modality means to detect
  int readers_from = 0, readers_to = 0;     // J, or the range J1..J2
  std::optional<long> cases;                // the power of a design of K cases ...
  std::optional<double> target_power;       // ... or the smallest K with at least this power
  double alpha = 0.05;
  std::vector<Analysis> analyses{Analysis::Rrrc};
  long max_cases = kMaxCasesDefault;        // the target search goes no further
  bool curves = false;                      // power against cases for each J (a plot's)
  // "" when the options can be planned with, else what is wrong and what to
  // do (named by the command line's options).
  std::string check() const;
};

// One planned design under one analysis.
struct Row {
  Analysis analysis = Analysis::Rrrc;
  int readers = 0;
  long cases = 0;                 // given, or found by the search (0 when not found)
  double power = 0;               // NaN when not defined
  double error_term = 0;          // the denominator of the noncentrality
  double lambda = 0;              // the noncentrality
  double df1 = 1;
  std::optional<double> df2;      // absent: chi-square
  double critical = 0;            // the critical value of the statistic at level alpha
  // The search: the largest power as the cases grow (NaN when not
  // computed), and whether the target was reached within max_cases.
  double limit_power = 0;
  bool reached = true;
  std::string problem;            // why the power is not defined or the target not reached
};

// Power against cases for J readers under one analysis.
struct Curve {
  Analysis analysis = Analysis::Rrrc;
  int readers = 0;
  std::vector<std::pair<long, double>> points;  // (K, power)
};

enum class Failure {
  None,
  Options,  // the options, or their fit to the pilot: a usage error
  Pilot,    // the pilot file cannot be read or analysed
};

struct Results {
  Options options;        // as asked (the pilot's own data left out)
  std::string input;      // the pilot file as named ("" for components)
  std::string form;       // "long table", "iMRMC", "mrmc JSON" or "components"
  std::string fom, cov;   // the pilot's figure of merit and covariances, when known
  std::vector<std::string> modalities;  // the pair compared, when known
  Components components;
  std::vector<Row> rows;  // by analysis (in the order asked), then J
  std::vector<Curve> curves;
  std::vector<results::Notice> notices;
  Failure failure = Failure::None;
  std::string error;      // what is wrong, where and what to do
  // Every row has its power and, when searched, reached its target.
  bool complete() const;
};

// The power of one design: J readers and K cases (K may be any positive
// number; infinite K gives the limit as the cases grow).
Row power_at(const Components& c, Analysis analysis, int readers, double cases, double effect, double alpha);

// The smallest K from 2 to max_cases with power at least `target`, found by
// a bracketing search that relies on the power growing with K; the row of
// that K (reached false with the reason when there is none).
Row smallest_cases(const Components& c, Analysis analysis, int readers, double effect, double alpha,
                   double target, long max_cases);

// The plan: the options checked, the pilot's components (a study file is
// analysed by the reader-study analysis), the rows and the curves.
Results plan(const Options& options);

// The writers of a plan: the text report, the JSON results (full
// precision), the table (CSV, one row per analysis and J) and the plot of
// power against cases (SVG).
std::string report_text(const Results& r);
std::string to_json(const Results& r);
std::string to_table(const Results& r);
std::string to_svg(const Results& r);

}  // namespace talven::power
