// --plot-title and --plot-size (see plot_options.hpp).  The size's forms and
// limits are results::parse_plot_size's.
#include "cli/plot_options.hpp"

#include <CLI/CLI.hpp>
#include <string>

#include "results/plot_render.hpp"

namespace talven::cli {

// Both handlers keep a reference to `look`, so it must outlive the parsing of the command line.
// `own_title` is needed only here, where it is joined into the help text. Without either option
// `look` stays as the caller made it.
void add_plot_look_options(CLI::App& command, PlotLook& look, const std::string& own_title) {
  command
      .add_option_function<std::string>(
          "--plot-title", [&look](const std::string& text) { look.title = text; },
          "The title at the top of each plot (default: " + own_title + ")")
      ->type_name("TEXT")
      ->check([](const std::string& text) {
        // A check answers with an empty string to accept a value and with the reason to refuse it.
        return text.find_first_not_of(" \t\r\n") == std::string::npos
                   ? std::string("takes a title to write; leave --plot-title out to keep the plot's own")
                   : std::string();
      });
  command
      .add_option_function<std::string>(
          "--plot-size",
          [&look](const std::string& text) {
            std::string why;
            // The check below has already accepted the text, so `why` has nothing to tell here.
            look.size = results::parse_plot_size(text, why);
          },
          "The size of each plot: WxH pixels (1200x900) or inches with a resolution (7x5in@300; 300 dpi when "
          "left out); a PNG is drawn at twice the plot's own size when none is given")
      ->type_name("SIZE")
      ->check([](const std::string& text) {
        std::string why;
        return results::parse_plot_size(text, why) ? std::string() : why;
      });
}

}  // namespace talven::cli
