// Benchmarks of the empirical measures of a paired pair (each condition's
// empirical area with its Hanley-McNeil and DeLong standard errors, and
// DeLong's test of the two), as the command line computes them before the
// fit: from the groups that the categorisation sorted and kept, each case
// placed in the order of the cases.  Two paired continuous conditions
// written to two decimals (ties occur), N cases in all (N/2 a group):
// 1e4, 1e6 and 1e7.  The categorisation runs once, before the timing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <optional>
#include <random>

#include "pipeline/measures_record.hpp"
#include "prep/prep.hpp"
#include "state/state.hpp"
#include "textio/string_console.hpp"

namespace {

using talven::State;

std::unique_ptr<State> make_state(int per_group, talven::textio::StringConsole& con) {
  auto st = std::make_unique<State>();
  st->sys.con = &con;
  st->io.nout = 6;
  st->prf.prefs.fill(' ');
  st->prf.prefs(4) = 'C';
  st->prf.prefs(5) = 'L';
  st->prf.prefs(6) = 'L';
  st->prf.prefs(9) = 'C';
  st->prf.prefs(10) = 'L';
  st->tstor.itests = 2;
  st->tstor.tindx(1) = 1;
  st->tstor.tindx(2) = 2;
  st->key(1) = 1;
  st->key(2) = 1;
  st->blk2.emn(1) = per_group;
  st->blk2.ems(1) = per_group;
  std::mt19937 gen(12345);
  std::normal_distribution<double> z(0.0, 1.0);
  st->actn.keep_rows(2);
  st->actsn.keep_rows(2);
  st->actn.reserve_cases(per_group);
  st->actsn.reserve_cases(per_group);
  st->prep.xind.cind.reserve_cases(per_group);
  const auto two_decimals = [](double x) { return std::round(100 * x) / 100; };
  for (int g = 1; g <= 2; ++g) {
    auto& values = g == 1 ? st->actn : st->actsn;
    for (int c = 1; c <= per_group; ++c) {
      const double u = z(gen), w = z(gen);
      values(1, c) = two_decimals(u + 1.2 * (g - 1));
      values(2, c) = two_decimals(0.5 * u + 0.866 * w + 1.5 * (g - 1));
    }
  }
  talven::prep::catgrz(*st, st->key, st->actn, st->actsn);
  return st;
}

void BM_PairedEmpiricalMeasures(benchmark::State& state) {
  const int cases = int(state.range(0));
  talven::textio::StringConsole con;
  const auto st = make_state(cases / 2, con);
  for (auto _ : state) {
    const auto em = talven::pipeline::empirical_measures(*st, std::nullopt);
    if (!em.delong) state.SkipWithError("no DeLong test");
    benchmark::DoNotOptimize(em.delong);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(cases));
}
BENCHMARK(BM_PairedEmpiricalMeasures)
    ->Arg(10000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
