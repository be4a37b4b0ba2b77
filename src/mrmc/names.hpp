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
#include "results/names.hpp"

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

// An entry by its name; the names written out ("a|b|c", "a, b or c").
using results::find_name;
using results::names_of;

}  // namespace talven::mrmc
