// Binormal areas of readings through the engine's in-memory entry; a
// reading without a finite fit takes its exact-fit area.
#include "mrmc/binormal.hpp"

namespace talven::mrmc {

FomFunction binormal_fom(pipeline::DataType type) {
  return [type](std::span<const double> negative, std::span<const double> positive) {
    pipeline::Study study;
    pipeline::StudyCondition c;
    c.description = "reading";
    c.type = type;
    c.negative.assign(negative.begin(), negative.end());
    c.positive.assign(positive.begin(), positive.end());
    study.conditions.push_back(std::move(c));
    pipeline::Choices choices;
    choices.conditions = {1, 1};
    choices.measures = false;  // only the fitted area is wanted, refit after refit
    const results::Results res = pipeline::analyze_study(study, choices);
    FomValue v;
    if (!res.analyses.empty() && res.analyses[0].status == results::Status::Ok &&
        !res.analyses[0].conditions.empty()) {
      const auto& cond = res.analyses[0].conditions[0];
      v.value = cond.az;
      v.a = cond.a;
      v.b = cond.b;
      return v;
    }
    v.degenerate = true;
    if (auto fit = exact_fit(negative, positive)) {
      v.value = fit->area;
      v.kind = fit->kind;
      return v;
    }
    v.value = empirical_area(negative, positive);
    v.kind = "the fit failed; the empirical area is taken";
    return v;
  };
}

}  // namespace talven::mrmc
