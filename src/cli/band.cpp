// The fractions of --pauc, --at-fpf and --at-tpf: numbers written whole,
// read by std::from_chars.
#include "cli/band.hpp"

#include <charconv>
#include <cmath>

namespace talven::cli {

namespace {

// Takes only text that is one finite number from its first character to its last. v may already
// hold a value when this returns false: "0.1x" stores 0.1 and is then refused.
bool fraction(const std::string& s, double& v) {
  const char* end = s.data() + s.size();
  const auto r = std::from_chars(s.data(), end, v);
  // from_chars reads "inf" and "nan" as numbers and stops without an error at the first foreign
  // character, hence the tests of isfinite and of the end pointer.
  return !s.empty() && r.ec == std::errc() && r.ptr == end && std::isfinite(v);
}

// `s` without the blanks around it.
std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// On failure `values` keeps the items read before the bad one, so a caller must not use it then.
bool parse_fraction_list(const std::string& text, std::vector<double>& values, std::string& why) {
  values.clear();
  const std::string example = " (for example 0.1,0.2)";
  std::size_t at = 0;
  for (int item = 1;; ++item) {
    const std::size_t comma = text.find(',', at);
    const std::string s = trimmed(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (s.empty()) {
      why = "item " + std::to_string(item) + " is empty: give fractions separated by single commas" + example;
      return false;
    }
    double v = 0;
    const char* end = s.data() + s.size();
    const auto r = std::from_chars(s.data(), end, v);
    if (r.ec != std::errc() || r.ptr != end) {
      why = "'" + s + "' is not a number: give fractions from 0 to 1 separated by commas" + example;
      return false;
    }
    values.push_back(v);
    if (comma == std::string::npos) return true;
    // After a trailing comma `at` equals text.size(), for which substr gives an empty string:
    // "0.1," fails as item 2 being empty.
    at = comma + 1;
  }
}

bool parse_band(const std::string& text, double& f1, double& f2, std::string& why) {
  const std::string example = " (for example --pauc 0,0.2)";
  const auto comma = text.find(',');
  if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos) {
    why = "takes two false-positive fractions F1,F2 separated by one comma" + example;
    return false;
  }
  const std::string a = text.substr(0, comma), b = text.substr(comma + 1);
  if (!fraction(a, f1) || !fraction(b, f2)) {
    // Parsing the first part again tells which one to name; when both are bad, the first is named.
    why = "'" + (fraction(a, f1) ? b : a) + "' is not a number; give F1,F2" + example;
    return false;
  }
  // One bound for each end is enough, as the order test below supplies the others: "1.5,0.2"
  // passes here and fails there.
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
