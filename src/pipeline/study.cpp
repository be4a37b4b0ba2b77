// The analyses of a study held in memory.
//
// The study's conditions become the data sets of one input, held in a state
// of their own exactly as the input-file readers would leave it after
// reading a current-form file with the same values: case lists in the order
// given (a case with no value for any condition is not kept), the missing
// value marker, the preference groups, the direction signs and the decimals
// written; category counts as the matrix reader stores them.  From there
// the pairs loop is the one every driver runs (analyse_pairs: categorisation,
// echo, test, pairing and areas, the fit, the next pair).  Nothing is asked:
// the choices come from `Choices`; the screen is discarded and the report,
// when asked for, is written into a text.
#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "input/input.hpp"
#include "pipeline/run.hpp"
#include "pipeline/stages.hpp"
#include "pipeline/study.hpp"
#include "pipeline/tests.hpp"
#include "prep/prep.hpp"
#include "textio/format.hpp"

namespace talven::pipeline {

namespace {

using results::Notice;
using results::NoticeKind;

// The most conditions an input holds, and the range of a rating scale given
// as category counts.
constexpr int kMaxConditions = 5;
constexpr int kMinCountCategories = 3;
constexpr int kMaxCountCategories = 20;
// The largest total or count a matrix of counts takes (the six digits of a
// total in an input file).
constexpr double kMaxCount = 999999;
// The most cases a group for which a state's case arrays are filled at
// once (the room an input file's reader starts with).
constexpr size_t kInitialRoom = 10000;

// The screen of an analysis that nobody watches: what is written is dropped,
// and an answer asked for ends the input.
class NoScreen : public Console {
 public:
  bool read_line(std::string&) override { return false; }
  void write(std::string_view) override {}
};

// The decimals of a value as it would be written in an input file: those of
// the shortest text that reads back as the value.
int decimals_of(double v) {
  const std::string t = input::shortest_text(v);
  const size_t e = t.find_first_of("eE");
  const std::string mant = t.substr(0, e);
  const size_t dot = mant.find('.');
  int d = dot == std::string::npos ? 0 : int(mant.size() - dot - 1);
  if (e != std::string::npos) d -= std::stoi(t.substr(e + 1));
  return std::max(d, 0);
}

std::string where_of(size_t i) { return "condition " + std::to_string(i + 1); }

// Why the study cannot be analysed as chosen; empty when it can.
std::string check(const Study& study, const Choices& ch, std::array<int, 2>& pair) {
  const int n = int(study.conditions.size());
  if (n < 1 || n > kMaxConditions)
    return "a study holds 1 to 5 conditions; this one holds " + std::to_string(n);
  pair = ch.conditions;
  if (n == 1) pair = {1, 1};  // a study of one condition: that condition alone
  if (ch.all_pairs) {
    if (n < 2) return "all pairs needs two or more conditions; the study holds 1";
    pair = {1, 2};
  }
  for (int k : pair)
    if (k < 1 || k > n)
      return "condition " + std::to_string(k) + " is chosen, but the study holds " + std::to_string(n);

  bool any_counts = false;
  for (size_t i = 0; i < study.conditions.size(); ++i) {
    const StudyCondition& c = study.conditions[i];
    if (!c.has_counts()) {
      for (const auto* list : {&c.negative, &c.positive})
        for (double v : *list)
          if (!is_missing(v) && !(std::fabs(v) < kMissing))
            return where_of(i) + " holds a value that is not a finite number smaller in magnitude than "
                                 "3.4028234663852886e+38 (the largest single-precision number, which marks a "
                                 "missing value): give such a number, or leave the case's value missing";
      continue;
    }
    any_counts = true;
    if (!c.negative.empty() || !c.positive.empty())
      return where_of(i) + " gives both case values and category counts: give one of them";
    if (c.type != DataType::Rating) return where_of(i) + " gives category counts: its data type must be rating";
    const size_t k = c.negative_counts.size();
    if (k != c.positive_counts.size())
      return where_of(i) + " gives " + std::to_string(k) + " counts of actually-negative and " +
             std::to_string(c.positive_counts.size()) + " of actually-positive cases: give one per category";
    if (int(k) < kMinCountCategories || int(k) > kMaxCountCategories)
      return where_of(i) + " gives counts of " + std::to_string(k) + " categories: a rating scale has 3 to 20";
    for (const auto* list : {&c.negative_counts, &c.positive_counts})
      for (double v : *list)
        if (!(v >= 0 && v <= kMaxCount && v == std::floor(v)))
          return where_of(i) + " holds a category count that is not a whole number from 0 to 999999";
  }
  const bool counts1 = study.conditions[size_t(pair[0] - 1)].has_counts();
  const bool counts2 = study.conditions[size_t(pair[1] - 1)].has_counts();
  if (counts1 != counts2)
    return "conditions " + std::to_string(pair[0]) + " and " + std::to_string(pair[1]) +
           " are given one as case values, one as category counts: give both in one form";
  if (ch.all_pairs && any_counts) return "all pairs takes conditions given as case values only";
  if (std::string why = ch.check(); !why.empty()) return why;
  const bool two = pair[0] != pair[1];
  if (two && ch.test.value_or(2) == 3 && !(ch.fpf && *ch.fpf > 0 && *ch.fpf < 1))
    return "the TPF test needs its false-positive fraction, a number between 0 and 1";
  return {};
}

// The fractions of one option to read off the curves: each from 0 to 1,
// not too many, none twice.
std::string fractions_fault(const std::vector<double>& list, const char* option, const char* what) {
  const int most = ReadChoice::kMaxFractions;
  if (int(list.size()) > most)
    return std::string(option) + " gives " + std::to_string(list.size()) + " " + what +
           "s to read off the curves: give at most " + std::to_string(most);
  for (size_t i = 0; i < list.size(); ++i) {
    const double v = list[i];
    if (!(v >= 0 && v <= 1))
      return std::string(option) + " " + input::shortest_text(v) + ": a " + what +
             " to read off the curves is a number from 0 to 1";
    for (size_t j = 0; j < i; ++j)
      if (list[j] == v)
        return std::string(option) + " gives " + input::shortest_text(v) + " twice: give each " + what +
               " to read once";
  }
  return {};
}

}  // namespace

std::string Choices::check() const {
  if (test && test_of_code(*test) == nullptr) {
    std::string codes;
    for (std::size_t i = 0; i < kTests.size(); ++i) {
      codes += i == 0 ? "" : i + 1 == kTests.size() ? " or " : ", ";
      codes += std::to_string(kTests[i].code);
      codes += " (";
      codes += kTests[i].label;
      codes += ")";
    }
    return "the test is " + codes;
  }
  if (pauc && !((*pauc)[0] >= 0 && (*pauc)[0] < (*pauc)[1] && (*pauc)[1] <= 1))
    return "the band of the partial areas is F1,F2 with 0 <= F1 < F2 <= 1";
  if (reads) {
    if (std::string why = fractions_fault(reads->fpfs, "--at-fpf", "false-positive fraction"); !why.empty())
      return why;
    if (std::string why = fractions_fault(reads->tpfs, "--at-tpf", "true-positive fraction"); !why.empty())
      return why;
    if (reads->replicates < 0 || reads->replicates > ReadChoice::kMaxReplicates)
      return "--boot " + std::to_string(reads->replicates) +
             ": the number of bootstrap resamples is a whole number from 0 to " +
             std::to_string(ReadChoice::kMaxReplicates) + " (0: no bootstrap intervals)";
    if (reads->threads < 1) return "the bootstrap runs on at least one thread";
  }
  return {};
}

namespace {

// The preference group of a condition: type, direction, form and the two
// category digits, as the preference line of an input file gives them.
void set_group(State& st, int i, const StudyCondition& c) {
  auto& w = st.prf.words;
  const bool rating = c.type == DataType::Rating;
  const bool high = c.direction == Direction::High;
  w(1, i) = rating ? 'D' : 'C';
  w(2, i) = rating ? (high ? 'N' : '1') : (high ? 'L' : 'S');
  w(3, i) = c.has_counts() ? 'M' : 'L';
  if (c.has_counts()) {
    set_category_digits(w(4, i), w(5, i), int(c.negative_counts.size()));
  } else {
    w(4, i) = '2';
    w(5, i) = '0';
  }
  st.key(i) = high ? 1 : -1;
}

// The report units: the screen (never shown, concise) and, when the report
// is wanted, the output file written into `out`.
void set_units(State& st, const Choices& ch, std::ostream* out) {
  auto& prefs = st.prf.prefs;
  // The groups as the reader of an input file resets them before reading
  // the preference line.
  const char reset[10] = {'C', 'S', 'L', '2', '0', 'C', 'S', 'L', '2', '0'};
  for (int k = 0; k < 10; ++k) prefs(4 + k) = reset[k];
  prefs(1) = 'C';
  prefs(2) = out != nullptr ? 'Y' : 'N';
  prefs(3) = ch.concise ? 'C' : 'F';
  st.io.nin = kInputUnit;
  st.io.nnew = 0;
  st.io.nout = out != nullptr ? kOutputUnit : kScreen;
  st.sys.out3_stream = out;
  st.inp.nfmt = 0;
}

// One group of case lists (g = 1 actually-negative, 2 actually-positive)
// stored as the list reader stores it: a case per position, the missing
// marker where a condition has no value, cases without any value dropped.
// A study handed over (`spent`, the same study) gives up the group's lists
// once they are stored, so that its values are not held twice.
void store_group(State& st, const Study& study, int g, Study* spent) {
  auto& f = g == 1 ? st.actn : st.actsn;
  const int n = int(study.conditions.size());
  const int s1 = st.tstor.tindx(1), s2 = st.tstor.tindx(2);
  size_t ncases = 0;
  for (const StudyCondition& c : study.conditions) ncases = std::max(ncases, (g == 1 ? c.negative : c.positive).size());
  f.reserve_room(int(ncases));
  st.cases.iread.reserve_room(int(ncases));
  int cnt = 1;
  for (size_t k = 0; k < ncases; ++k) {
    bool any = false;
    Vec<bool, 5> missing;
    missing.fill(false);
    for (int i = 1; i <= n; ++i) {
      const StudyCondition& c = study.conditions[size_t(i - 1)];
      const auto& list = g == 1 ? c.negative : c.positive;
      const double v = k < list.size() ? list[k] : kNoValue;
      if (is_missing(v)) {
        missing(i) = true;
        f(i, cnt) = kMissing;
        continue;
      }
      any = true;
      f(i, cnt) = v;
      if (i == s1 || i == s2 || st.prf.all == 1)
        st.deciml.maxdec(i) = std::max(st.deciml.maxdec(i), c.decimals ? *c.decimals : decimals_of(v));
    }
    if (s1 != s2 && missing(s1) != missing(s2)) st.blkind.indcrv = 1;
    if (any) {
      st.cases.iread(g, cnt) = cnt;
      ++cnt;
    }
  }
  st.cases.ncase(g) = cnt - 1;
  if (spent != nullptr)
    for (StudyCondition& c : spent->conditions) std::vector<double>().swap(g == 1 ? c.negative : c.positive);
}

// Case lists: stored, classified for the selected pair, counted.
void take_case_lists(State& st, const Study& study, RunCounts& rc, Study* spent) {
  auto& prefs = st.prf.prefs;
  auto& tstor = st.tstor;
  if (!(prefs(6) == prefs(11) && tstor.itests > 1)) st.blkind.indcrv = 1;
  st.actn.keep_rows(tstor.itests);
  st.actsn.keep_rows(tstor.itests);
  store_group(st, study, 1, spent);
  store_group(st, study, 2, spent);
  // The pair's cases first, counted paired / first only / second only.
  const int indcrv = st.blkind.indcrv;
  input::classify_pair(st);
  st.blkind.indcrv = indcrv;
  st.blkind.overl = 0;
  input::rating_values_notice(st);

  const auto& emn = st.blk2.emn;
  const auto& ems = st.blk2.ems;
  rc.mn = int(emn(1) + emn(2) + emn(3));
  rc.ms = int(ems(1) + ems(2) + ems(3));
  if ((emn(2) != 0 && emn(3) != 0) || (ems(2) != 0 && ems(3) != 0)) st.blkind.indcrv = 1;
  rc.ttests = tstor.itests;
  if (tstor.tindx(1) == tstor.tindx(2)) {
    tstor.itests = 1;
    st.blk1.kat(2) = 0;
    st.blkind.indcrv = 1;
  } else {
    tstor.itests = 2;
  }
}

// Category counts of the chosen pair, held as data sets 1 and 2 the way
// the matrix reader stores them: each condition's counts in its stored
// category order, the totals, and the unpaired margins of the joint tables.
void take_counts(State& st, const Study& study, const std::array<int, 2>& pair, RunCounts& rc) {
  auto& b1 = st.blk1;
  auto& b2 = st.blk2;
  auto& prefs = st.prf.prefs;
  const int nconds = pair[0] == pair[1] ? 1 : 2;
  b1.vv.fill(0);
  b1.ww.fill(0);
  st.blkind.indcrv = 0;
  for (int t = 1; t <= nconds; ++t) {
    const StudyCondition& c = study.conditions[size_t(pair[size_t(t - 1)] - 1)];
    for (int k = 1; k <= 5; ++k) prefs(5 * t - 2 + k) = st.prf.words(k, t);
    const int kat = int(c.negative_counts.size());
    b1.kat(t) = kat;
    b1.ksn(t) = prefs(5 * t) == 'N' ? kat : 1;
    double totn = 0, tots = 0;
    for (int n = 1; n <= kat; ++n) {
      b2.sumn(t, stored_category(kat, b1.ksn(t), n)) = int(c.negative_counts[size_t(n - 1)]);
      b2.sums(t, stored_category(kat, b1.ksn(t), n)) = int(c.positive_counts[size_t(n - 1)]);
      totn += c.negative_counts[size_t(n - 1)];
      tots += c.positive_counts[size_t(n - 1)];
    }
    b2.emn(t + 1) = totn;
    b2.ems(t + 1) = tots;
  }
  st.tstor.itests = nconds;
  st.tstor.tindx(1) = 1;
  st.tstor.tindx(2) = nconds;
  // Two matrices are independent data: their cases are not paired.
  if (nconds == 2) st.blkind.indcrv = 1;
  for (int k = 1; k <= b1.kat(1); ++k) {
    b1.vv(b1.kat(2) + 1, k) = b2.sumn(1, k);
    b1.ww(b1.kat(2) + 1, k) = b2.sums(1, k);
  }
  for (int j = 1; j <= b1.kat(2); ++j) {
    b1.vv(j, b1.kat(1) + 1) = b2.sumn(2, j);
    b1.ww(j, b1.kat(1) + 1) = b2.sums(2, j);
  }
  end_matrix_data(st, rc);
}

// The pair questions of a study, answered from its choices; the records
// kept in the study's results.
class StudyPairs : public PairQuestions {
 public:
  // `counts_pair`: the study's conditions held as data sets 1 and 2 (counts).
  StudyPairs(const Choices& ch, results::Results& res, const std::array<int, 2>* counts_pair)
      : ch_(ch), res_(res), counts_pair_(counts_pair) {}

