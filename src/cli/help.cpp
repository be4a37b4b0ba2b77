// The help and the suggestions for mistyped names.
#include "cli/help.hpp"

#include <algorithm>
#include <sstream>

namespace talven::cli {

namespace {

// The options' column: two blanks, the names and the placeholder, then the
// description from this column on.
constexpr std::size_t kOptionColumn = 28;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  // getline yields no last empty line for text that ends in a line end, so it is added here: "a\n"
  // gives "a" and "", and wrap_text then returns the line end too.
  if (!text.empty() && text.back() == '\n') lines.push_back("");
  return lines;
}

// The names of a subcommand and its aliases.
std::string command_names(const CLI::App* sub) {
  std::string names = sub->get_name();
  for (const std::string& a : sub->get_aliases()) names += ", " + a;
  return names;
}

// "talven analyze FILE [options]"
std::string command_usage(const CLI::App* sub, const std::string& program) {
  std::string usage = program + " " + sub->get_name();
  for (const CLI::Option* p : sub->get_options([](const CLI::Option* o) { return o->get_positional(); }))
    usage += " " + p->get_name();
  if (!sub->get_options([](const CLI::Option* o) { return o->nonpositional(); }).empty()) usage += " [options]";
  return usage;
}

}  // namespace

// Fills each line greedily, word by word. With `first` false the caller has already written
// `indent` columns of the first line, which count towards its width but are not written again.
std::string wrap_text(const std::string& text, std::size_t indent, std::size_t width, bool first) {
  const std::string pad(indent, ' ');
  std::string out;
  const std::vector<std::string> lines = lines_of(text);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (n > 0) out += '\n';
    std::string line = (n > 0 || first) ? pad : "";
    // The columns the caller has already filled on the first line.
    std::size_t filled = (n == 0 && !first) ? indent : 0;
    // True while the current line holds no word yet. A first word is then placed whatever its
    // length, without a break before it, which is how an overlong word gets a line of its own.
    bool empty = true;
    std::istringstream words(lines[n]);
    std::string w;
    // Blanks that begin an explicit line (an example's indentation) stay.
    const std::size_t lead = lines[n].find_first_not_of(' ');
    if (lead != std::string::npos) line += lines[n].substr(0, lead);
    while (words >> w) {
      // The 1 is the blank before the word. At width 80, a line of 75 columns still takes a word
      // of 4 letters (75 + 1 + 4 = 80), but one of 5 starts a new line.
      if (!empty && filled + line.size() + 1 + w.size() > width) {
        out += line + '\n';
        line = pad;
        // From here on the indentation is part of `line` itself, so counting the caller's columns
        // again would break later lines too early.
        filled = 0;
        empty = true;
      }
      line += (empty ? "" : " ") + w;
      empty = false;
    }
    // A line without words comes out empty, so that blank lines carry no trailing indentation.
    out += empty ? std::string() : line;
  }
  return out;
}

std::size_t edit_distance(const std::string& a, const std::string& b) {
  const std::size_t n = a.size(), m = b.size();
  // d[i][j] is the distance between the first i letters of a and the first j of b. Row 0 and
  // column 0 are the pure insertions and deletions, and each cell needs only cells above it or to
  // its left.
  std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // A swap of neighbours costs 1 instead of two changes: "jsno" is 1 from "json". The tests of
      // i and j come first because the indices are unsigned and i - 2 would wrap around.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[n][m];
}

std::string nearest(const std::string& name, const std::vector<std::string>& known) {
  std::string best;
  std::size_t best_d = 0;
  for (const std::string& k : known) {
    const std::size_t d = edit_distance(name, k);
    // An empty `best` means that no name has been taken yet. The strict comparison lets the
    // earlier of two equally near names win, so the order of `known` matters.
    if (best.empty() || d < best_d) {
      best = k;
      best_d = d;
    }
  }
  // Letters that count: an option's leading dashes are not evidence.
  const std::size_t letters = name.size() - std::min(name.find_first_not_of('-'), name.size());
  // An exact match (distance 0) gives no suggestion. "--sed" has 3 letters, so one edit to
  // "--seed" is accepted (2 < 3); with 2 letters one edit is refused (2 >= 2). A name of dashes
  // alone has 0 letters and is refused as well.
  if (best.empty() || best_d == 0 || best_d > 2 || 2 * best_d >= letters) return "";
  return best;
}

