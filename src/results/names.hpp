// What every list a user sees, declared once as data (an array of entries,
// each with its `name`), gives: an entry found by its name, and the names
// written out for help texts and messages.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace talven::results {

// The entry of `list` named `name`, or nothing.
template <typename List>
auto find_name(const List& list, std::string_view name) -> std::optional<typename List::value_type> {
  for (const auto& e : list)
    if (e.name == name) return e;
  return std::nullopt;
}

// "a|b|c" (sep "|"), or "a, b or c" (sep ", ", last " or ").
template <typename List>
std::string names_of(const List& list, std::string_view sep, std::string_view last) {
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += i + 1 == list.size() ? last : sep;
    out += list[i].name;
  }
  return out;
}

}  // namespace talven::results
