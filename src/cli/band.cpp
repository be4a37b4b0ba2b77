// The band of --pauc: two fractions, whole numbers read by std::from_chars.
#include "cli/band.hpp"

#include <charconv>
#include <cmath>

namespace talven::cli {

namespace {

bool fraction(const std::string& s, double& v) {
  const char* end = s.data() + s.size();
  const auto r = std::from_chars(s.data(), end, v);
  return !s.empty() && r.ec == std::errc() && r.ptr == end && std::isfinite(v);
}

}  // namespace

bool parse_band(const std::string& text, double& f1, double& f2, std::string& why) {
  const std::string example = " (for example --pauc 0,0.2)";
  const auto comma = text.find(',');
  if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos) {
    why = "takes two false-positive fractions F1,F2 separated by one comma" + example;
    return false;
  }
  const std::string a = text.substr(0, comma), b = text.substr(comma + 1);
  if (!fraction(a, f1) || !fraction(b, f2)) {
    why = "'" + (fraction(a, f1) ? b : a) + "' is not a number; give F1,F2" + example;
    return false;
  }
  if (f1 < 0 || f2 > 1) {
    why = "the fractions must lie between 0 and 1" + example;
    return false;
  }
  if (f1 >= f2) {
    why = "F1 must be smaller than F2" + example;
    return false;
  }
  return true;
}

}  // namespace talven::cli
