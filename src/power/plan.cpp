// The power of a planned reader study and the search for its number of
// cases (Hillis, Obuchowski and Berbaum 2011), the options' checks, and the
// plan from a pilot: a study analysed here, the JSON of `talven mrmc`, or
// conjectured components (Hillis and Schartz 2018).
//
// Chosen: a negative reader x modality variance s2 is taken as 0, and so is
// a negative Cov2 - Cov3.  s2 is the variance of the readers' interaction
// with the modalities, Cov2 - Cov3 half the covariance over case samples of
// two readers' differences between the modalities; neither can be negative
// in the model, so a negative estimate is sampling noise, and keeping it
// would shrink the error term below what any study can have and overstate
// the power.  The constraint on Cov2 - Cov3 is the one the pilot's own
// analysis applies to its error term (Hillis 2007).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <istream>
#include <limits>

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/non_central_chi_squared.hpp>
#include <boost/math/distributions/non_central_f.hpp>
#include <boost/math/distributions/normal.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "power/power.hpp"

namespace talven::power {

namespace {

// Turns a pilot's variance components and a set of options into rows of power, one per analysis
// and number of readers, and optionally curves of power against cases. plan() checks the options,
// gets the components from one of three sources, checks those too, then calls power_at() for a
// fixed number of cases or smallest_cases() for a target power. Both rest on error_term(), which
// splits the error term into a fixed part and a part that shrinks with the cases. A plan that
// cannot be made sets a failure and error in the record, while trouble with one row stays in its
// problem text and becomes a warning.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

results::Notice warning(std::string text) {
  results::Notice n;
  n.kind = results::NoticeKind::Warning;
  n.text = std::move(text);
  return n;
}

// The upper 1 - alpha point of chi-square(1) or F(1, df2), and the chance
// that the noncentral statistic exceeds it.  NaN when Boost.Math cannot
// evaluate them.
void evaluate(Row& r, double alpha) {
  namespace bm = boost::math;
  // Boost.Math reports domain and evaluation errors by throwing under its default policy. The
  // exception ends here, so one row that cannot be evaluated gets a NaN power and a reason while
  // the others still go ahead.
  try {
    // An unset df2 means infinite denominator degrees of freedom, where F(1, df2) becomes
    // chi-square(1). With alpha = 0.05 the critical value is then about 3.84.
    if (!r.df2) {
      r.critical = bm::quantile(bm::complement(bm::chi_squared(1.0), alpha));
      r.power = bm::cdf(bm::complement(bm::non_central_chi_squared(1.0, r.lambda), r.critical));
    } else {
      r.critical = bm::quantile(bm::complement(bm::fisher_f(1.0, *r.df2), alpha));
      r.power = bm::cdf(bm::complement(bm::non_central_f(1.0, *r.df2, r.lambda), r.critical));
    }
  } catch (const std::exception& e) {
    r.power = kNaN;
    r.problem = fmt::format("the power could not be evaluated ({})", e.what());
  }
}

std::string join(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : ", ") + s;
  return out;
}

// The coefficient of c = K*/K in the analysis's error term, and the part
// that does not shrink with the cases.
struct ErrorTerm {
  double fixed, per_c;
};
// Negative estimates are cut to 0 before the term is built. For example, var_tr 0.001, var_error
// 0.004, cov1 0.001, cov2 0.0015, cov3 0.0005 and 5 readers give delta 0.001 and spread 0.003, so
// Rrrc is {0.001, 0.007}, Frrc {0, 0.007} and Rrfc {0.001, 0.002}.
ErrorTerm error_term(const Components& c, Analysis a, int readers) {
  const double s2 = std::max(c.var_tr, 0.0);
  const double delta = std::max(c.cov2 - c.cov3, 0.0);
  const double spread = c.var_error - c.cov1;
  switch (a) {
    case Analysis::Rrrc: return {s2, spread + (readers - 1) * delta};
    case Analysis::Frrc: return {0.0, spread + (readers - 1) * delta};
    case Analysis::Rrfc: return {s2, spread - delta};
  }
  // NaN fails the callers' "greater than 0" tests, so an analysis outside the switch ends as a row
  // with a problem, not as a number.
  return {kNaN, kNaN};
}

}  // namespace

