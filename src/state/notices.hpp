// What the readers and the stages of an analysis say, recorded as data
// beside the text they write to the screen and the report: the kind of the
// message, the line of the input it concerns and its text.  A driver reads
// these records (the command line prints them and puts them in its JSON
// results); the dialogue shows its screen as always and never reads them.
//
// The record is bounded: after kKept notices only their number is kept, so
// that an input of millions of faulty lines costs no memory for each.  The
// skipped case lines are also counted on their own, with the first few line
// numbers, for one summary line.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace talven {

enum class Severity { Info, Warning, Error };

struct StageNotice {
  Severity severity = Severity::Info;
  long line = 0;  // the line of the input file it concerns; 0 for none
  std::string text;
  bool skipped_case = false;  // a case line left out of the analysis
};

struct Notices {
  static constexpr std::size_t kKept = 1000;  // notices kept, of every kind
  static constexpr std::size_t kLinesNamed = 10;  // skipped lines named in the summary

  std::vector<StageNotice> list;  // in the order said, at most kKept
  long dropped = 0;               // said after the first kKept
  long dropped_warnings = 0;      // the warnings among them
  long warnings = 0;              // warnings said since the start (kept or not)
  long errors = 0;                // errors said since the start
  long skipped_case_lines = 0;    // case lines left out of the analysis
  std::vector<long> skipped_lines;  // the first kLinesNamed of them

  void add(Severity s, long line, std::string text) {
    if (s == Severity::Warning) ++warnings;
    if (s == Severity::Error) ++errors;
    if (list.size() < kKept) {
      list.push_back({s, line, std::move(text)});
    } else {
      ++dropped;
      if (s == Severity::Warning) ++dropped_warnings;
    }
  }
  // A case line that is not read: a warning that names it.
  void skipped_case_line(long line, std::string text) {
    ++skipped_case_lines;
    if (skipped_lines.size() < kLinesNamed) skipped_lines.push_back(line);
    const std::size_t kept = list.size();
    add(Severity::Warning, line, std::move(text));
    if (list.size() > kept) list.back().skipped_case = true;
  }
  // The notices said so far, handed over and forgotten (the counts stay).
  std::vector<StageNotice> take() { return std::exchange(list, {}); }
};

}  // namespace talven
