// A group of test results sorted ascending and folded into its distinct
// values, each with the number of values below it: the form in which the
// categorisation keeps a condition's groups once it has sorted them, and in
// which the empirical measures place the cases of one group among those of
// the other (a case's placement needs only the values below and equal to
// it).  On a coarse scale (ratings, or values written to two decimals) a
// million values fold into a few thousand.
#pragma once

#include <cstddef>
#include <vector>

namespace talven::numeric {

// Folds `values` (ascending) in place into its distinct values; `below`
// receives, for each distinct value d, the number of values below it, and
// the number of values last (one entry more than the distinct values).
// When folding would not halve the values (no two alike, or few ties) they
// are left as they are and `below` empty: a value's first position is then
// the number below it, and equal values stand together.  Equal values are
// those that compare equal (0 and -0 alike), which must stand together.
void fold_sorted(std::vector<double>& values, std::vector<std::size_t>& below);

}  // namespace talven::numeric
