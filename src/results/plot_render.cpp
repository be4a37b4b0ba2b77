// The plot as PNG or PDF, rendered by librsvg on cairo; see plot_render.hpp.
#include "results/plot_render.hpp"

#include <cairo-pdf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace talven::results {

namespace {

// Works byte by byte, so the length never changes; plot_ending_of depends on this when it cuts the
// original path. The cast is needed because tolower is undefined for negative char values.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool ends_with(const std::string& s, std::string_view end) {
  const std::string_view e(end);
  // The length is compared first, since the unsigned subtraction would wrap round for a string
  // shorter than the ending.
  return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

// A positive number at the start of s (digits and a point), removed from s.
std::optional<double> take_number(std::string_view& s) {
  double v = 0;
  // The fixed format takes no exponent: "1e3" yields 1 and leaves "e3" for the caller to refuse.
  // from_chars does accept "inf", "nan" and a minus sign, which the next test turns away; on
  // failure s is left as it was.
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  if (r.ec != std::errc() || !std::isfinite(v) || v <= 0) return std::nullopt;
  s.remove_prefix(size_t(r.ptr - s.data()));
  return v;
}

// cairo writes a stream through a callback: into a string.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  // `closure` is the address of the output string, which must therefore outlive every write cairo
  // makes to the surface.
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

struct HandleFree {
  void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

std::string fixed0(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

// The SVG document with the width and height of its root set (its viewBox,
// and so its drawing, unchanged).
std::string resized(const std::string& svg, double w, double h) {
  const size_t root = svg.find("<svg");
  if (root == std::string::npos) return svg;
  const size_t end = svg.find('>', root);
  std::string tag = svg.substr(root, end - root);
  auto set = [&](const std::string& name, double v) {
    // The leading space keeps "width" from matching inside a name such as "stroke-width".
    const std::string key = " " + name + "=\"";
    const size_t at = tag.find(key);
    // An attribute the root lacks is not added.
    if (at == std::string::npos) return;
    const size_t from = at + key.size(), to = tag.find('"', from);
    tag.replace(from, to - from, fixed0(v));
  };
  set("width", w);
  set("height", h);
  // `tag` stops short of the '>', which comes back as the first character of the last piece.
  return svg.substr(0, root) + tag + svg.substr(end);
}

}  // namespace

std::optional<PlotFormat> plot_format_for(std::string_view path) {
  const std::string p = lower(path);
  // The strict comparison wants something before the ending: "Plot.PNG" is a PNG, a bare ".png" is
  // nothing.
  for (const PlotFormatKind& k : kPlotFormats)
    if (p.size() > k.ending.size() && ends_with(p, k.ending)) return k.format;
  return std::nullopt;
}

std::string_view plot_ending_of(std::string_view path) {
  const std::string p = lower(path);
  // The ending is found in the lowered copy but cut from `path`, so the view returned keeps the
  // user's case and is valid only as long as the caller's characters are.
  for (const PlotFormatKind& k : kPlotFormats)
    if (p.size() > k.ending.size() && ends_with(p, k.ending)) return path.substr(path.size() - k.ending.size());
  return {};
}

// `text` between single quotes, for a message.  (Built by appending: GCC 12
// warns falsely of overlapping copies for a literal + std::string at -O3.)
static std::string in_quotes(std::string_view text) {
  std::string q(1, '\'');
  q += text;
  q += '\'';
  return q;
}

// Consumes `s` from the front and keeps `text` whole for the messages; `why` is written only on
// failure. "7x5in@300" gives 7, the sign, 5, "in", then 300, which makes 2100 x 1500 pixels.
std::optional<PlotSize> parse_plot_size(std::string_view text, std::string& why) {
  const std::string form = "a size is WxH in pixels (800x600) or in inches with a resolution (7x5in@300)";
  std::string_view s = text;
  PlotSize size;
  const auto w = take_number(s);
  // Between the two numbers: x, X or the multiplication sign.
  const std::string_view times = "\u00d7";
  bool sep = false;
  if (!s.empty() && (s.front() == 'x' || s.front() == 'X')) {
    s.remove_prefix(1);
    sep = true;
  } else if (s.substr(0, times.size()) == times) {
    // The sign is longer than one byte in UTF-8, so it is compared and removed by its encoded
    // length.
    s.remove_prefix(times.size());
    sep = true;
  }
  const auto h = sep ? take_number(s) : std::nullopt;
  if (!w || !h) {
    why = in_quotes(text) + " is not a size: " + form;
    return std::nullopt;
  }
  size.width = *w;
  size.height = *h;
  if (lower(s.substr(0, 2)) == "in") {
    size.inches = true;
    s.remove_prefix(2);
    // A resolution is read only after "in"; in "800x600@300" the "@300" stays in s and is refused
    // below.
    if (!s.empty() && s.front() == '@') {
      s.remove_prefix(1);
      const auto dpi = take_number(s);
      if (!dpi) {
        why = in_quotes(text) + " has no resolution after '@': " + form;
        return std::nullopt;
      }
      size.dpi = *dpi;
      if (lower(s) == "dpi") s = {};
    }
  }
  // Whatever is left over refuses the whole text, as in "800x600px".
  if (!s.empty()) {
    why = in_quotes(text) + " is not a size: " + form;
    return std::nullopt;
  }
  if (size.inches && (size.dpi < 36 || size.dpi > 2400)) {
    why = std::string("the resolution of ") + in_quotes(text) + " is not from 36 to 2400 dpi";
    return std::nullopt;
  }
  if (size.inches && (size.width < 0.1 || size.height < 0.1 || size.width > 100 || size.height > 100)) {
    why = std::string("the size ") + in_quotes(text) + " is not from 0.1 to 100 inches a side";
    return std::nullopt;
  }
  // Inches have to pass this too: 100 inches at 300 dpi would be 30000 pregistered pixels, and 0.1
  // inch at 36 dpi only 3.6, so both are refused.
  const double wp = size.width_pixels(), hp = size.height_pixels();
  if (wp < 16 || hp < 16 || wp > kMaxPlotPixels || hp > kMaxPlotPixels) {
    why = std::string("the size ") + in_quotes(text) + " is not from 16 to " + fixed0(kMaxPlotPixels) + " pixels a side";
    return std::nullopt;
  }
  return size;
}

std::string render_plot(const std::string& svg, PlotFormat format, const std::optional<PlotSize>& size) {
  if (format == PlotFormat::Svg) return size ? resized(svg, size->width_pixels(), size->height_pixels()) : svg;

  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, HandleFree> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), gsize(svg.size()), &error));
  if (!handle) {
    // The message is copied before the GError that owns it is freed.
    const std::string what = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    throw std::runtime_error("the plot could not be read for rendering: " + what);
  }
  gdouble own_w = 0, own_h = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &own_w, &own_h) || own_w <= 0 || own_h <= 0)
    throw std::runtime_error("the plot has no size to render at");

  // The page or image, in its own units (pixels for PNG, points for PDF).
  double page_w = 0, page_h = 0;
  if (format == PlotFormat::Png) {
    page_w = size ? size->width_pixels() : 2 * own_w;
    page_h = size ? size->height_pixels() : 2 * own_h;
  } else {
    // Pixels become points at 72/96 = 0.75, so 800 pixels are 600 points. For inches the dpi plays
    // no part: 7x5in is a page of 504 x 360 points at any resolution.
    const double points_per = size && size->inches ? 72.0 : 72.0 / 96.0;
    page_w = size ? size->width * points_per : own_w * points_per;
    page_h = size ? size->height * points_per : own_h * points_per;
  }

  // Declared before the surface so that it is destroyed after it: the PDF surface holds its
  // address and may write until it is finished.
  std::string out;
  std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
      format == PlotFormat::Png
          ? cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(std::lround(page_w)), int(std::lround(page_h)))
          : cairo_pdf_surface_create_for_stream(append, &out, page_w, page_h));
  // cairo reports failure by returning a surface in an error state, not a null pointer, so the
  // status is what has to be tested.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error(std::string("the plot's surface could not be made: ") +
                             cairo_status_to_string(cairo_surface_status(surface.get())));
  {
    // The inner scope releases the drawing context before the surface is flushed or finished.
    std::unique_ptr<cairo_t, CairoFree> cr(cairo_create(surface.get()));
    // A new RGB24 surface starts black and has no transparency, so the white ground must be
    // painted before the drawing.
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    const RsvgRectangle viewport{0, 0, page_w, page_h};
    if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error)) {
      const std::string what = error ? error->message : "unknown error";
      if (error) g_error_free(error);
      throw std::runtime_error("the plot could not be rendered: " + what);
    }
    // cairo keeps an error in its context, so a drawing call that failed earlier shows here even
    // when librsvg reports success.
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
      throw std::runtime_error(std::string("the plot could not be rendered: ") + cairo_status_to_string(cairo_status(cr.get())));
  }
  if (format == PlotFormat::Png) {
    cairo_surface_flush(surface.get());
    const cairo_status_t st = cairo_surface_write_to_png_stream(surface.get(), append, &out);
    if (st != CAIRO_STATUS_SUCCESS)
      throw std::runtime_error(std::string("the PNG could not be written: ") + cairo_status_to_string(st));
  } else {
    // The end of the PDF is written only on finishing; left to the destructor, it would come after
    // `out` had been returned.
    cairo_surface_finish(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
      throw std::runtime_error(std::string("the PDF could not be written: ") +
                               cairo_status_to_string(cairo_surface_status(surface.get())));
  }
  return out;
}

}  // namespace talven::results
