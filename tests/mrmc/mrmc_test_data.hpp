// Reader studies shared by the tests: the published Franken study read
// from its fixture with a plain split of each line (independent of the
// program's readers), and small random studies.
#pragma once

#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "mrmc/study.hpp"

namespace talven::mrmc::testdata {

inline std::string fixture(const std::string& name) {
  return std::string(TALVEN_SOURCE_DIR) + "/tests/mrmc/data/" + name;
}

inline std::vector<Reading> franken_readings() {
  std::ifstream in(fixture("franken.csv"));
  if (!in) throw std::runtime_error("cannot open franken.csv");
  std::string line;
  std::getline(in, line);  // header
  std::vector<Reading> out;
  long n = 1;
  while (std::getline(in, line)) {
    ++n;
    std::stringstream ss(line);
    std::string f[5];
    for (auto& s : f) std::getline(ss, s, ',');
    out.push_back({f[0], f[1], f[2], std::stoi(f[3]), std::stod(f[4]), n});
  }
  return out;
}

inline ReaderStudy franken() {
  auto a = assemble(franken_readings(), {}, "franken.csv");
  if (!a.error.empty()) throw std::runtime_error(a.error);
  return a.study;
}

// A fully crossed random study: t modalities, r readers, n0 + n1 cases,
// scores from correlated normals rounded to `levels` rating categories
// (0 keeps them continuous), positives shifted by `shift`.
inline ReaderStudy random_study(std::size_t t, std::size_t r, std::size_t n0, std::size_t n1,
                                std::uint32_t seed, int levels = 5, double shift = 1.2) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> z;
  ReaderStudy s;
  for (std::size_t i = 0; i < t; ++i) s.modalities.push_back("M" + std::to_string(i + 1));
  for (std::size_t j = 0; j < r; ++j) s.readers.push_back("R" + std::to_string(j + 1));
  const std::size_t c = n0 + n1;
  std::vector<double> case_effect(c);
  for (std::size_t k = 0; k < c; ++k) {
    s.cases.push_back("c" + std::to_string(k + 1));
    // Interleave the truths so that study order is not truth order.
    s.truth.push_back(k % 3 == 1 && n1 > 0 ? 1 : 0);
  }
  // Fix the counts exactly.
  std::size_t pos = 0;
  for (auto& tr : s.truth) pos += tr;
  for (std::size_t k = 0; k < c && pos < n1; ++k)
    if (!s.truth[k]) s.truth[k] = 1, ++pos;
  for (std::size_t k = c; k-- > 0 && pos > n1;)
    if (s.truth[k]) s.truth[k] = 0, --pos;
  for (std::size_t k = 0; k < c; ++k) case_effect[k] = z(gen) + (s.truth[k] ? shift : 0.0);
  s.scores.resize(t * r * c);
  for (std::size_t i = 0; i < t; ++i)
    for (std::size_t j = 0; j < r; ++j)
      for (std::size_t k = 0; k < c; ++k) {
        double v = 0.8 * case_effect[k] + 0.6 * z(gen) + 0.1 * static_cast<double>(i);
        if (levels > 0) {
          double cat = std::floor(v + 2.5);
          v = std::min(std::max(cat, 1.0), static_cast<double>(levels));
        }
        s.scores[(i * r + j) * c + k] = v;
      }
  return s;
}

}  // namespace talven::mrmc::testdata
