// The stages of the analysis of one input (see stages.hpp).
#include "pipeline/stages.hpp"

#include "estimation/estimation.hpp"
#include "input/input.hpp"
#include "pipeline/collect.hpp"
#include "prep/prep.hpp"
#include "textio/answers.hpp"
#include "textio/digits.hpp"
#include "textio/files.hpp"
#include "textio/format.hpp"

namespace talven::pipeline {

namespace {

void say(State& st, const textio::Values& values) { textio::write_free(st, kScreen, values); }

// Two decimal digits of n (0 to 99) into s(at), s(at + 1).
template <int N>
void two_digits(Str<N>& s, int at, int n) {
  set_category_digits(s(at), s(at + 1), n);
}

}  // namespace

// Reads back what set_category_digits writes: the characters '1' and '2' give 12.
int category_digits(char tens, char units) { return textio::two_digit_number(tens, units); }

// Both characters are written through references, so a caller can pass two neighbouring preference
// slots and have them changed in place.
void set_category_digits(char& tens, char& units, int n) {
  const std::string digits = textio::two_digits(n);
  tens = digits[0];
  units = digits[1];
}

void MYDATEANDTIME(State& st) {
  static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (st.sys.clock == nullptr) return;
  std::tm now = st.sys.clock->now();
  int month = now.tm_mon;
  // Keeps the index inside the twelve names: a month out of range from the clock is shown as Jan.
  if (month < 0 || month > 11) month = 0;
  // The separators already stand at positions 3 and 7, and the steps below fill only the blanks
  // between them: 15 March 2024 becomes 15-Mar-24.
  Str<9> date("  -   -  ");
  two_digits(date, 1, now.tm_mday);
  for (int k = 0; k < 3; ++k) date(4 + k) = kMonths[month][k];
  // tm_year counts from 1900, so 2024 arrives as 124 and 124 + 1900 - 2000 gives 24. The two
  // digits hold for the years 2000 to 2099.
  two_digits(date, 8, now.tm_year + 1900 - 2000);
  Str<8> time("  :  :  ");
  two_digits(time, 1, now.tm_hour);
  two_digits(time, 4, now.tm_min);
  two_digits(time, 7, now.tm_sec);
  st.the_date = date;
  st.the_time = time;
}

void start_run(State& st, RunCounts& rc) {
  st.prf.all = 0;
  st.blkind.indcrv = 0;
  st.blkind.overl = 0;
  st.blk1.kat(2) = 0;
  // The case counts go back to 1, not 0. This must come before an old-form file's first value is
  // read, because read_case_lists later takes a count of 2 as the sign that this value is already
  // stored.
  rc = RunCounts{};
  for (int i = 1; i <= 3; ++i) {
    st.blk2.emn(i) = 0;
    st.blk2.ems(i) = 0;
  }
  st.errs.rderr = 0;
  st.input_marks = InputMarks{};
  // Decimals of this input's values only; the first value of an old
  // continuous file (read next) counts too.
  for (int i = 1; i <= 5; ++i) st.deciml.maxdec(i) = 0;
  st.tstor.itests = 1;
  // Equal indices stand for a single condition; read_case_lists relies on this when it sets
  // itests.
  st.tstor.tindx(1) = 1;
  st.tstor.tindx(2) = 1;
  st.blk1.kat(1) = category_digits(st.prf.prefs(7), st.prf.prefs(8));
}

int read_first_total(State& st) {
  auto& io = st.io;
  int length = 0;
  int notget = 1;
  bool more = true;
  // Blank lines are reported and skipped until a line yields a word or the file ends; `more` tells
  // the two outcomes apart afterwards.
  while (more && notget != 0) {
    more = textio::read_line(st, io.nin);
    if (!more) break;
    textio::getwrd(st, notget, length);
    if (notget != 0) {
      say(st, {"----- invalid entry -----"});
      notice(st, Severity::Warning, "----- invalid entry ----- (an empty line where the first total stands; skipped)");
    }
  }
  if (!more) {
    say(st, {"ERROR: End of file encountered while ", "reading input"});
    notice(st, Severity::Error, "the file ends before its first matrix total (ERROR: End of file encountered while reading input)");
    return 1;
  }
  double rvalue = 0;
  int ierr = 0;
  textio::tonum(length, st.pass.lstring, rvalue, ierr, st.deciml.maxdec(1));
  if (ierr != 0) {
    say(st, {" ***** BAD FILE FORMAT ******"});
    say(st, {" ****  EXITING PROGRAM ******"});
    notice(st, Severity::Error,
           "***** BAD FILE FORMAT ****** (the total of actually-negative cases \"" + textio::word(st, length) +
               "\" is not a number; a matrix gives on one line a total, on the next its counts per category)");
    return 2;
  }
  st.blk2.emn(2) = rvalue;
  return 0;
}

bool read_matrix_counts(State& st, input::ReaderQuestions* questions) {
  // Worked out again although start_run did so, since the preferences are read after start_run and
  // may have changed the digits.
  st.blk1.kat(1) = category_digits(st.prf.prefs(7), st.prf.prefs(8));
  st.errs.rderr = 0;
  input::readcmd(st, questions);
  // Only the value 1 means failure, hence the reset before the reader runs.
  return st.errs.rderr != 1;
}

void end_matrix_data(State& st, RunCounts& rc) {
  auto& blk1 = st.blk1;
  auto& blk2 = st.blk2;
  // Slot 1 counts paired cases, which matrices do not have, so only the slots of condition 1 and
  // condition 2 are added: totals of 50 and 40 give 90.
  rc.mn = int(blk2.emn(2) + blk2.emn(3));
  rc.ms = int(blk2.ems(2) + blk2.ems(3));
  rc.ttests = st.tstor.itests;
  if (blk1.kat(2) == 0) st.blkind.indcrv = 1;
  if (blk1.ksn(1) == 1) st.key(1) = -1;
  if (blk1.ksn(2) == 1) st.key(2) = -1;
  // analyse_pairs does not categorise the first pair of matrix data, so the collapsing that
  // categorize_pair would do has to happen here.
  prep::clapse(st);
}

void read_case_lists(State& st, RunCounts& rc) {
  auto& io = st.io;
  auto& prefs = st.prf.prefs;
  auto& blk1 = st.blk1;
  auto& blk2 = st.blk2;
  auto& tstor = st.tstor;
  auto& blkind = st.blkind;
  if (io.nnew == kNewUnit) {
    st.desbuff = textio::format_text("(1X,G12.6E2)", {st.actn(1, 1)});
    input::new_line_end(st);
    if (rc.mn == 2) input::new_first_value(st, st.actn(1, 1));
  }

  // prefs(6) and prefs(11) are the form letters of the two conditions. Pairing stays possible only
  // when they agree and the input has more than one data set.
  if (!(prefs(6) == prefs(11) && tstor.itests > 1)) blkind.indcrv = 1;

  // One stored value a case for each data set of the input.
  st.actn.keep_rows(tstor.itests);
  st.actsn.keep_rows(tstor.itests);
  input::readin(st, 1, rc.mn, st.actn);
  if (io.nin == kKeyboard) {
    say(st, {"**** end of actually-negative cases ****"});
    say(st, {});
  }
  input::readin(st, 2, rc.ms, st.actsn);

  rc.mn = int(blk2.emn(1) + blk2.emn(2) + blk2.emn(3));
  rc.ms = int(blk2.ems(1) + blk2.ems(2) + blk2.ems(3));
  // Within one group, some cases have a value for the first condition only and others for the
  // second only, so the conditions are treated as independent. Unpaired cases on one side alone do
  // not trigger this.
  if ((blk2.emn(2) != 0 && blk2.emn(3) != 0) || (blk2.ems(2) != 0 && blk2.ems(3) != 0)) {
    blkind.indcrv = 1;
  }

  say(st, {});
  // Must be saved before itests is lowered to 1 or 2 below: next_pair needs the full number of
  // data sets to know where the pairs end.
  rc.ttests = tstor.itests;
  if (tstor.tindx(1) == tstor.tindx(2)) {
    tstor.itests = 1;
    blk1.kat(2) = 0;
    blkind.indcrv = 1;
  } else {
    tstor.itests = 2;
  }

  if (io.nin == kKeyboard) say(st, {"  *** end of actually-positive cases ***"});
  if (io.nnew == kNewUnit) input::new_close(st);
}

void categorize_pair(State& st) {
  // Categories must exist before empty ones can be collapsed, so the order of the two calls is
  // fixed.
  prep::catgrz(st, st.key, st.actn, st.actsn);
  prep::clapse(st);
}

void pair_and_areas(State& st, RunCounts& rc) {
  auto& prefs = st.prf.prefs;
  auto& blk1 = st.blk1;
  auto& blk2 = st.blk2;
  auto& tstor = st.tstor;
  auto& blkind = st.blkind;
  // With no paired case in either group the counts are the sums over both conditions; otherwise
  // they cover the paired cases alone. Negatives of 40 paired, 5 first only and 3 second only give
  // mn = 40 and set `overl`, while the area calls below use 45 for condition 1 and 43 for
  // condition 2.
  if (blk2.emn(1) == 0 && blk2.ems(1) == 0) {
    rc.mn = int(blk2.emn(2) + blk2.emn(3));
    rc.ms = int(blk2.ems(2) + blk2.ems(3));
    blkind.indcrv = 1;
  } else {
    rc.mn = int(blk2.emn(1));
    rc.ms = int(blk2.ems(1));
  }
  bool partial_n = blk2.emn(1) != 0 && (blk2.emn(2) != 0 || blk2.emn(3) != 0);
  bool partial_s = blk2.ems(1) != 0 && (blk2.ems(2) != 0 || blk2.ems(3) != 0);
  if (partial_n || partial_s) {
    blkind.indcrv = 1;
    blkind.overl = 1;
  }
  int nconds = tstor.itests < 2 ? tstor.itests : 2;
  for (int inx = 1; inx <= nconds; ++inx) {
    // The type letter of each group: position 4 for condition 1, position 9 for condition 2.
    char type = prefs(5 * inx - 1);
    if (type == 'C' || type == 'c') {
      // The condition's own cases: paired ones and those with its value
      // only (paired negatives with unpaired positives still have both
      // groups).
      const int mc = int(blk2.emn(1) + blk2.emn(inx + 1));
      const int sc = int(blk2.ems(1) + blk2.ems(inx + 1));
      prep::trarea(st, mc, sc, st.actn, st.actsn, inx);
    } else {
      prep::trarea(st, 0, 0, st.actn, st.actsn, inx);
    }
  }

  for (int c = 1; c <= 2; ++c) {
    // One slot beyond the categories, the place where take_counts puts the cases that have no
    // value for this condition. An absent second condition has kat(2) = 0 and so gets a single
    // slot.
    blk1.nn(c) = blk1.kat(c) + 1;
    blk1.kk(c) = blk1.kat(c) + 1;
  }
  // Matrix data hold one pair only: they cannot be taken pair by pair.
  if (st.prf.all == 1 && (st.inp.nfmt == 1 || prefs(6) == 'M')) st.prf.all = 0;
}

results::Analysis fit_and_report(State& st) {
  // The sorted groups kept for the empirical measures (taken before the
  // fit, when asked for) are not needed by the fit.
  prep::release_sorted_groups(st);
  results::Analysis an = collect(st, estimation::bvest2(st));
  // Taken after the estimation has run, so that what it said is included; the notices already in
  // the record follow these.
  std::vector<results::Notice> said = take_notices(st);
  said.insert(said.end(), an.notices.begin(), an.notices.end());
  an.notices = std::move(said);
  return an;
}

std::vector<results::Notice> take_notices(State& st) {
  std::vector<results::Notice> out;
  for (StageNotice& n : st.notices.take()) {
    // Any severity other than Error or Warning becomes Info.
    const results::NoticeKind kind = n.severity == Severity::Error     ? results::NoticeKind::Error
                                     : n.severity == Severity::Warning ? results::NoticeKind::Warning
                                                                       : results::NoticeKind::Info;
    out.push_back({kind, n.line, std::move(n.text)});
  }
  return out;
}

results::Analysis fit_and_measure(State& st, const std::optional<Band>& band) {
  return fit_and_measure(st, MeasureChoice{band, std::nullopt, false});
}

results::Analysis fit_and_measure(State& st, const MeasureChoice& choice) {
  // Has to be finished before the next call, because fit_and_report begins by releasing the sorted
  // groups.
  const EmpiricalMeasures empirical = empirical_measures(st, choice);
  results::Analysis an = fit_and_report(st);
  add_measures(an, st, empirical, choice);
  return an;
}

bool next_pair(State& st, const RunCounts& rc) {
  auto& prefs = st.prf.prefs;
  auto& tstor = st.tstor;
  if (st.prf.all == 1) {
    // The second index runs to the last data set, then the first moves on. Three data sets give
    // (1,2), (1,3), (2,3); the next step makes (3,4), and 4 exceeds 3, so the walk ends.
    if (tstor.tindx(2) < rc.ttests) {
      tstor.tindx(2) += 1;
    } else {
      tstor.tindx(1) += 1;
      tstor.tindx(2) = tstor.tindx(1) + 1;
    }
    if (tstor.tindx(2) <= rc.ttests) {
      // Each pair takes its own data sets' preference groups (type,
      // direction, form, categories) and is analysed with exactly the
      // cases that have a value for it.
      for (int c = 1; c <= 2; ++c) {
        // Group c fills prefs(4) to prefs(8) for condition 1 and prefs(9) to prefs(13) for
        // condition 2.
        for (int k = 1; k <= 5; ++k) prefs(5 * c - 2 + k) = st.prf.words(k, tstor.tindx(c));
      }
      // Runs once the indices name the new pair. The cases still need categorising afterwards,
      // which analyse_pairs does at the top of its loop.
      input::classify_pair(st);
      return true;
    }
  }
  return false;
}

}  // namespace talven::pipeline
