// `talven analyze FILE`: one command over every source.  The command owns
// what every source shares: the passes of --each and --all, the notices of
// each analysis on standard error, the status of each analysis, --strict,
// the report's streaming and the outputs, and the exit status.  What differs
// -- how the file is read, how its data sets are named, how it words its own
// notices -- is the source's (cli/source.hpp).
#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli.hpp"
#include "cli/outputs.hpp"
#include "cli/source.hpp"
#include "pipeline/study.hpp"

namespace talven::cli {

namespace {

const char* status_word(results::Status s) {
  switch (s) {
    case results::Status::Ok: return "ok";
    case results::Status::Degenerate: return "degenerate data";
    case results::Status::NotConverged: return "no convergence";
    case results::Status::Failed: return "no final estimates";
  }
  return "";
}

// ":LINE" after a file's name, or nothing for a notice of no line.
std::string at_line(long line) {
  std::string s;
  if (line > 0) {
    s += ':';
    s += std::to_string(line);
  }
  return s;
}

// The passes of the command over its source, and what they said.
class Passes {
 public:
  Passes(Source& source, const Options& o, Clock& clock, std::ostream* report, std::ostream* err)
      : source_(source), o_(o), clock_(clock), report_(report), err_(err) {}

  AnalyzeRun go() {
    if (!o_.each) {
      if (!one(o_, true, true)) return std::move(run_);
    } else {
      // --each: every data set alone, in turn, then (with --all) every pair;
      // one report, one JSON document, a plot per analysis.
      Options single = o_;
      single.all = false;
      single.each = false;
      single.test.reset();
      single.fpf.reset();
      single.datasets = std::make_pair(1, 1);
      if (!one(single, true, false)) return std::move(run_);
      const int n = held_;
      for (int i = 2; i <= n; ++i) {
        single.datasets = std::make_pair(i, i);
        if (!one(single, false, !o_.all && i == n)) return std::move(run_);
      }
      if (o_.all && n > 0) {
        Options pairs = o_;
        pairs.each = false;
        if (!one(pairs, false, true)) return std::move(run_);
      }
    }
    strict();
    // The summaries into the JSON's notices (after --strict has counted the
    // warnings: a summary is no warning of its own).
    for (results::Notice& n : summaries_) run_.results.notices.push_back(std::move(n));
    return std::move(run_);
  }

 private:
  void say(std::string line) {
    if (err_ != nullptr) *err_ << line << "\n";
    run_.said.push_back(std::move(line));
  }

  // One pass; false after a usage error, which ends the command.
  bool one(const Options& po, bool first, bool last) {
    Pass p = source_.analyse(po, clock_, report_, first, last);
    if (p.status == kUsageError) {
      run_.status = kUsageError;
      say("talven analyze: " + p.usage);
      return false;
    }
    results::Results& res = run_.results;
    if (first) {
      held_ = p.held;
      res.input = std::move(p.results.input);
      res.title = std::move(p.results.title);
      res.source = std::move(p.results.source);
      res.notices = std::move(p.results.notices);
      uncounted_ = p.uncounted_warnings;
      summaries_ = std::move(p.summaries);
      run_.report_made = p.report_made;
      for (std::string& line : source_.said(res.notices)) say("talven: " + line);
    } else if (res.title.empty()) {
      res.title = std::move(p.results.title);
    }
    // The errors of an analysis the source could not make, the warnings
    // about each analysis, the notes of areas below chance.
    const std::string& file = o_.file;
    for (const results::Analysis& an : p.results.analyses) {
      if (an.status == results::Status::Failed && !an.design) {
        for (const results::Notice& n : an.notices) say("talven: " + source_.failure_line(n));
        continue;
      }
      for (const results::Notice& n : an.notices)
        if (n.kind == results::NoticeKind::Warning)
          say("talven: " + file + at_line(n.line) + ": " + source_.analysis_name(an) + ": warning: " + n.text);
    }
    for (const results::Analysis& an : p.results.analyses)
      for (const results::Notice& n : an.notices)
        if (n.topic == results::NoticeTopic::AreaBelowChance)
          say("talven: " + file + ": " + source_.analysis_name(an) + ": notice: " + n.text);
    if (first)
      for (const results::Notice& n : summaries_)
        say("talven: " + file + ": " + (n.kind == results::NoticeKind::Warning ? "warning: " : "") + n.text);
    // The status of each analysis (a source that could not be read has
    // said why).
    int status = p.status;
    if (status == kAllFinal) {
      for (const results::Analysis& an : p.results.analyses) {
        if (an.status == results::Status::Ok) continue;
        status = kNotFinal;
        std::string text;
        for (const std::string& m : an.messages) text += (text.empty() ? "" : " ") + m;
        say("talven: " + file + ": " + source_.analysis_name(an) + ": " + status_word(an.status) + ": " + text);
      }
    }
    run_.status = std::max(run_.status, status);
    for (results::Analysis& an : p.results.analyses) res.analyses.push_back(std::move(an));
    return true;
  }

