// Sorting long lists of test results.  A double's bit pattern, with the sign
// bit flipped for positive values and every bit flipped for negative ones,
// orders as the value does; the patterns are sorted by their 11-bit digits,
// least significant first (six stable counting passes), and passes whose
// digit is the same for every value are skipped.  Short lists use the
// comparison sort.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "prep/prep.hpp"

namespace talven::prep {

namespace {

constexpr size_t kShortList = 2048;
constexpr int kDigitBits = 11;
constexpr int kPasses = 6;  // 6 x 11 bits cover the 64 bits
constexpr size_t kBuckets = size_t(1) << kDigitBits;

std::uint64_t ordered_bits(double x) {
  std::uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return (u >> 63) ? ~u : (u | (std::uint64_t(1) << 63));
}

double from_ordered_bits(std::uint64_t u) {
  u = (u >> 63) ? (u & ~(std::uint64_t(1) << 63)) : ~u;
  double x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

size_t digit(std::uint64_t u, int pass) {
  return size_t((u >> (pass * kDigitBits)) & (kBuckets - 1));
}

}  // namespace

void sort_values(std::vector<double>& values) {
  const size_t n = values.size();
  if (n < kShortList) {
    std::sort(values.begin(), values.end());
    return;
  }
  // The values give way to their patterns while these are sorted, so that
  // the sort needs room for two lists, not three.
  std::vector<std::uint64_t> keys(n);
  std::vector<std::array<size_t, kBuckets>> count(kPasses);
  for (auto& c : count) c.fill(0);
  for (size_t i = 0; i < n; ++i) {
    const std::uint64_t u = ordered_bits(values[i]);
    keys[i] = u;
    for (int p = 0; p < kPasses; ++p) ++count[size_t(p)][digit(u, p)];
  }
  values = std::vector<double>();
  {
    std::vector<std::uint64_t> spare(n);
    for (int p = 0; p < kPasses; ++p) {
      auto& c = count[size_t(p)];
      if (c[digit(keys[0], p)] == n) continue;  // one digit for all: already in order
      size_t start = 0;
      for (size_t b = 0; b < kBuckets; ++b) {
        const size_t k = c[b];
        c[b] = start;
        start += k;
      }
      for (size_t i = 0; i < n; ++i) spare[c[digit(keys[i], p)]++] = keys[i];
      keys.swap(spare);
    }
  }
  values.resize(n);
  for (size_t i = 0; i < n; ++i) values[i] = from_ordered_bits(keys[i]);
}

}  // namespace talven::prep
