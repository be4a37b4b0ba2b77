// The statistical tests of two conditions, declared once: the name a user
// gives (--test NAME, a Python caller's test=), the program's code of it
// (blk1.tcode: 1 bivariate, 2 area, 3 TPF) and what it tests.  Help texts,
// parsing and validation are derived from this list.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace talven::pipeline {

struct TestKind {
  std::string_view name;
  int code;
  std::string_view description;
};

inline constexpr std::array<TestKind, 3> kTests{{
    {"bivariate", 1, "both binormal parameters of the two curves at once (chi-square, 2 degrees of freedom)"},
    {"area", 2, "the difference of the two areas Az"},
    {"tpf", 3, "the difference of the two true-positive fractions at one false-positive fraction (--fpf)"},
}};

// The test's code by its name, or nothing.
inline std::optional<int> test_code(std::string_view name) {
  for (const TestKind& t : kTests)
    if (t.name == name) return t.code;
  return std::nullopt;
}

// The test's name by its code ("" for none).
inline std::string_view test_name(int code) {
  for (const TestKind& t : kTests)
    if (t.code == code) return t.name;
  return {};
}

// "bivariate|area|tpf" (sep "|"), or "bivariate, area or tpf" (sep ", ", last " or ").
inline std::string test_names(std::string_view sep, std::string_view last) {
  std::string out;
  for (std::size_t i = 0; i < kTests.size(); ++i) {
    if (i > 0) out += i + 1 == kTests.size() ? last : sep;
    out += kTests[i].name;
  }
  return out;
}

}  // namespace talven::pipeline
