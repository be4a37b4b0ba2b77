// A reader study held in memory: several readers read the same cases in two
// or more modalities, every case with its known truth.  The input forms
// (long tables, iMRMC files) give a list of readings; `assemble` checks that
// they form a fully crossed design and arranges them as one score per
// (modality, reader, case).  Identifiers are kept as text, in the order of
// their first appearance.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace talven::mrmc {

// One reading as an input form gives it.  `truth` is 0 (actually-negative),
// 1 (actually-positive) or kTruthUnknown when the form gives the truth
// elsewhere (the truth rows of an iMRMC file, as readings of their own).
inline constexpr int kTruthUnknown = -1;
struct Reading {
  std::string reader, modality, case_id;
  int truth = kTruthUnknown;
  double score = 0;
  long line = 0;  // line of the input it came from (0 for none)
};

// The truth of a case given on its own (the truth rows of an iMRMC file).
struct CaseTruth {
  std::string case_id;
  int truth = 0;
  long line = 0;
};

// A fully crossed reader study.  Larger scores indicate an actually-positive
// case.  score(m, j, k) is reader j's score of case k in modality m.
struct ReaderStudy {
  std::vector<std::string> modalities, readers, cases;
  std::vector<int> truth;      // per case, 0 or 1
  std::vector<double> scores;  // at (m * readers + j) * cases + k

  std::size_t t() const { return modalities.size(); }
  std::size_t r() const { return readers.size(); }
  std::size_t c() const { return cases.size(); }
  double score(std::size_t m, std::size_t j, std::size_t k) const {
    return scores[(m * r() + j) * c() + k];
  }
  std::size_t negatives() const;
  std::size_t positives() const;

  // The scores of one reading, split by truth (cases in study order).
  void split(std::size_t m, std::size_t j, std::vector<double>& negative,
             std::vector<double>& positive) const;

  // The same study with only the named modalities, in the order named.
  // Returns an empty message on success, else what is wrong.
  std::string select(const std::vector<std::string>& names, ReaderStudy& out) const;
};

// The outcome of assembling readings: the study, or the first fault of the
// design with its line(s) and identifiers (`error` non-empty).  `source`
// names the input in messages ("file.csv"): a line is shown as source:line.
struct Assembled {
  ReaderStudy study;
  std::string error;
};

// Arranges the readings (and separate truths, if any) as a fully crossed
// study, or says what keeps them from being one: a reading given twice, a
// case with two truths or none, a reader absent from a modality, a missing
// reading, too few readers, modalities or cases of a truth; split-plot and
// other designs where readers or modalities see different case sets are
// refused as not supported yet.
Assembled assemble(const std::vector<Reading>& readings,
                   const std::vector<CaseTruth>& truths,
                   const std::string& source);

// Readings whose identifiers are numbers into lists of names, each name
// listed once in the order of its first reading and read at least once:
// what the table reader gives, at a third of the memory of `Reading`s.
struct NumberedReading {
  std::size_t reader = 0, modality = 0, case_index = 0;
  int truth = kTruthUnknown;
  double score = 0;
  long line = 0;
};
struct NumberedReadings {
  std::vector<std::string> readers, modalities, cases;
  std::vector<NumberedReading> readings;
};

// The same assembly of numbered readings, taken over (they are released as
// soon as the scores are arranged).
Assembled assemble(NumberedReadings readings, const std::vector<CaseTruth>& truths, const std::string& source);

}  // namespace talven::mrmc
