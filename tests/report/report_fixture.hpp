// A hand-filled analysis state for the report tests: the console is a
// string, the report goes to the screen only unless a test opens a file.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "state/state.hpp"
#include "textio/string_console.hpp"

namespace talven::report::testing {

// Exact normal distribution function, independent of the program's
// approximation.
inline double Phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }
inline double phi_density(double x) { return std::exp(-0.5 * x * x) / std::sqrt(2.0 * M_PI); }

// The lines of a text whose lines end with CR LF (the last one may be open).
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t e = text.find("\r\n", pos);
    if (e == std::string::npos) {
      out.push_back(text.substr(pos));
      break;
    }
    out.push_back(text.substr(pos, e - pos));
    pos = e + 2;
  }
  return out;
}

// The lines again as one text, each ended by CR LF.
inline std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

inline int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

struct ReportState {
  State st;
  textio::StringConsole con;

  ReportState() {
    st.sys.con = &con;
    st.io.nout = 6;
    set_prefs("FNFDNM05DNM05");
    st.tstor.itests = 1;
    st.tstor.tindx(1) = 1;
    st.tstor.tindx(2) = 1;
    st.des.desc(1) = "CT";
    st.des.desc(2) = "MRI";
  }
  void set_prefs(const std::string& p) {
    for (int i = 1; i <= 13; ++i) st.prf.prefs(i) = p[size_t(i - 1)];
  }
  // One condition with kat categories: bounds, a, b and a small covariance
  // matrix in the slots of a, b and the bounds.
  void one_condition(int kat, double a, double b) {
    st.tstor.itests = 1;
    st.blk1.kat(1) = kat;
    st.blk1.kat(2) = 0;
    st.blk1.nn(1) = kat + 1;
    st.blk1.kk(1) = kat - 1;
    st.blk1.ksn(1) = kat;
    st.blk7.ai(1) = a;
    st.blk7.bi(1) = b;
  }
  std::string out() const { return con.output(); }
};

}  // namespace talven::report::testing
