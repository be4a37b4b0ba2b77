// The command line's help and its answers to a mistyped name: a help
// formatter that keeps every line within 80 columns and names what each
// option takes (PATH, X, N[,M], F1,F2), and the nearest known name to
// suggest for an unknown command or option.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace talven::cli {

// The width of the help: a terminal's 80 columns.
inline constexpr std::size_t kHelpWidth = 80;

// Text in lines of at most `width` columns, broken at blanks; lines after
// the first (and the first, when `first` is true) start with `indent`
// blanks.  Explicit line ends are kept; a word longer than a line stands on
// a line of its own.
std::string wrap_text(const std::string& text, std::size_t indent, std::size_t width, bool first = true);

// The distance between two names: the least number of letters inserted,
// deleted, changed or two neighbours swapped that turns one into the other
// (the optimal string alignment distance of Damerau and Levenshtein).
std::size_t edit_distance(const std::string& a, const std::string& b);

// The known name nearest to `name`, when it is near enough to be the one
// meant (at most two edits, and fewer than half its letters); "" else.
std::string nearest(const std::string& name, const std::vector<std::string>& known);

// "unknown command 'x'" or "unknown option 'x'", with "; did you mean 'y'?"
// when a known name is near.
std::string unknown_message(const std::string& what, const std::string& name, const std::vector<std::string>& known);

// What a command says of the arguments it could not place (CLI11's
// remaining arguments): the first unknown option, with the nearest known
// one, else the first argument too many; each command takes one FILE.  ""
// when there are none; else the whole message, ended by a pointer to the
// command's help.
std::string extras_message(const CLI::App& command);

// The help formatter of every command: options with their placeholder,
// descriptions wrapped to kHelpWidth columns, the usage of the program's
// two forms at the top level.
class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_option(const CLI::Option* opt, bool positional) const override;
  std::string make_description(const CLI::App* app) const override;
  std::string make_usage(const CLI::App* app, std::string name) const override;
  std::string make_footer(const CLI::App* app) const override;
  std::string make_subcommand(const CLI::App* sub) const override;
};

}  // namespace talven::cli