std::string unknown_message(const std::string& what, const std::string& name, const std::vector<std::string>& known) {
  std::string m = "unknown " + what + " '" + name + "'";
  const std::string near = nearest(name, known);
  if (!near.empty()) m += "; did you mean '" + near + "'?";
  return m;
}

std::string extras_message(const CLI::App& command) {
  const std::vector<std::string> extras = command.remaining();
  if (extras.empty()) return "";
  const std::string who = "talven " + command.get_name();
  // An unknown option is reported even when a plain argument stands before it. A lone "-" does not
  // count as an option, since it can name standard input.
  const auto option =
      std::find_if(extras.begin(), extras.end(), [](const std::string& x) { return x.size() > 1 && x[0] == '-'; });
  std::string m;
  if (option != extras.end()) {
    std::vector<std::string> names;
    // CLI11 gives long names without their dashes; they are put back so that both sides of the
    // comparison have the form the user types.
    for (const CLI::Option* opt : command.get_options())
      if (opt->nonpositional())
        for (const std::string& n : opt->get_lnames()) names.push_back("--" + n);
    std::string name = *option;
    // In "--sed=5" only "--sed" is compared, as the value would otherwise add to the distance.
    if (const std::size_t eq = name.find('='); eq != std::string::npos) name.resize(eq);
    m = who + ": " + unknown_message("option", name, names) + "\n";
  } else {
    m = who + ": unexpected argument '" + extras.front() + "'; the command takes one FILE\n";
  }
  return m + "Run '" + who + " --help' for the options.\n";
}

std::string HelpFormatter::make_option(const CLI::Option* opt, bool positional) const {
  std::string left = "  " + (positional ? opt->get_name() : opt->get_name(false, true));
  // A type size of 0 marks a flag, which takes no value and so gets no placeholder.
  if (!positional && !opt->get_type_name().empty() && opt->get_type_size() != 0) left += " " + opt->get_type_name();
  const std::string desc = opt->get_description();
  if (desc.empty()) return left + "\n";
  // At least one blank must separate the names from the description: 27 columns of names still fit
  // beside it, while 28 or more push it to the next line.
  if (left.size() + 1 > kOptionColumn) return left + "\n" + wrap_text(desc, kOptionColumn, kHelpWidth) + "\n";
  return left + std::string(kOptionColumn - left.size(), ' ') + wrap_text(desc, kOptionColumn, kHelpWidth, false) +
         "\n";
}

std::string HelpFormatter::make_description(const CLI::App* app) const {
  const std::string desc = app->get_description();
  return desc.empty() ? std::string() : wrap_text(desc, 0, kHelpWidth) + "\n";
}

std::string HelpFormatter::make_usage(const CLI::App* app, std::string name) const {
  // A command: its own form.  The program: the dialogue and each command.
  if (app->get_parent() != nullptr) {
    // For a command the program's name comes from the parent application, and `name` is not used.
    std::string program = app->get_parent()->get_name();
    return "Usage: " + command_usage(app, program) + "\n";
  }
  const std::string lead = "Usage: ";
  std::string out = lead + name;
  // "Usage: talven" fills 13 columns, so 15 blanks bring the remark to column 28; a longer name
  // gets a single blank.
  out += std::string(kOptionColumn > out.size() ? kOptionColumn - out.size() : 1, ' ') + "(the dialogue)\n";
  // Passing a filter, even an empty one, asks CLI11 for the registered subcommands rather than
  // those parsed. Option groups are subcommands without a name and are left out.
  for (const CLI::App* sub : app->get_subcommands({}))
    if (!sub->get_name().empty()) out += std::string(lead.size(), ' ') + command_usage(sub, name) + "\n";
  return out;
}

std::string HelpFormatter::make_footer(const CLI::App* app) const {
  const std::string footer = app->get_footer();
  // Wrapping keeps the footer's own line ends and the blanks that begin its example lines.
  return footer.empty() ? std::string() : wrap_text(footer, 0, kHelpWidth) + "\n";
}

std::string HelpFormatter::make_subcommand(const CLI::App* sub) const {
  const std::string left = "  " + command_names(sub);
  const std::string desc = sub->get_description();
  // Same layout as make_option, so that commands and options line their descriptions up in one
  // column.
  if (left.size() + 1 > kOptionColumn) return left + "\n" + wrap_text(desc, kOptionColumn, kHelpWidth) + "\n";
  return left + std::string(kOptionColumn - left.size(), ' ') + wrap_text(desc, kOptionColumn, kHelpWidth, false) +
         "\n";
}

}  // namespace talven::cli
