// Two-digit decimal fields, held against the standard library's formatting
// and parsing of the same numbers.
#include "textio/digits.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace talven::textio {
namespace {

TEST(TwoDigits, EveryNumberOfTwoDigitsBothWays) {
  for (int n = 0; n <= 99; ++n) {
    char want[3];
    std::snprintf(want, sizeof want, "%02d", n);
    EXPECT_EQ(two_digits(n), std::string(want)) << n;
    EXPECT_EQ(two_digit_number(want[0], want[1]), std::stoi(want)) << want;
  }
}

TEST(TwoDigits, PreferenceGroupFields) {
  struct Case {
    const char* group;  // a preference group: type, direction, form, two digits
    int categories;
  };
  const Case cases[] = {{"DNM05", 5}, {"D1M20", 20}, {"CSL20", 20}, {"DLM03", 3}, {"CSL10", 10}};
  for (const auto& c : cases) {
    const std::string g = c.group;
    EXPECT_EQ(two_digit_number(g[3], g[4]), c.categories) << g;
    EXPECT_EQ(g.substr(3), two_digits(c.categories)) << g;
  }
}

}  // namespace
}  // namespace talven::textio
