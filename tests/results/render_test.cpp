// The plot as PNG and PDF: the form chosen by the file's extension, the
// sizes as journals state them (pixels, or inches at a resolution) and
// their refusals, the PNG's signature and size read from its header and its
// pixels read back through cairo (white paper, each data set's colour where
// its curve is drawn), the PDF's signature, page size and end.
#include "results/plot_render.hpp"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <regex>
#include <string>

#include "results/writers.hpp"

namespace talven::results {
namespace {

// Anything too short or without the signature gives {0, 0}, which matches no size the tests
// expect. 24 bytes are the least that hold both numbers: 8 of signature, 4 of chunk length, 4 of
// chunk type, then width and height of 4 each.
std::pair<unsigned, unsigned> png_size(const std::string& png) {
  if (png.size() < 24 || png.substr(0, 8) != std::string("\x89PNG\r\n\x1a\n", 8)) return {0, 0};
  auto be32 = [&](size_t at) {
    // Going through uint8_t keeps a byte of 0x80 or more from being sign-extended where char is
    // signed, which would set all the higher bits of the sum.
    return (unsigned(uint8_t(png[at])) << 24) | (unsigned(uint8_t(png[at + 1])) << 16) |
           (unsigned(uint8_t(png[at + 2])) << 8) | unsigned(uint8_t(png[at + 3]));
  };
  // The offsets 16 and 20 hold only if IHDR is the first chunk, so its type is checked before they
  // are read.
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  return {be32(16), be32(20)};
}

// The page size of a one-page PDF, from its MediaBox.
std::pair<double, double> pdf_page(const std::string& pdf) {
  // Searches the raw bytes, so the MediaBox must stand uncompressed in the file and start at 0 0.
  // Without a match the result is {0, 0} and the callers' comparisons fail.
  const std::regex box("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]");
  std::smatch m;
  if (!std::regex_search(pdf, m, box)) return {0, 0};
  return {std::stod(m[1].str()), std::stod(m[2].str())};
}

// A fitted pair of data sets 1 and 3, made here.
Analysis pair_analysis() {
  Analysis an;
  // Data set 3 stands in second place, so a colour chosen by place in the pair differs from one
  // chosen by data set.
  an.datasets = {1, 3};
  an.descriptions = {"Film", "Digital"};
  an.design = Design::Paired;
  an.status = Status::Ok;
  for (int k = 0; k < 2; ++k) {
    Condition c;
    c.description = an.descriptions[size_t(k)];
    c.a = 1.0 + 0.6 * k;
    c.b = 0.9;
    c.se_a = 0.2;
    c.se_b = 0.15;
    c.corr_ab = 0.4;
    // Set directly, not computed from a and b: the tests here look at the drawing, not at the
    // area.
    c.az = 0.8 + 0.05 * k;
    c.se_az = 0.04;
    c.operating_points = {{0, 0}, {0.1, 0.5}, {0.4, 0.85}, {1, 1}};
    // 201 points at steps of 0.05 in the deviate q; 0.5 erfc(-q / sqrt 2) is the normal
    // probability of q. The trace stops just short of the corners, unlike the operating points,
    // which include them.
    for (int i = 0; i <= 200; ++i) {
      const double q = -5.0 + 10.0 * i / 200;
      c.trace.push_back({0.5 * std::erfc(-q / std::sqrt(2.0)), 0.5 * std::erfc(-(c.a + c.b * q) / std::sqrt(2.0))});
    }
    an.conditions.push_back(c);
  }
  return an;
}

// A decoded image: one 0xAARRGGBB word per pixel, row by row without padding, so pixel (x, y) is
// argb[y * width + x].
struct Pixels {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;
  // Counts the pixels whose red, green and blue each lie within tol of rgb; alpha is ignored. With
  // tol 0 only the exact colour counts.
  int count(uint32_t rgb, int tol) const {
    int n = 0;
    for (uint32_t p : argb) {
      const int dr = int((p >> 16) & 0xff) - int((rgb >> 16) & 0xff), dg = int((p >> 8) & 0xff) - int((rgb >> 8) & 0xff),
                db = int(p & 0xff) - int(rgb & 0xff);
      n += std::abs(dr) <= tol && std::abs(dg) <= tol && std::abs(db) <= tol;
    }
    return n;
  }
};

// The PNG read back by cairo.
Pixels decode(const std::string& png) {
  // The read position must outlast single calls, since cairo fetches the stream in pieces; it
  // travels through the closure pointer.
  struct Reader {
    const std::string* data;
    size_t at = 0;
  } reader{&png};
  // Captures nothing, so that it converts to the plain function pointer cairo takes.
  auto read = [](void* closure, unsigned char* out, unsigned int length) {
    auto* r = static_cast<Reader*>(closure);
    // Cairo wants exactly length bytes or an error, so a truncated PNG fails here instead of being
    // read past its end.
    if (r->at + length > r->data->size()) return CAIRO_STATUS_READ_ERROR;
    std::copy_n(r->data->data() + r->at, length, out);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
  };
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(read, &reader);
  Pixels px;
  // On failure cairo returns a surface in an error state, not null. Pixels then stays empty with
  // width 0, which the caller's check of the width catches.
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    px.width = cairo_image_surface_get_width(s);
    px.height = cairo_image_surface_get_height(s);
    // Rows may be padded, so a row starts at y * stride bytes, not at y * width * 4.
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    for (int y = 0; y < px.height; ++y)
      for (int x = 0; x < px.width; ++x) px.argb.push_back(*reinterpret_cast<const uint32_t*>(d + y * stride + 4 * x));
  }
  // The surface owns the data, so it is released only after the pixels are copied; an error
  // surface may be destroyed too.
  cairo_surface_destroy(s);
  return px;
}

TEST(PlotRender, TheFormIsTheExtensions) {
  const struct {
    const char* path;
    std::optional<PlotFormat> format;
    const char* ending;  // as written
  } cases[] = {{"roc.svg", PlotFormat::Svg, ".svg"},  {"out/ROC.PNG", PlotFormat::Png, ".PNG"},
               {"a.b.pdf", PlotFormat::Pdf, ".pdf"},  {"roc.Pdf", PlotFormat::Pdf, ".Pdf"},
               {"roc.tiff", std::nullopt, ""},        {"png", std::nullopt, ""},
               {"roc.svg.txt", std::nullopt, ""},     {"", std::nullopt, ""},
               {".png", std::nullopt, ""}};
  // Only the last ending counts, in either case: a.b.pdf is a PDF, roc.svg.txt is nothing. A bare
  // ".png" has no name before the dot and gets no format.
  for (const auto& c : cases) {
    EXPECT_EQ(plot_format_for(c.path), c.format) << c.path;
    EXPECT_EQ(plot_ending_of(c.path), c.ending) << c.path;
  }
}

TEST(PlotRender, SizesInPixelsOrInchesAtAResolution) {
  // Inches without a resolution count 300 pixels each: 7x5in is 2100 by 1500, while 3.25x3IN@100
  // is 325 by 300. By the same rule 30x30in would be 9000 pixels a side, and it is refused.
  const struct {
    const char* text;
    double w, h;  // in pixels; 0: refused
    bool inches;
  } cases[] = {
      {"800x600", 800, 600, false},     {"1200X900", 1200, 900, false}, {"800\u00d7600", 800, 600, false},
      {"7x5in", 2100, 1500, true},      {"3.5x3.5in@600", 2100, 2100, true}, {"7x5in@300dpi", 2100, 1500, true},
      {"3.25x3IN@100", 325, 300, true}, {"", 0, 0, false},             {"800", 0, 0, false},
      {"800x", 0, 0, false},            {"x600", 0, 0, false},         {"0x600", 0, 0, false},
      {"-800x600", 0, 0, false},        {"800x600px", 0, 0, false},    {"7x5cm", 0, 0, false},
      {"7x5in@", 0, 0, false},          {"7x5in@10", 0, 0, false},     {"9000x100", 0, 0, false},
      {"10x10", 0, 0, false},           {"30x30in", 0, 0, false},      {"1e3x600", 0, 0, false},
      {"800 x 600", 0, 0, false},
  };
  for (const auto& c : cases) {
    std::string why;
    const auto s = parse_plot_size(c.text, why);
    if (c.w == 0) {
      EXPECT_FALSE(s) << c.text;
      // A refusal must quote the text it refuses.
      EXPECT_NE(why.find(c.text), std::string::npos) << c.text << ": " << why;
      continue;
    }
    ASSERT_TRUE(s) << c.text << ": " << why;
    EXPECT_DOUBLE_EQ(s->width_pixels(), c.w) << c.text;
    EXPECT_DOUBLE_EQ(s->height_pixels(), c.h) << c.text;
    EXPECT_EQ(s->inches, c.inches) << c.text;
  }
}

TEST(PlotRender, PngHasItsSignatureSizeAndTheDrawing) {
  const std::string svg = to_svg(pair_analysis(), "Film against digital");
  const std::regex root("<svg[^>]* width=\"([0-9]+)\" height=\"([0-9]+)\"");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(svg, m, root));
  const unsigned own_w = unsigned(std::stoul(m[1].str())), own_h = unsigned(std::stoul(m[2].str()));

