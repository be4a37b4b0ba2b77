// Sweep of whole analyses over random data drawn from the binormal and the
// bivariate binormal models.
//
// Each data set is drawn with a fixed seed: 3 to 20 categories, 5 to 2,000
// cases per group, a in [0, 3], b in [0.3, 3], correlations Rn and Rs of the
// two conditions' decision variables in [-0.9, 0.95]; one condition alone,
// two paired, unpaired or partially paired conditions, and now and then three
// data sets analysed in all pairs.  Ratings come from latent thresholds and are
// written as case lists or as category-count matrices; continuous results are
// affine images of the latent values written as case lists, in either
// direction.  Each data set is written as a current-form input file and
// analysed by a whole scripted session.
//
// Every analysis must end either with the final estimates or with one of the
// program's own endings of an analysis that cannot be completed (degenerate
// data, a separate fit that fails, an iteration that can collapse no more
// categories or does not converge), and no number may be written as a NaN or
// an infinity.
//
// Case counts are drawn log-uniformly, so that most data sets are small and a
// few reach 2,000 cases per group: the whole sweep stays short even under the
// sanitizers.  A watchdog ends the program with the offending data set if one
// session makes no progress for a long time (a hang).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "generator.hpp"
#include "session/session.hpp"
#include "textio/string_console.hpp"

namespace talven::sweep {
namespace {

namespace fs = std::filesystem;

// What a finished analysis shows: the final estimates, or one of the
// program's own endings of an analysis that cannot be completed.
const char* const kFinal = "Final Estimates of the Binormal ROC Parameters";
const char* const kEndings[] = {
    "Execution of this bivariate dataset ABORTED.",
    "procedure does not converge -- 100 iterations --",
    "problem with matrix inversion on",
    "*** NO final estimates can be derived for this data set ***",
    "procedure does not converge after 100 iterations",
};

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

int endings(const std::string& out) {
  int n = count(out, kFinal);
  for (const char* e : kEndings) n += count(out, e);
  return n;
}

// A number written as a NaN or an infinity, in any of the usual spellings.
const std::regex kNotANumber(R"((^|[^A-Za-z0-9_])[-+]?(nan|inf|infinity)([^A-Za-z0-9_]|$))", std::regex::icase);

bool has_non_finite_text(const std::string& out, std::string& where) {
  std::smatch m;
  if (!std::regex_search(out, m, kNotANumber)) return false;
  size_t at = size_t(m.position(0));
  size_t from = out.rfind('\n', at);
  from = from == std::string::npos ? 0 : from + 1;
  size_t to = out.find('\n', at);
  where = out.substr(from, to == std::string::npos ? std::string::npos : to - from);
  return true;
}

TEST(SweepChecks, NonFiniteTextIsFoundAsAWholeWord) {
  struct Case {
    const char* text;
    bool found;
  } cases[] = {
      {"      a =     NaN", true},       {"  z(k) =   -nan  0.123", true}, {"Az = Infinity", true},
      {"  b = inf\r\n", true},           {"x=+Inf", true},                {"  Information matrix", false},
      {"  Final Estimates", false},      {"the nancy test", false},       {"  -Infinite loop", false},
      {"  0.5000  1.2345E+00", false},
  };
  for (const auto& c : cases) {
    std::string where;
    EXPECT_EQ(has_non_finite_text(c.text, where), c.found) << c.text;
  }
}

TEST(SweepChecks, AnalysisEndingsAreCounted) {
  struct Case {
    std::string text;
    int n;
  } cases[] = {
      {std::string("  ") + kFinal + "\r\n", 1},
      {std::string(kEndings[0]) + "\r\n" + kFinal, 2},
      {"procedure does not converge after 100 iterations\r\n", 1},
      {"  a = 0.1234\r\n", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(endings(c.text), c.n) << c.text;
}

// Ends the program when one session makes no progress for a long time.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit) : limit_(limit), thread_([this] { watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(m_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void start(std::string what) {
    std::lock_guard<std::mutex> lock(m_);
    what_ = std::move(what);
    ++ticket_;
    cv_.notify_all();
  }

 private:
  void watch() {
    std::unique_lock<std::mutex> lock(m_);
    while (!done_) {
      uint64_t seen = ticket_;
      if (!cv_.wait_for(lock, limit_, [&] { return done_ || ticket_ != seen; })) {
        std::cerr << "sweep: a session made no progress for " << limit_.count() << " s (a hang):\n"
                  << what_ << std::endl;
        std::abort();
      }
    }
  }
  std::chrono::seconds limit_;
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  uint64_t ticket_ = 0;
  std::string what_;
  std::thread thread_;
};

class WorkFolder {
 public:
  WorkFolder() : old_(fs::current_path()) {
    path_ = fs::temp_directory_path() / ("talven_sweep_" + std::to_string(::getpid()));
    fs::remove_all(path_);
    fs::create_directories(path_);
    fs::current_path(path_);
  }
  ~WorkFolder() {
    std::error_code ec;
    fs::current_path(old_, ec);
    fs::remove_all(path_, ec);
  }

