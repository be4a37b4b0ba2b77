// The options that say how a command's ROC plots look, --plot-title and
// --plot-size, shared by the commands that draw them (analyze, mrmc).  A
// blank title or a size that is none is a usage error with its reason.
#pragma once

#include <string>

#include "cli/cli.hpp"

namespace CLI {
class App;
}

namespace talven::cli {

// Adds --plot-title TEXT and --plot-size SIZE to `command`; once parsed,
// `look` holds what they gave.  `own_title` says in the help what the title
// is when none is given ("the data's title").
void add_plot_look_options(CLI::App& command, PlotLook& look, const std::string& own_title);

}  // namespace talven::cli
