// Sorting long lists of test results.  A double's bit pattern, with the sign
// bit flipped for positive values and every bit flipped for negative ones,
// orders as the value does; the patterns are sorted by their 11-bit digits,
// least significant first (six stable counting passes), and passes whose
// digit is the same for every value are skipped.  Short lists use the
// comparison sort, lists of few distinct values a count of each.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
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

// Lists of few distinct values (ratings, or results written to two
// decimals: a million values, a thousand distinct) are sorted by counting
// them: each pattern and the number of its values in a small open-addressing
// table (Knuth's multiplicative hash), the patterns found sorted, and each
// written out as often as it came.  False, with the values untouched, as
// soon as the list proves to have more distinct values than the table takes.
bool sort_by_counting(std::vector<double>& values) {
  constexpr int kSlotBits = 13;
  constexpr size_t kSlots = size_t(1) << kSlotBits;
  constexpr size_t kMostDistinct = kSlots / 4;  // the table at most a quarter full
  std::vector<std::uint64_t> pattern(kSlots);
  std::vector<size_t> count(kSlots, 0);  // 0: a free slot
  size_t distinct = 0;
  for (const double x : values) {
    const std::uint64_t u = ordered_bits(x);
    size_t h = size_t((u * 0x9E3779B97F4A7C15ULL) >> (64 - kSlotBits));
    while (count[h] != 0 && pattern[h] != u) h = (h + 1) & (kSlots - 1);
    if (count[h] == 0) {
      if (++distinct > kMostDistinct) return false;
      pattern[h] = u;
    }
    ++count[h];
  }
  std::vector<std::pair<std::uint64_t, size_t>> runs;
  runs.reserve(distinct);
  for (size_t h = 0; h < kSlots; ++h)
    if (count[h] != 0) runs.emplace_back(pattern[h], count[h]);
  std::sort(runs.begin(), runs.end());
  auto out = values.begin();
  for (const auto& [u, c] : runs) out = std::fill_n(out, c, from_ordered_bits(u));
  return true;
}

}  // namespace

void sort_values(std::vector<double>& values) {
  const size_t n = values.size();
  if (n < kShortList) {
    std::sort(values.begin(), values.end());
    return;
  }
  if (sort_by_counting(values)) return;
  // The values give way to their patterns while these are sorted, so that
  // the sort needs room for two lists, not three; the lists are written
  // whole by each pass, so their room is not zero-filled first.
  auto keys = std::make_unique_for_overwrite<std::uint64_t[]>(n);
  std::vector<std::array<size_t, kBuckets>> count(kPasses);
  for (auto& c : count) c.fill(0);
  for (size_t i = 0; i < n; ++i) {
    const std::uint64_t u = ordered_bits(values[i]);
    keys[i] = u;
    for (int p = 0; p < kPasses; ++p) ++count[size_t(p)][digit(u, p)];
  }
  values = std::vector<double>();
  {
    auto spare = std::make_unique_for_overwrite<std::uint64_t[]>(n);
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
  values.reserve(n);
  for (size_t i = 0; i < n; ++i) values.push_back(from_ordered_bits(keys[i]));
}

}  // namespace talven::prep
