// The statistical tests of two conditions, declared once: the record's name
// of each (TestName), the name a user gives (--test NAME, a Python caller's
// test=) and the JSON results and the results table write, the program's
// code of it (blk1.tcode: 1 bivariate, 2 area, 3 TPF), how a sentence names
// it ("the TPF test") and what it tests.  Help texts, parsing, validation
// and every writer's name of a test are derived from this list.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "results/names.hpp"
#include "results/results.hpp"

namespace talven::results {

struct TestKind {
  TestName test;
  std::string_view name;
  int code;
  std::string_view label;
  std::string_view description;
};

inline constexpr std::array<TestKind, 3> kTests{{
    {TestName::Bivariate, "bivariate", 1, "bivariate",
     "both binormal parameters of the two curves at once (chi-square, 2 degrees of freedom)"},
    {TestName::Area, "area", 2, "area", "the difference of the two areas Az"},
    {TestName::Tpf, "tpf", 3, "TPF",
     "the difference of the two true-positive fractions at one false-positive fraction (--fpf)"},
}};

// The declaration of a test of the record.
inline const TestKind& test_kind(TestName test) {
  for (const TestKind& t : kTests)
    if (t.test == test) return t;
  return kTests[0];  // not reached: every test is declared
}

// The test's name by the record's test.
inline std::string_view test_name(TestName test) { return test_kind(test).name; }

// The test's code by its name, or nothing.
inline std::optional<int> test_code(std::string_view name) {
  for (const TestKind& t : kTests)
    if (t.name == name) return t.code;
  return std::nullopt;
}

// The test's declaration by its code, or nothing.
inline const TestKind* test_of_code(int code) {
  for (const TestKind& t : kTests)
    if (t.code == code) return &t;
  return nullptr;
}

// The test's name by its code ("" for none).
inline std::string_view test_name(int code) {
  const TestKind* t = test_of_code(code);
  return t != nullptr ? t->name : std::string_view();
}

// The test a test word names by its first letter, in either case (b, a or
// t: an input file's test line, the dialogue's answer): its code, or 0 for
// none.
inline int test_code_of_letter(char c) {
  const char lower = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
  for (const TestKind& t : kTests)
    if (t.name.front() == lower) return t.code;
  return 0;
}

// "bivariate|area|tpf" (sep "|"), or "bivariate, area or tpf" (sep ", ", last " or ").
inline std::string test_names(std::string_view sep, std::string_view last) { return names_of(kTests, sep, last); }

}  // namespace talven::results