const AnalysisInfo& info(Analysis a) {
  for (const auto& i : kAnalyses)
    if (i.id == a) return i;
  return kAnalyses[0];
}

// The match is exact, case included; an unknown name gives nullopt and leaves the message to the
// caller.
std::optional<Analysis> analysis_named(std::string_view name) {
  for (const auto& i : kAnalyses)
    if (name == i.name) return i.id;
  return std::nullopt;
}

// Returns the first problem found, or an empty string. The covariances and var_tr may be negative
// here, since error_term() cuts the negative estimates it cannot use; only var_error and cases
// have a lower bound.
std::string Components::check() const {
  const std::pair<const char*, double> values[] = {{"var_tr", var_tr}, {"var", var_error}, {"cov1", cov1},
                                                   {"cov2", cov2},     {"cov3", cov3},      {"cases", cases}};
  for (const auto& [name, v] : values)
    if (!std::isfinite(v)) return fmt::format("{} is not a finite number", name);
  if (!(cases >= 1)) return fmt::format("cases = {} is not a number of cases: give the pilot's cases, 1 or more", cases);
  if (!(var_error > 0))
    return fmt::format("var = {} is no error variance: it must be positive", var_error);
  return {};
}

// On success `why` is empty. On failure it holds the reason and the returned components are only
// partly filled, so the caller must look at `why` before using them.
Components parse_components(const std::string& text, std::string& why) {
  Components c;
  // The slots stand in the order of kComponentNames, because the same index k picks the name, the
  // slot and the seen flag. A change to one list must be made in the others.
  double* slots[] = {&c.var_tr, &c.var_error, &c.cov1, &c.cov2, &c.cov3, &c.cases};
  bool seen[6] = {};
  why.clear();
  std::size_t at = 0;
  // The test is <= so that an empty text, or the empty item after a trailing comma, is still
  // looked at and refused as not name=value. After the last item `at` is size + 1, which ends the
  // loop.
  while (at <= text.size()) {
    std::size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(at, end - at);
    const std::size_t eq = item.find('=');
    // Without an '=' eq is npos and the key is the whole item; the test below refuses that case
    // before eq + 1 is used.
    const std::string key = item.substr(0, eq);
    std::size_t k = 0;
    while (k < kComponentNames.size() && key != kComponentNames[k]) ++k;
    if (eq == std::string::npos || k == kComponentNames.size()) {
      why = fmt::format("\"{}\" is not name=value with a name of {}", item,
                        fmt::join(kComponentNames.begin(), kComponentNames.end(), ", "));
      return c;
    }
    if (seen[k]) {
      why = fmt::format("{} is given twice", key);
      return c;
    }
    const std::string value = item.substr(eq + 1);
    double v = 0;
    const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    // from_chars stops at the first character it cannot use, so the end pointer must be compared
    // too: \"0.01x\" would otherwise pass as 0.01. It also accepts \"inf\" and \"nan\", which the
    // finite test refuses.
    if (value.empty() || ec != std::errc() || p != value.data() + value.size() || !std::isfinite(v)) {
      why = fmt::format("{}={} is not a number", key, value);
      return c;
    }
    *slots[k] = v;
    seen[k] = true;
    at = end + 1;
  }
  std::vector<std::string> missing;
  for (std::size_t k = 0; k < kComponentNames.size(); ++k)
    if (!seen[k]) missing.push_back(kComponentNames[k]);
  if (!missing.empty()) why = "give " + join(missing) + " as well";
  return c;
}

