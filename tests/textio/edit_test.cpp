// Field editing: Iw, Iw.m, Fw.d, Gw.dEe, Aw and A, one table per item.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <random>
#include <string>

#include "textio/format.hpp"

namespace talven::textio {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct FCase {
  double v;
  int w, d;
  const char* want;
};

TEST(EditF, FixedPointFields) {
  const FCase cases[] = {
      {0.5, 7, 4, " 0.5000"},
      {-0.5, 7, 4, "-0.5000"},
      {12.5, 7, 4, "12.5000"},
      {-0.00001, 7, 4, " 0.0000"},   // a rounded zero has no sign
      {-0.0, 7, 4, " 0.0000"},
      {1000, 7, 4, "*******"},
      {99.99996, 7, 4, "*******"},  // the carry makes a third integer digit
      {-9.99996, 7, 4, "*******"},  // the carry leaves no room for the sign
      {9.96, 4, 1, "10.0"},         // rounding carries into the integer part
      {0.5, 5, 4, ".5000"},         // no room for the leading zero
      {0.0, 5, 4, ".0000"},
      {0.0, 6, 4, "0.0000"},
      {-0.5, 6, 4, "-.5000"},
      {-0.5, 5, 4, "*****"},        // no room for the sign
      {0.5, 4, 4, "****"},          // no room for the point
      {12.0, 4, 0, " 12."},
      {12.5, 4, 0, " 13."},
      {-12.5, 4, 0, "-13."},
      {0.4, 4, 0, "  0."},
      {0.4, 2, 0, "0."},
      {0.0, 1, 0, "."},
      {0.125, 4, 2, "0.13"},        // an exact half rounds away from zero
      {-0.125, 5, 2, "-0.13"},
      {2.675, 4, 2, "2.67"},        // held as 2.67499999999999982...
      {1.0005, 8, 3, "   1.000"},   // held as 1.00049999999999994...
      {0.05, 3, 1, "0.1"},          // held as 0.05000000000000000277...
      {-0.05, 3, 1, "-.1"},
      {0.00005, 7, 4, " 0.0001"},
      {0.00004999, 7, 4, " 0.0000"},
      {1e10, 14, 2, "10000000000.00"},
      {1e10, 13, 2, "*************"},
      {12345678901234567890.0, 22, 1, "12345678901234567000.0"},
      {1e300, 7, 4, "*******"},
      {0.1234567, 10, 7, " 0.1234567"},
      {0.955, 5, 3, "0.955"},
      {25.0, 5, 0, "  25."},
      {kNaN, 7, 4, "*******"},
      {kInf, 6, 2, "******"},
      {-kInf, 6, 2, "******"},
  };
  for (const FCase& c : cases) {
    EXPECT_EQ(edit_f(c.v, c.w, c.d), c.want) << "F" << c.w << "." << c.d << " of " << c.v;
    EXPECT_EQ(edit_f_exact(c.v, c.w, c.d), c.want) << "exact F" << c.w << "." << c.d << " of " << c.v;
    std::string out = "x";  // append_f adds the same field after what is there
    append_f(out, c.v, c.w, c.d);
    EXPECT_EQ(out, std::string("x") + c.want) << "append_f F" << c.w << "." << c.d << " of " << c.v;
  }
}

// The editors' short way (edit_f, append_f) against the rounding rule
// itself (edit_f_exact), on the
// values an input echo meets: decimals as read (k places, scaled by a power
// of ten), exact and near halves at the rounding place, integers, tiny and
// huge magnitudes, both signs, in the echo's widths and in narrow ones.
TEST(EditF, InPlaceEditingMatchesTheGeneralEditor) {
  std::mt19937_64 gen(20261215);
  std::uniform_int_distribution<long long> mant(-999999999999LL, 999999999999LL);
  std::uniform_int_distribution<int> places(0, 9);
  std::uniform_real_distribution<double> expo(-12.0, 16.0);
  auto check = [](double v, int w, int d) {
    std::string out;
    append_f(out, v, w, d);
    const std::string exact = edit_f_exact(v, w, d);
    ASSERT_EQ(out, exact) << std::setprecision(17) << "F" << w << "." << d << " of " << v;
    ASSERT_EQ(edit_f(v, w, d), exact) << std::setprecision(17) << "F" << w << "." << d << " of " << v;
  };
  static constexpr double kPow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  for (int i = 0; i < 40000; ++i) {
    const int k = places(gen);
    const double read = double(mant(gen) % (i % 2 ? 100000 : 1000000000000LL)) / kPow10[k];
    const double half = (double(mant(gen) % 100000) + 0.5) / kPow10[k % 7];
    const double wide = std::copysign(std::pow(10.0, expo(gen)), double(mant(gen)));
    for (int d = 0; d <= 6; ++d) {
      for (double v : {read, half, wide, std::nextafter(half, 0.0), std::nextafter(half, 1e300)}) {
        check(v, 8 + d, d);
        check(v, 3 + d, d);
      }
    }
  }
  for (double v : {0.0, -0.0, 5e-324, -5e-324, 1e15, 999999999999999.5, 4503599627370495.5,
                   9007199254740993.0, kNaN, kInf, -kInf})
    for (int d = 0; d <= 9; ++d) check(v, 30, d);
}

struct ICase {
  long long v;
  int w, m;
  const char* want;
};

TEST(EditI, IntegerFields) {
  const ICase cases[] = {
      {7, 3, -1, "  7"},
      {1000, 3, -1, "***"},
      {-99, 3, -1, "-99"},
      {-100, 3, -1, "***"},
      {0, 1, -1, "0"},
      {7, 5, 3, "  007"},
      {-7, 5, 3, " -007"},
      {1234, 5, 3, " 1234"},
      {0, 2, 0, "  "},      // Iw.0 writes a zero as blanks
      {123, 2, 3, "**"},
      {std::numeric_limits<long long>::min(), 25, -1, "     -9223372036854775808"},
  };
  for (const ICase& c : cases)
    EXPECT_EQ(edit_i(c.v, c.w, c.m), c.want) << "I" << c.w << "." << c.m << " of " << c.v;
}

struct GCase {
  double v;
  int w, d, e;
  const char* want;
};

TEST(EditG, FixedOrExponentFormByMagnitude) {
  const GCase cases[] = {
      // 0 <= k <= d: F(w-e-2).(d-k) followed by e+2 blanks.
      {1500, 12, 5, 2, "  1500.0    "},
      {0.5, 12, 5, 2, " 0.50000    "},
      {0.1, 12, 5, 2, " 0.10000    "},
      {0.0, 12, 5, 2, " 0.00000    "},
      {-0.0, 12, 5, 2, " 0.00000    "},
      {-1.5, 12, 5, 2, " -1.5000    "},
      {12.5, 12, 6, 2, " 12.5000    "},
      {99999.4, 12, 5, 2, "  99999.    "},
      {0.0999996, 12, 5, 2, " 0.10000    "},  // rounds up into k = 0
      {9.999996, 12, 5, 2, "  10.000    "},   // rounds up into k = 2
      {123456, 12, 6, 2, " 123456.    "},
      // Otherwise the exponent form.
      {0.05, 12, 5, 2, " 0.50000E-01"},
      {-0.05, 12, 5, 2, "-0.50000E-01"},
      {123456, 12, 5, 2, " 0.12346E+06"},
      {99999.5, 12, 5, 2, " 0.10000E+06"},  // rounds up out of the F range
      {1e-100, 12, 5, 2, " 0.10000E-99"},
      {1e100, 12, 5, 2, "************"},    // exponent needs three digits
      {1234567, 12, 6, 2, "0.123457E+07"},  // no room for a blank
      {-1234567, 12, 6, 2, "-.123457E+07"}, // no room for the 0
      {-1234567, 11, 6, 2, "***********"},
      {kNaN, 12, 5, 2, "************"},
      {kInf, 12, 5, 2, "************"},
  };
  for (const GCase& c : cases)
    EXPECT_EQ(edit_g(c.v, c.w, c.d, c.e), c.want)
        << "G" << c.w << "." << c.d << "E" << c.e << " of " << c.v;
}

TEST(EditA, TextFields) {
  const std::string eighty = "X" + std::string(79, 'y');
  struct Case {
    std::string text;
    int w;
    std::string want;
  } cases[] = {
      {"abcde", 12, "       abcde"},
      {"abcdef", 3, "abc"},
      {"abc", 3, "abc"},
      {eighty, 1, "X"},
      {"ab  ", -1, "ab  "},  // plain A: the whole text, trailing blanks too
      {"", -1, ""},
      {"", 2, "  "},
  };
  for (const Case& c : cases) EXPECT_EQ(edit_a(c.text, c.w), c.want) << c.text << " in " << c.w;
}

}  // namespace
}  // namespace talven::textio
