// One analysis of a reader study: options checked, modalities chosen, the
// figures and covariances estimated, the variance analysis, the notices.
#include "mrmc/run.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "mrmc/binormal.hpp"
#include "mrmc/names.hpp"


namespace talven::mrmc {

// The names are the declared lists' (literals, so their data end with NUL).
const char* fom_name(Fom fom) {
  // A linear scan of the declared list; a value missing from it gives an empty string rather than
  // a null pointer, so callers can format the result directly.
  for (const FomName& f : kFomNames)
    if (f.fom == fom) return f.name.data();
  return "";
}

const char* cov_name(CovMethod method) {
  for (const CovName& c : kCovNames)
    if (c.method == method) return c.name.data();
  return "";
}

namespace {

results::Notice notice(results::NoticeKind kind, std::string text) {
  results::Notice n;
  n.kind = kind;
  n.text = std::move(text);
  return n;
}

// Returns the first fault found, or an empty string when the options can be used; run_study calls
// it before any estimation.
std::string check_options(const Options& o) {
  // Written as a negated range test so that a NaN alpha, for which both comparisons are false, is
  // refused along with 0 and 1.
  if (!(o.alpha > 0 && o.alpha < 1))
    return fmt::format("--alpha {} is outside (0, 1): give the error rate of the intervals, e.g. 0.05",
                       o.alpha);
  if (o.fom == Fom::Binormal && o.resampling.method == CovMethod::DeLong)
    return "--cov delong is for the empirical area only: use --cov jackknife or --cov bootstrap "
           "with --fom binormal";
  if (o.resampling.method == CovMethod::Bootstrap && o.resampling.boot < 2)
    return fmt::format("--boot {} is too few: the bootstrap needs at least 2 resamples", o.resampling.boot);
  return {};
}

}  // namespace

std::vector<results::Notice> degenerate_notices(const ReaderStudy& s, const FomEstimates& e,
                                                const Options& options) {
  std::vector<results::Notice> out;
  const bool boot = options.resampling.method == CovMethod::Bootstrap;
  // Each reading is refitted once per case left out, plus once per resample under the bootstrap:
  // 100 cases with 2000 resamples make 2100 refits.
  const std::size_t refits = s.c() + (boot ? static_cast<std::size_t>(options.resampling.boot) : 0);
  const char* refit_kind = boot ? "jackknife and bootstrap refits" : "jackknife refits";
  // Readings are numbered modality by modality, p = modality * readers + reader: with 5 readers, p
  // = 7 is reader index 2 in modality index 1.
  auto who = [&s](std::size_t p) {
    return fmt::format("reader \"{}\", modality \"{}\"", s.readers[p % s.r()], s.modalities[p / s.r()]);
  };
  for (std::size_t p = 0; p < e.readings; ++p) {
    // A reading is reported if either its own fit or some refit was degenerate, so the text below
    // has a form for a finite fit with degenerate refits.
    if (!e.degenerate[p] && e.degenerate_refits[p] == 0) continue;
    std::string text =
        e.degenerate[p]
            ? fmt::format("{}: no finite binormal fit ({}); its area is taken as {:.8f}", who(p),
                          e.degenerate_kind[p], e.theta[p])
            : fmt::format("{}: the binormal fit is finite", who(p));
    text += fmt::format("; {} of its {} {} were degenerate and took the area of their exact fit",
                        e.degenerate_refits[p], refits, refit_kind);
    out.push_back(notice(results::NoticeKind::Warning, std::move(text)));
  }
  const auto dominated = refit_dominated(e);
  if (!dominated.empty()) {
    std::vector<double> var;
    for (std::size_t p = 0; p < e.readings; ++p) var.push_back(e.variance(p));
    std::sort(var.begin(), var.end());
    const std::size_t n = var.size();
    // An even count takes the mean of the two middle values: with 4 readings, those at sorted
    // indices 1 and 2. The list cannot be empty here, since a dominated reading is itself one of
    // the readings.
    const double median = n % 2 ? var[n / 2] : (var[n / 2 - 1] + var[n / 2]) / 2;
    // A median of 0 would make the ratio a division by zero, so the text then says "many" instead
    // of a number.
    for (std::size_t p : dominated)
      out.push_back(notice(
          results::NoticeKind::Warning,
          fmt::format("{}: its variance {:.8f} is {} times the median of the readings' ({:.8f}), and its "
                      "degenerate refits bring {:.1f}% of it: this reading outweighs the others in every "
                      "test; --fom empirical needs no fit",
                      who(p), e.variance(p), median > 0 ? fmt::format("{:.0f}", e.variance(p) / median) : "many",
                      median, 100 * e.degenerate_share[p])));
  }
  return out;
}

StudyRun run_study(const ReaderStudy& study, const Options& options) {
  StudyRun run;
  run.options = options;
  if (auto e = check_options(options); !e.empty()) {
    run.error = e;
    return run;
  }
  if (!options.modalities.empty()) {
    // select fills run.study in the order the names were given, keeping all readers and cases; it
    // refuses an unknown name, a repeated one, or fewer than two.
    if (auto e = study.select(options.modalities, run.study); !e.empty()) {
      run.error = "--modalities: " + e;
      return run;
    }
  } else {
    run.study = study;
  }
  // From here on, modality indices refer to the chosen subset, not to the caller's study.
  const ReaderStudy& s = run.study;
  if (options.fom == Fom::Empirical) {
    run.estimates = empirical_estimates(s, options.resampling);
  } else {
    run.estimates = general_estimates(s, options.resampling, binormal_fom(data_type(s)));
  }
  // Counts readings, not refits: a reading with 30 degenerate refits adds 1.
  std::size_t degenerate = 0;
  for (std::size_t p = 0; p < run.estimates.readings; ++p)
    degenerate += run.estimates.degenerate[p] || run.estimates.degenerate_refits[p] > 0;
  // Added before the strict check, because its error message sends the user to these notices.
  for (auto& n : degenerate_notices(s, run.estimates, options)) run.notices.push_back(std::move(n));
  if (degenerate && options.strict) {
    run.error = fmt::format(
        "--strict: {} reading{} had degenerate binormal fits (see the notices): without --strict "
        "they take the area of their exact fit",
        degenerate, degenerate == 1 ? "" : "s");
    // The estimates and notices stay in the failed run, but the analysis has not been made.
    return run;
  }
  run.analysis = analyze(s, run.estimates, options.alpha);
  // Tests whose error term is 0 (to rounding): each named in one notice.
  std::vector<std::string> undefined;
  const auto& a = run.analysis;
  if (a.rrrc.zero_error) undefined.push_back("the random-readers test");
  if (a.frrc.zero_error) undefined.push_back("the fixed-readers test");
  if (a.rrfc.zero_error) undefined.push_back("the fixed-cases test");
  if (a.dbm.zero_error) undefined.push_back("the pseudovalue test");
  if (!undefined.empty()) {
    std::string names;
    // Joins the names as a phrase: three become "A, B and C", two "A and B".
    for (std::size_t i = 0; i < undefined.size(); ++i)
      names += (i == 0 ? "" : i + 1 == undefined.size() ? " and " : ", ") + undefined[i];
    run.notices.push_back(notice(
        results::NoticeKind::Warning,
        fmt::format("the error term of {} is 0 (the figures do not vary beyond rounding): {} statistic "
                    "and p-value are not defined",
                    names, undefined.size() == 1 ? "its" : "their")));
  }
  return run;
}

StudyRun run_file(const std::string& path, const Options& options) {
  // The strict option acts twice: here while the file is read, and again in run_study on
  // degenerate fits.
  return run_read(path, read_study_file(path, options.columns, options.strict), options);
}

StudyRun run_read(const std::string& path, const StudyFile& f, const Options& options) {
  StudyRun run;
  // This assignment replaces the whole record, so the input, form and reading notices must be set
  // after it.
  if (f.error.empty()) run = run_study(f.study, options);
  run.input = path;
  run.form = f.form;
  // Needed when reading failed and run_study, which also records the options, was not called.
  run.options = options;
  // Inserted at the front so that notices follow the order of the work: reading first, then
  // analysis.
  run.notices.insert(run.notices.begin(), f.notices.begin(), f.notices.end());
  if (!f.error.empty()) run.error = f.error;
  return run;
}

}  // namespace talven::mrmc
