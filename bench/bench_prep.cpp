// Benchmarks of the data preparation on large case lists: the trapezoidal
// area (a sort of each group and one walk up both instead of the
// double loop over all pairs) and the categorisation of continuous data.
// Cases per group: 1e4, 1e5, 1e6.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "prep/prep.hpp"
#include "state/state.hpp"
#include "textio/string_console.hpp"

namespace {

using talven::State;

// One continuous condition, n actually-negative and n actually-positive
// cases, values rounded to two decimals so that ties occur.
std::unique_ptr<State> make_state(int n, talven::textio::StringConsole& con) {
  auto st = std::make_unique<State>();
  st->sys.con = &con;
  st->io.nout = 6;
  st->prf.prefs.fill(' ');
  st->prf.prefs(4) = 'C';
  st->prf.prefs(5) = 'L';
  st->tstor.itests = 1;
  st->tstor.tindx(1) = 1;
  st->tstor.tindx(2) = 1;
  st->blkind.indcrv = 1;
  st->key(1) = 1;
  st->blk2.emn(2) = n;
  st->blk2.ems(2) = n;
  std::mt19937 gen(12345);
  std::normal_distribution<double> z(0.0, 1.0);
  st->actn.reserve_cases(n);
  st->actsn.reserve_cases(n);
  for (int c = 1; c <= n; ++c) {
    st->actn(1, c) = std::round(100 * z(gen)) / 100;
    st->actsn(1, c) = std::round(100 * (z(gen) + 1.2)) / 100;
  }
  return st;
}

void BM_Trarea(benchmark::State& state) {
  const int n = int(state.range(0));
  talven::textio::StringConsole con;
  auto st = make_state(n, con);
  for (auto _ : state) {
    talven::prep::trarea(*st, n, n, st->actn, st->actsn, 1);
    benchmark::DoNotOptimize(st->prep.tra.trapa(1));
  }
  state.SetItemsProcessed(state.iterations() * 2 * int64_t(n));
}
BENCHMARK(BM_Trarea)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_Catgrz(benchmark::State& state) {
  const int n = int(state.range(0));
  talven::textio::StringConsole con;
  auto st = make_state(n, con);
  for (auto _ : state) {
    talven::prep::catgrz(*st, st->key, st->actn, st->actsn);
    benchmark::DoNotOptimize(st->blk1.kat(1));
  }
  state.SetItemsProcessed(state.iterations() * 2 * int64_t(n));
}
BENCHMARK(BM_Catgrz)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SortValues(benchmark::State& state) {
  const int n = int(state.range(0));
  std::mt19937 gen(4711);
  std::normal_distribution<double> z(0.0, 1.0);
  std::vector<double> values(static_cast<size_t>(n));
  for (double& x : values) x = std::round(100 * z(gen)) / 100;
  for (auto _ : state) {
    std::vector<double> v = values;
    talven::prep::sort_values(v);
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(n));
}
BENCHMARK(BM_SortValues)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
