// One round of the table routes on arbitrary bytes, for the fuzzer of the
// tables and for the replay of its corpus.
//
// The bytes are written to "fz.csv" in the process's private folder and run,
// in this process, through every command that reads a table:
//   - talven analyze on them as a wide table, and as a long table with every
//     test alone and every pair and --strict;
//   - talven convert into an input file (.roc), and, when that succeeds, the
//     input file analysed and converted back into a table, whose values must
//     be the table's own, value for value (a round trip keeps every value or
//     refuses);
//   - talven convert of a long table into a wide one, analysed when written;
//   - talven mrmc on them (a long table, or an iMRMC file when they hold its
//     "BEGIN DATA:" line).
// Each run's exit status must be one of the three statuses, and its JSON
// results (when the command writes them) whole JSON that agrees with the
// status.  What is wrong is returned as text, one line a fault; an empty
// text is a clean round.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/cli.hpp"
#include "fuzz_entry.hpp"
#include "pipeline/study.hpp"
#include "tables/tables.hpp"
#include "textio/string_console.hpp"

namespace talven::fuzz {

inline std::string read_whole(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// What an analyze run's JSON results say against its exit status: "" when
// they agree, else what is wrong.  Status 0 needs every analysis to be ok;
// status 1 needs an analysis that is not, or an error about the file (a
// failed --strict, say); a usage error (status 2) writes no JSON.
inline std::string analyze_json_against_status(const std::filesystem::path& json_file, int status) {
  if (status == cli::kUsageError) return "";
  nlohmann::json j = nlohmann::json::parse(read_whole(json_file), nullptr, false);
  if (j.is_discarded() || !j.contains("analyses") || !j["analyses"].is_array() || j["analyses"].empty())
    return "no whole JSON results with an analysis";
  bool all_ok = true;
  for (const auto& an : j["analyses"]) all_ok = all_ok && an["status"] == "ok";
  bool file_error = false;
  if (j.contains("notices") && j["notices"].is_array())
    for (const auto& n : j["notices"]) file_error = file_error || n["kind"] == "error";
  if (status == cli::kAllFinal && !all_ok) return "status 0 with an analysis that is not ok";
  if (status == cli::kNotFinal && all_ok && !file_error) return "status 1 with every analysis ok and no error";
  if (status != cli::kAllFinal && status != cli::kNotFinal) return "exit status " + std::to_string(status);
  return "";
}

// One command line run in this process: its status and standard error.
struct CommandRun {
  int status = -1;
  std::string err;
};

inline CommandRun run_command(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"talven"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  textio::FixedClock clock(2006, 12, 5, 13, 4, 5);
  CommandRun r;
  r.status = cli::run(int(argv.size()), argv.data(), out, err, clock);
  r.err = std::move(err).str();
  return r;
}

// Whether two studies hold the same values, condition by condition and case
// by case (a missing value equal only to a missing value); what differs
// first, else "".
inline std::string same_values(const pipeline::Study& a, const pipeline::Study& b) {
  if (a.conditions.size() != b.conditions.size())
    return std::to_string(a.conditions.size()) + " tests became " + std::to_string(b.conditions.size());
  for (std::size_t c = 0; c < a.conditions.size(); ++c)
    for (int g = 0; g < 2; ++g) {
      const auto& x = g ? a.conditions[c].positive : a.conditions[c].negative;
      const auto& y = g ? b.conditions[c].positive : b.conditions[c].negative;
      if (x.size() != y.size())
        return "test " + std::to_string(c + 1) + ": " + std::to_string(x.size()) + " cases became " +
               std::to_string(y.size());
      for (std::size_t k = 0; k < x.size(); ++k) {
        const bool mx = pipeline::is_missing(x[k]), my = pipeline::is_missing(y[k]);
        if (mx != my || (!mx && x[k] != y[k]))
          return "test " + std::to_string(c + 1) + ", case " + std::to_string(k + 1) + ": a value changed";
      }
    }
  return "";
}

// The whole round on the bytes; "" when every run was clean, else one line a
// fault.
inline std::string run_tables_on_input(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  const fs::path folder = work_folder();
  if (folder.empty()) return "";
  const std::string table = (folder / "fz.csv").string();
  {
    std::ofstream f(table, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  auto at = [&](const char* name) { return (folder / name).string(); };
  auto fresh = [&](const char* name) {
    std::error_code ec;
    fs::remove(folder / name, ec);
    return at(name);
  };
  std::string faults;
  auto fault = [&](const std::string& what, const CommandRun& r, const std::string& why) {
    faults += what + ": " + why + " (status " + std::to_string(r.status) + ")\n" + r.err;
  };
  auto status_known = [](int s) { return s == cli::kAllFinal || s == cli::kNotFinal || s == cli::kUsageError; };
  // An analyze run with its JSON checked against its status.
  auto analyze = [&](const std::string& what, std::vector<std::string> args) {
    const std::string json = fresh("fz.json");
    args.insert(args.begin(), "analyze");
    for (const char* a : {"--json", "", "--quiet"}) args.push_back(*a ? a : json);
    const CommandRun r = run_command(args);
    if (!status_known(r.status)) return fault(what, r, "an unknown exit status");
    if (const std::string wrong = analyze_json_against_status(json, r.status); !wrong.empty()) fault(what, r, wrong);
  };

  analyze("analyze (wide)", {table});
  analyze("analyze --long", {table, "--long", "--each", "--all", "--strict"});

  // Into an input file and back.
  const std::string roc = fresh("fz_t.roc");
  const CommandRun to_roc = run_command({"convert", table, roc});
  if (!status_known(to_roc.status)) fault("convert into .roc", to_roc, "an unknown exit status");
  if (to_roc.status == cli::kAllFinal) {
    analyze("analyze of the converted .roc", {roc});
    const std::string back = fresh("fz_back.csv");
    const CommandRun from_roc = run_command({"convert", roc, back});
    if (from_roc.status != cli::kAllFinal) {
      fault("convert of the .roc back into a table", from_roc, "refused what convert wrote");
    } else {
      const tables::TableStudy a = tables::read_table_file(table, {});
      const tables::TableStudy b = tables::read_table_file(back, {});
      if (!a.error.empty() || !b.error.empty())
        fault("round trip", from_roc, "a table could not be read again: " + a.error + b.error);
      else if (const std::string d = same_values(a.study, b.study); !d.empty())
        fault("round trip", from_roc, d);
    }
  } else if (fs::exists(roc)) {
    fault("convert into .roc", to_roc, "failed but wrote its file");
  }

  // A long table into a wide one.
  const std::string wide = fresh("fz_w.csv");
  const CommandRun to_wide = run_command({"convert", table, wide, "--long"});
  if (!status_known(to_wide.status)) fault("convert --long", to_wide, "an unknown exit status");
  if (to_wide.status == cli::kAllFinal) analyze("analyze of the converted wide table", {wide});

  // A reader study.
  {
    const std::string json = fresh("fz_m.json");
    const CommandRun r = run_command({"mrmc", table, "--threads", "1", "--json", json, "--quiet"});
    if (!status_known(r.status)) {
      fault("mrmc", r, "an unknown exit status");
    } else if (r.status != cli::kUsageError) {
      const nlohmann::json j = nlohmann::json::parse(read_whole(json), nullptr, false);
      if (j.is_discarded()) fault("mrmc", r, "no whole JSON results");
      else if (r.status == cli::kAllFinal && j.contains("error") && !j["error"].is_null())
        fault("mrmc", r, "status 0 with an error in the JSON");
    }
  }
  return faults;
}

}  // namespace talven::fuzz
