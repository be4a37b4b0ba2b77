// The outputs of a plan, read from its results record only: the text
// report, the JSON results (nlohmann-json, full precision, a number that is
// not finite as null) and the table (CSV, one row per analysis and number
// of readers, full precision).
#include <cctype>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "power/power.hpp"

namespace talven::power {

namespace {

using json = nlohmann::ordered_json;

json number(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }
// An empty optional and a value that is not finite both come out as null, so a reader of the JSON
// cannot tell them apart. The dereferenced value is a plain double and goes to the overload above.
json number(const std::optional<double>& v) { return v ? number(*v) : json(nullptr); }

// Rounds to a fixed number of decimals, so with 8 of them 0.000000001 prints as 0.00000000;
// to_json and to_table keep the full value.
std::string num(double v, int decimals) { return std::isfinite(v) ? fmt::format("{:.{}f}", v, decimals) : "-"; }

// A number in full precision for the table ("" when not finite).
std::string full(double v) { return std::isfinite(v) ? fmt::format("{}", v) : std::string(); }

}  // namespace

// Rows are gathered under the analyses listed in the options, so a row of an unlisted analysis
// would not appear here, whereas to_json and to_table walk all rows directly.
std::string report_text(const Results& r) {
  const Options& o = r.options;
  const Components& c = r.components;
  std::string out = "Power and sample size of a reader study (Hillis, Obuchowski and Berbaum 2011)\n\n";
  if (r.form == "components") {
    out += "Pilot: conjectured components\n";
  } else {
    out += fmt::format("Pilot: {} ({})", r.input, r.form);
    if (!r.fom.empty()) out += fmt::format(", {} figure of merit, {} covariances", r.fom, r.cov);
    out += "\n";
  }
  if (r.modalities.size() == 2) out += fmt::format("Modalities: {} and {}\n", r.modalities[0], r.modalities[1]);
  // A whole number of cases prints bare (100), a fractional one with two decimals (87.50).
  out += fmt::format("Components for the pilot's {} cases\n", num(c.cases, c.cases == std::floor(c.cases) ? 0 : 2));
  if (c.var_r) out += fmt::format("  Var(R)      {:>12}\n", num(*c.var_r, 8));
  // The negative estimate is printed as it stands; only the note mentions the 0, and nothing is
  // clamped here.
  out += fmt::format("  Var(T*R)    {:>12}{}\n", num(c.var_tr, 8), c.var_tr < 0 ? "  (negative: taken as 0)" : "");
  out += fmt::format("  Var(error)  {:>12}\n", num(c.var_error, 8));
  out += fmt::format("  Cov1        {:>12}\n  Cov2        {:>12}\n  Cov3        {:>12}\n", num(c.cov1, 8),
                     num(c.cov2, 8), num(c.cov3, 8));
  // The difference is taken before rounding and need not match the printed lines: 0.000000014 and
  // 0.000000006 both print as 0.00000001, and so does their difference.
  out += fmt::format("  Cov2 - Cov3 {:>12}{}\n", num(c.cov2 - c.cov3, 8),
                     c.cov2 - c.cov3 < 0 ? "  (negative: taken as 0)" : "");
  out += fmt::format("\nEffect {} to detect at level alpha = {}", o.effect, o.alpha);
  // Without a target power o.cases must hold a value, because it is dereferenced unchecked below.
  if (o.target_power)
    out += fmt::format("; the least cases for power {} (searched up to {})\n", *o.target_power, o.max_cases);
  else
    out += fmt::format("; the power of {} cases\n", *o.cases);
  for (Analysis a : o.analyses) {
    const AnalysisInfo& ai = info(a);
    // The title must have at least one character, since the rest is printed from its second one.
    // toupper returns an int, which would be formatted as a number without the cast to char.
    out += fmt::format("\n{}{} ({})\n", char(std::toupper(ai.title[0])), ai.title + 1, ai.test);
    out += "  Readers     Cases      Power     lambda          df    critical  error term\n";
    for (const Row& row : r.rows) {
      if (row.analysis != a) continue;
      // Without a second degree of freedom the column shows a lone 1; with 12.346 it shows "1,
      // 12.35".
      const std::string df = row.df2 ? fmt::format("1, {}", num(*row.df2, 2)) : std::string("1");
      // A count of 0 or less stands for no number of cases: a dash here, null in the JSON, an
      // empty field in the table.
      const std::string cases = row.cases > 0 ? fmt::format("{}", row.cases) : std::string("-");
      out += fmt::format("  {:>7}  {:>8}  {:>9}  {:>9}  {:>10}  {:>10}  {:>10}\n", row.readers, cases,
                         num(row.power, 6), num(row.lambda, 4), df, num(row.critical, 4), num(row.error_term, 8));
    }
  }
  if (!r.notices.empty()) {
    out += "\nNotices\n";
    for (const auto& n : r.notices)
      out += fmt::format("  {}{}\n", n.line > 0 ? fmt::format("line {}: ", n.line) : std::string(), n.text);
  }
  return out;
}

std::string to_json(const Results& r) {
  const Options& o = r.options;
  const Components& c = r.components;
  // The ordered type keeps insertion order, so the order of these assignments is the order of the
  // keys in the output.
  json j;
  j["program"] = results::kProgram;
  j["version"] = results::kVersion;
  j["input"] = r.input;
  j["form"] = r.form;
  j["fom"] = r.fom.empty() ? json(nullptr) : json(r.fom);
  j["cov"] = r.cov.empty() ? json(nullptr) : json(r.cov);
  j["modalities"] = r.modalities;
  // nlohmann-json makes an object of a braced list only if each entry is a pair starting with a
  // string; one entry of another shape would turn it into an array.
  j["components"] = {{"cases", number(c.cases)},     {"var_r", number(c.var_r)}, {"var_tr", number(c.var_tr)},
                     {"var_error", number(c.var_error)}, {"cov1", number(c.cov1)}, {"cov2", number(c.cov2)},
                     {"cov3", number(c.cov3)}};
  j["effect"] = number(o.effect);
  j["alpha"] = number(o.alpha);
  j["readers"] = json::array({o.readers_from, o.readers_to});
  j["cases"] = o.cases ? json(*o.cases) : json(nullptr);
  j["target_power"] = number(o.target_power);
  j["max_cases"] = o.max_cases;
  // Created before the loop so that an empty list is still written as [].
  j["analyses"] = json::array();
  for (Analysis a : o.analyses) j["analyses"].push_back(info(a).name);
  j["rows"] = json::array();
  for (const Row& row : r.rows)
    j["rows"].push_back({{"analysis", info(row.analysis).name},
                         {"readers", row.readers},
                         {"cases", row.cases > 0 ? json(row.cases) : json(nullptr)},
                         {"power", number(row.power)},
                         {"lambda", number(row.lambda)},
                         {"df", json::array({number(row.df1), number(row.df2)})},
                         {"critical", number(row.critical)},
                         {"error_term", number(row.error_term)},
                         {"limit_power", number(row.limit_power)},
                         {"reached", row.reached},
                         {"problem", row.problem.empty() ? json(nullptr) : json(row.problem)}});
  // Unlike the other lists, this key is left out altogether when there is nothing to write.
  if (!r.curves.empty()) {
    j["curves"] = json::array();
    for (const Curve& cv : r.curves) {
      json pts = json::array();
      for (const auto& [k, p] : cv.points) pts.push_back(json::array({k, number(p)}));
      j["curves"].push_back({{"analysis", info(cv.analysis).name}, {"readers", cv.readers}, {"points", pts}});
    }
  }
  j["notices"] = json::array();
  for (const auto& n : r.notices)
    j["notices"].push_back({{"kind", results::notice_kind_name(n.kind)}, {"line", n.line}, {"text", n.text}});
  // dump throws on a string that is not valid UTF-8, so the input name and the notices must be.
  return j.dump(2) + "\n";
}

std::string to_table(const Results& r) {
  std::string out = "analysis,readers,cases,power,lambda,df1,df2,critical,error_term,limit_power,reached\n";
  // The arguments follow the header's eleven columns by position, so a new column must be added in
  // both places. Nothing is quoted, hence an analysis name must not contain a comma.
  for (const Row& row : r.rows)
    out += fmt::format("{},{},{},{},{},{},{},{},{},{},{}\n", info(row.analysis).name, row.readers,
                       row.cases > 0 ? fmt::format("{}", row.cases) : std::string(), full(row.power),
                       full(row.lambda), full(row.df1), row.df2 ? full(*row.df2) : std::string(),
                       full(row.critical), full(row.error_term), full(row.limit_power),
                       row.reached ? "yes" : "no");
  return out;
}

}  // namespace talven::power
