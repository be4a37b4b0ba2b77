// Folding sorted values into distinct ones; see sorted_values.hpp.
#include "numeric/sorted_values.hpp"

namespace talven::numeric {

void fold_sorted(std::vector<double>& values, std::vector<std::size_t>& below) {
  below.clear();
  const std::size_t total = values.size();
  std::size_t kinds = 0;
  for (std::size_t k = 0; k < total; ++k) kinds += (k == 0 || values[k] != values[k - 1]);
  // A distinct value and its count take two words; folding pays only when
  // the values are fewer than half as many kinds.
  if (2 * kinds > total) return;
  below.reserve(kinds + 1);
  std::size_t d = 0;
  for (std::size_t k = 0; k < total; ++k) {
    if (k != 0 && values[k] == values[k - 1]) continue;
    values[d++] = values[k];
    below.push_back(k);
  }
  below.push_back(total);
  values.resize(kinds);
  values.shrink_to_fit();
}

}  // namespace talven::numeric
