// Record layouts: items, repeat counts, groups, reversion, the end of the
// values, prompts and line ends; free-form records; malformed layouts.
#include <gtest/gtest.h>

#include <string>

#include "state/array.hpp"
#include "textio/format.hpp"

namespace talven::textio {
namespace {

struct Case {
  const char* layout;
  Values values;
  std::string want;
};

void check(const Case* cases, size_t n) {
  for (size_t i = 0; i < n; ++i)
    EXPECT_EQ(format(cases[i].layout, cases[i].values), cases[i].want) << cases[i].layout;
}

TEST(Layout, SingleItems) {
  const Case cases[] = {
      {"(F7.4)", {0.5}, " 0.5000\r\n"},
      {"(F7.4)", {-0.5}, "-0.5000\r\n"},
      {"(F7.4)", {12.5}, "12.5000\r\n"},
      {"(F7.4)", {-0.00001}, " 0.0000\r\n"},
      {"(F7.4)", {1000.0}, "*******\r\n"},
      {"(F4.1)", {9.96}, "10.0\r\n"},
      {"(F5.4)", {0.5}, ".5000\r\n"},
      {"(F5.0)", {3}, "   3.\r\n"},           // an integer given to F
      {"(I3)", {7}, "  7\r\n"},
      {"(I3)", {1000}, "***\r\n"},
      {"(I4)", {25.0}, "  25\r\n"},           // a whole real given to I
      {"(I2.2)", {5}, "05\r\n"},
      {"(A12)", {"abcde"}, "       abcde\r\n"},
      {"(A1)", {std::string(80, 'q')}, "q\r\n"},
      {"(A)", {Str<12>("CT scan")}, "CT scan     \r\n"},
      {"(A3)", {'z'}, "  z\r\n"},
      {"(1X,G12.5E2)", {1500.0}, "   1500.0    \r\n"},
      {"(1X,G12.6E2)", {0.000125}, " 0.125000E-03\r\n"},
      {"(G12.5)", {0.05}, " 0.50000E-01\r\n"},  // E2 when no exponent width
      {"('it''s')", {}, "it's\r\n"},
      {"(\"say \"\"a\"\"\")", {}, "say \"a\"\r\n"},
      {"()", {}, "\r\n"},
      {"( i3 , f5.1 )", {4, 2.25}, "  4  2.3\r\n"},  // blanks and lower case
  };
  check(cases, std::size(cases));
}

TEST(Layout, PositionsLinesAndRepeats) {
  const Case cases[] = {
      {"(/,18X,'a = ',F7.4,/,18X,'b = ',F7.4,/)", {0.5, -1.25},
       "\r\n                  a =  0.5000\r\n                  b = -1.2500\r\n\r\n"},
      {"(2X,' ')", {}, "   \r\n"},
      {"(5X,A1,6X)", {"#"}, "     #\r\n"},     // columns passed over at the end are dropped
      {"(5X,/,'x')", {}, "\r\nx\r\n"},
      {"(/,/,/,6X,'end')", {}, "\r\n\r\n\r\n      end\r\n"},
      {"(2/,'x')", {}, "\r\n\r\nx\r\n"},
      {"(2F7.4)", {1.0, 2.0}, " 1.0000 2.0000\r\n"},
      {"(3A1)", {"a", "b", "c"}, "abc\r\n"},
      {"(2(I2,'|'))", {1, 2}, " 1| 2|\r\n"},
      {"(17X,'''','Plots','''',' of')", {}, "                 'Plots' of\r\n"},
      {"(2X,2(I1,2('-',A1)),'.')", {1, "a", "b", 2, "c", "d"}, "  1-a-b2-c-d.\r\n"},
  };
  check(cases, std::size(cases));
}

TEST(Layout, EndOfValues) {
  const Case cases[] = {
      // Literals before the value item that finds no value are still written.
      {"('x = ',I3,' y = ',I3)", {5}, "x =   5 y = \r\n"},
      // A ':' before them stops the record.
      {"('x = ',I3,:,' y = ',I3)", {5}, "x =   5\r\n"},
      {"('x = ',I3,:,' y = ',I3)", {5, 6}, "x =   5 y =   6\r\n"},
      // The banner layout without its value: three empty lines.
      {"(/,/,19X,A,/,/,13X,'Maximum Likelihood ')", {}, "\r\n\r\n\r\n"},
      // Ending inside a nested group.
      {"(5X,A2,4X,5(10(F7.4,1X),/,10X))", {"bx", 0.1, 0.2}, "     bx     0.1000  0.2000\r\n"},
      // Exactly the values of one pass: the line end and the position after
      // the last value are still applied.
      {"(10(F4.1,1X),/,10X)", {1.0, 2.0}, " 1.0  2.0\r\n"},
      // A repeat count larger than needed: the record ends at the first
      // value item without a value (after the line end before it).
      {"(526(/,21X,F5.3))", {0.1, 0.2},
       "\r\n                     0.100\r\n                     0.200\r\n\r\n"},
  };
  check(cases, std::size(cases));
}

TEST(Layout, Reversion) {
  Values z = {1};
  for (int i = 1; i <= 13; ++i) z.push_back(0.1 * i);
  const Case cases[] = {
      // To the last top-level group, with its repeat count.
      {"(5X,I1,': z(k) = ',10(F6.3,1X))", z,
       "     1: z(k) =  0.100  0.200  0.300  0.400  0.500  0.600  0.700  0.800  0.900  1.000\r\n"
       " 1.100  1.200  1.300\r\n"},
      // To the start of a layout without a group.
      {"(A,I1,A)", {" Are the data for condition ", 1, " collected on a ", "(D)iscrete or (C)ontinuous?"},
       " Are the data for condition 1 collected on a \r\n(D)iscrete or (C)ontinuous?\r\n"},
      {"(I2)", {1, 2, 3}, " 1\r\n 2\r\n 3\r\n"},
      // After the '/' the positions of the old line are dropped at reversion.
      {"(10(F4.1,1X),/,10X)", {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 1.0, 2.5, 3.5},
       " 1.0  2.0  3.0  4.0  5.0  6.0  7.0  8.0  9.0  1.0\r\n\r\n 2.5  3.5\r\n"},
      // The last top-level group is taken up, not the first.
      {"(2(I1),'|',3(I1))", {1, 2, 3, 4, 5, 6, 7}, "12|345\r\n67\r\n"},
  };
  check(cases, std::size(cases));
}

TEST(Layout, PromptsLeaveTheLineOpen) {
  const Case cases[] = {
      {"('    First dataset to analyze is # (1-',I1,'; all): ',$)", {3},
       "    First dataset to analyze is # (1-3; all): "},
      {"(/,' beginning iteration #',I3,$)", {4}, "\r\n beginning iteration #  4"},
      {"(3X,'z(',I2,')',$)", {12}, "   z(12)"},
      {"(' ',$)", {}, " "},
  };
  check(cases, std::size(cases));
}

TEST(Layout, InternalWriteHasNoLineEnd) {
  struct TCase {
    const char* layout;
    Values values;
    std::string want;
  } cases[] = {
      {"(1X,G12.5E2)", {0.125}, "  0.12500    "},
      {"(1X,G12.5E2)", {-2.5}, "  -2.5000    "},
      {"(5X,A1,6X)", {"#"}, "     #"},
      {"(I2,/,I2)", {1, 2}, " 1\r\n 2"},
  };
  for (const TCase& c : cases) EXPECT_EQ(format_text(c.layout, c.values), c.want) << c.layout;
}

TEST(Layout, RepeatedUseGivesTheSameRecord) {
  // The second use of a layout comes from the parsed form kept for it.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(format("(6X,'Correlation = ',F8.4,/)", {0.25}), "      Correlation =   0.2500\r\n\r\n");
    EXPECT_EQ(format("(6X,'Correlation = ',F8.4,/)", {-1.0}), "      Correlation =  -1.0000\r\n\r\n");
  }
}

TEST(FreeForm, Records) {
  struct FCase {
    Values values;
    std::string want;
  } cases[] = {
      {{" For Condition ", 2, ": ", Str<12>("CT scan")}, "  For Condition   2 : CT scan     \r\n"},
      {{"   --- no data entered ---"}, "    --- no data entered ---\r\n"},
      {{" you must enter ", 'D', " or ", 'C'}, "  you must enter D or C\r\n"},
      {{"Do you want to use data from a previously created ", "input file for the next run?"},
       " Do you want to use data from a previously created input file for the next run?\r\n"},
      {{"     CONDITION", 1}, "      CONDITION  1\r\n"},
      {{-5}, "  -5\r\n"},
      {{12, 345}, "   12  345\r\n"},
      {{true}, "  T\r\n"},
      {{false, "x"}, "  F x\r\n"},
      {{"Error:", 2, " Could not Create File:", "a.roc"}, " Error:  2  Could not Create File:a.roc\r\n"},
      {{""}, " \r\n"},
      {{}, "\r\n"},
  };
  for (const FCase& c : cases) EXPECT_EQ(free_form(c.values), c.want);
}

// A malformed layout, or values that do not suit it, is a programming error:
// the program stops and names the column.
TEST(LayoutDeathTest, MalformedLayoutsNameTheColumn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct DCase {
    const char* layout;
    const char* message;
  } cases[] = {
      {"I3", "malformed record layout at column 1"},
      {"(F7)", "malformed record layout at column 4"},
      {"(I3", "malformed record layout at column 4"},
      {"('abc)", "malformed record layout at column 2"},
      {"(I3,Q5)", "malformed record layout at column 5"},
      {"(0X)", "malformed record layout at column 2"},
      {"(I3))", "malformed record layout at column 5"},
      {"(A,2'x')", "malformed record layout at column 5"},
  };
  for (const DCase& c : cases) EXPECT_DEATH(format(c.layout, {1}), c.message) << c.layout;
}

TEST(LayoutDeathTest, ValuesThatDoNotSuitTheLayout) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(format("(I3)", {"abc"}), "column 2: an I item needs a number");
  EXPECT_DEATH(format("('x',A)", {1}), "column 6: an A item needs a text");
  EXPECT_DEATH(format("('x')", {1}), "no value item");
  EXPECT_DEATH(format("(I1,2('x'))", {1, 2}), "no value item");
}

}  // namespace
}  // namespace talven::textio
