// The JSON results of a reader study (nlohmann-json), with fixed keys:
// program, version, input, form, design, fom, cov, bootstrap, alpha,
// readers, modalities, cases, fom_table, means, components, rrrc, frrc,
// rrfc and notices.  Numbers keep full double precision; a number that is
// not finite is null.
#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "mrmc/run.hpp"

namespace talven::mrmc {

namespace {

using json = nlohmann::ordered_json;

// An infinity and a NaN both come out as null, so a consumer of the output cannot tell one from
// the other.
json number(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }
// Null stands for two cases here: no value at all, and a value that is present but not finite,
// which the overload for a plain double turns into null.
json number(const std::optional<double>& v) { return v ? number(*v) : json(nullptr); }
// The array has two places whatever the limits are: a limit that is not finite leaves a null in
// its own place, so the upper limit is still the second element.
json interval(const Interval& ci) { return json::array({number(ci.lower), number(ci.upper)}); }

json difference(const Difference& d) {
  return {{"first", d.first}, {"second", d.second}, {"estimate", number(d.estimate)},
          {"se", number(d.se)},    {"statistic", number(d.statistic)}, {"df", number(d.df)},
          {"p", number(d.p)},      {"ci", interval(d.ci)}};
}

// With `readers` false the key "readers" is left out altogether, not written as an empty array,
// and whatever m.readers holds is ignored.
json test(const ModalityTest& m, bool readers) {
  json j = {{"statistic_name", m.statistic_name},
            {"statistic", number(m.statistic)},
            {"df", json::array({number(m.df1), number(m.df2)})},
            {"p", number(m.p)},
            {"error_term", number(m.error_term)}};
  // Made an array before the loop, so that a test without differences gives [] and not a missing
  // key.
  j["differences"] = json::array();
  for (const auto& d : m.differences) j["differences"].push_back(difference(d));
  j["modalities"] = json::array();
  for (const auto& mi : m.modalities)
    j["modalities"].push_back({{"modality", mi.modality},
                               {"mean", number(mi.mean)},
                               {"se", number(mi.se)},
                               {"df", number(mi.df)},
                               {"ci", interval(mi.ci)}});
  if (readers) {
    j["readers"] = json::array();
    for (const auto& rd : m.readers) {
      json d = difference(rd.difference);
      // Added after the fields of the difference: ordered_json keeps insertion order, so "reader"
      // follows "ci" in the output.
      d["reader"] = rd.reader;
      j["readers"].push_back(d);
    }
  }
  return j;
}

}  // namespace

// Keys are written in the order of the assignments below, so moving one reorders the output. A
// failed run goes through the same path and gets the same top-level keys.
std::string to_json(const StudyRun& run) {
  const auto& s = run.study;
  const auto& a = run.analysis;
  const auto& e = run.estimates;
  const auto& o = run.options;
  json j;
  j["program"] = results::kProgram;
  j["version"] = results::kVersion;
  j["input"] = run.input;
  j["form"] = run.form;
  j["design"] = "fully crossed";
  j["fom"] = fom_name(o.fom);
  j["cov"] = cov_name(o.resampling.method);
  // Both branches are json because the conditional needs one type. The resample count and seed
  // appear only when the bootstrap gave the covariances.
  j["bootstrap"] = o.resampling.method == CovMethod::Bootstrap
                       ? json{{"resamples", o.resampling.boot}, {"seed", o.resampling.seed}}
                       : json(nullptr);
  j["alpha"] = a.alpha;
  j["readers"] = s.readers;
  j["modalities"] = s.modalities;
  j["cases"] = {{"negative", a.negatives}, {"positive", a.positives}};
  j["fom_table"] = json::array();
  // A run that failed after its study was read has readers and modalities
  // but no figures: its tables stay empty.
  const bool analysed = a.fom.size() == s.t() * s.r() && a.means.size() == s.t();
  // Called once, ahead of the loops, because it sorts the variances of all readings; it returns
  // reading numbers p, which each row looks up.
  const auto dominated = analysed ? refit_dominated(e) : std::vector<std::size_t>{};
  for (std::size_t i = 0; analysed && i < s.t(); ++i)
    for (std::size_t r = 0; r < s.r(); ++r) {
      // The numbering the estimates use: with 3 readers, modality 1 and reader 2 give p = 1·3 + 2
      // = 5. Rows therefore come out modality by modality.
      const std::size_t p = i * s.r() + r;
      // "degenerate" is null or the kind of limiting value, not a boolean. Under the bootstrap the
      // refit count of a general figure includes the case-left-out figures, while the share covers
      // the resamples alone: 3 degenerate left-out fits and no degenerate resample give a count of
      // 3 and a share of 0.
      json row = {{"reader", s.readers[r]},
                  {"modality", s.modalities[i]},
                  {"fom", number(a.fom[p])},
                  {"variance", number(e.variance(p))},
                  {"degenerate", e.degenerate[p] ? json(e.degenerate_kind[p]) : json(nullptr)},
                  {"degenerate_refits", e.degenerate_refits[p]},
                  {"degenerate_share", number(e.degenerate_share[p])},
                  {"refits_dominate", std::find(dominated.begin(), dominated.end(), p) != dominated.end()}};
      // Null for a figure without a binormal curve; the empirical area leaves both unset.
      row["a"] = number(e.a[p]);
      row["b"] = number(e.b[p]);
      j["fom_table"].push_back(row);
    }
  j["means"] = json::array();
  // `analysed` guards this loop too, since a.means may be shorter than the list of modalities
  // after a failure.
  for (std::size_t i = 0; analysed && i < s.t(); ++i)
    j["means"].push_back({{"modality", s.modalities[i]}, {"mean", number(a.means[i])}});
  const auto& ms = a.ms;
  const auto& c = a.components;
  const auto& d = a.dbm;
  const auto& pl = a.planning;
  // Written whether or not the run was analysed, so these keys do not depend on success.
  j["components"] = {
      {"mean_squares",
       {{"t", number(ms.t)}, {"r", number(ms.r)}, {"tr", number(ms.tr)},
        {"df_t", ms.df_t}, {"df_r", ms.df_r}, {"df_tr", ms.df_tr}}},
      {"or",
       {{"var_r", number(c.var_r)}, {"var_tr", number(c.var_tr)}, {"cov1", number(c.cov1)},
        {"cov2", number(c.cov2)}, {"cov3", number(c.cov3)}, {"var_error", number(c.var_error)},
        {"corr1", number(c.corr1)}, {"corr2", number(c.corr2)}, {"corr3", number(c.corr3)}}},
      {"dbm",
       {{"ms_t", number(d.ms_t)}, {"ms_r", number(d.ms_r)}, {"ms_c", number(d.ms_c)},
        {"ms_tr", number(d.ms_tr)}, {"ms_tc", number(d.ms_tc)}, {"ms_rc", number(d.ms_rc)},
        {"ms_trc", number(d.ms_trc)}, {"var_r", number(d.var_r)}, {"var_c", number(d.var_c)},
        {"var_tr", number(d.var_tr)}, {"var_tc", number(d.var_tc)}, {"var_rc", number(d.var_rc)},
        {"var_error", number(d.var_error)}, {"f", number(d.f)}, {"ddf", number(d.ddf)},
        {"p", number(d.p)}}},
      {"planning",
       {{"cases", pl.cases}, {"var_r", number(pl.var_r)}, {"var_tr", number(pl.var_tr)},
        {"var_error_per_case", number(pl.var_error_per_case)},
        {"cov1_per_case", number(pl.cov1_per_case)}, {"cov2_per_case", number(pl.cov2_per_case)},
        {"cov3_per_case", number(pl.cov3_per_case)}}}};
  j["rrrc"] = test(a.rrrc, false);
  // The one test of the three that lists its differences reader by reader.
  j["frrc"] = test(a.frrc, true);
  j["rrfc"] = test(a.rrfc, false);
  j["notices"] = json::array();
  for (const auto& n : run.notices)
    j["notices"].push_back({{"kind", results::notice_kind_name(n.kind)}, {"line", n.line}, {"text", n.text}});
  // A run that failed (a study that could not be read or analysed): why,
  // beside the empty tables; null for a run that ended.
  j["error"] = run.error.empty() ? json(nullptr) : json(run.error);
  // The dump indents by two spaces and throws on a string that is not valid UTF-8, so names,
  // notices and the error text must be UTF-8.
  return j.dump(2) + "\n";
}

}  // namespace talven::mrmc
