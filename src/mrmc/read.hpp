// Reader studies from files: the iMRMC form (header lines, then after a
// line "BEGIN DATA:" one reading a row, `reader,case,modality,score`, with
// truth rows `-1,case,<any>,0|1`) and long tables (one reading a row,
// `reader,modality,case,truth,rating`, columns found by name).
#pragma once

#include <array>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "mrmc/study.hpp"
#include "results/results.hpp"
#include "tables/cells.hpp"

namespace talven::mrmc {

// The columns of a long table; empty names are found by their usual names.
// Its truth codes (an iMRMC file's truth is 0 or 1).
struct TableColumns {
  std::string reader, modality, case_id, truth, value;
  tables::TruthCodes truth_codes;
};

// A study read from a file, or what keeps it from being read (`error`,
// "file:line: what is wrong: what to do").
struct StudyFile {
  std::string error;
  std::string form;  // "iMRMC" or "long table"
  std::vector<std::string> header;  // a long table's column names, as its first row gives them
  ReaderStudy study;
  std::vector<results::Notice> notices;
};

// The iMRMC form read as its bytes come, a line at a time, holding no more
// of the file than the line being read (at most tables::kMaxRowBytes: a
// longer line is refused with its number) and the readings.  Header lines
// are looked at until the line "BEGIN DATA:"; until then the bytes may be
// those of any file, and `begun` tells whether they proved to be of this
// form.
class ImrmcReader {
 public:
  explicit ImrmcReader(std::string name);
  // The next bytes of the file.
  void feed(std::string_view bytes);
  // The end of the file (its last line need not end with a line end).
  void end();
  // Whether the line "BEGIN DATA:" has been read.
  bool begun() const { return begun_; }
  // Whether the rest of the file can change nothing: the file is of this
  // form and a fault has been found.
  bool done() const;
  // The study, or the first fault of the file (or that it has no line
  // "BEGIN DATA:"), after end().
  StudyFile finish();

 private:
  struct Count {
    const char* key;
    const char* what;
    long line = 0;
    long value = 0;
  };
  void take_head();
  void take(std::string_view bytes);
  void line(std::string_view text);
  void overlong_line();

  std::string name_;
  std::string head_;     // the first bytes, until a byte-order mark is ruled in or out
  bool head_done_ = false;
  std::string partial_;  // the line begun in earlier bytes
  bool overlong_ = false;  // the line being read is past the longest line
  long line_ = 0;          // lines ended so far
  bool begun_ = false;
  std::string error_;      // the first fault
  std::array<Count, 4> counts_;  // the header's counts: readers, negatives, positives, modalities
  std::vector<std::string_view> f_;  // the fields of the data row being read
  std::vector<Reading> readings_;
  std::vector<CaseTruth> truths_;
};

// The study of an iMRMC text named `name` in messages.  Header lines "NR:",
// "N0:", "N1:" and "NM:" (readers, actually-negative and actually-positive
// cases, modalities), when present, must agree with the data.
StudyFile read_imrmc(std::string_view text, const std::string& name);

// The study of a file in either form, read once as a stream from `in`
// (named `name` in messages): the bytes pass the long table's reader and
// the iMRMC form's at the same time, until a line "BEGIN DATA:" decides the
// form.  No more of the file is held than a row and the readings.  `strict`
// makes a refused table row an error.
StudyFile read_study(std::istream& in, const std::string& name, const TableColumns& columns, bool strict);

// The same for the file `path`.
StudyFile read_study_file(const std::string& path, const TableColumns& columns, bool strict);

// The same for the text of a file already read, named `name` in messages.
StudyFile read_study_text(const std::string& text, const std::string& name, const TableColumns& columns,
                          bool strict);

}  // namespace talven::mrmc
