// A study held in memory: the conditions (diagnostic tests, readers,
// modalities) with their cases, and the choices of one analysis.  This is
// the engine's door for every input that is not a dialogue or an input
// file: tables, reader studies, any later binding.  A study in, a results
// record out; nothing is asked and nothing global is touched.
//
// The record is plain data and includes nothing but the results record, so
// that a reader of tables or a reader-study analysis can build one without
// knowing the shared analysis state.
#pragma once

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "pipeline/read_choice.hpp"
#include "results/results.hpp"

namespace talven {
class Clock;
}

namespace talven::pipeline {

// A missing test result in a case list: the case has no value for this
// condition (partially paired data).
inline constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
inline bool is_missing(double v) { return std::isnan(v); }

enum class DataType { Rating, Continuous };

// Which end of the scale indicates an actually-positive case.  For ratings,
// High means the highest category does, Low that category 1 does.
enum class Direction { High, Low };

// One condition of a study.  Its cases come either as case lists (values of
// the actually-negative and actually-positive cases, missing values allowed,
// cases paired by position across the conditions of the study) or, for
// ratings only, as category counts (counts(k - 1) = cases in category k).
struct StudyCondition {
  std::string description;  // shown in the report, cut to 12 characters there
  DataType type = DataType::Continuous;
  Direction direction = Direction::High;
  std::vector<double> negative, positive;              // case lists
  std::vector<double> negative_counts, positive_counts; // or category counts
  // The decimals the values are written with, for the report's echo of
  // them; unset: those of the shortest text of each value.
  std::optional<int> decimals;
  bool has_counts() const { return !negative_counts.empty() || !positive_counts.empty(); }
};

struct Study {
  std::string title;                       // the report's title, cut to 60 characters there
  std::string file_name;                   // the file it was read from, named in the report; "": none
  std::vector<StudyCondition> conditions;  // at least one
};

// What to analyse: the pair of conditions (1-based; equal numbers give a
// single-condition fit), every pair in turn, the test of two conditions
// (1 bivariate, 2 area, 3 TPF; the area test when unset) and its FPF.
struct Choices {
  std::array<int, 2> conditions{1, 2};
  bool all_pairs = false;
  std::optional<int> test;
  std::optional<double> fpf;
  // The band F1 <= FPF <= F2 of the partial areas added to each analysis,
  // beside the empirical areas, DeLong's test and the thresholds that every
  // successful analysis gets.
  std::optional<std::array<double, 2>> pauc;
  // The figures read off each condition's curves (FPFs and TPFs in [0, 1],
  // replicates >= 0, threads >= 1), and the simultaneous band of each
  // fitted curve.
  std::optional<ReadChoice> reads;
  bool simultaneous_band = false;
  // False: the fits alone, without the measures beyond the report (for a
  // caller that wants only the fitted curve, refitting it many times).
  bool measures = true;
  bool report = false;   // write the text report (Full detail unless concise); it is
                         // written whenever analyze_study is given a text to fill
  bool concise = false;
  // The clock of the report's date and time lines; none: they are blank.
  Clock* clock = nullptr;

  // Whether the choices can be made on any study: the test's code, the
  // band of the partial areas, the fractions to read off the curves (each
  // from 0 to 1, at most ReadChoice::kMaxFractions, none twice), the
  // bootstrap's resamples (0 to ReadChoice::kMaxReplicates) and threads.
  // "" when they can, else what is wrong (the figures read off the curves
  // named by the command line's options).  analyze_study checks them too.
  std::string check() const;
};

// The analyses of a study.  The text report, when asked for, is returned in
// `report_text`.  Safe to call from several threads at once.
//
// A study of one condition analyses that condition alone, whatever pair is
// chosen.  A study that cannot be analysed as chosen (no conditions or more
// than five, a chosen condition it does not hold, a value that is not a
// number, counts of a scale outside 3 to 20 categories, a pair given in two
// forms, a TPF test without its FPF) gives one failed analysis whose error
// notice says what is wrong.  The test and FPF apply to two conditions and
// are not used for one.
results::Results analyze_study(const Study& study, const Choices& choices,
                               std::string* report_text = nullptr);

// The same, the text report (asked for or not) written to `report` as it is
// made, after what `report` holds already -- for a report far larger than
// the study, which need not be held in memory.
results::Results analyze_study(const Study& study, const Choices& choices, std::ostream& report);

// The same for a study handed over: its case lists are released as soon as
// the analysis holds them (for a study of millions of cases, which need not
// be held twice), its descriptions kept.  The report is written to `report`
// when it is given.
results::Results analyze_study(Study&& study, const Choices& choices, std::ostream* report);

}  // namespace talven::pipeline