  // Twice the drawing's own size unless told.
  const std::string png = render_plot(svg, PlotFormat::Png);
  EXPECT_EQ(png_size(png), std::make_pair(2 * own_w, 2 * own_h));
  const Pixels px = decode(png);
  ASSERT_EQ(px.width, int(2 * own_w));
  // White paper, and each data set's colour where its curve and points are
  // drawn (data set 3's, not condition 2's of earlier plots).
  EXPECT_GT(px.count(0xffffff, 0), px.width * px.height / 2);
  // The tolerance of 8 per channel admits slight differences from rendering but keeps the three
  // colours looked for apart.
  EXPECT_GT(px.count(0x1f5fa8, 8), 500);
  EXPECT_GT(px.count(0x009e73, 8), 500);
  EXPECT_EQ(px.count(0xc0392b, 8), 0);
  // Text drawn: dark pixels outside ROC space, in the title's band.
  int dark = 0;
  // 60 rows are the top 30 units of the drawing at double scale. Only the blue byte is tested:
  // both data sets' colours have more than 100 there (0xa8 and 0x73), so they do not pass for
  // text.
  for (int y = 0; y < 2 * 30; ++y)
    for (int x = 0; x < px.width; ++x) dark += (px.argb[size_t(y * px.width + x)] & 0xff) < 100;
  EXPECT_GT(dark, 100);

