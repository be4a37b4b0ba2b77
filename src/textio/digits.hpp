// Two-digit decimal fields: the number of categories held in a preference
// group (its last two characters, "05" or "20") and the day, year, hour,
// minute and second of the date and time lines.
#pragma once

#include <string>

namespace talven::textio {

// n (0 to 99) as its two decimal digits, tens first: 5 -> "05".
inline std::string two_digits(int n) {
  return std::string{char('0' + n / 10), char('0' + n % 10)};
}

// The number whose decimal digits are `tens` and `units`: '0', '5' -> 5.
inline int two_digit_number(char tens, char units) { return 10 * (tens - '0') + (units - '0'); }

}  // namespace talven::textio
