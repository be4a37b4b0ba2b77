// Whole-session benchmarks: the program driven by scripted answers, from the
// first question to the end of the report.
//
//   BM_PairedContinuousSession  two paired continuous data sets with n
//                               actually-negative and n actually-positive
//                               cases each (current-form file, area test,
//                               concise screen and concise output file).
//   BM_PairedContinuousFullFile the same with a Full output file: the input
//                               echo lists every value.
//   BM_PairedRating20x20        a fully paired rating study on a 20-point
//                               scale (every cell of the 20 x 20 tables can
//                               be filled), analysed by the bivariate fit
//                               with the chi-square test.
//
// The input files are generated once, in a temporary folder, with a fixed
// seed; each iteration runs a fresh session on them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "session/session.hpp"
#include "textio/string_console.hpp"

namespace {

namespace fs = std::filesystem;

fs::path work_folder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("talven_bench_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// Two paired continuous tests, values with two decimals, correlation 0.5.
fs::path paired_continuous_file(int n) {
  fs::path p = work_folder() / ("paired_" + std::to_string(n) + ".roc");
  if (fs::exists(p)) return p;
  std::mt19937 gen(4711);
  std::normal_distribution<double> z(0.0, 1.0);
  std::string text = "Two paired continuous tests\r\nVEN\r\n\"Test A\"\t\"Test B\"\t\r\nCLL CLL\r\n";
  char buf[64];
  for (int g = 0; g < 2; ++g) {
    for (int c = 0; c < n; ++c) {
      double u = z(gen);
      double v = 0.5 * u + std::sqrt(0.75) * z(gen);
      std::snprintf(buf, sizeof buf, "%.2f %.2f\r\n", u + 1.2 * g, v + 1.5 * g);
      text += buf;
    }
    text += "*\r\n";
  }
  text += "area\r\n";
  std::ofstream(p, std::ios::binary) << text;
  return p;
}

// Two paired rating tests on a 20-point scale, 40 cases a category on
// average.
fs::path paired_rating_file() {
  fs::path p = work_folder() / "rating20.roc";
  if (fs::exists(p)) return p;
  std::mt19937 gen(815);
  std::normal_distribution<double> z(0.0, 1.0);
  auto rating = [](double x) {
    int r = int(std::floor((x + 2.2) * 20 / 5.0)) + 1;
    return r < 1 ? 1 : (r > 20 ? 20 : r);
  };
  std::string text = "Paired ratings on a 20-point scale\r\nVEN\r\n\"Reader A\" \"Reader B\"\r\nDNL DNL\r\n";
  for (int g = 0; g < 2; ++g) {
    for (int c = 0; c < 1000; ++c) {
      double u = z(gen);
      double v = 0.6 * u + 0.8 * z(gen);
      text += std::to_string(rating(u + 1.0 * g)) + " " + std::to_string(rating(v + 1.1 * g)) + "\r\n";
    }
    text += "*\r\n";
  }
  text += "bivariate\r\n";
  std::ofstream(p, std::ios::binary) << text;
  return p;
}

// One session: open the file, a concise (or full) output file, concise
// screen, data sets 1 and 2 (the test comes from the file), then quit.
int run_session(const fs::path& file, bool full_file = false) {
  fs::remove(work_folder() / "report.txt");
  const std::string answers =
      "y\n" + file.string() + (full_file ? "\nf" : "\nc") + "\nreport\nc\n1\n2\nq\n";
  talven::textio::StringConsole con(answers);
  talven::textio::FixedClock clock(2006, 12, 5, 13, 4, 5);
  return talven::session::run_program(con, clock);
}

// True when the last session wrote a report down to its final results (and
// the input echo, for a full file).
bool report_complete(bool full_file = false) {
  std::ifstream f(work_folder() / "report.txt", std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(f), {});
  return text.find("Date - 05-Dec-06") != std::string::npos &&
         text.find("Correlation of Area(1) and Area(2)") != std::string::npos &&
         (!full_file || text.find("Original input of") != std::string::npos);
}

void BM_PairedContinuousSession(benchmark::State& state) {
  const fs::path file = paired_continuous_file(int(state.range(0)));
  fs::current_path(work_folder());
  run_session(file);
  if (!report_complete()) state.SkipWithError("the session did not finish its report");
  for (auto _ : state) {
    benchmark::DoNotOptimize(run_session(file));
  }
  state.SetItemsProcessed(state.iterations() * 2 * state.range(0));
}
BENCHMARK(BM_PairedContinuousSession)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PairedContinuousFullFile(benchmark::State& state) {
  const fs::path file = paired_continuous_file(int(state.range(0)));
  fs::current_path(work_folder());
  run_session(file, true);
  if (!report_complete(true)) state.SkipWithError("the session did not finish its report");
  for (auto _ : state) {
    benchmark::DoNotOptimize(run_session(file, true));
  }
  state.SetItemsProcessed(state.iterations() * 2 * state.range(0));
}
BENCHMARK(BM_PairedContinuousFullFile)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PairedRating20x20(benchmark::State& state) {
  const fs::path file = paired_rating_file();
  fs::current_path(work_folder());
  run_session(file);
  if (!report_complete()) state.SkipWithError("the session did not finish its report");
  for (auto _ : state) {
    benchmark::DoNotOptimize(run_session(file));
  }
}
BENCHMARK(BM_PairedRating20x20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
