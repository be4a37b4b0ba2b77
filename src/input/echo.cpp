// The echo of the input data: the first section of the report, written to
// each report unit whose detail is full.  Continuous data are listed value by
// value as entered (values held negated for their direction are turned back);
// rating data are shown as a table of counts per category in the order of the
// input scale.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "input/input.hpp"
#include "input/input_util.hpp"
#include "textio/format.hpp"

namespace talven::input {

namespace {

constexpr const char* kBanner = "TALVEN (WINDOWS version 1.0.1 BETA 2):";

// The 60-column banner text.
std::string banner_text() {
  std::string s = kBanner;
  s.resize(60, ' ');
  return s;
}

// The category table of rating condition k for categories j0 .. j1 of the
// input scale.
void category_table(State& st, int unit, int k, int j0, int j1) {
  const int kat = st.blk1.kat(k);
  const int ksn = st.blk1.ksn(k);
  textio::Values cat, neg, pos;
  for (int j = j0; j <= j1; ++j) {
    const int idx = stored_category(kat, ksn, j);
    cat.emplace_back(j);
    neg.emplace_back(st.blk2.sumn(k, idx));
    pos.emplace_back(st.blk2.sums(k, idx));
  }
  textio::write(st, unit, "(6X,' Category',18X,10(I2,4X))", cat);
  textio::write(st, unit, "(6X,' Actually-Negative Cases ',10(I4,2X))", neg);
  textio::write(st, unit, "(6X,' Actually-Positive Cases ',10(I4,2X))", pos);
}

// The echo of condition k on one unit.
void echo_condition(State& st, int unit, int k) {
  if (k == 1) {
    textio::write(st, unit, "(60X,'Date - ',A,/,61X,'Time - ',A)", {st.the_date, st.the_time});
    textio::write(st, unit,
                  "(/,/,19X,A,/,/,13X,'Maximum Likelihood ',/,13X,'Estimation of a Binormal ROC "
                  "Curve',/,13X,'From Discrete-Category or Continuously-Distributed',/,13X,'Test "
                  "Results to compare Conditions',/,13X,'in the presence of case variation')",
                  {banner_text()});
  }
  const char type = st.prf.prefs(k == 1 ? 4 : 9);
  const char form = st.prf.prefs(k == 1 ? 6 : 11);
  const int set = st.tstor.tindx(k);
  const bool two = st.tstor.tindx(1) != st.tstor.tindx(2);

  if (type == 'C' || type == 'c') {
    textio::write(st, unit, "(/,/,18X,'From CONTINUOUSLY-Distributed Test Results',/,/)", {});
    if (two) textio::write(st, unit, "(/,3X,'for condition ',I1,' : ',A)", {k, st.des.desc(set)});
    int m = trunc_int(st.blk2.emn(1) + st.blk2.emn(k + 1));
    textio::write(st, unit,
                  "(/,/,10X,'-----------------------------------------------------',/,10X,'   "
                  "Original input of ',I4,' Actually-NEGATIVE cases',/,10X,'-----------------------"
                  "------------------------------',/)",
                  {m});
    pprint(st, unit, m, st.actn, set, st.blk1.ksn(k));
    m = trunc_int(st.blk2.ems(1) + st.blk2.ems(k + 1));
    textio::write(st, unit,
                  "(/,/,/,10X,'----------------------------------------------------',/,10X,'   "
                  "Original input of ',I4,' Actually-POSITIVE cases',/,10X,'-----------------------"
                  "-----------------------------',/)",
                  {m});
    pprint(st, unit, m, st.actsn, set, st.blk1.ksn(k));
    textio::write_free(st, unit, {});
    textio::write_free(st, unit, {});
  } else if (type == 'D') {
    textio::write(st, unit, "(30X,'from RATING Data ',/)", {});
    if (two) textio::write(st, unit, "(/,3X,'for condition ',I1,' : ',A)", {k, st.des.desc(set)});
    textio::write(st, unit, "(/,6X,'Original Categorical Response Data: ')", {});
    if (form == 'L') textio::write(st, unit, "(/,8X,'With category runs collapsed.')", {});
    const int kat = std::clamp(st.blk1.kat(k), 0, 21);
    category_table(st, unit, k, 1, std::min(10, kat));
    if (kat > 10) {
      textio::write_free(st, unit, {});
      category_table(st, unit, k, 11, kat);
    }
    textio::write_free(st, unit, {});
  }
}

}  // namespace

void pprint(State& st, int nit, int n, const CaseArray<double, 5>& f1, int iset, int idir) {
  // The record of the layout (5(Fw.d,2X)), w = 8 + d, d = maxdec: five
  // values a line, two blanks between them (the blanks after the last value
  // of a line are dropped at its end), and one empty line for no value at
  // all; then the record (2X,' ').  A list may hold a million values, so the
  // lines are edited straight into one buffer, written out in pieces.
  constexpr size_t kPiece = 1 << 16;
  const int maxd = std::clamp(st.deciml.maxdec(iset), 0, 6);
  const int w = 8 + maxd;
  const int g = (&f1 == &st.actsn) ? 2 : 1;
  const auto& cind = st.prep.xind.cind;
  const int marked = cind.cols();
  std::string text;
  text.reserve(kPiece + 256);
  int written = 0;
  const int stored = f1.cols();
  for (int c = 1; c <= stored && written < n; ++c) {
    const double v = f1(iset, c);
    const bool mark = c <= marked && cind(g, c) != 0;
    if (mark && std::fabs(v) == kMissing) continue;
    if (written % 5 != 0) text.append(2, ' ');
    textio::append_f(text, idir == 1 ? -v : v, w, maxd);
    ++written;
    if (written % 5 == 0) {
      text += "\r\n";
      if (text.size() >= kPiece) {
        textio::write_raw(st, nit, text);
        text.clear();
      }
    }
  }
  if (written == 0 || written % 5 != 0) text += "\r\n";
  text += "   \r\n";
  textio::write_raw(st, nit, text);
}

void echo_input(State& st) {
  const int nk = std::clamp(st.tstor.itests, 1, 2);
  for (int k = 1; k <= nk; ++k) {
    for (int i = 1; i <= (st.io.nout == 3 ? 2 : 1); ++i) {
      const int unit = 9 - 3 * i;  // the screen, then the output file
      const char detail = st.prf.prefs(unit == kScreen ? 1 : 3);
      if (detail == 'F') echo_condition(st, unit, k);
    }
  }
}

}  // namespace talven::input
