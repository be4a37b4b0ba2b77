// The choices of a reader study's analysis as a user names them, declared
// once: the figures of merit (with the covariance routes each allows) and
// the covariance routes.  The command's help, parsing and checks are
// derived from these lists.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "mrmc/fom.hpp"
#include "mrmc/run.hpp"

namespace talven::mrmc {

struct CovName {
  std::string_view name;
  CovMethod method;
  std::string_view description;
};

inline constexpr std::array<CovName, 3> kCovNames{{
    {"jackknife", CovMethod::Jackknife, "the jackknife over cases (the default)"},
    {"delong", CovMethod::DeLong, "DeLong's (empirical area only)"},
    {"bootstrap", CovMethod::Bootstrap, "the bootstrap over cases"},
}};

struct FomName {
  std::string_view name;
  Fom fom;
  std::string_view description;
  bool delong;  // DeLong's covariances apply (the jackknife and bootstrap apply to every figure)
};

inline constexpr std::array<FomName, 2> kFomNames{{
    {"empirical", Fom::Empirical, "the empirical (trapezoidal) area, the default", true},
    {"binormal", Fom::Binormal, "the area Az of each reading's binormal maximum-likelihood fit", false},
}};

template <typename List>
auto find_name(const List& list, std::string_view name) -> std::optional<typename List::value_type> {
  for (const auto& e : list)
    if (e.name == name) return e;
  return std::nullopt;
}

// "a|b|c" (sep "|"), or "a, b or c".
template <typename List>
std::string names_of(const List& list, std::string_view sep, std::string_view last) {
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += i + 1 == list.size() ? last : sep;
    out += list[i].name;
  }
  return out;
}

}  // namespace talven::mrmc