  std::string why;
  // The two shapes, 2.5 and 0.875 wide to high, cannot both be the drawing's own, so the image
  // must take the size asked for whatever the drawing's proportions.
  const auto wide = render_plot(svg, PlotFormat::Png, parse_plot_size("1000x400", why));
  EXPECT_EQ(png_size(wide), std::make_pair(1000u, 400u));
  const auto print = render_plot(svg, PlotFormat::Png, parse_plot_size("3.5x4in@300", why));
  EXPECT_EQ(png_size(print), std::make_pair(1050u, 1200u));
}

TEST(PlotRender, PdfHasItsSignaturePageAndEnd) {
  const std::string svg = to_svg(pair_analysis(), "Film against digital");
  const std::regex root("<svg[^>]* width=\"([0-9]+)\" height=\"([0-9]+)\"");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(svg, m, root));
  const double own_w = std::stod(m[1].str()), own_h = std::stod(m[2].str());

  const std::string pdf = render_plot(svg, PlotFormat::Pdf);
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  // The marker must begin within the last 16 bytes, which leaves room for a line end after it.
  EXPECT_NE(pdf.find("%%EOF", pdf.size() - 16), std::string::npos);
  EXPECT_GT(pdf.size(), 3000u);
  // Its own size at 96 pixels to the inch, in points.
  const auto [w, h] = pdf_page(pdf);
  EXPECT_NEAR(w, own_w * 0.75, 0.01);
  EXPECT_NEAR(h, own_h * 0.75, 0.01);
  std::string why;
  // Inches become points at 72 each, 7 * 72 = 504 and 5 * 72 = 360; the 300 pixels to the inch
  // play no part in the page size.
  const auto page = pdf_page(render_plot(svg, PlotFormat::Pdf, parse_plot_size("7x5in", why)));
  EXPECT_NEAR(page.first, 504, 0.01);
  EXPECT_NEAR(page.second, 360, 0.01);
}

TEST(PlotRender, SvgKeepsItsDrawingAtAnotherSize) {
  const std::string svg = to_svg(pair_analysis(), "T");
  // Without a size the text comes back byte for byte.
  EXPECT_EQ(render_plot(svg, PlotFormat::Svg), svg);
  std::string why;
  const std::string big = render_plot(svg, PlotFormat::Svg, parse_plot_size("1200x1500", why));
  EXPECT_NE(big.find("width=\"1200\" height=\"1500\""), std::string::npos);
  // The viewBox sets the drawing's own coordinates. Left as it was under a new width and height,
  // it makes the viewer scale the drawing, so no coordinate inside needs rewriting.
  const auto view = [](const std::string& s) { return s.substr(s.find("viewBox"), 40); };
  EXPECT_EQ(view(big), view(svg));
  // From the first rect on, nothing may differ: the new size touches only what comes before it.
  EXPECT_EQ(big.substr(big.find("<rect")), svg.substr(svg.find("<rect")));
}

}  // namespace
}  // namespace talven::results
