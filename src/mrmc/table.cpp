// The results of a reader study as one CSV table, read from the run's
// record only: a row per modality (its mean figure and interval) and per
// difference of two modalities under each of the three analyses, a row per
// reader's own difference (fixed readers), and a row per reader and
// modality with its figure of merit.  The columns are declared once, below;
// a cell that does not apply to a row is empty.  Numbers at full precision.
#include <cmath>
#include <map>
#include <string>

#include <fmt/format.h>

#include "mrmc/run.hpp"

namespace talven::mrmc {

namespace {

const std::vector<TableColumn> kColumns = {
    {"row", "what the row is: modality, difference, reader_difference or reader"},
    {"analysis", "rrrc (random readers and cases), frrc (fixed readers), rrfc (fixed cases); empty for reader"},
    {"modality", "the modality of a modality or reader row"},
    {"reader", "the reader of a reader or reader_difference row"},
    {"first", "a difference: the first modality"},
    {"second", "a difference: the second modality (first minus second)"},
    {"estimate", "the mean figure of merit, the difference, or the reader's figure of merit"},
    {"se", "its standard error"},
    {"statistic", "t, or z where the analysis is normal"},
    {"df", "degrees of freedom; empty where normal"},
    {"p", "two-sided p-value"},
    {"lower", "lower end of the interval at the study's confidence level"},
    {"upper", "upper end of that interval"},
};

using Row = std::map<std::string, std::string>;

std::string number(double v) { return std::isfinite(v) ? fmt::format("{:.17g}", v) : std::string(); }

std::string quoted(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

void difference(Row& r, const Difference& d) {
  r["first"] = d.first;
  r["second"] = d.second;
  r["estimate"] = number(d.estimate);
  r["se"] = number(d.se);
  r["statistic"] = number(d.statistic);
  if (d.df) r["df"] = number(*d.df);
  r["p"] = number(d.p);
  r["lower"] = number(d.ci.lower);
  r["upper"] = number(d.ci.upper);
}

}  // namespace

const std::vector<TableColumn>& table_columns() { return kColumns; }

std::string results_table(const StudyRun& run) {
  const MrmcAnalysis& a = run.analysis;
  std::vector<Row> rows;
  const struct {
    const char* name;
    const ModalityTest* test;
  } analyses[] = {{"rrrc", &a.rrrc}, {"frrc", &a.frrc}, {"rrfc", &a.rrfc}};
  for (const auto& an : analyses) {
    for (const ModalityInterval& m : an.test->modalities) {
      Row r{{"row", "modality"}, {"analysis", an.name}, {"modality", m.modality}};
      r["estimate"] = number(m.mean);
      r["se"] = number(m.se);
      if (m.df) r["df"] = number(*m.df);
      r["lower"] = number(m.ci.lower);
      r["upper"] = number(m.ci.upper);
      rows.push_back(r);
    }
    for (const Difference& d : an.test->differences) {
      Row r{{"row", "difference"}, {"analysis", an.name}};
      difference(r, d);
      rows.push_back(r);
    }
    for (const ReaderDifference& rd : an.test->readers) {
      Row r{{"row", "reader_difference"}, {"analysis", an.name}, {"reader", rd.reader}};
      difference(r, rd.difference);
      rows.push_back(r);
    }
  }
  const std::size_t t = a.modalities.size(), nr = a.readers.size();
  for (std::size_t j = 0; j < nr; ++j)
    for (std::size_t i = 0; i < t; ++i)
      if (i * nr + j < a.fom.size())
        rows.push_back({{"row", "reader"}, {"reader", a.readers[j]}, {"modality", a.modalities[i]},
                        {"estimate", number(a.fom[i * nr + j])}});

  std::string out;
  for (std::size_t i = 0; i < kColumns.size(); ++i) {
    if (i) out += ',';
    out += kColumns[i].name;
  }
  out += "\n";
  for (const Row& r : rows) {
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
      const auto it = r.find(kColumns[i].name);
      if (i) out += ',';
      if (it != r.end()) out += quoted(it->second);
    }
    out += "\n";
  }
  return out;
}

}  // namespace talven::mrmc
