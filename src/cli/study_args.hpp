// The options of a reader study's analysis, shared by the commands that read
// one (`talven mrmc FILE`, `talven power PILOT`): the figure of merit, the
// covariances, the bootstrap, the modalities, the threads, the columns of a
// long table and --strict; their registration on a command, their mapping
// to mrmc::Options, the reading of the study file and the column options'
// fit to it.
#pragma once

#include <CLI/CLI.hpp>
#include <charconv>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "mrmc/read.hpp"
#include "mrmc/run.hpp"
#include "results/results.hpp"

namespace talven::cli {

// The whole of `s` as a number of type T, else nullopt.
template <typename T>
std::optional<T> whole_number(const std::string& s) {
  T v{};
  const char* end = s.data() + s.size();
  const auto [at, ec] = std::from_chars(s.data(), end, v);
  if (s.empty() || ec != std::errc() || at != end) return std::nullopt;
  return v;
}

// A number strictly between 0 and 1, written whole.
std::optional<double> fraction(const std::string& s);

// CLI11 checks: an empty string when the value is good, else what it must be.
inline std::string must(bool good, const char* what) { return good ? std::string() : std::string(what); }

struct StudyArgs {
  std::string fom = "empirical", cov = "jackknife";
  std::string boot, seed, modalities, threads;
  mrmc::TableColumns columns;
  std::string positive, negative;  // the truth codes of a long table
  bool strict = false;

  // Registers the options on `sub`; `between` adds the command's own
  // options after --modalities (mrmc's --alpha).
  void add(CLI::App& sub, const std::function<void(CLI::App&)>& between = {});

  // The options given as mrmc::Options (the columns with their truth
  // codes); "" or the usage error (without the command's name).
  std::string to_options(const CLI::App& sub, mrmc::Options& o) const;

  // The columns of a long table with its truth codes.
  mrmc::TableColumns table_columns() const;

  // The names of the options given, in their order of registration.
  std::vector<std::string> given(const CLI::App& sub) const;
};

// The study file `file` ('-': standard input), checked as an input file is
// (not a folder, a device or binary data), opened and handed to `read` as a
// stream: "" when it is read, else the message ("FILE: why").
std::string read_study_input(const std::string& file, const std::function<void(std::istream&)>& read);

// The column options' fit to the study read: a column named that the table
// lacks, or a column or truth code given for an iMRMC file.  "" when they fit, else the
// message (a whole line).
std::string columns_fit(const CLI::App& sub, const StudyArgs& args, const mrmc::StudyFile& study,
                        const std::string& file, const std::string& who);

// A notice on standard error, with the file (and line) it concerns; the
// table reader's notices name them already.
void tell(std::ostream& err, const std::string& file, const results::Notice& n);

}  // namespace talven::cli
