// Replay of the fuzz corpus: every file under tests/fuzz/corpus/ is run as the
// input file of a whole session, and as the input file of `talven analyze`,
// each in a forked child with a 10-second alarm, so that a crash, a
// sanitizer report, an uncaught exception or a hang fails the test and names
// the file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/cli.hpp"
#include "fuzz_analyze_entry.hpp"
#include "fuzz_entry.hpp"
#include "fuzz_tables_entry.hpp"

namespace talven::fuzz {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(TALVEN_SOURCE_DIR) / "tests" / "fuzz" / "corpus";

// Seconds a single input may run before it counts as a hang.
constexpr unsigned kHangSeconds = 10;

std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

std::vector<fs::path> corpus_files() {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(kCorpus))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Run body in a forked child with an alarm of the given seconds; returns how
// the child ended, in words ("" when it exited with status 0).
std::string run_guarded(const std::function<int()>& body, unsigned seconds) {
  pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    ::alarm(seconds);
    ::_exit(body());
  }
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0) {
  }
  if (WIFSIGNALED(wstatus)) {
    int sig = WTERMSIG(wstatus);
    if (sig == SIGALRM) return "ran longer than " + std::to_string(seconds) + " s";
    return "killed by signal " + std::to_string(sig);
  }
  if (WEXITSTATUS(wstatus) != 0) return "exit status " + std::to_string(WEXITSTATUS(wstatus));
  return "";
}

