// Replay of the fuzz corpus: every file under tests/fuzz/corpus/ is run as the
// input file of a whole session, each in a forked child with a 10-second
// alarm, so that a crash, a sanitizer report, an uncaught exception or a hang
// fails the test and names the file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fuzz_entry.hpp"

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
