// The fractions of the command line: the band of false-positive fractions
// of --pauc F1,F2, and the lists of --at-fpf and --at-tpf.
#pragma once

#include <string>
#include <vector>

namespace talven::cli {

// Parses "F1,F2" into f1, f2 with 0 <= F1 < F2 <= 1.  On failure returns
// false and says in `why` what is wrong and what to give instead.
bool parse_band(const std::string& text, double& f1, double& f2, std::string& why);

// Parses "F1,F2,..." (blanks around an item allowed) into `values`, each a
// number as written; whether each is a fraction, and none twice, is the
// analysis's check (pipeline::Choices::check).  On failure returns false and
// says in `why` which item is not a number.
bool parse_fraction_list(const std::string& text, std::vector<double>& values, std::string& why);

}  // namespace talven::cli
