// The JSON results, written with nlohmann-json.  Keys keep the order of the
// documented schema (ordered_json).  A figure that an analysis does not have
// is null; a number that is not finite (NaN or infinity) is null too, and a
// message of the analysis names it.
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "results/test_kinds.hpp"
#include "results/writers.hpp"

namespace talven::results {

namespace {

using Json = nlohmann::ordered_json;

// A notice as {"kind", "line", "text"}; the line is null when the notice
// concerns no line of the input.
Json notice_json(NoticeKind kind, long line, const std::string& text) {
  Json j;
  j["kind"] = notice_kind_name(kind);
  // Line numbers start at 1; the notices that Numbers makes pass 0 and so get null.
  j["line"] = line > 0 ? Json(line) : Json(nullptr);
  j["text"] = text;
  return j;
}

// Keeps the order of the notices and gives an empty array, not null, when there are none. It
// serves both a single analysis and the whole document.
Json notices_json(const std::vector<Notice>& notices) {
  Json list = Json::array();
  for (const Notice& n : notices) list.push_back(notice_json(n.kind, n.line, n.text));
  return list;
}

// Numbers of one analysis; non-finite ones become null with an error
// notice (and its message).
class Numbers {
 public:
  // Keeps references, not copies: both arrays must outlive this object, and they may be moved away
  // only after the last number has been converted.
  Numbers(Json& messages, Json& notices) : messages_(messages), notices_(notices) {}

  // Converts one figure; `where` is its path in the analysis and is used only in the message. A
  // NaN at conditions[0].se_az gives null and the text "conditions[0].se_az is not a finite number
  // (NaN): written as null".
  Json operator()(double v, const std::string& where) {
    if (std::isfinite(v)) return v;
    const std::string text =
        where + " is not a finite number (" + (std::isnan(v) ? "NaN" : "infinite") + "): written as null";
    // The same text goes to both lists, so a reader of either one learns about the lost figure.
    messages_.push_back(text);
    notices_.push_back(notice_json(NoticeKind::Error, 0, text));
    return nullptr;
  }

  // Each end is checked by itself, so an interval can come out as [0.7, null]. The braces are
  // evaluated from left to right, which puts the message for the lower end first.
  Json interval(const Interval& i, const std::string& where) {
    return Json::array({(*this)(i.lower, where + "[0]"), (*this)(i.upper, where + "[1]")});
  }

  // A case count: a whole number when it is one.
  Json count(double v, const std::string& where) {
    // 12.0 is written as 12 and 12.5 stays 12.5. The limit 9e15 lies below 2^53, where a double
    // still holds every whole number exactly, so the cast loses nothing. NaN and infinity fail the
    // first test and reach the reporting path below.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9e15) return static_cast<long long>(v);
    return (*this)(v, where);
  }