  // --strict: any warning fails the command.  Counted once for the whole
  // command: the source's warnings from its first pass, kept or only
  // counted, and the warnings of every analysis.
  void strict() {
    if (!o_.strict) return;
    long warnings = uncounted_;
    for (const results::Notice& n : run_.results.notices) warnings += n.kind == results::NoticeKind::Warning;
    for (const results::Analysis& an : run_.results.analyses)
      for (const results::Notice& n : an.notices) warnings += n.kind == results::NoticeKind::Warning;
    if (warnings == 0) return;
    const std::string text = "--strict: " + std::to_string(warnings) + " warning" + (warnings == 1 ? "" : "s") +
                             " fail" + (warnings == 1 ? "s" : "") + " the analysis";
    say("talven: " + o_.file + ": " + text);
    run_.results.notices.push_back({results::NoticeKind::Error, 0, text});
    run_.status = kNotFinal;
  }

  Source& source_;
  const Options& o_;
  Clock& clock_;
  std::ostream* report_;
  std::ostream* err_;
  AnalyzeRun run_;
  int held_ = 0;
  long uncounted_ = 0;
  std::vector<results::Notice> summaries_;
};

}  // namespace

std::string Options::check() const {
  if (test && datasets && datasets->first == datasets->second)
    return "--test compares two data sets; --datasets names one";
  // Standard output takes one output; each output's file name its ending.
  if (std::string why = output_paths_fault(output_paths(*this)); !why.empty()) return why;
  if (std::string why = plot_look_fault(plot_look, plot.has_value()); !why.empty()) return why;
  // The summary has no concise form: --concise shapes the report alone.
  if (concise && !report)
    return "--concise shortens the report, and no report is written: give --report PATH too (--report - for "
           "standard output)";
  if (plot && *plot == "-" && (all || each))
    return std::string("--plot - with ") + (all ? "--all" : "--each") +
           " would write several plots to standard output; give a file name (roc.svg gives roc_1_2.svg, ...)";
  if ((test || fpf) && each && !all)
    return std::string(test ? "--test" : "--fpf") +
           " compares two data sets; --each without --all analyses each data set alone";
  if (fpf && test && *test != 3) return "--fpf applies to the TPF test only (--test tpf)";
  // The figures read off the curves, as the analysis checks them.
  pipeline::Choices choices;
  choices.reads = reads;
  return choices.check();
}

AnalyzeRun run_analyses(Source& source, const Options& o, Clock& clock, std::ostream* report, std::ostream* err) {
  return Passes(source, o, clock, report, err).go();
}

bool report_wanted(const Options& o) { return o.report.has_value(); }

bool summary_wanted(const Options& o) {
  const OutputPaths paths = output_paths(o);
  return !o.quiet && std::none_of(paths.begin(), paths.end(), [](const auto& p) { return p && *p == "-"; });
}

int analyze(const Options& o, std::ostream& out, std::ostream& err, Clock& clock) {
  if (!outputs_are_distinct(o, out, err)) return kUsageError;
  const std::unique_ptr<Source> source = open_source(o, err);
  if (!source) return kUsageError;
  // A report file is written as the report is made (the report of a large
  // input is larger than its data), and put into place at the end; a
  // report for standard output is kept until the end.
  const bool wanted = report_wanted(o);
  StreamedFile report_file;
  if (wanted && !open_streamed_report(o, report_file, out, err)) return kNotFinal;
  std::ostringstream kept;
  std::ostream* report = !wanted ? nullptr : report_file.is_open() ? &report_file.stream() : &kept;
  AnalyzeRun run = run_analyses(*source, o, clock, report, &err);
  if (run.status == kUsageError) return kUsageError;
  int status = run.status;
  if (!write_analysis_outputs(o, run.results, std::move(kept).str(), wanted && run.report_made, out, err,
                              &report_file))
    status = kNotFinal;
  out.flush();
  return status;
}

}  // namespace talven::cli
