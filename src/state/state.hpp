// The shared analysis state: the program-wide records that hold the data of
// the current run, the user's choices, the open files, the estimates and the
// test statistics.  One zero-filled instance lives for the whole session and
// is passed by reference to every routine.
//
// Members keep their short names (blk1.vv, blk2.emn, ...); arrays are 1-based
// with the first index fastest.  Per-condition arrays are (condition,
// category) with 22 category slots: categories 1..20 (21 for rating data with
// 21 distinct values), slot kat+1 for cases that have a value for one
// condition only.
#pragma once

#include <string>

#include "state/array.hpp"
#include "state/estimation_records.hpp"
#include "state/input_records.hpp"
#include "state/notices.hpp"
#include "state/ports.hpp"
#include "state/prep_records.hpp"
#include "state/report_records.hpp"

namespace talven {

// The largest single-precision number: the stored value of a missing test
// result.
constexpr double kMissing = 3.4028234663852886E+38;

// Rating data and run flags.
struct Blk1 {
  double fp = 0;             // FPF at which the TPF test compares the curves
  Mat<int, 22, 22> vv;       // negatives by category pair: vv(j cond 2, i cond 1)
  Mat<int, 22, 22> ww;       // positives, the same way
  Vec<int, 2> kat;           // number of categories of each condition
  Vec<int, 2> nn;            // kat + 1
  // kk: the number of cutoffs (finite category boundaries) of each
  // condition, kat - 1, throughout the estimation and the report: set by
  // the categoriser for list data and by the collapsing of empty categories
  // (clapse, and again after a merge, trunct).  Before that, from the start
  // of a run, it holds kat + 1.
  Vec<int, 2> kk;
  Vec<int, 2> ksn;           // user's category most indicative of positive
  int kkil = 0;              // kk(1) - 1 after collapsing: kat(1) - 2
  int kkjl = 0;              // kk(2) - 1 after collapsing: kat(2) - 2
  int mtrx = 0;              // order of the parameter matrix
  int tcode = 0;             // 0 none, 1 bivariate, 2 area, 3 TPF test
};

// Where a user's category n of a scale of `kat` categories, whose category
// `ksn` is the one most indicative of an actually-positive case, is held:
// at |kat - ksn + 1 - n| + 1, so that the highest stored category is always
// the most indicative one.  The map is its own inverse: the user's category
// of stored category k is stored_category(kat, ksn, k).
constexpr int stored_category(int kat, int ksn, int n) {
  const int d = kat - ksn + 1 - n;
  return (d < 0 ? -d : d) + 1;
}

// Case counts and per-category counts.
struct Blk2 {
  Vec<double, 3> emn;        // negatives: paired, cond 1 only, cond 2 only
  Vec<double, 3> ems;        // positives, the same way
  Mat<int, 2, 22> sumn;      // negatives of condition c in category k
  Mat<int, 2, 22> sums;      // positives of condition c in category k
  Mat<double, 2, 22> fpf;    // observed false-positive fractions
  Mat<double, 2, 22> tpf;    // observed true-positive fractions
};

// Estimates.
struct Blk7 {
  Vec<double, 2> ai;
  Vec<double, 2> bi;
  double r = 0;              // Rn
  double rho = 0;            // Rs
  Mat<double, 2, 22> ut;     // category boundaries on the latent scale
};

// Areas and test statistics.
struct Blk8 {
  Vec<double, 2> az;
  Vec<double, 2> vaz;
  double covaz = 0, rarea = 0;
  double xstat = 0, plevel = 0;
  double zstat = 0, zlevel = 0;
  double tpstat = 0, tplevl = 0;
  double tplow = 0, tpup = 0;
  double tps = 0, tpeta = 0;
};

// Units and file names.
struct Io {
  int nin = 0;               // 5 keyboard, 2 input file, 0 during set-up
  int nout = 0;              // 3 output file open, 6 screen only, 0 during set-up
  int nnew = 0;              // 12 new input file open; 0 or 6 otherwise
  Str<20> infname;           // input file name (no folder), cut to 20
};

// Descriptions.
struct Des {
  Str<80> ident;             // the title
  Vec<Str<12>, 5> desc;      // description of each data set
};

// Preferences.
struct Prf {
  int all = 0;               // 1: every pair of data sets in turn
  Vec<char, 13> prefs;       // the preference string
  // The preference group (type, direction, form, two category digits) of
  // every data set of the input, words(position, data set), so that each
  // pair analysed in turn takes its own data sets' groups.
  Mat<char, 5, 5> words;
};

// Answer buffers: the current word and the unread rest of the line.  A line
// is held whole (at least 80 columns, blank-padded), so that no value that
// stands past column 80 is cut; a word is as long as it stands.
struct Pass {
  TextLine<80> lstring;
  TextLine<80> line;
};

// Data-set selection.
struct Tstor {
  int itests = 0;            // data sets in the input, later conditions analysed
  Vec<int, 2> tindx;         // data sets analysed as condition 1 and 2
};

// Pairing.
struct Blkind {
  int indcrv = 0;            // 1 unpaired (or one condition), 0 paired
  int overl = 0;             // 1 partially paired
};

struct Deciml {
  Vec<int, 5> maxdec;        // decimals written in each data set's values
};

struct Inp {
  int nfmt = 0;              // 1 old form or typed matrices, 0 current form / lists
};

// Lines of the input file worth naming in a notice after the reading.
struct InputMarks {
  Vec<long, 5> odd_rating_line;  // the first value of each data set that is no whole number >= 1
  // Case lines whose values hold a comma (commas between the values, or
  // decimal commas): how many, the first of them and its text.  They are
  // skipped as any line whose value is not a number; the command line
  // refuses such a file as a whole, with one message.
  long comma_lines = 0;
  long first_comma_line = 0;
  std::string first_comma_text;
  long case_lines = 0;           // case lines read from a file (kept, dropped or skipped)
};

struct Mach {
  bool scn = false;
};

// Error counters and flags.
struct Errs {
  int loss = 0, rad = 0, rad2 = 0, clps = 0, ecor = 0, rderr = 0;
};

struct State {
  State() = default;
  // A state whose case arrays set aside room for `room` cases a group at
  // first instead of 10000 (they grow as cases are stored): an analysis of a
  // small study held in memory then costs no more than its data.
  explicit State(int room)
      : actn(room), actsn(room), prep{{}, {}, Xind{CaseArray<int, 2>(room)}, {}}, cases{{}, CaseArray<int, 2>(room)} {}