 private:
  Json& messages_;
  Json& notices_;
};

// A condition's empirical area (its record's, or the analysis's when the
// fit failed), or null.
Json empirical_json(const std::optional<EmpiricalArea>& area, Numbers& num, const std::string& w) {
  // A missing record makes the whole object null. Inside a record that exists, every key is
  // written and only the missing figures are null.
  if (!area) return nullptr;
  const EmpiricalArea& e = *area;
  // A braced list of pairs that each begin with a string becomes a JSON object, with the keys in
  // the order written here.
  return {{"negatives", e.negatives},
          {"positives", e.positives},
          {"area", num(e.area, w + ".area")},
          {"se_hanley_mcneil", num(e.se_hanley_mcneil, w + ".se_hanley_mcneil")},
          {"se_delong", e.se_delong ? num(*e.se_delong, w + ".se_delong") : Json(nullptr)},
          {"ci95_delong", e.ci95_delong ? num.interval(*e.ci95_delong, w + ".ci95_delong") : Json(nullptr)},
          {"partial_area", e.partial_area ? num(*e.partial_area, w + ".partial_area") : Json(nullptr)},
          {"partial_standardized",
           e.partial_standardized ? num(*e.partial_standardized, w + ".partial_standardized") : Json(nullptr)}};
}

// A missing interval is null without a message, since its absence is no error; a present one with
// a non-finite end keeps its array form and is reported.
Json optional_interval(const std::optional<Interval>& i, Numbers& num, const std::string& at) {
  return i ? num.interval(*i, at) : Json(nullptr);
}

// Figures read off a curve: [{"at", "value", "ci95"}, ...].
Json read_list(const std::vector<CurveRead>& list, Numbers& num, const std::string& at) {
  // An empty list stays an empty array, so readers can loop over it without testing for null.
  Json out = Json::array();
  for (size_t k = 0; k < list.size(); ++k) {
    // The index in the path counts from 0, as in the JSON array, so a message leads straight to
    // the element.
    const std::string w = at + "[" + std::to_string(k) + "]";
    out.push_back({{"at", num(list[k].at, w + ".at")},
                   {"value", num(list[k].value, w + ".value")},
                   {"ci95", optional_interval(list[k].ci95, num, w + ".ci95")}});
  }
  return out;
}

Json reads_json(const CurveReads& r, Numbers& num, const std::string& at) {
  Json j;
  j["binormal_tpf_at_fpf"] = read_list(r.binormal_tpf_at_fpf, num, at + ".binormal_tpf_at_fpf");
  j["binormal_fpf_at_tpf"] = read_list(r.binormal_fpf_at_tpf, num, at + ".binormal_fpf_at_tpf");
  j["empirical_tpf_at_fpf"] = read_list(r.empirical_tpf_at_fpf, num, at + ".empirical_tpf_at_fpf");
  j["empirical_fpf_at_tpf"] = read_list(r.empirical_fpf_at_tpf, num, at + ".empirical_fpf_at_tpf");
  if (r.empirical_youden) {
    const EmpiricalYouden& y = *r.empirical_youden;
    const std::string w = at + ".empirical_youden";
    // The point itself (fpf, tpf, index) is always expected here, while the threshold and each
    // interval may be missing on their own.
    j["empirical_youden"] = {
        {"threshold", y.threshold ? num(*y.threshold, w + ".threshold") : Json(nullptr)},
        {"threshold_ci95", optional_interval(y.threshold_ci95, num, w + ".threshold_ci95")},
        {"fpf", num(y.fpf, w + ".fpf")},
        {"fpf_ci95", optional_interval(y.fpf_ci95, num, w + ".fpf_ci95")},
        {"tpf", num(y.tpf, w + ".tpf")},
        {"tpf_ci95", optional_interval(y.tpf_ci95, num, w + ".tpf_ci95")},
        {"index", num(y.index, w + ".index")},
        {"index_ci95", optional_interval(y.index_ci95, num, w + ".index_ci95")}};
  } else {
    j["empirical_youden"] = nullptr;
  }
  // Written even when every list above is empty, so the replicate count and the seed are always on
  // record beside the intervals.
  j["bootstrap"] = {{"replicates", r.replicates}, {"seed", r.seed}};
  return j;
}

// Builds the object of one condition. The order of the statements fixes both the order of the keys
// and the order in which non-finite figures are reported; `at` is the prefix of every path, such
// as "conditions[1]".
Json condition_json(const Condition& c, Numbers& num, const std::string& at) {
  Json j;
  j["a"] = num(c.a, at + ".a");
  j["b"] = num(c.b, at + ".b");
  j["se_a"] = num(c.se_a, at + ".se_a");
  j["se_b"] = num(c.se_b, at + ".se_b");
  j["corr_ab"] = num(c.corr_ab, at + ".corr_ab");
  j["a_ci95"] = num.interval(c.a_ci95, at + ".a_ci95");
  j["b_ci95"] = num.interval(c.b_ci95, at + ".b_ci95");
  j["az"] = num(c.az, at + ".az");
  j["se_az"] = num(c.se_az, at + ".se_az");
  j["az_ci95"] = num.interval(c.az_ci95, at + ".az_ci95");
  Json cut = Json::array();
  for (size_t k = 0; k < c.cutoffs.size(); ++k)
    cut.push_back(num(c.cutoffs[k], at + ".cutoffs[" + std::to_string(k) + "]"));
  // The finished array is moved in rather than copied, and must not be used afterwards; the other
  // local arrays here are handled the same way.
  j["cutoffs"] = std::move(cut);
  if (c.wilcoxon) {
    j["wilcoxon"] = {{"area", num(c.wilcoxon->area, at + ".wilcoxon.area")},
                     {"se", num(c.wilcoxon->se, at + ".wilcoxon.se")}};
  } else {
    j["wilcoxon"] = nullptr;
  }
  // The thresholds of continuous data belong to the points between the
  // corners, in the same order.
  const bool at_cuts = !c.thresholds.empty() && c.thresholds.size() + 2 == c.operating_points.size();
  Json ops = Json::array();
  for (size_t k = 0; k < c.operating_points.size(); ++k) {
    const std::string w = at + ".operating_points[" + std::to_string(k) + "]";
    Json p = {{"fpf", num(c.operating_points[k].fpf, w + ".fpf")},
              {"tpf", num(c.operating_points[k].tpf, w + ".tpf")}};
    // Applies only when there are exactly two more points than thresholds, the two being the
    // corners. With 4 thresholds and 6 points, k = 1 takes thresholds[0], k = 4 takes
    // thresholds[3], and k = 0 and k = 5 get null. If the sizes do not match, every point gets
    // null rather than a wrongly paired threshold.
    if (at_cuts && k >= 1 && k <= c.thresholds.size()) {
      const ThresholdPoint& t = c.thresholds[k - 1];
      p["threshold"] = num(t.threshold, w + ".threshold");
      p["fitted"] = {{"fpf", num(t.fitted.fpf, w + ".fitted.fpf")}, {"tpf", num(t.fitted.tpf, w + ".fitted.tpf")}};
    } else {
      // Both keys are written here as well, so that all points have the same shape.
      p["threshold"] = nullptr;
      p["fitted"] = nullptr;
    }
    ops.push_back(std::move(p));
  }
  j["operating_points"] = std::move(ops);
  Json curve = Json::array();
  for (size_t k = 0; k < c.fitted_curve.size(); ++k) {
    const std::string w = at + ".fitted_curve[" + std::to_string(k) + "]";
    const CurvePoint& p = c.fitted_curve[k];
    curve.push_back({{"fpf", num(p.fpf, w + ".fpf")},
                     {"tpf", num(p.tpf, w + ".tpf")},
                     {"lower", num(p.lower, w + ".lower")},
                     {"upper", num(p.upper, w + ".upper")}});
  }
  j["fitted_curve"] = std::move(curve);
  // The test is for presence, not for the value: a stored false is written as false, and null
  // means that the direction is not known.
  j["positive_above"] = c.positive_above ? Json(*c.positive_above) : Json(nullptr);
  if (c.youden) {
    const Youden& y = *c.youden;
    j["youden"] = {{"fpf", num(y.fpf, at + ".youden.fpf")},
                   {"tpf", num(y.tpf, at + ".youden.tpf")},
                   {"index", num(y.index, at + ".youden.index")},
                   {"threshold", y.threshold ? num(*y.threshold, at + ".youden.threshold") : Json(nullptr)},
                   {"between", y.between ? num.interval(*y.between, at + ".youden.between") : Json(nullptr)}};
  } else {
    j["youden"] = nullptr;
  }
  j["empirical"] = empirical_json(c.empirical, num, at + ".empirical");
  if (c.partial_area) {
    const PartialArea& p = *c.partial_area;
    const std::string w = at + ".partial_area";
    // The limits f1 and f2 travel with the area, since the figure has no meaning without its
    // range. The two intervals may be missing separately.
    j["partial_area"] = {
        {"f1", num(p.f1, w + ".f1")},
        {"f2", num(p.f2, w + ".f2")},
        {"area", num(p.area, w + ".area")},
        {"se", num(p.se, w + ".se")},
        {"ci95", p.ci95 ? num.interval(*p.ci95, w + ".ci95") : Json(nullptr)},
        {"standardized", num(p.standardized, w + ".standardized")},
        {"standardized_ci95",
         p.standardized_ci95 ? num.interval(*p.standardized_ci95, w + ".standardized_ci95") : Json(nullptr)}};
  } else {
    j["partial_area"] = nullptr;
  }
  j["reads"] = c.reads ? reads_json(*c.reads, num, at + ".reads") : Json(nullptr);
  // An empty band means that there is none, and becomes null; an empty fitted_curve above stays an
  // empty array.
  if (!c.simultaneous_band.empty()) {
    Json band = Json::array();
    for (size_t k = 0; k < c.simultaneous_band.size(); ++k) {
      const std::string w = at + ".simultaneous_band[" + std::to_string(k) + "]";
      const CurvePoint& p = c.simultaneous_band[k];
      band.push_back({{"fpf", num(p.fpf, w + ".fpf")},
                      {"tpf", num(p.tpf, w + ".tpf")},
                      {"lower", num(p.lower, w + ".lower")},
                      {"upper", num(p.upper, w + ".upper")}});
    }
    j["simultaneous_band"] = std::move(band);
  } else {
    j["simultaneous_band"] = nullptr;
  }
  return j;
}

// The keys of a difference and its test, into `j`.
void difference_json(Json& j, const Difference& d, Numbers& num, const std::string& at) {
  // Adds its keys to an object that the caller owns, so the same five keys can stand alone
  // (partial_area_difference) or follow others (delong). The difference and its standard error are
  // always written; z, the p-value and the interval may be null.
  j["difference"] = num(d.difference, at + ".difference");
  j["se"] = num(d.se, at + ".se");
  j["z"] = d.z ? num(*d.z, at + ".z") : Json(nullptr);
  j["p_two_sided"] = d.p_two_sided ? num(*d.p_two_sided, at + ".p_two_sided") : Json(nullptr);
  j["ci95"] = d.ci95 ? num.interval(*d.ci95, at + ".ci95") : Json(nullptr);
}

Json analysis_json(const Analysis& an) {
  // Works on copies of the messages and notices, because converting the numbers may add to them
  // while the analysis itself is constant.
  Json messages = Json::array();
  for (const std::string& m : an.messages) messages.push_back(m);
  Json notices = notices_json(an.notices);
  // Every figure of the analysis goes through this one object, so all non-finite values end up in
  // the same two lists.
  Numbers num(messages, notices);

  Json j;
  Json sets = Json::array({an.datasets[0]});
  // An analysis of a single data set carries the same entry twice and is written with one element;
  // two different sets give two.
  if (an.datasets[1] != an.datasets[0]) sets.push_back(an.datasets[1]);
  j["datasets"] = std::move(sets);
  j["descriptions"] = an.descriptions;
  j["design"] = an.design ? Json(design_name(*an.design)) : Json(nullptr);
  j["status"] = status_name(an.status);
  j["messages"] = nullptr;  // filled last, when every number has been seen
  j["notices"] = nullptr;
  // The counts go through count, which writes 40.0 as 40. The three keys separate the cases seen
  // under both conditions from those seen under one only.
  auto group = [&](const CaseCounts& g, const std::string& at) {
    return Json{{"paired", num.count(g.paired, at + ".paired")},
                {"only_1", num.count(g.only_1, at + ".only_1")},
                {"only_2", num.count(g.only_2, at + ".only_2")}};
  };
  j["cases"] = {{"negative", group(an.negative, "cases.negative")},
                {"positive", group(an.positive, "cases.positive")}};
  Json conds = Json::array();
  for (size_t k = 0; k < an.conditions.size(); ++k)
    conds.push_back(condition_json(an.conditions[k], num, "conditions[" + std::to_string(k) + "]"));
  j["conditions"] = std::move(conds);
  if (an.correlation) {
    const Correlation& c = *an.correlation;
    j["correlation"] = {{"rn", num(c.rn, "correlation.rn")},
                        {"rs", num(c.rs, "correlation.rs")},
                        {"se_rn", num(c.se_rn, "correlation.se_rn")},
                        {"se_rs", num(c.se_rs, "correlation.se_rs")},
                        {"corr_az", num(c.corr_az, "correlation.corr_az")}};
  } else {
    j["correlation"] = nullptr;
  }
  if (an.test) {
    const Test& t = *an.test;
    Json tj;
    tj["name"] = std::string(test_name(t.name));
    tj["statistic"] = num(t.statistic, "test.statistic");
    // Missing when the test has no degrees of freedom; it is written directly, without the check
    // for finite values.
    tj["df"] = t.df ? Json(*t.df) : Json(nullptr);
    tj["p_two_sided"] = num(t.p_two_sided, "test.p_two_sided");
    tj["p_one_sided"] = t.p_one_sided ? num(*t.p_one_sided, "test.p_one_sided") : Json(nullptr);
    tj["fpf"] = t.fpf ? num(*t.fpf, "test.fpf") : Json(nullptr);
    tj["ci95"] = t.ci95 ? num.interval(*t.ci95, "test.ci95") : Json(nullptr);
    j["test"] = std::move(tj);
  } else {
    j["test"] = nullptr;
  }
  if (an.cov_ab) {
    Json rows = Json::array();
    // The matrix is always 4 by 4 and is written by rows, so cov_ab[1][2] in a message is the
    // second row and third column.
    for (size_t r = 0; r < 4; ++r) {
      Json row = Json::array();
      for (size_t c = 0; c < 4; ++c)
        row.push_back(num((*an.cov_ab)[r][c], "cov_ab[" + std::to_string(r) + "][" + std::to_string(c) + "]"));
      rows.push_back(std::move(row));
    }
    j["cov_ab"] = std::move(rows);
  } else {
    j["cov_ab"] = nullptr;
  }
  if (an.partial_area_difference) {
    Json d;
    // d starts as null and turns into an object when difference_json assigns its first key.
    difference_json(d, *an.partial_area_difference, num, "partial_area_difference");
    j["partial_area_difference"] = std::move(d);
  } else {
    j["partial_area_difference"] = nullptr;
  }
  // The empirical areas of a failed fit (an analysis that ended Ok has
  // them in its conditions).
  if (an.status != Status::Ok) {
    // One entry per condition, null where a condition has no empirical area, so that the position
    // in the array still tells which condition it is.
    Json areas = Json::array();
    for (size_t k = 0; k < an.empirical.size(); ++k)
      areas.push_back(empirical_json(an.empirical[k], num, "empirical[" + std::to_string(k) + "]"));
    j["empirical"] = std::move(areas);
  } else {
    j["empirical"] = nullptr;
  }
  if (an.delong) {
    const DeLong& t = *an.delong;
    Json d = {{"negatives", t.negatives},
              {"positives", t.positives},
              {"area_1", num(t.area_1, "delong.area_1")},
              {"area_2", num(t.area_2, "delong.area_2")},
              {"se_1", num(t.se_1, "delong.se_1")},
              {"se_2", num(t.se_2, "delong.se_2")},
              {"correlation", num(t.correlation, "delong.correlation")}};
    // The keys of the difference follow those set above in the same object, so none of them may
    // share a name with these.
    difference_json(d, t.difference, num, "delong");
    j["delong"] = std::move(d);
  } else {
    j["delong"] = nullptr;
  }
  if (an.convergence) {
    j["convergence"] = {{"iterations", an.convergence->iterations},
                        {"criterion", num(an.convergence->criterion, "convergence.criterion")}};
  } else {
    j["convergence"] = nullptr;
  }
  // Assigning to keys that already exist keeps their early place in the ordered object. The move
  // has to come after the last use of num, which still refers to both arrays; a figure converted
  // later would have its message lost from the output.
  j["messages"] = std::move(messages);
  j["notices"] = std::move(notices);
  return j;
}

}  // namespace

// Builds the whole document in memory and returns it as text indented by two spaces and ending in
// a newline.
std::string to_json(const Results& results) {
  Json doc;
  doc["program"] = kProgram;
  doc["version"] = kVersion;
  doc["input"] = results.input;
  doc["title"] = results.title;
  // Unlike the optional parts of an analysis, which become null, the key "source" is left out
  // altogether when there is no source.
  if (results.source) {
    const Source& src = *results.source;
    Json source;
    source["form"] = src.form;
    // An empty text stands for no delimiter and is written as null, so readers need not treat ""
    // as a special value; case_column follows the same rule.
    source["delimiter"] = src.delimiter.empty() ? Json(nullptr) : Json(src.delimiter);
    source["columns"] = src.columns;
    source["case_column"] = src.case_column.empty() ? Json(nullptr) : Json(src.case_column);
    source["rows_read"] = src.rows_read;
    Json refused = Json::array();
    for (const Refused& r : src.refused) {
      Json row;
      row["line"] = r.line;
      row["reason"] = r.reason;
      refused.push_back(std::move(row));
    }
    source["rows_refused"] = std::move(refused);
    // The list of refused rows may be shorter than the number refused, so the total is kept
    // separately and is never below the length of the list: a total of 250 with 100 listed gives
    // 250, and a total of 0 with 3 listed gives 3.
    source["rows_refused_total"] = std::max<long>(src.refused_total, long(src.refused.size()));
    doc["source"] = std::move(source);
  }
  Json list = Json::array();
  for (const Analysis& an : results.analyses) list.push_back(analysis_json(an));
  doc["analyses"] = std::move(list);
  // These are the notices of the whole run; those of one analysis stand inside its own object.
  doc["notices"] = notices_json(results.notices);
  // Texts from the input file may hold bytes that are not UTF-8: replace
  // them rather than fail.
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// Gives the design's name as it appears in the JSON. The switch has no default, so a compiler can
// warn when a new enumerator is left out; the return after it covers values outside the
// enumeration.
const char* design_name(Design d) {
  switch (d) {
    case Design::Single: return "single";
    case Design::Paired: return "paired";
    case Design::PartiallyPaired: return "partially paired";
    case Design::Unpaired: return "unpaired";
  }
  return "single";
}

const char* status_name(Status s) {
  switch (s) {
    case Status::Ok: return "ok";
    case Status::Degenerate: return "degenerate";
    case Status::NotConverged: return "not converged";
    case Status::Failed: return "failed";
  }
  // A value outside the enumeration is reported as failed, so it can never pass for a successful
  // analysis.
  return "failed";
}

// Prefix for a notice shown as text, with its own colon and space so that callers can join it
// directly to the message. Errors get an empty prefix and stand as they are.
const char* notice_kind_mark(NoticeKind k) {
  switch (k) {
    case NoticeKind::Info: return "notice: ";
    case NoticeKind::Warning: return "warning: ";
    case NoticeKind::Error: return "";
  }
  return "";
}

// The word stored under "kind" by notice_json. Readers of the JSON may compare against it, so it
// is kept apart from the prefixes above, where Info reads "notice: ".
const char* notice_kind_name(NoticeKind k) {
  switch (k) {
    case NoticeKind::Info: return "info";
    case NoticeKind::Warning: return "warning";
    case NoticeKind::Error: return "error";
  }
  return "info";
}

}  // namespace talven::results
