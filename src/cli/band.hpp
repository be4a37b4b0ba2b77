// The band of false-positive fractions of --pauc F1,F2.
#pragma once

#include <string>

namespace talven::cli {

// Parses "F1,F2" into f1, f2 with 0 <= F1 < F2 <= 1.  On failure returns
// false and says in `why` what is wrong and what to give instead.
bool parse_band(const std::string& text, double& f1, double& f2, std::string& why);

}  // namespace talven::cli
