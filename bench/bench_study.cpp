// The in-memory engine: one analysis of a study held in memory, no file and
// no dialogue, as a reader-study analysis refits each reader's curve.
//
//   BM_SingleConditionFit   one rating condition, 100 actually-negative and
//                           100 actually-positive cases on a 5-point scale,
//                           binormal fit by maximum likelihood, no report.
//   BM_SingleConditionFitWithReport  the same, with the Full text report.
//   BM_PairedRatingFit      two paired rating conditions of 100 + 100 cases
//                           on a 5-point scale, bivariate fit and area test.
//
// The ratings are drawn once with a fixed seed from the binormal model
// (a = 1.2, b = 0.9) with cutpoints at -0.5, 0.2, 0.8, 1.5.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "pipeline/study.hpp"

namespace {

using talven::pipeline::Choices;
using talven::pipeline::DataType;
using talven::pipeline::Direction;
using talven::pipeline::Study;
using talven::pipeline::StudyCondition;

double rating(double latent) {
  const double cuts[] = {-0.5, 0.2, 0.8, 1.5};
  int k = 1;
  for (double c : cuts) k += latent > c;
  return k;
}

Study rating_study(int conditions, int n) {
  std::mt19937_64 rng(20261215);
  std::normal_distribution<double> z;
  Study s;
  s.title = "Benchmark: ratings on a 5-point scale";
  s.conditions.resize(size_t(conditions));
  for (int k = 0; k < conditions; ++k) {
    s.conditions[size_t(k)].description = "Reader " + std::to_string(k + 1);
    s.conditions[size_t(k)].type = DataType::Rating;
    s.conditions[size_t(k)].direction = Direction::High;
  }
  for (int c = 0; c < n; ++c) {
    const double common_n = z(rng), common_s = z(rng);
    for (auto& cond : s.conditions) {
      cond.negative.push_back(rating(0.6 * common_n + 0.8 * z(rng)));
      cond.positive.push_back(rating((1.2 + 0.6 * common_s + 0.8 * z(rng)) / 0.9));
    }
  }
  return s;
}

void BM_SingleConditionFit(benchmark::State& state) {
  const Study s = rating_study(1, 100);
  Choices ch;
  for (auto _ : state) {
    auto r = talven::pipeline::analyze_study(s, ch);
    benchmark::DoNotOptimize(r);
    if (r.analyses.at(0).status != talven::results::Status::Ok) state.SkipWithError("the fit did not end");
  }
}
BENCHMARK(BM_SingleConditionFit)->Unit(benchmark::kMicrosecond);

void BM_SingleConditionFitWithReport(benchmark::State& state) {
  const Study s = rating_study(1, 100);
  Choices ch;
  std::string report;
  for (auto _ : state) {
    auto r = talven::pipeline::analyze_study(s, ch, &report);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_SingleConditionFitWithReport)->Unit(benchmark::kMicrosecond);

void BM_PairedRatingFit(benchmark::State& state) {
  const Study s = rating_study(2, 100);
  Choices ch;
  ch.test = 1;
  for (auto _ : state) {
    auto r = talven::pipeline::analyze_study(s, ch);
    benchmark::DoNotOptimize(r);
    if (r.analyses.at(0).status != talven::results::Status::Ok) state.SkipWithError("the fit did not end");
  }
}
BENCHMARK(BM_PairedRatingFit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
