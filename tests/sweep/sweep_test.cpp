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

#include "session/session.hpp"
#include "textio/string_console.hpp"

namespace talven::sweep {
namespace {

namespace fs = std::filesystem;

// A small generator of our own, so that the drawn data sets are the same
// with every standard library (the standard distributions are not).
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t next() {  // splitmix64
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
  double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
  int integer(int lo, int hi) { return lo + int(next() % uint64_t(hi - lo + 1)); }
  bool chance(double p) { return uniform() < p; }
  // Standard normal deviate by the Box-Muller transform.
  double normal() {
    double u1 = uniform();
    while (u1 <= 0.0) u1 = uniform();
    double u2 = uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
  }

 private:
  uint64_t s_;
};

enum class Design { Single, Paired, Unpaired, Partial, AllPairs };
enum class Kind { RatingList, RatingMatrix, Continuous };

const char* design_name(Design d) {
  switch (d) {
    case Design::Single: return "single";
    case Design::Paired: return "paired";
    case Design::Unpaired: return "unpaired";
    case Design::Partial: return "partially paired";
    case Design::AllPairs: return "all pairs";
  }
  return "?";
}

// How one data set (condition) turns latent values into written results.
struct Condition {
  Kind kind = Kind::RatingList;
  int kat = 5;                  // categories of a rating scale
  bool reversed = false;        // direction 1 (rating) or S (continuous)
  std::vector<double> cuts;     // latent thresholds of the ratings
  double offset = 0, scale = 1; // continuous values: offset + scale * latent
  int decimals = 2;
};

struct Plan {
  int index = 0;
  Design design = Design::Single;
  int nsets = 1;
  std::vector<Condition> cond;
  double a[3] = {}, b[3] = {};
  double rn = 0, rs = 0;
  int nneg = 0, npos = 0;
  double paired_share = 1.0;  // partially paired: share of cases with both results
  std::string test;           // bivariate, area or tpf
  double fpf = 0.5;
};

int case_count(Rng& rng) {
  // Log-uniform on [5, 2000]: most data sets small, a few large.
  int n = int(std::lround(5.0 * std::exp(rng.uniform() * std::log(400.0))));
  return std::clamp(n, 5, 2000);
}

// The p-quantile of the equal mixture of N(0, 1) and N(a/b, 1/b^2), by bisection.
double pooled_quantile(double p, double a, double b) {
  auto cdf = [&](double x) {
    return 0.25 * std::erfc(-x / std::sqrt(2.0)) + 0.25 * std::erfc(-(b * x - a) / std::sqrt(2.0));
  };
  double lo = -10.0, hi = 10.0 + a / b + 10.0 / b;
  for (int i = 0; i < 100; ++i) {
    double mid = 0.5 * (lo + hi);
    (cdf(mid) < p ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

Condition draw_condition(Rng& rng, Kind kind, double a, double b) {
  Condition c;
  c.kind = kind;
  c.kat = rng.integer(3, 20);
  c.reversed = rng.chance(0.3);
  if (rng.chance(0.6)) {
    // Thresholds as a reader would place them: at quantiles of the pooled
    // latent distribution of the two groups.
    for (int i = 1; i < c.kat; ++i) c.cuts.push_back(pooled_quantile(rng.uniform(0.02, 0.98), a, b));
  } else {
    // Thresholds spread evenly over a range that may be too narrow or too
    // wide, so that some categories stay empty.
    double lo = -1.5 + rng.uniform(-1.0, 1.0);
    double hi = a / b + 1.5 / b + rng.uniform(-1.0, 1.0);
    if (hi <= lo) hi = lo + 0.5;
    for (int i = 1; i < c.kat; ++i) c.cuts.push_back(rng.uniform(lo, hi));
  }
  std::sort(c.cuts.begin(), c.cuts.end());
  c.offset = rng.uniform(-50.0, 50.0);
  c.scale = std::exp(rng.uniform(std::log(0.05), std::log(200.0)));
  c.decimals = rng.integer(0, 4);
  return c;
}

Plan draw_plan(Rng& rng, int index) {
  Plan p;
  p.index = index;
  double u = rng.uniform();
  p.design = u < 0.18   ? Design::Single
             : u < 0.46 ? Design::Paired
             : u < 0.68 ? Design::Unpaired
             : u < 0.94 ? Design::Partial
                        : Design::AllPairs;
  p.nsets = p.design == Design::Single ? 1 : p.design == Design::AllPairs ? 3 : 2;
  for (int k = 0; k < 3; ++k) {
    p.a[k] = rng.uniform(0.0, 3.0);
    p.b[k] = rng.uniform(0.3, 3.0);
  }
  p.rn = rng.uniform(-0.9, 0.95);
  p.rs = rng.uniform(-0.9, 0.95);
  p.nneg = case_count(rng);
  p.npos = case_count(rng);
  p.paired_share = rng.uniform(0.2, 0.9);
  // Matrices hold one condition or two unpaired ones; one form for the file.
  bool matrix = (p.design == Design::Single || p.design == Design::Unpaired) && rng.chance(0.3);
  for (int k = 0; k < p.nsets; ++k) {
    Kind kind = matrix ? Kind::RatingMatrix : (rng.chance(0.55) ? Kind::Continuous : Kind::RatingList);
    p.cond.push_back(draw_condition(rng, kind, p.a[k], p.b[k]));
  }
  static const char* const tests[] = {"bivariate", "area", "tpf"};
  p.test = tests[rng.integer(0, 2)];
  p.fpf = rng.uniform(0.02, 0.98);
  return p;
}

// Latent value of data set k for one case: actually-negative N(0, 1),
// actually-positive N(a/b, 1/b^2), correlated across data sets through a
// common factor so that any two data sets have correlation r (r >= 0), or
// through an antithetic pair for the first two when r < 0.
std::vector<double> draw_case(Rng& rng, const Plan& p, bool positive) {
  double r = positive ? p.rs : p.rn;
  std::vector<double> z(p.nsets);
  if (r >= 0) {
    double common = rng.normal();
    for (double& v : z) v = std::sqrt(r) * common + std::sqrt(1.0 - r) * rng.normal();
  } else {
    double z1 = rng.normal();
    for (int k = 0; k < p.nsets; ++k) z[k] = (k == 0) ? z1 : r * z1 + std::sqrt(1.0 - r * r) * rng.normal();
  }
  for (int k = 0; k < p.nsets; ++k) {
    if (positive) z[k] = (p.a[k] + z[k]) / p.b[k];
  }
  return z;
}

std::string result_word(const Condition& c, double latent) {
  char buf[64];
  if (c.kind == Kind::Continuous) {
    double v = c.reversed ? c.offset - c.scale * latent : c.offset + c.scale * latent;
    std::snprintf(buf, sizeof buf, "%.*f", c.decimals, v);
    std::string s = buf;
    if (s == "-0" || s.rfind("-0.", 0) == 0) {
      // A negative zero is written as zero, as a person would.
      bool zero = s.find_first_not_of("-0.") == std::string::npos;
      if (zero) s = s.substr(1);
    }
    return s;
  }
  int cat = 1 + int(std::upper_bound(c.cuts.begin(), c.cuts.end(), latent) - c.cuts.begin());
  if (c.reversed) cat = c.kat + 1 - cat;
  std::snprintf(buf, sizeof buf, "%d", cat);
  return buf;
}

std::string preference_word(const Condition& c) {
  char buf[16];
  switch (c.kind) {
    case Kind::Continuous: return c.reversed ? "CSL" : "CLL";
    case Kind::RatingList: return c.reversed ? "D1L" : "DNL";
    case Kind::RatingMatrix:
      std::snprintf(buf, sizeof buf, "%sM%02d", c.reversed ? "D1" : "DN", c.kat);
      return buf;
  }
  return "";
}

// The input file of a plan, and the console answers of its session.
struct Session {
  std::string file;
  std::string answers;
};

Session write_session(Rng& rng, const Plan& p) {
  std::string f = "Sweep data set " + std::to_string(p.index) + "\r\nVEN\r\n";
  static const char* const names[] = {"\"Test A\" ", "\"Test B\" ", "\"Test C\" "};
  for (int k = 0; k < p.nsets; ++k) f += names[k];
  f += "\r\n";
  for (int k = 0; k < p.nsets; ++k) f += preference_word(p.cond[k]) + (k + 1 < p.nsets ? "\t" : "");
  f += "\r\n";

  if (p.cond[0].kind == Kind::RatingMatrix) {
    // One block of four lines per condition; each condition has its own cases.
    for (int k = 0; k < p.nsets; ++k) {
      for (int g = 0; g < 2; ++g) {
        bool positive = g == 1;
        int n = positive ? p.npos : p.nneg;
        if (k == 1) n = std::clamp(n / 2 + rng.integer(0, n), 5, 2000);
        std::vector<int> counts(p.cond[k].kat + 1, 0);
        for (int c = 0; c < n; ++c) {
          double z = rng.normal();
          if (positive) z = (p.a[k] + z) / p.b[k];
          counts[std::stoi(result_word(p.cond[k], z))]++;
        }
        f += std::to_string(n) + "\r\n";
        for (int i = 1; i <= p.cond[k].kat; ++i) f += std::to_string(counts[i]) + (i < p.cond[k].kat ? " " : "");
        f += "\r\n";
      }
    }
  } else {
    for (int g = 0; g < 2; ++g) {
      bool positive = g == 1;
      int n = positive ? p.npos : p.nneg;
      for (int c = 0; c < n; ++c) {
        std::vector<double> z = draw_case(rng, p, positive);
        std::vector<bool> missing(p.nsets, false);
        if (p.design == Design::Unpaired) {
          missing[rng.integer(0, 1)] = true;
        } else if (p.design == Design::Partial || p.design == Design::AllPairs) {
          if (!rng.chance(p.paired_share)) missing[rng.integer(0, p.nsets - 1)] = true;
        }
        std::string line;
        for (int k = 0; k < p.nsets; ++k) {
          line += missing[k] ? std::string("#") : result_word(p.cond[k], z[k]);
          line += (k + 1 < p.nsets) ? (rng.chance(0.5) ? "\t" : " ") : "";
        }
        f += line + "\r\n";
      }
      f += "*\r\n";
    }
  }
  if (p.nsets > 1) f += p.test + "\r\n";

  std::string a = "y\nsweep.roc\nn\nf\n";
  if (p.nsets > 1) a += p.design == Design::AllPairs ? "all\n" : "1\n2\n";
  if (p.nsets > 1 && p.test == "tpf") {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f\n", p.fpf);
    a += buf;
  }
  a += "q\n";
  return {f, a};
}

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
