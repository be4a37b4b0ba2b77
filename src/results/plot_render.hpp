// The ROC plot in the forms journals take: the SVG document of to_svg as it
// stands, or rendered by librsvg onto a cairo surface as PNG or PDF.  The
// drawing is ours and is drawn once; the rendering is the library's.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace talven::results {

enum class PlotFormat { Svg, Png, Pdf };

// The forms of a plot file, declared once: each with the ending of its file
// name and its name in messages and help.
struct PlotFormatKind {
  PlotFormat format;
  std::string_view ending;  // ".png", compared without regard to case
  std::string_view name;    // "PNG"
};
inline constexpr std::array<PlotFormatKind, 3> kPlotFormats{{
    {PlotFormat::Svg, ".svg", "SVG"},
    {PlotFormat::Png, ".png", "PNG"},
    {PlotFormat::Pdf, ".pdf", "PDF"},
}};

// The form of a plot file by its extension (one of kPlotFormats' endings, in
// any case); empty for any other name.
std::optional<PlotFormat> plot_format_for(std::string_view path);

// The ending of `path` that names its form (as written, in its own case),
// or "" when it has none.
std::string_view plot_ending_of(std::string_view path);

// The size of a plot as given: W x H pixels, or W x H inches at a
// resolution in dots per inch (as journals state a figure's size).
struct PlotSize {
  double width = 0, height = 0;
  bool inches = false;
  double dpi = 300;  // inches only
  double width_pixels() const { return inches ? width * dpi : width; }
  double height_pixels() const { return inches ? height * dpi : height; }
};

// The largest side of a rendered plot, in pixels: a PNG of 8000 x 8000 holds
// 256 MB while it is drawn.
inline constexpr double kMaxPlotPixels = 8000;

// A size written "800x600" (pixels; 'x', 'X' or the sign U+00D7 between),
// "7x5in" (inches at 300 dpi) or "7x5in@600" / "7x5in@600dpi".  Empty with
// the reason in `why` when it is not one of those or lies outside 16 to
// 8000 pixels a side (0.1 to 100 inches, 36 to 2400 dpi).
std::optional<PlotSize> parse_plot_size(std::string_view text, std::string& why);

// The plot in the form asked for.  Svg: the document, its width and height
// set to the size when one is given (the drawing scaled, its proportions
// kept).  Png: the document drawn on white at the size given, or at twice
// its own size in pixels; Pdf: one page of the size given (pixels taken at
// 96 to the inch, inches at 72 points) or of its own size at 96 pixels to
// the inch, the drawing kept as vectors and text.  A size of other
// proportions than the drawing's centres the drawing in it.  Throws
// std::runtime_error when librsvg or cairo fail.
std::string render_plot(const std::string& svg, PlotFormat format, const std::optional<PlotSize>& size = {});

}  // namespace talven::results
