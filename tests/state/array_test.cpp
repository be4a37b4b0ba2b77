// The 1-based arrays of the analysis state: indexing from 1, first index
// fastest in storage, growth of the case arrays, fixed-length texts, and the
// bounds checks of the test builds.
#include <gtest/gtest.h>

#include <string>

#include "state/array.hpp"

namespace talven {
namespace {

TEST(Arrays, FirstIndexVariesFastest) {
  Mat<int, 3, 4> m;
  Arr3<int, 2, 3, 4> a;
  for (int j = 1; j <= 4; ++j)
    for (int i = 1; i <= 3; ++i) m(i, j) = 10 * i + j;
  for (int k = 1; k <= 4; ++k)
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 2; ++i) a(i, j, k) = 100 * i + 10 * j + k;
  struct MCase {
    int i, j, offset;
  } mcases[] = {{1, 1, 0}, {3, 1, 2}, {1, 2, 3}, {2, 3, 7}, {3, 4, 11}};
  for (const MCase& c : mcases) {
    EXPECT_EQ(m.data()[c.offset], 10 * c.i + c.j);
    EXPECT_EQ(&m(c.i, c.j), m.data() + c.offset);
  }
  struct ACase {
    int i, j, k, offset;
  } acases[] = {{1, 1, 1, 0}, {2, 1, 1, 1}, {1, 2, 1, 2}, {1, 1, 2, 6}, {2, 3, 4, 23}};
  for (const ACase& c : acases) {
    EXPECT_EQ(a.data()[c.offset], 100 * c.i + 10 * c.j + c.k);
  }
  Vec<double, 5> v;
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(v(i), 0.0);  // zero at start
  v(5) = 2.5;
  EXPECT_EQ(v.data()[4], 2.5);
  v.fill(1.0);
  EXPECT_EQ(v(1) + v(5), 2.0);
}

TEST(Arrays, CaseArrayGrowsAndReadsZeroes) {
  CaseArray<double, 5> c(4);
  EXPECT_EQ(c.cols(), 4);
  c(2, 3) = 7.5;
  c(5, 9) = -1;  // beyond the initial room: grows, keeping what was there
  EXPECT_GE(c.cols(), 9);
  EXPECT_EQ(c(2, 3), 7.5);
  EXPECT_EQ(c(5, 9), -1);
  EXPECT_EQ(c(1, 8), 0.0);
  const CaseArray<double, 5>& cc = c;
  EXPECT_EQ(cc(2, 3), 7.5);
  c.reserve_cases(100);
  EXPECT_GE(c.cols(), 100);
  EXPECT_EQ(c(5, 9), -1);
  EXPECT_EQ(c(3, 100), 0.0);
}

TEST(Arrays, CaseArrayStoresOnlyTheRowsInUse) {
  CaseArray<double, 5> c(3);
  for (int k = 1; k <= 3; ++k)
    for (int i = 1; i <= 5; ++i) c(i, k) = 10 * k + i;
  c.keep_rows(2);
  EXPECT_EQ(c.rows(), 2);
  EXPECT_EQ(c.cols(), 3);
  EXPECT_EQ(c.a.size(), 6u);
  const CaseArray<double, 5>& cc = c;
  EXPECT_EQ(cc(1, 3), 31);
  EXPECT_EQ(cc(2, 2), 22);
  EXPECT_EQ(cc(4, 2), 0.0);  // a row no longer stored reads zero
  c(1, 7) = 0;               // a new case grows the columns of the stored rows
  c.reserve_room(1000);
  EXPECT_EQ(c.cols(), 7);
  c(2, 8) = 82;
  EXPECT_EQ(c.cols(), 8);
  EXPECT_EQ(c(1, 3), 31);
  c(5, 2) = -1;  // a row beyond them widens the storage, keeping every value
  EXPECT_EQ(c.rows(), 5);
  EXPECT_EQ(c.cols(), 8);
  EXPECT_EQ(c(5, 2), -1);
  EXPECT_EQ(c(2, 8), 82);
  EXPECT_EQ(c(1, 3), 31);
  EXPECT_EQ(c(3, 3), 0.0);  // dropped by the narrowing
  EXPECT_EQ(c(2, 2), 22);
  c.keep_rows(0);  // at least one row
  EXPECT_EQ(c.rows(), 1);
  EXPECT_EQ(c(1, 3), 31);
  c.fill(4);  // every row, stored or not
  EXPECT_EQ(cc(5, 8), 4);
  EXPECT_EQ(c.rows(), 5);
}

TEST(Arrays, FixedLengthTexts) {
  struct Case {
    std::string in, full, trimmed;
  } cases[] = {
      {"abc", "abc   ", "abc"},
      {"abcdefgh", "abcdef", "abcdef"},  // cut to the length
      {"", "      ", ""},
      {" a b ", " a b  ", " a b"},
  };
  for (const Case& c : cases) {
    Str<6> s(c.in);
    EXPECT_EQ(s.str(), c.full);
    EXPECT_EQ(s.trimmed(), c.trimmed);
    Str<6> t;
    t = c.in;
    EXPECT_TRUE(t == s);
  }
  Str<6> s("xyz");
  EXPECT_EQ(s(1), 'x');
  EXPECT_EQ(s(6), ' ');
  s(6) = '!';
  EXPECT_EQ(s.str(), "xyz  !");
  EXPECT_EQ(Str<6>::size(), 6);
}

#ifdef TALVEN_CHECK_BOUNDS
TEST(ArraysDeathTest, IndexOutOfRangeStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Vec<int, 3> v;
  Mat<int, 2, 2> m;
  Arr3<int, 2, 2, 2> a;
  CaseArray<int, 2> c(2);
  Str<4> s;
  EXPECT_DEATH(v(0) = 1, "index 0 out of range 1..3");
  EXPECT_DEATH(v(4) = 1, "index 4 out of range 1..3");
  EXPECT_DEATH(m(1, 3) = 1, "index 3 out of range 1..2");
  EXPECT_DEATH(a(3, 1, 1) = 1, "index 3 out of range 1..2");
  EXPECT_DEATH(c(3, 1) = 1, "index 3 out of range 1..2");
  EXPECT_DEATH(c(1, 0) = 1, "index 0 out of range");
  EXPECT_DEATH(s(5) = 'x', "index 5 out of range 1..4");
}
#endif

}  // namespace
}  // namespace talven
