// Where a user's rating category is held: the most indicative category of
// an actually-positive case is always the highest stored one, whichever end
// of the user's scale it is, and the map is its own inverse (so the same
// function turns stored categories back into the user's).
#include <gtest/gtest.h>

#include <set>

#include "state/state.hpp"

namespace talven {
namespace {

TEST(StoredCategory, TheMostIndicativeCategoryIsHighestAndTheMapIsItsOwnInverse) {
  for (int kat = 2; kat <= 20; ++kat) {
    for (int ksn : {1, kat}) {
      SCOPED_TRACE(std::to_string(kat) + " categories, most indicative " + std::to_string(ksn));
      EXPECT_EQ(stored_category(kat, ksn, ksn), kat);
      std::set<int> seen;
      for (int n = 1; n <= kat; ++n) {
        const int k = stored_category(kat, ksn, n);
        EXPECT_GE(k, 1);
        EXPECT_LE(k, kat);
        seen.insert(k);
        EXPECT_EQ(stored_category(kat, ksn, k), n);
        // Category N (high) is held as it is; category 1 (most indicative) reversed.
        EXPECT_EQ(k, ksn == kat ? n : kat + 1 - n);
      }
      EXPECT_EQ(int(seen.size()), kat);
    }
  }
}

}  // namespace
}  // namespace talven
