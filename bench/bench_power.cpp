// Planning a reader study: a power table for J = 3 to 20 readers with the
// search for the least K that gives power 0.8, from the JSON of the Franken
// study's analysis (the pilot read from its planning block), under one
// analysis and under all three; and the power of one design (one noncentral
// F evaluation with its critical value).
#include <benchmark/benchmark.h>

#include "mrmc/run.hpp"
#include "power/power.hpp"

namespace {

using namespace talven;

const std::string& franken_json() {
  static const std::string text =
      mrmc::to_json(mrmc::run_file(std::string(TALVEN_SOURCE_DIR) + "/examples/franken_reader_study.csv", {}));
  return text;
}

power::Options table_options(bool all) {
  power::Options o;
  o.pilot = power::read_pilot_text(franken_json(), "franken.json", {}, false);
  o.effect = 0.05;
  o.readers_from = 3;
  o.readers_to = 20;
  o.target_power = 0.8;
  if (all) o.analyses = {power::Analysis::Rrrc, power::Analysis::Frrc, power::Analysis::Rrfc};
  return o;
}

void BM_PowerTableFromJson(benchmark::State& state) {
  const power::Options o = table_options(state.range(0) != 0);
  for (auto _ : state) {
    const power::Results r = power::plan(o);
    if (!r.complete()) state.SkipWithError(r.error.c_str());
    benchmark::DoNotOptimize(r.rows.back().cases);
  }
}
BENCHMARK(BM_PowerTableFromJson)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PowerOfOneDesign(benchmark::State& state) {
  const power::Components c{100, 0.0004, 0.00152578, 0.00079168, 0.00051251, 0.00048364, {}};
  long k = 100;
  for (auto _ : state) {
    benchmark::DoNotOptimize(power::power_at(c, power::Analysis::Rrrc, 6, double(k), 0.05, 0.05).power);
    k = k == 200 ? 100 : k + 1;
  }
}
BENCHMARK(BM_PowerOfOneDesign)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