Pilot read_pilot_text(const std::string& text, const std::string& name, const mrmc::TableColumns& columns,
                      bool strict) {
  Pilot p;
  p.name = name;
  // Only the first character that is not blank is looked at: '{' means JSON, whatever follows.
  // Blank or empty text goes to the study reader, which has the say on it.
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && text[first] == '{') {
    p.kind = PilotKind::Json;
    p.json = text;
  } else {
    p.kind = PilotKind::Study;
    p.study = mrmc::read_study_text(text, name, columns, strict);
  }
  return p;
}

Pilot read_pilot(std::istream& in, const std::string& name, const mrmc::TableColumns& columns, bool strict) {
  Pilot p;
  p.name = name;
  // A failed read is handed back as a study with an error, so that plan() reports it along the
  // same path as a study file that could not be read.
  auto unreadable = [&] {
    p.kind = PilotKind::Study;
    p.study = {};
    p.study.error = name + ": cannot read the input file";
    return p;
  };
  // The first character that is not blank decides; the file is then read
  // again from its start, so that a study's lines are counted from there.
  const std::streampos start = in.tellg();
  // tellg gives -1 for a stream that cannot be repositioned, such as a pipe. Peeking and going
  // back is impossible there, so the whole input is held in memory and judged as text.
  if (start == std::streampos(-1)) {
    std::string text;
    // The last read usually comes up short and sets the fail state though it delivered bytes; the
    // gcount test keeps that block. The next read delivers none and ends the loop.
    for (char block[65536]; in.read(block, sizeof block) || in.gcount() > 0;)
      text.append(block, static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return unreadable();
    return read_pilot_text(text, name, columns, strict);
  }
  char c = 0;
  while (in.get(c) && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
  }
  // At the end of a blank file `in` is false, so a stale character in c is not taken for the start
  // of JSON.
  const bool json = in && c == '{';
  if (in.bad()) return unreadable();
  // Reaching the end while skipping blanks leaves the fail bit set, and seekg does nothing on a
  // failed stream, so the state must be cleared first.
  in.clear();
  in.seekg(start);
  if (json) {
    p.kind = PilotKind::Json;
    for (char block[65536]; in.read(block, sizeof block) || in.gcount() > 0;)
      p.json.append(block, static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return unreadable();
  } else {
    p.kind = PilotKind::Study;
    p.study = mrmc::read_study(in, name, columns, strict);
  }
  return p;
}

// Returns the first problem, or an empty string. The rest of the file leans on what is settled
// here: at least 2 readers, so that readers - 1 can divide; exactly one of cases and target_power;
// a target and alpha strictly between 0 and 1; and max_cases of at least 2, where the search
// starts.
std::string Options::check() const {
  if (pilot.kind == PilotKind::Components) {
    if (const std::string e = pilot.components.check(); !e.empty())
      return "--components: " + e;
    if (!modalities.empty())
      return "--modalities names the pair of a pilot study; conjectured --components are those of one pair "
             "already: leave --modalities out";
  }
  if (!modalities.empty()) {
    if (modalities.size() != 2)
      return fmt::format("--modalities names {} modalities: the power is planned for one pair, A,B",
                         modalities.size());
    if (modalities[0] == modalities[1]) return fmt::format("--modalities names \"{}\" twice", modalities[0]);
  }
  // An effect of 0 would make the noncentrality 0 for any number of cases. The sign is free, since
  // the effect enters the power only squared.
  if (!std::isfinite(effect) || effect == 0)
    return fmt::format("--effect {} is no difference to detect: give the nonzero difference of the two "
                       "modalities' mean figures, e.g. --effect 0.05",
                       effect);
  if (readers_from < 2) return fmt::format("--readers {}: a planned study needs at least 2 readers", readers_from);
  if (readers_from > readers_to)
    return fmt::format("--readers {}-{} runs backwards: give the smaller number first, {}-{}", readers_from,
                       readers_to, readers_to, readers_from);
  if (readers_to > kMaxReaders)
    return fmt::format("--readers {}: at most {} readers are planned", readers_to, kMaxReaders);
  if (cases && target_power)
    return "--cases and --target-power exclude each other: --cases K gives the power of K cases, "
           "--target-power P the cases that give power P";
  if (!cases && !target_power)
    return "give --cases K for the power of a study of K cases, or --target-power P for the cases that give "
           "power P";
  if (cases && *cases < 2) return fmt::format("--cases {}: a planned study needs at least 2 cases", *cases);
  // Written as a negated range so that NaN, which fails each comparison, is refused as well; the
  // alpha test below works the same way.
  if (target_power && !(*target_power > 0 && *target_power < 1))
    return fmt::format("--target-power {} is outside (0, 1): give the power to reach, e.g. 0.8", *target_power);
  if (!(alpha > 0 && alpha < 1))
    return fmt::format("--alpha {} is outside (0, 1): give the level of the test, e.g. 0.05", alpha);
  if (max_cases < 2 || max_cases > kMaxCasesLimit)
    return fmt::format("--max-cases {}: give a number from 2 to {}", max_cases, kMaxCasesLimit);
  if (analyses.empty()) return "--analysis: name at least one analysis";
  for (std::size_t i = 0; i < analyses.size(); ++i)
    for (std::size_t j = i + 1; j < analyses.size(); ++j)
      if (analyses[i] == analyses[j]) return fmt::format("--analysis names {} twice", info(analyses[i]).name);
  return {};
}

// A plan can succeed without being complete: rows whose power is not finite, or whose target was
// not reached, are kept in the record and make this false.
bool Results::complete() const {
  if (failure != Failure::None) return false;
  for (const Row& r : rows)
    if (!std::isfinite(r.power) || !r.reached) return false;
  return true;
}

// `cases` may be infinite, which gives the limit of the power as cases are added; the row then
// records 0 cases. A fractional number is rounded only in the record, not in the computation.
Row power_at(const Components& c, Analysis analysis, int readers, double cases, double effect, double alpha) {
  Row r;
  r.analysis = analysis;
  r.readers = readers;
  r.cases = std::isfinite(cases) ? std::lround(cases) : 0;
  r.limit_power = kNaN;
  const double scale = std::isinf(cases) ? 0.0 : c.cases / cases;
  const ErrorTerm e = error_term(c, analysis, readers);
  r.error_term = e.fixed + scale * e.per_c;
  if (analysis == Analysis::Rrrc) {
    // Hillis's degrees of freedom; infinite when the term they divide by
    // vanishes, the F test then being the chi-square test.
    const double delta = std::max(c.cov2 - c.cov3, 0.0);
    // With var_tr 0.001, var_error 0.004, cov1 0.001, delta 0.001 and scale 0.5, b is 0.001 + 0.5
    // * 0.002 = 0.002. For 5 readers df2 is then 0.0045^2 / (0.002^2 / 4) = 20.25. A b of 0 gives
    // an infinite or NaN quotient, and df2 stays unset.
    const double b = std::max(c.var_tr, 0.0) + scale * (c.var_error - c.cov1 - delta);
    const double df2 = r.error_term * r.error_term / (b * b / (readers - 1));
    if (std::isfinite(df2)) r.df2 = df2;
  } else if (analysis == Analysis::Rrfc) {
    r.df2 = readers - 1;
  }
  // This comes before the division by the error term, and the negated test catches NaN too. The
  // problem text marks the row; the NaN power keeps it from counting as complete.
  if (!(r.error_term > 0)) {
    r.power = r.lambda = r.critical = kNaN;
    r.problem = fmt::format(
        "the error term {:.8g} is not positive for {} readers and {} cases: the power is not defined for "
        "these components",
        r.error_term, readers, std::isinf(cases) ? std::string("unlimited") : fmt::format("{:g}", cases));
    return r;
  }
  // For an effect of 0.05, 5 readers and an error term of 0.0045 this is 0.0025 * 5 / 0.009, about
  // 1.39.
  r.lambda = effect * effect * readers / (2 * r.error_term);
  evaluate(r, alpha);
  return r;
}

// Guesses a K, brackets the answer by halving or doubling, then narrows the bracket until its ends
// are neighbours. This relies on power rising with K. The returned row is that of the smallest K
// found to reach the target; otherwise reached is false, cases is 0 and problem says why.
Row smallest_cases(const Components& c, Analysis analysis, int readers, double effect, double alpha,
                   double target, long max_cases) {
  auto at = [&](long k) { return power_at(c, analysis, readers, static_cast<double>(k), effect, alpha); };
  const ErrorTerm e = error_term(c, analysis, readers);
  // Without a shrinking part, more cases gain nothing and the guess below would divide by it to no
  // purpose. The row of 2 cases supplies the remaining fields, and limit_power stays NaN.
  if (!(e.per_c > 0)) {
    Row r = at(2);
    r.cases = 0;
    r.reached = false;
    r.limit_power = kNaN;
    r.problem = fmt::format(
        "the error term does not shrink as cases are added ({} of it per unit of K*/K with {} readers): more "
        "cases do not raise the power",
        fmt::format("{:.8g}", e.per_c), readers);
    return r;
  }
  // As K grows the error term falls to its fixed part: with none the power
  // goes to 1, else to that of the fixed part alone.
  const double limit = e.fixed > 0 ? power_at(c, analysis, readers, INFINITY, effect, alpha).power : 1.0;
  auto not_reached = [&](Row r, std::string why) {
    r.cases = 0;
    r.reached = false;
    r.limit_power = limit;
    r.problem = std::move(why);
    return r;
  };
  // The negated comparison also stops the search when the limit is NaN. Stopping here spares a
  // search that could only run up to max_cases.
  if (!(limit >= target))
    return not_reached(at(max_cases),
                       fmt::format("the power cannot reach {} with {} readers: it approaches {:.6f} as the cases "
                                   "grow; plan more readers",
                                   target, readers, limit));

  // A first guess from the normal approximation: the noncentrality that
  // gives the target power to a z test, and the K whose error term gives it.
  const boost::math::normal z;
  // For alpha 0.05 and target 0.8 the sum is about 1.960 + 0.842 = 2.80. With an effect of 0.05
  // and 5 readers the wanted error term is near 0.0008; a fixed part of 0, per_c of 0.007 and 100
  // pilot cases then give a guess near 880.
  const double zsum = boost::math::quantile(z, 1 - alpha / 2) + boost::math::quantile(z, target);
  const double wanted_term = effect * effect * readers / (2 * zsum * zsum);
  long guess = max_cases;
  // If the wanted term is not above the fixed part, no K solves the approximation and the search
  // starts from max_cases.
  if (wanted_term > e.fixed) {
    const double k = c.cases * e.per_c / (wanted_term - e.fixed);
    // k is compared as a double before the cast, as a huge value would not fit a long.
    if (k < static_cast<double>(max_cases)) guess = std::max(2L, static_cast<long>(std::ceil(k)));
  }

  // Bracket the answer: lo fails the target (or is 1, below the least
  // study), hi reaches it.
  long lo = 1, hi = 0;
  double p_lo = 0, p_hi = 0;
  Row hi_row;
  Row r = at(guess);
  if (!std::isfinite(r.power)) return not_reached(r, r.problem);
  if (r.power >= target) {
    hi = guess, p_hi = r.power, hi_row = r;
    // Halving stops at the first K that fails, or at 2. If 2 itself reaches the target, lo is
    // still 1, the bracket is already closed and 2 is the answer.
    while (hi > 2) {
      const long k = std::max(2L, hi / 2);
      Row d = at(k);
      if (!std::isfinite(d.power)) return not_reached(d, d.problem);
      if (d.power >= target) {
        hi = k, p_hi = d.power, hi_row = d;
      } else {
        lo = k, p_lo = d.power;
        break;
      }
    }
  } else {
    lo = guess, p_lo = r.power;
    while (hi == 0) {
      if (lo >= max_cases)
        return not_reached(at(max_cases),
                           fmt::format("the power reaches only {:.6f} with {} readers and the most cases "
                                       "searched, {}: plan more readers, or allow more cases with --max-cases",
                                       p_lo, readers, max_cases));
      // Doubling is capped so that max_cases itself is tried before the search gives up.
      const long k = std::min(max_cases, lo * 2);
      Row u = at(k);
      if (!std::isfinite(u.power)) return not_reached(u, u.problem);
      if (u.power >= target)
        hi = k, p_hi = u.power, hi_row = u;
      else
        lo = k, p_lo = u.power;
    }
  }
  // Narrow the bracket to neighbours: interpolate the power linearly within
  // it, and halve it instead when the last step did not.
  bool halve = false;
  while (hi - lo > 1) {
    long k = 0;
    // lo = 1 stands for no study and has no computed power, so there is nothing to interpolate
    // from.
    if (halve || lo < 2) {
      k = lo + (hi - lo) / 2;
    } else {
      // The divisor is positive, as p_lo is below the target and p_hi is not. With lo 400 at 0.5,
      // hi 800 at 0.9 and target 0.8, f is 0.75 and k is 700.
      const double f = (target - p_lo) / (p_hi - p_lo);
      k = lo + static_cast<long>(std::llround(f * static_cast<double>(hi - lo)));
    }
    // Rounding can put k on an end of the bracket; keeping it strictly inside makes each pass
    // shrink the bracket, so the loop ends.
    k = std::clamp(k, lo + 1, hi - 1);
    const long width = hi - lo;
    Row m = at(k);
    if (!std::isfinite(m.power)) return not_reached(m, m.problem);
    if (m.power >= target)
      hi = k, p_hi = m.power, hi_row = m;
    else
      lo = k, p_lo = m.power;
    // An interpolated step that left more than half of the bracket is followed by a halving. If
    // 700 reaches the target in 400 to 800, the width left is 300, more than 200, so the next k is
    // 550. A halving is followed by interpolation again.
    halve = !halve && 2 * (hi - lo) > width;
  }
  hi_row.limit_power = limit;
  return hi_row;
}

namespace {

using json = nlohmann::json;

// The components of the JSON of `talven mrmc`: its planning block, scaled
// back to the pilot's cases.  Sets the failure of `r` when they cannot be
// used.
void components_from_json(const Options& o, Results& r) {
  const std::string& name = o.pilot.name;
  auto fail = [&](Failure f, std::string text) {
    r.failure = f;
    r.error = std::move(text);
  };
  json j;
  try {
    j = json::parse(o.pilot.json);
  } catch (const json::parse_error& e) {
    return fail(Failure::Pilot, fmt::format("{}: not readable as JSON (byte {}): give the file that talven mrmc "
                                            "--json wrote, or a reader study",
                                            name, e.byte));
  }
  // is_object() must come first, because value() throws on JSON that is not an object.
  const bool mrmc_results = j.is_object() && j.value("program", std::string()) == results::kProgram &&
                            j.contains("fom_table") && j.contains("components") && j["components"].is_object();
  if (!mrmc_results)
    return fail(Failure::Pilot, fmt::format("{}: not the JSON results of talven mrmc (no reader-study "
                                            "components): give the file that talven mrmc --json wrote",
                                            name));
  const json& comp = j["components"];
  if (!comp.contains("planning") || !comp["planning"].is_object())
    return fail(Failure::Pilot, fmt::format("{}: the JSON results of talven mrmc lack their planning block "
                                            "(components.planning): write them again with talven mrmc --json",
                                            name));
  const json& pl = comp["planning"];
  double values[7] = {};
  // values[k] belongs to keys[k], and the assignments at the end pick them by index, so the order
  // must be kept in both places.
  const char* keys[7] = {"cases", "var_tr", "var_error_per_case", "cov1_per_case", "cov2_per_case",
                         "cov3_per_case", "var_r"};
  for (int k = 0; k < 7; ++k) {
    if (!pl.contains(keys[k]) || !pl[keys[k]].is_number())
      return fail(Failure::Pilot,
                  fmt::format("{}: components.planning.{} is {} where a number is needed: the pilot's analysis "
                              "did not give its components",
                              name, keys[k], pl.contains(keys[k]) ? pl[keys[k]].dump() : "missing"));
    values[k] = pl[keys[k]].get<double>();
  }
  std::vector<std::string> modalities;
  if (j.contains("modalities") && j["modalities"].is_array())
    for (const auto& m : j["modalities"])
      if (m.is_string()) modalities.push_back(m.get<std::string>());
  if (modalities.size() != 2)
    return fail(Failure::Pilot,
                fmt::format("{}: the pilot compares {} modalities ({}), and its components pool them all: run "
                            "talven mrmc with --modalities A,B --json for the pair to plan, and plan from that",
                            name, modalities.size(), join(modalities)));
  if (!o.modalities.empty()) {
    // Either order of the pair is accepted, as the effect is squared in the power. The record
    // keeps the order asked for.
    const bool same = (o.modalities[0] == modalities[0] && o.modalities[1] == modalities[1]) ||
                      (o.modalities[0] == modalities[1] && o.modalities[1] == modalities[0]);
    if (!same)
      return fail(Failure::Options, fmt::format("--modalities {},{}: {} compares {} and {}", o.modalities[0],
                                                o.modalities[1], name, modalities[0], modalities[1]));
  }
  r.modalities = o.modalities.empty() ? modalities : o.modalities;
  r.fom = j.value("fom", std::string());
  r.cov = j.value("cov", std::string());
  Components& c = r.components;
  c.cases = values[0];
  c.var_tr = values[1];
  // Tested before the divisions below. Components::check() later asks for at least 1 case.
  if (!(c.cases > 0))
    return fail(Failure::Pilot, fmt::format("{}: components.planning.cases is {}: no pilot cases", name, c.cases));
  // The per-case values are error terms multiplied by the cases: 0.4 per case with 100 cases goes
  // back to 0.004. var_tr and var_r are taken unscaled.
  c.var_error = values[2] / c.cases;
  c.cov1 = values[3] / c.cases;
  c.cov2 = values[4] / c.cases;
  c.cov3 = values[5] / c.cases;
  c.var_r = values[6];
}

// The components of a study file, analysed as `talven mrmc` analyses it.
void components_from_study(const Options& o, Results& r) {
  const mrmc::StudyFile& f = o.pilot.study;
  r.form = f.form;
  // Copied before the error test, so that the reader's notices reach the record even when the file
  // could not be used.
  r.notices = f.notices;
  if (!f.error.empty()) {
    r.failure = Failure::Pilot;
    r.error = f.error;
    return;
  }
  mrmc::Options so = o.pilot.study_options;
  so.modalities = o.modalities;
  if (o.modalities.empty() && f.study.t() != 2) {
    r.failure = Failure::Options;
    r.error = fmt::format("{} has {} modalities ({}): name the pair to plan with --modalities A,B", o.pilot.name,
                          f.study.t(), join(f.study.modalities));
    return;
  }
  if (!o.modalities.empty()) {
    mrmc::ReaderStudy chosen;
    // A trial selection whose result is dropped: it reports a wrong name as a failure of the
    // options, not of the pilot. The analysis itself gets the pair through so.modalities.
    if (const std::string e = f.study.select(o.modalities, chosen); !e.empty()) {
      r.failure = Failure::Options;
      r.error = fmt::format("--modalities {},{}: {} in {}", o.modalities[0], o.modalities[1], e, o.pilot.name);
      return;
    }
  }
  const mrmc::StudyRun run = mrmc::run_study(f.study, so);
  r.notices.insert(r.notices.end(), run.notices.begin(), run.notices.end());
  if (!run.error.empty()) {
    r.failure = Failure::Pilot;
    r.error = o.pilot.name + ": " + run.error;
    return;
  }
  r.fom = mrmc::fom_name(so.fom);
  r.cov = mrmc::cov_name(so.resampling.method);
  r.modalities = run.study.modalities;
  const auto& oc = run.analysis.components;
  // Filled by position, so the order must be that of the fields of Components. Unlike the JSON's
  // per-case values, these are used without dividing by the cases.
  r.components = {run.analysis.planning.cases, oc.var_tr, oc.var_error, oc.cov1, oc.cov2, oc.cov3, oc.var_r};
}

// Power against cases for the plot: K from 2 to beyond the largest K of
// the rows (and the pilot's), in even steps.
void add_curves(const Options& o, Results& r) {
  // The range covers twice the pilot's cases and 1.5 times the largest K of the rows, at least 10
  // but never beyond max_cases. A pilot of 100 and a row of 880 give 1320. Rows that missed their
  // target hold 0 cases and do not widen it.
  double top = 2 * r.components.cases;
  for (const Row& row : r.rows) top = std::max(top, 1.5 * static_cast<double>(row.cases));
  const long last = std::min(o.max_cases, std::max(10L, static_cast<long>(std::ceil(top))));
  constexpr int kPoints = 48;
  for (Analysis a : o.analyses)
    for (int j = o.readers_from; j <= o.readers_to; ++j) {
      Curve cv{a, j, {}};
      long prev = 0;
      for (int i = 0; i <= kPoints; ++i) {
        const long k = 2 + static_cast<long>(std::llround(double(last - 2) * i / kPoints));
        // On a short range several steps round to the same K, which is kept once: with last = 10
        // the 49 steps leave 9 points, 2 to 10.
        if (k == prev) continue;
        prev = k;
        cv.points.push_back({k, power_at(r.components, a, j, static_cast<double>(k), o.effect, o.alpha).power});
      }
      r.curves.push_back(std::move(cv));
    }
}

}  // namespace

Results plan(const Options& options) {
  Results r;
  r.options = options;
  // Only the copy in the record is emptied; the work below must therefore read the pilot from
  // `options`, not from r.options.
  r.options.pilot.study = {};  // the record keeps what was asked, not the pilot's data
  r.options.pilot.json.clear();
  r.input = options.pilot.name;
  if (const std::string e = options.check(); !e.empty()) {
    r.failure = Failure::Options;
    r.error = e;
    return r;
  }
  switch (options.pilot.kind) {
    case PilotKind::Components:
      r.form = "components";
      r.components = options.pilot.components;
      break;
    case PilotKind::Json:
      r.form = "mrmc JSON";
      components_from_json(options, r);
      break;
    case PilotKind::Study:
      components_from_study(options, r);
      break;
  }
  if (r.failure != Failure::None) return r;
  // Applies to all three sources, since components read from JSON or estimated from a study have
  // not been through this check yet.
  if (const std::string e = r.components.check(); !e.empty()) {
    r.failure = Failure::Pilot;
    r.error = fmt::format("{}: the pilot's components cannot be planned with: {}", r.input, e);
    return r;
  }
  for (Analysis a : options.analyses)
    for (int j = options.readers_from; j <= options.readers_to; ++j) {
      // Options::check() has made sure that exactly one of cases and target_power is set, so the
      // one dereferenced here holds a value.
      Row row = options.cases ? power_at(r.components, a, j, static_cast<double>(*options.cases), options.effect,
                                         options.alpha)
                              : smallest_cases(r.components, a, j, options.effect, options.alpha,
                                               *options.target_power, options.max_cases);
      // A problem in one row does not stop the plan: the row is kept and its text repeated as a
      // warning that names the analysis and the readers.
      if (!row.problem.empty())
        r.notices.push_back(warning(fmt::format("{}, {} readers: {}", info(a).name, j, row.problem)));
      r.rows.push_back(std::move(row));
    }
  // Must follow the rows, because the largest K among them sets the range of the plot.
  if (options.curves) add_curves(options, r);
  return r;
}

}  // namespace talven::power