// One whole session on the bytes in a child, whose private folder is removed
// afterwards.
std::string replay(const std::string& bytes) {
  return run_guarded(
      [&bytes] {
        fs::path folder = work_folder();
        if (folder.empty()) return 3;
        std::error_code ec;
        fs::current_path(folder, ec);
        // The program's own exit status is not judged: a file without usable
        // descriptions or with a bad first total rightly stops the program.
        run_session_on_input(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        fs::current_path(fs::temp_directory_path(ec), ec);
        fs::remove_all(folder, ec);
        return 0;
      },
      kHangSeconds);
}

TEST(FuzzReplay, EveryCorpusFileEndsTheSessionCleanly) {
  auto files = corpus_files();
  ASSERT_GE(files.size(), 10u) << "corpus missing under " << kCorpus;
  for (const auto& f : files) EXPECT_EQ(replay(read_file(f)), "") << f.filename().string();
}

// What the command line's JSON results say against its exit status: "" when
// they agree, else what is wrong.  Status 0 needs every analysis to be ok;
// status 1 needs an analysis that is not, or an error about the file (a
// failed --strict, say); a usage error (status 2) writes no JSON.
std::string json_against_status(const fs::path& json_file, int status) {
  if (status == cli::kUsageError) return "";
  nlohmann::json j = nlohmann::json::parse(read_file(json_file), nullptr, false);
  if (j.is_discarded() || !j.contains("analyses") || !j["analyses"].is_array() || j["analyses"].empty())
    return "no whole JSON results with an analysis";
  bool all_ok = true;
  for (const auto& an : j["analyses"]) all_ok = all_ok && an["status"] == "ok";
  bool file_error = false;
  for (const auto& n : j["notices"]) file_error = file_error || n["kind"] == "error";
  if (status == cli::kAllFinal && !all_ok) return "status 0 with an analysis that is not ok";
  if (status == cli::kNotFinal && all_ok && !file_error) return "status 1 with every analysis ok and no error";
  if (status != cli::kAllFinal && status != cli::kNotFinal) return "exit status " + std::to_string(status);
  return "";
}

// Both runs of the command line on the bytes in a child (see
// run_analyze_on_input); the child's exit status 10 + k names the run k
// whose JSON results disagree with its exit status, which is written to
// standard error.
std::string replay_command_line(const std::string& bytes) {
  return run_guarded(
      [&bytes] {
        fs::path folder = work_folder();
        if (folder.empty()) return 3;
        std::error_code ec;
        fs::current_path(folder, ec);
        const fs::path json_files[] = {folder / "fz.json", folder / "fz_each.json"};
        for (const fs::path& p : json_files) fs::remove(p, ec);
        const auto runs = run_analyze_on_input(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        int rc = runs.size() == 2 ? 0 : 4;
        for (size_t k = 0; rc == 0 && k < runs.size(); ++k) {
          const std::string wrong = json_against_status(json_files[k], runs[k].status);
          if (!wrong.empty()) {
            std::fprintf(stderr, "run %zu: %s\n%s", k, wrong.c_str(), runs[k].err.c_str());
            rc = 10 + int(k);
          }
        }
        fs::current_path(fs::temp_directory_path(ec), ec);
        fs::remove_all(folder, ec);
        return rc;
      },
      kHangSeconds);
}

// The corpus in a few shards, each a test of its own, so that the tests
// run side by side.
constexpr size_t kShards = 4;

class FuzzReplayCommandLine : public ::testing::TestWithParam<size_t> {};

TEST_P(FuzzReplayCommandLine, EveryCorpusFileEndsTheCommandLineCleanly) {
  auto files = corpus_files();
  ASSERT_GE(files.size(), 10u) << "corpus missing under " << kCorpus;
  for (size_t k = GetParam(); k < files.size(); k += kShards)
    EXPECT_EQ(replay_command_line(read_file(files[k])), "")
        << files[k].filename().string()
        << " (exit status 10 + k: the JSON of run k disagrees with its exit status)";
}

INSTANTIATE_TEST_SUITE_P(Shards, FuzzReplayCommandLine, ::testing::Range(size_t(0), kShards));

// The check of the JSON results against the exit status: it passes what
// agrees and names what does not.
TEST(FuzzReplay, JsonAgainstStatusNamesWhatDisagrees) {
  const fs::path folder = work_folder();
  ASSERT_FALSE(folder.empty());
  const fs::path file = folder / "check.json";
  struct Case {
    const char* json;  // nullptr: no file
    int status;
    std::string expected;
  };
  const Case cases[] = {
      {R"({"analyses":[{"status":"ok"}],"notices":[]})", 0, ""},
      {R"({"analyses":[{"status":"failed"}],"notices":[]})", 1, ""},
      {R"({"analyses":[{"status":"ok"}],"notices":[{"kind":"error"}]})", 1, ""},
      {R"({"analyses":[{"status":"failed"}],"notices":[]})", 0, "status 0 with an analysis that is not ok"},
      {R"({"analyses":[{"status":"ok"}],"notices":[{"kind":"warning"}]})", 1,
       "status 1 with every analysis ok and no error"},
      {R"({"analyses":[],"notices":[]})", 0, "no whole JSON results with an analysis"},
      {R"({"analyses":[{"status":"ok"})", 0, "no whole JSON results with an analysis"},
      {nullptr, 1, "no whole JSON results with an analysis"},
      {nullptr, 2, ""},
      {R"({"analyses":[{"status":"ok"}],"notices":[]})", 134, "exit status 134"},
  };
  for (const Case& c : cases) {
    std::error_code ec;
    fs::remove(file, ec);
    if (c.json != nullptr) std::ofstream(file) << c.json;
    EXPECT_EQ(json_against_status(file, c.status), c.expected) << (c.json ? c.json : "(no file)");
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
}

// The command line's runs reach the analysis for a well-formed file: the
// plain run ends ok with its report on the output stream, the run of each
// data set and the pair ends ok too.
TEST(FuzzReplay, CommandLineRunsReachTheAnalysis) {
  const std::string bytes = read_file(fs::path(TALVEN_SOURCE_DIR) / "examples" / "paired_continuous.roc");
  ASSERT_FALSE(bytes.empty());
  const std::string outcome = run_guarded(
      [&bytes] {
        const fs::path folder = work_folder();
        const auto runs = run_analyze_on_input(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        if (runs.size() != 2) return 4;
        if (runs[0].status != cli::kAllFinal || runs[1].status != cli::kAllFinal) return 5;
        if (runs[0].out.find("Area (Az)") == std::string::npos) return 6;
        if (json_against_status(folder / "fz_each.json", runs[1].status) != "") return 7;
        std::error_code ec;
        fs::remove_all(folder, ec);
        return 0;
      },
      kHangSeconds);
  EXPECT_EQ(outcome, "") << "(5: a run did not end ok, 6: no report, 7: the JSON of --each)";
}

// The table corpus through every table route (analyze wide and long,
// convert both ways with the round trip checked value for value, mrmc),
// each file in a forked child; the child's standard error names the faults.
TEST(FuzzReplayTables, EveryCorpusFileGoesCleanlyThroughTheTableRoutes) {
  const fs::path corpus = fs::path(TALVEN_SOURCE_DIR) / "tests" / "fuzz" / "tables_corpus";
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(corpus))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 5u) << "corpus missing under " << corpus;
  for (const auto& f : files) {
    const std::string bytes = read_file(f);
    const std::string outcome = run_guarded(
        [&bytes] {
          const fs::path folder = work_folder();
          if (folder.empty()) return 3;
          std::error_code ec;
          fs::current_path(folder, ec);
          const std::string faults =
              run_tables_on_input(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
          if (!faults.empty()) std::fprintf(stderr, "%s", faults.c_str());
          fs::current_path(fs::temp_directory_path(ec), ec);
          fs::remove_all(folder, ec);
          return faults.empty() ? 0 : 10;
        },
        kHangSeconds);
    EXPECT_EQ(outcome, "") << f.filename().string() << " (exit status 10: a fault, named above)";
  }
}

// The round trip's comparison names the first value that changed, a case
// lost and a test lost, and passes equal studies (a missing value equal only
// to a missing value).
TEST(FuzzReplayTables, SameValuesNamesWhatChanged) {
  auto study = [](std::vector<std::vector<double>> negatives) {
    pipeline::Study s;
    for (auto& n : negatives) {
      pipeline::StudyCondition c;
      c.negative = std::move(n);
      c.positive = {1.0};
      s.conditions.push_back(std::move(c));
    }
    return s;
  };
  const double none = pipeline::kNoValue;
  struct Case {
    std::vector<std::vector<double>> a, b;
    std::string expected;
  };
  const Case cases[] = {
      {{{0.5, none}}, {{0.5, none}}, ""},
      {{{0.5, none}}, {{0.5, 0.0}}, "test 1, case 2: a value changed"},
      {{{0.5, 2.0}}, {{0.5, 2.0000000000000004}}, "test 1, case 2: a value changed"},
      {{{0.5, 2.0}}, {{0.5}}, "test 1: 2 cases became 1"},
      {{{0.5}, {1.0}}, {{0.5}}, "2 tests became 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(same_values(study(c.a), study(c.b)), c.expected) << c.expected;
}

// The guard itself: a child that never ends is reported as a hang, one that
// aborts by its signal, one that exits non-zero by its status.
TEST(FuzzReplay, GuardReportsHangsCrashesAndFailures) {
  struct Case {
    int (*body)();
    std::string expected;
  };
  const Case cases[] = {
      {[] { for (;;) ::pause(); return 0; }, "ran longer than 1 s"},
      {[] { std::abort(); return 0; }, "killed by signal " + std::to_string(SIGABRT)},
      {[] { return 7; }, "exit status 7"},
      {[] { return 0; }, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(run_guarded(c.body, 1), c.expected) << c.expected;
}

// The scripted answers reach the analysis and its report for well-formed
// files: two data sets get the TPF test and then the bivariate test, one data
// set gets its single-curve report, and the session ends at the quit answer.
TEST(FuzzReplay, ScriptedAnswersReachTheAnalysis) {
  struct Case {
    const char* file;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"estimation_unpaired_tpf_test/unpaired.roc",
       {"TPF test at FPF =  0.1000", "Bivariate Chi-Square test statistic", "Area (Az)   ="}},
      {"estimation_list_file_direction_1/ratings.roc", {"Area (Az)   =", "Std. Err. (Az) ="}},
  };
  for (const auto& c : cases) {
    std::string bytes = read_file(fs::path(TALVEN_SOURCE_DIR) / "tests" / "sessions" / c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    std::string screen;
    std::string outcome = run_guarded(
        [&] {
          fs::path folder = work_folder();
          int rc = -1;
          std::string out = run_session_on_input(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                 bytes.size(), &rc);
          for (const auto& e : c.expected)
            if (out.find(e) == std::string::npos) return 10;
          if (out.find("End of input") != std::string::npos) return 11;
          std::error_code ec;
          fs::remove_all(folder, ec);
          return rc == 0 ? 0 : 4;
        },
        kHangSeconds);
    EXPECT_EQ(outcome, "") << c.file << " (10: an expected report line missing, 11: quit not reached)";
  }
}

}  // namespace
}  // namespace talven::fuzz
