// Reader studies in memory: the binormal analysis of 5 readers x 2
// modalities on 57 + 57 cases rated on a 5-point scale (10 x (114 + 1) =
// 1,150 fits) on one thread and on two, and the empirical analysis of the
// same study (placement values, no fits).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

#include <fmt/format.h>

#include "mrmc/run.hpp"

namespace {

using namespace talven::mrmc;

ReaderStudy study(std::size_t readers) {
  std::mt19937 gen(2007);
  std::normal_distribution<double> z;
  ReaderStudy s;
  s.modalities = {"M1", "M2"};
  for (std::size_t j = 0; j < readers; ++j) s.readers.push_back(fmt::format("R{}", j + 1));
  std::vector<double> effect;
  for (int k = 0; k < 114; ++k) {
    s.cases.push_back(std::to_string(k + 1));
    s.truth.push_back(k >= 57);
    effect.push_back(z(gen) + 1.3 * s.truth.back());
  }
  for (std::size_t m = 0; m < 2; ++m)
    for (std::size_t j = 0; j < readers; ++j)
      for (int k = 0; k < 114; ++k) {
        double v = 0.8 * effect[k] + 0.6 * z(gen) + 0.15 * double(m);
        s.scores.push_back(std::clamp(std::floor(v + 2.5), 1.0, 5.0));
      }
  return s;
}

void BM_BinormalStudy(benchmark::State& state) {
  const ReaderStudy s = study(5);
  Options o;
  o.fom = Fom::Binormal;
  o.resampling.threads = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(run_study(s, o).analysis.rrrc.p);
}
BENCHMARK(BM_BinormalStudy)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_EmpiricalStudy(benchmark::State& state) {
  const ReaderStudy s = study(5);
  for (auto _ : state) benchmark::DoNotOptimize(run_study(s, {}).analysis.rrrc.p);
}
BENCHMARK(BM_EmpiricalStudy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