  void choose_test(State& st) override {
    st.blk1.tcode = ch_.test.value_or(2);
    if (st.blk1.tcode == 3) st.blk1.fp = *ch_.fpf;
  }

  FitChoice fit_choice() const override {
    FitChoice fit;
    fit.measures = ch_.measures;
    if (ch_.pauc) fit.band = Band{(*ch_.pauc)[0], (*ch_.pauc)[1]};
    fit.reads = ch_.reads;
    fit.simultaneous_band = ch_.simultaneous_band;
    return fit;
  }

  void analysed(State& st, results::Analysis an) override {
    // Counts are held as data sets 1 and 2: name the study's conditions.
    if (counts_pair_) an.datasets = {(*counts_pair_)[0], (*counts_pair_)[st.tstor.itests >= 2 ? 1 : 0]};
    res_.analyses.push_back(std::move(an));
  }

 private:
  const Choices& ch_;
  results::Results& res_;
  const std::array<int, 2>* counts_pair_;
};

}  // namespace

namespace {

// The analyses of the study, the report written to `out` when it is given.
// `spent` is the study itself when the caller hands it over: its case lists
// are released once the state holds them.
results::Results analyze(const Study& study, const Choices& choices, std::ostream* out, Study* spent) {
  results::Results res;
  {
    Str<80> ident(study.title);
    std::string t = ident.str().substr(0, 60);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    res.title = t;
  }
  std::array<int, 2> pair{1, 1};
  const std::string why = check(study, choices, pair);
  if (!why.empty()) {
    results::Analysis failed;
    failed.datasets = pair;
    failed.status = results::Status::Failed;
    failed.messages.push_back(why);
    failed.notices.push_back({NoticeKind::Error, 0, why});
    res.analyses.push_back(failed);
    return res;
  }
  // Room for the study's cases only: the state's arrays grow if need be.
  // A large study starts from the room of an input file's reader (its
  // arrays are set aside, not zero-filled, as the cases are stored: filled
  // at once they would hold five data sets a case, most of them unused).
  size_t room = 1;
  for (const StudyCondition& c : study.conditions) room = std::max({room, c.negative.size() + 1, c.positive.size() + 1});
  auto owned = std::make_unique<State>(int(std::min(room, kInitialRoom)));
  State& st = *owned;
  NoScreen screen;
  st.sys.con = &screen;
  st.sys.clock = choices.clock;
  st.sys.unattended = true;
  set_units(st, choices, out);
  st.key.fill(0);
  RunCounts rc;
  start_run(st, rc);
  st.des.ident = study.title;
  st.io.infname = study.file_name;

  // The data sets of the input: every condition given as case values, or
  // the chosen pair of conditions given as counts.
  const bool counts = study.conditions[size_t(pair[0] - 1)].has_counts();
  std::vector<const StudyCondition*> sets;
  if (counts) {
    sets.push_back(&study.conditions[size_t(pair[0] - 1)]);
    if (pair[1] != pair[0]) sets.push_back(&study.conditions[size_t(pair[1] - 1)]);
  } else {
    for (const StudyCondition& c : study.conditions) sets.push_back(&c);
  }
  st.tstor.itests = int(sets.size());
  for (int i = 1; i <= st.tstor.itests; ++i) {
    st.des.desc(i) = sets[size_t(i - 1)]->description;
    set_group(st, i, *sets[size_t(i - 1)]);
  }
  st.prf.all = choices.all_pairs ? 1 : 0;
  st.tstor.tindx(1) = counts ? 1 : pair[0];
  st.tstor.tindx(2) = counts ? st.tstor.itests : pair[1];
  // The analysed data sets' groups, as the preference line gives them.
  auto& prefs = st.prf.prefs;
  for (int i = 1; i <= st.tstor.itests; ++i) {
    for (int p : {4, 9}) {
      if (i != st.tstor.tindx(p == 4 ? 1 : 2)) continue;
      for (int k = 0; k < 3; ++k) prefs(p + k) = st.prf.words(k + 1, i);
      if (prefs(p + 2) == 'M') {
        prefs(p + 3) = st.prf.words(4, i);
        prefs(p + 4) = st.prf.words(5, i);
      }
    }
  }
  st.blk1.kat(1) = category_digits(prefs(7), prefs(8));

  try {
    StudyPairs questions(choices, res, counts ? &pair : nullptr);
    if (counts) {
      take_counts(st, study, pair, rc);
    } else {
      take_case_lists(st, study, rc, spent);
    }
    analyse_pairs(st, rc, !counts, questions);
  } catch (const EndOfInput&) {
    // A stage that asks is a fault of the program, not of the study.
    results::Analysis failed;
    failed.datasets = {st.tstor.tindx(1), st.tstor.tindx(2)};
    const std::string text = "the analysis asked a question that only the dialogue can answer";
    failed.messages.push_back(text);
    failed.notices.push_back({NoticeKind::Error, 0, text});
    res.analyses.push_back(failed);
  }
  // The records name each condition by its whole description (the report,
  // like an input file, keeps 12 characters of it).
  for (results::Analysis& an : res.analyses)
    for (std::size_t k = 0; k < an.descriptions.size() && k < an.datasets.size(); ++k) {
      const int d = an.datasets[k];
      if (d >= 1 && d <= int(study.conditions.size())) an.descriptions[k] = study.conditions[size_t(d - 1)].description;
    }
  if (out != nullptr) {
    if (choices.clock != nullptr) {
      // The end of the input, as an output file marks it.
      MYDATEANDTIME(st);
      textio::write(st, kOutputUnit, "(60X,'Date - ',A,/,61X,'Time - ',A)", {st.the_date, st.the_time});
    }
    st.sys.out3_stream = nullptr;
  }
  return res;
}

}  // namespace

results::Results analyze_study(const Study& study, const Choices& choices, std::string* report_text) {
  if (report_text == nullptr) return analyze(study, choices, nullptr, nullptr);
  std::ostringstream report;
  results::Results res = analyze(study, choices, &report, nullptr);
  *report_text = std::move(report).str();
  return res;
}

results::Results analyze_study(const Study& study, const Choices& choices, std::ostream& report) {
  return analyze(study, choices, &report, nullptr);
}

results::Results analyze_study(Study&& study, const Choices& choices, std::ostream* report) {
  return analyze(study, choices, report, &study);
}

}  // namespace talven::pipeline
