// One run of the command line's analyze route on an arbitrary input file,
// for the fuzzer of the command line and for the replay of the corpus.
//
// The bytes are written to the file "fz.roc" in the process's private folder
// (as the dialogue's harness does, so that one corpus serves both), and
// `talven analyze` is run on it in this process twice: once as a plain run
// (the Full report on the output stream, the JSON, the plot, the thresholds
// and the partial areas into files of the private folder), and once with
// every data set alone and then every pair, the TPF test at FPF 0.1, the
// concise report into a file and --strict.  The outputs go to strings and to the
// private folder only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.hpp"
#include "fuzz_entry.hpp"
#include "textio/string_console.hpp"

namespace talven::fuzz {

// What one run of the command line gave: its exit status and its two
// streams.
struct AnalyzeRun {
  int status = -1;
  std::string out;
  std::string err;
};

// The two runs' arguments after "talven analyze FILE"; "@" stands for the
// private folder.
inline const std::vector<std::vector<std::string>>& analyze_argument_sets() {
  static const std::vector<std::vector<std::string>> sets = {
      {"--report", "-", "--json", "@/fz.json", "--plot", "@/fz.svg", "--plot-caption", "--thresholds", "--pauc",
       "0.1,0.3"},
      {"--each", "--all", "--test", "tpf", "--fpf", "0.1", "--report", "@/fz_each.txt", "--concise", "--strict",
       "--json", "@/fz_each.json", "--quiet"},
  };
  return sets;
}

// Run `talven analyze` on the bytes, written as fz.roc in the private
// folder, once for each argument set; the runs' outcomes in order (empty
// when the private folder cannot be made).
inline std::vector<AnalyzeRun> run_analyze_on_input(const uint8_t* data, size_t size) {
  std::filesystem::path folder = work_folder();
  if (folder.empty()) return {};
  const std::string path = (folder / kInputName).string();
  {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  std::vector<AnalyzeRun> runs;
  for (const auto& set : analyze_argument_sets()) {
    std::vector<std::string> args = {"talven", "analyze", path};
    for (std::string a : set) {
      if (a.rfind("@/", 0) == 0) a = (folder / a.substr(2)).string();
      args.push_back(std::move(a));
    }
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    textio::FixedClock clock(2006, 12, 5, 13, 4, 5);
    AnalyzeRun r;
    r.status = cli::run(int(argv.size()), argv.data(), out, err, clock);
    r.out = std::move(out).str();
    r.err = std::move(err).str();
    runs.push_back(std::move(r));
  }
  return runs;
}

}  // namespace talven::fuzz