  Blk1 blk1;
  Blk2 blk2;
  Blk7 blk7;
  Blk8 blk8;
  Io io;
  Des des;
  Prf prf;
  Pass pass;
  Tstor tstor;
  Blkind blkind;
  Deciml deciml;
  Inp inp;
  Mach mach;
  Errs errs;

  // Case values and direction signs, owned by the session driver.
  CaseArray<double, 5> actn;   // actn(i, c): data set i, actually-negative case c
  CaseArray<double, 5> actsn;  // the same for actually-positive cases
  Vec<int, 5> key;             // direction sign of each data set
  Str<9> the_date;
  Str<8> the_time;
  Str<80> desbuff;

  // Records owned by one subsystem each.
  PrepRecords prep;            // cat, op, xind, tra
  CaseStore cases;             // stored cases and their reading order
  EstimationRecords est;       // blk3, blk4, ctn3, ctn4, mle_adj, mle_ret, blk6
  ReportRecords rep;           // blk5, hfcom

  Ports sys;                   // console, clock, files
  Notices notices;             // what the readers and stages said, as data
  InputMarks input_marks;      // set by the case reader, cleared at a run's start
};

// Records a notice about the input line read last (no line when the input
// is the keyboard or no file is read).
inline void notice(State& st, Severity s, std::string text) {
  st.notices.add(s, st.io.nin == kInputUnit ? st.sys.in2_line : 0, std::move(text));
}
// Records a notice about no line of the input (a stage after the reading).
inline void stage_notice(State& st, Severity s, std::string text) { st.notices.add(s, 0, std::move(text)); }

}  // namespace talven