 private:
  fs::path old_;
  fs::path path_;
};

constexpr int kDataSets = 520;
constexpr uint64_t kSeed = 20061205;

TEST(Sweep, EveryAnalysisEndsWithItsReportOrItsOwnFailureMessage) {
  WorkFolder work;
  Watchdog watchdog(std::chrono::seconds(300));
  Rng rng(kSeed);
  int finals = 0, failures = 0, designs[5] = {}, large = 0;
  for (int i = 1; i <= kDataSets; ++i) {
    Plan p = draw_plan(rng, i);
    Session s = write_session(rng, p);
    { std::ofstream(fs::path("sweep.roc"), std::ios::binary) << s.file; }
    std::string label = "data set " + std::to_string(i) + " (" + design_name(p.design) + ", " +
                        std::to_string(p.nneg) + " negative and " + std::to_string(p.npos) +
                        " positive cases, test " + p.test + ")";
    watchdog.start(label + "\n" + s.file.substr(0, 2000));

    textio::StringConsole con(s.answers);
    textio::FixedClock clock(2006, 12, 5, 13, 4, 5);
    int status = session::run_program(con, clock);
    const std::string& out = con.output();

    int analyses = p.design == Design::AllPairs ? 3 : 1;
    int ended = endings(out);
    std::string where;
    bool bad_number = has_non_finite_text(out, where);
    bool ok = status == 0 && ended == analyses && !bad_number;
    EXPECT_EQ(status, 0) << label;
    EXPECT_EQ(ended, analyses) << label << ": analyses without their ending";
    EXPECT_FALSE(bad_number) << label << ": non-finite number in \"" << where << "\"";
    if (!ok) {
      std::string keep = (fs::temp_directory_path() / ("talven_sweep_failure_" + std::to_string(i) + ".roc")).string();
      std::ofstream(keep, std::ios::binary) << s.file;
      std::ofstream(keep + ".answers", std::ios::binary) << s.answers;
      std::ofstream(keep + ".screen", std::ios::binary) << out;
      ADD_FAILURE() << label << ": input, answers and screen kept in " << keep << "*";
    }
    if (const char* dump = std::getenv("TALVEN_SWEEP_DUMP")) {
      std::string base = std::string(dump) + "/" + std::to_string(i);
      std::ofstream(base + ".roc", std::ios::binary) << s.file;
      std::ofstream(base + ".answers", std::ios::binary) << s.answers;
      std::ofstream(base + ".screen", std::ios::binary) << label << "\n" << out;
    }
    finals += count(out, kFinal);
    failures += ended - count(out, kFinal);
    designs[int(p.design)]++;
    if (std::max(p.nneg, p.npos) >= 1000) ++large;
  }
  // The sweep must reach every design and mostly finish its analyses.
  for (int d : designs) EXPECT_GT(d, 10);
  EXPECT_GT(large, 10);
  EXPECT_GT(finals, failures);
  std::cout << "sweep: " << kDataSets << " data sets, " << finals << " final reports, " << failures
            << " analyses ended by their own failure message; " << designs[0] << " single, " << designs[1]
            << " paired, " << designs[2] << " unpaired, " << designs[3] << " partially paired, " << designs[4]
            << " all-pairs files; " << large << " with 1,000 cases or more in a group\n";
}

}  // namespace
}  // namespace talven::sweep
