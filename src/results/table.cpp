// The results as one CSV table, read from the results records only: a row
// per condition of each analysis, a row per comparison (the test chosen and
// DeLong's test), a row per figure read off a curve.  The columns are
// declared once, below, with what they hold; a cell that does not apply to
// a row is empty.  Numbers at full precision (17 significant digits).
#include <fmt/format.h>

#include <cmath>
#include <map>
#include <string>

#include "results/test_kinds.hpp"
#include "results/writers.hpp"

namespace talven::results {

namespace {

// What the test columns hold, with the names of the declared tests.  (Built
// by appending: GCC 12 warns falsely, -Wrestrict, on a literal + std::string.)
std::string meaning(std::string_view before, std::string_view names, std::string_view after) {
  std::string s(before);
  s += names;
  s += after;
  return s;
}
// Defined ahead of kColumns on purpose: objects in one source file are initialised in order of
// definition, and the column list takes a pointer to this text. With both separators ", " the
// names read "bivariate, area, tpf", and the literal that follows adds "or delong".
const std::string kTestMeaning =
    meaning("comparison: ", test_names(", ", ", "), " (tests of the fits) or delong (of the empirical areas)");
const std::string kStatisticMeaning =
    meaning("the test's statistic: chi-square (", test_name(TestName::Bivariate), ") or z");

// The order here is the order of the cells in each line. The rows below address columns by these
// names as plain strings, so a key with no entry here would be dropped from the output without an
// error; rename a column in both places. The two c_str() pointers stay valid because the strings
// they point into are constant and live as long as the program.
const std::vector<TableColumn> kColumns = {
    {"row", "what the row is: condition, comparison or read"},
    {"datasets", "the data set of a condition, or the two data sets compared (1 2)"},
    {"description", "the condition's description, or the two compared (A vs B)"},
    {"design", "single, paired, partially paired or unpaired"},
    {"status", "ok, degenerate, not converged or failed"},
    {"negatives", "actually-negative cases with a result for the condition (comparison: with both)"},
    {"positives", "actually-positive cases, the same way"},
    {"a", "binormal a"},
    {"b", "binormal b"},
    {"se_a", "standard error of a"},
    {"se_b", "standard error of b"},
    {"az", "area under the fitted binormal curve"},
    {"se_az", "standard error of Az"},
    {"az_lower", "lower end of Az's 95% interval"},
    {"az_upper", "upper end of Az's 95% interval"},
    {"empirical_area", "the empirical (trapezoidal) area"},
    {"empirical_se", "its standard error (DeLong)"},
    {"empirical_lower", "lower end of its 95% interval (DeLong, within [0, 1])"},
    {"empirical_upper", "upper end of its 95% interval"},
    {"test", kTestMeaning.c_str()},
    {"statistic", kStatisticMeaning.c_str()},
    {"df", "degrees of freedom of the chi-square"},
    {"difference", "area test: Az 1 - Az 2; delong: empirical area 1 - 2"},
    {"se", "standard error of the difference"},
    {"figure", "read: tpf_at_fpf, fpf_at_tpf, youden_threshold, youden_fpf, youden_tpf or youden_index"},
    {"curve", "read: binormal or empirical"},
    {"at", "read: the FPF or TPF given; comparison (tpf): the FPF of the test"},
    {"value", "read: the figure"},
    {"lower", "lower end of the 95% interval of the difference (TPF test: of TPF 2 - TPF 1) or figure"},
    {"upper", "upper end of that interval"},
    {"p", "two-sided p-value"},
};

using Row = std::map<std::string, std::string>;

// A value that is not finite becomes an empty cell, the same as one that does not apply. 17
// significant digits let a double be read back exactly, at the price of long forms: 0.5 gives 0.5,
// but 0.1 gives 0.10000000000000001.
std::string number(double v) {
  if (!std::isfinite(v)) return "";
  return fmt::format("{:.17g}", v);
}

// Quotes a cell only when it holds a comma, a quote or a line break, and doubles each quote
// inside: A "x", B becomes "A ""x"", B". Descriptions are free text, so without this one comma
// would shift the cells after it.
std::string quoted(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Without an interval neither key is set, and both cells come out empty.
void interval(Row& r, const std::optional<Interval>& i, const char* lower, const char* upper) {
  if (!i) return;
  r[lower] = number(i->lower);
  r[upper] = number(i->upper);
}

}  // namespace

// The list is filled at program start, so the initialiser of a global in another source file must
// not rely on it.
const std::vector<TableColumn>& table_columns() { return kColumns; }

// Collects the rows as maps from column name to text, in output order, then prints them against
// kColumns. Code that fills a row therefore sets only the cells that apply, in any order.
std::string results_table(const Results& res) {
  std::vector<Row> rows;
  for (const Analysis& an : res.analyses) {
    // An analysis that names the same data set twice counts as a single one: it gets one condition
    // row and no comparison.
    const bool two = an.descriptions.size() >= 2 && an.datasets[0] != an.datasets[1];
    const size_t n = two ? 2 : 1;
    Row base;
    base["design"] = an.design ? design_name(*an.design) : "";
    base["status"] = status_name(an.status);
    for (size_t k = 0; k < n; ++k) {
      Row r = base;
      r["row"] = "condition";
      r["datasets"] = std::to_string(an.datasets[k]);
      r["description"] = k < an.descriptions.size() ? an.descriptions[k] : "";
      const CaseCounts &neg = an.negative, &pos = an.positive;
      // Cases with both results count for either condition, the others only for their own: with 30
      // paired, 5 only in the first and 2 only in the second, the rows show 35 and 32.
      r["negatives"] = number(neg.paired + (k == 0 ? neg.only_1 : neg.only_2));
      r["positives"] = number(pos.paired + (k == 0 ? pos.only_1 : pos.only_2));
      // Without final estimates the row is still written, with its status and counts but empty
      // estimate cells.
      if (an.status == Status::Ok && k < an.conditions.size()) {
        const Condition& c = an.conditions[k];
        r["a"] = number(c.a);
        r["b"] = number(c.b);
        r["se_a"] = number(c.se_a);
        r["se_b"] = number(c.se_b);
        r["az"] = number(c.az);
        r["se_az"] = number(c.se_az);
        interval(r, c.az_ci95, "az_lower", "az_upper");
        if (c.empirical) {
          r["empirical_area"] = number(c.empirical->area);
          if (c.empirical->se_delong) r["empirical_se"] = number(*c.empirical->se_delong);
          interval(r, c.empirical->ci95_delong, "empirical_lower", "empirical_upper");
        }
        // Stored before the reads are added, so that they follow their condition. The vector takes
        // a copy; a cell set in r after this would not reach the table.
        rows.push_back(r);
        if (c.reads) {
          // Starts from base rather than r, so the condition's estimates and counts are not
          // repeated on each read row.
          Row read = base;
          read["row"] = "read";
          read["datasets"] = r["datasets"];
          read["description"] = r["description"];
          auto add = [&](const std::vector<CurveRead>& list, const char* figure, const char* curve) {
            for (const CurveRead& x : list) {
              Row q = read;
              q["figure"] = figure;
              q["curve"] = curve;
              q["at"] = number(x.at);
              q["value"] = number(x.value);
              interval(q, x.ci95, "lower", "upper");
              rows.push_back(q);
            }
          };
          add(c.reads->binormal_tpf_at_fpf, "tpf_at_fpf", "binormal");
          add(c.reads->empirical_tpf_at_fpf, "tpf_at_fpf", "empirical");
          add(c.reads->binormal_fpf_at_tpf, "fpf_at_tpf", "binormal");
          add(c.reads->empirical_fpf_at_tpf, "fpf_at_tpf", "empirical");
          if (const auto& y = c.reads->empirical_youden) {
            const struct {
              const char* figure;
              std::optional<double> value;
              std::optional<Interval> ci;
            } figures[] = {{"youden_threshold", y->threshold, y->threshold_ci95},
                           {"youden_fpf", y->fpf, y->fpf_ci95},
                           {"youden_tpf", y->tpf, y->tpf_ci95},
                           {"youden_index", y->index, y->index_ci95}};
            for (const auto& f : figures) {
              // A figure without a value gives no row at all, unlike the empty cells elsewhere.
              if (!f.value) continue;
              Row q = read;
              q["figure"] = f.figure;
              q["curve"] = "empirical";
              q["value"] = number(*f.value);
              interval(q, f.ci, "lower", "upper");
              rows.push_back(q);
            }
          }
        }
      } else {
        rows.push_back(r);
      }
    }
    if (!two) continue;
    // Shared start of both comparison rows, the test of the fits and DeLong's.
    Row cmp = base;
    cmp["row"] = "comparison";
    cmp["datasets"] = fmt::format("{} {}", an.datasets[0], an.datasets[1]);
    cmp["description"] = an.descriptions[0] + " vs " + an.descriptions[1];
    if (an.status == Status::Ok && an.test && an.conditions.size() == 2) {
      const Test& t = *an.test;
      Row r = cmp;
      r["test"] = std::string(test_name(t.name));
      r["statistic"] = number(t.statistic);
      if (t.df) r["df"] = std::to_string(*t.df);
      // Only the area test compares Az, first minus second: 0.75 and 0.5 give 0.25. The size check
      // above makes both indexes valid.
      if (t.name == TestName::Area) r["difference"] = number(an.conditions[0].az - an.conditions[1].az);
      if (t.fpf) r["at"] = number(*t.fpf);
      interval(r, t.ci95, "lower", "upper");
      r["p"] = number(t.p_two_sided);
      rows.push_back(r);
    } else {
      // Keeps the pair and its status visible in the table when there is no test result to show.
      rows.push_back(cmp);
    }
    // Independent of the test above: a pair may have this row after a filled comparison row or
    // after an empty one.
    if (an.status == Status::Ok && an.delong) {
      const DeLong& d = *an.delong;
      Row r = cmp;
      r["test"] = "delong";
      r["negatives"] = std::to_string(d.negatives);
      r["positives"] = std::to_string(d.positives);
      if (d.difference.z) r["statistic"] = number(*d.difference.z);
      r["difference"] = number(d.difference.difference);
      r["se"] = number(d.difference.se);
      interval(r, d.difference.ci95, "lower", "upper");
      if (d.difference.p_two_sided) r["p"] = number(*d.difference.p_two_sided);
      rows.push_back(r);
    }
  }

  std::string out;
  for (size_t i = 0; i < kColumns.size(); ++i) {
    if (i) out += ',';
    out += kColumns[i].name;
  }
  out += "\n";
  for (const Row& r : rows) {
    for (size_t i = 0; i < kColumns.size(); ++i) {
      // A lookup that does not insert: a missing key simply leaves the cell empty.
      const auto it = r.find(kColumns[i].name);
      // The comma is written whether or not the cell has text, which keeps the columns of every
      // line aligned with the header.
      if (i) out += ',';
      if (it != r.end()) out += quoted(it->second);
    }
    out += "\n";
  }
  return out;
}

}  // namespace talven::results
