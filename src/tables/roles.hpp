// The roles a table's columns play, each with the option that names its
// column and the names it is found by when the option is not given (without
// regard to case, the first present wins).  Declared once: the readers find
// their columns by them, and the commands' help texts list them from here.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace talven::tables {

struct ColumnRole {
  std::string_view role;    // "case", "truth", ...
  std::string_view option;  // the option that names its column: "--case"
  std::string_view aliases; // other names of the option: "--treatment"
  std::span<const std::string_view> names;  // the usual names, in order of preference
};

namespace role_names {
inline constexpr std::string_view kCase[] = {"case", "case_id", "caseid", "id"};
inline constexpr std::string_view kTruth[] = {"truth", "disease", "status", "label", "class", "outcome"};
inline constexpr std::string_view kReader[] = {"reader", "reader_id", "readerid"};
inline constexpr std::string_view kModality[] = {"modality", "treatment", "test"};
inline constexpr std::string_view kValue[] = {"value", "rating", "score"};
}  // namespace role_names

inline constexpr ColumnRole kCaseRole{"case", "--case", "", role_names::kCase};
inline constexpr ColumnRole kTruthRole{"truth", "--truth", "", role_names::kTruth};
inline constexpr ColumnRole kReaderRole{"reader", "--reader", "", role_names::kReader};
inline constexpr ColumnRole kModalityRole{"modality", "--modality", "--treatment", role_names::kModality};
inline constexpr ColumnRole kValueRole{"value", "--value", "--rating,--score", role_names::kValue};

// Every role, in the order of a long table's row.
inline constexpr std::array<ColumnRole, 5> kColumnRoles{kReaderRole, kModalityRole, kCaseRole, kTruthRole,
                                                        kValueRole};

// "case, case_id, caseid or id": the usual names of a role, for a help text.
inline std::string names_text(const ColumnRole& r, std::string_view last_joint = " or ") {
  std::string out;
  for (std::size_t i = 0; i < r.names.size(); ++i) {
    if (i > 0) out += i + 1 == r.names.size() ? std::string(last_joint) : std::string(", ");
    out += r.names[i];
  }
  return out;
}

}  // namespace talven::tables
