// A state for the data preparation tests: report output to a string console
// (no output file), and helpers that store case lists the way the input
// reader leaves them.
#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "prep/prep.hpp"
#include "state/state.hpp"
#include "textio/string_console.hpp"

namespace talven::prep::testing {

// Marks a missing value in the case lists handed to the helpers.
inline const double kNone = std::numeric_limits<double>::quiet_NaN();

struct Fixture {
  State st;
  textio::StringConsole con;

  Fixture() {
    st.sys.con = &con;
    st.io.nout = 6;
    st.prf.prefs.fill(' ');
  }

  const std::string& out() const { return con.output(); }

  // Direction sign of a direction letter: S or 1 mean small values (or
  // category 1) indicate an actually-positive case.
  static int sign(char dir) { return (dir == 'S' || dir == '1') ? -1 : 1; }

  // One condition analysed alone: data set 1.
  void one(char type, char dir, const std::vector<double>& neg, const std::vector<double>& pos) {
    st.tstor.itests = 1;
    st.tstor.tindx(1) = 1;
    st.tstor.tindx(2) = 1;
    st.blkind.indcrv = 1;
    st.blk1.kat(2) = 0;
    st.prf.prefs(4) = type;
    st.prf.prefs(5) = dir;
    st.key(1) = sign(dir);
    st.blk2.emn(2) = double(neg.size());
    st.blk2.ems(2) = double(pos.size());
    for (size_t c = 0; c < neg.size(); ++c) st.actn(1, int(c) + 1) = neg[c];
    for (size_t c = 0; c < pos.size(); ++c) st.actsn(1, int(c) + 1) = pos[c];
  }

  // Two conditions (data sets 1 and 2), case by case; kNone marks a case
  // without a value for that condition.
  void two(char type1, char dir1, char type2, char dir2, const std::vector<double>& neg1,
           const std::vector<double>& neg2, const std::vector<double>& pos1,
           const std::vector<double>& pos2) {
    st.tstor.itests = 2;
    st.tstor.tindx(1) = 1;
    st.tstor.tindx(2) = 2;
    st.prf.prefs(4) = type1;
    st.prf.prefs(5) = dir1;
    st.prf.prefs(9) = type2;
    st.prf.prefs(10) = dir2;
    st.key(1) = sign(dir1);
    st.key(2) = sign(dir2);
    store(1, neg1, neg2, st.actn, st.blk2.emn);
    store(2, pos1, pos2, st.actsn, st.blk2.ems);
    const bool partial = st.blk2.emn(2) + st.blk2.emn(3) + st.blk2.ems(2) + st.blk2.ems(3) > 0;
    st.blkind.indcrv = partial ? 1 : 0;
  }

  void store(int g, const std::vector<double>& a, const std::vector<double>& b,
             CaseArray<double, 5>& values, Vec<double, 3>& counts) {
    for (size_t c = 0; c < a.size(); ++c) {
      const int i = int(c) + 1;
      const bool ha = !std::isnan(a[c]), hb = !std::isnan(b[c]);
      values(1, i) = ha ? a[c] : kMissing;
      values(2, i) = hb ? b[c] : kMissing;
      st.prep.xind.cind(g, i) = (ha && hb) ? 0 : 1;
      counts(ha && hb ? 1 : ha ? 2 : 3) += 1;
    }
  }
};

}  // namespace talven::prep::testing
