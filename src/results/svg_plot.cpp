// The ROC plot of one analysis as an SVG document.
//
// ROC space is a 480-pixel square, FPF to the right and TPF upwards, with
// grid lines and ticks at 0.2 and the chance diagonal dashed; the axes are
// titled in words a reader of a journal expects.  Each data set has its
// own colour, the same in every plot of a run.  The drawing order is fixed so that nothing hides a curve:
// first every condition's shaded pointwise 95% band, then every fitted
// curve, then every condition's observed operating points (circles for
// condition 1, squares for condition 2).
//
// The band is the one the report tabulates, Phi(a + b q -+ 1.96 s(q)) with
// s(q)^2 = var(a) + 2 q cov(a, b) + q^2 var(b) and Phi(q) = FPF (Dorfman and
// Alf 1969; Metz 1986), evaluated at every point of the curve's trace, so
// that its edges are as smooth as the curve.  At the report's 26 FPFs it
// takes the record's own bounds.  The simultaneous band (Ma and Hall 1993)
// is the same with sqrt(chi2_2(0.95)) = 2.4477 in place of 1.96: the
// envelope of the curves whose (a, b) lie in the 95% confidence ellipse.
// The figures read off the fitted curve are diamonds with their intervals.
//
// Below the square a legend, sized to its text, gives each condition's
// description with Az +- SE and says what the curves, the markers and the
// shading are.  Text widths are estimated from the advance widths of DejaVu
// Sans, the widest of the fonts the document names, so that a box drawn
// around a text holds it in any of them; the document grows wider when the
// legend needs it and the title is wrapped rather than clipped.  An analysis
// without final estimates still shows its observed points, with the reason
// as a caption.  Elements carry ids (band-1, curve-1, points-1, legend-1,
// ...) so that the document can be checked and styled.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "results/test_kinds.hpp"
#include "results/writers.hpp"

namespace talven::results {

namespace {

// One colour per data set, so that a test has the same colour in every
// plot of a run; distinct for readers with the common colour-vision
// deficiencies (after Okabe and Ito 2008), the first two those of data
// sets 1 and 2 of earlier plots.
constexpr const char* kColour[] = {"#1f5fa8", "#c0392b", "#009e73", "#8e44ad", "#d55e00"};
constexpr const char* kGrey = "#555555";

// The multiplier of the pointwise 95% bounds, the single-precision 1.96 that
// the report's bounds use; and of the simultaneous band, the square root of
// the 95% quantile of chi-square with 2 degrees of freedom, -2 ln 0.05.
constexpr double kZ95 = double(1.96f);
const double kSimultaneous95 = std::sqrt(-2.0 * std::log(0.05));

// Type sizes (pixels) and line heights.
constexpr double kTitleSize = 15, kTitleLine = 19;
constexpr double kSubtitleSize = 12, kSubtitleLine = 16;
constexpr double kTextSize = 13, kRow = 20;

// Advance widths of DejaVu Sans Book for the characters 32 to 126, in units
// of 1/2048 em (the font's own units, read from its horizontal metrics).
// Any other character is taken as one em wide, which no character of the
// Latin, Greek or Cyrillic scripts exceeds.
constexpr unsigned short kAdvance[95] = {
    651,  821,  942,  1716, 1303, 1946, 1597, 563,  799,  799,  1024, 1716, 651,  739,  651,  690,
    1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 690,  690,  1716, 1716, 1716, 1087,
    2048, 1401, 1405, 1430, 1577, 1294, 1178, 1587, 1540, 604,  604,  1343, 1141, 1767, 1532, 1612,
    1235, 1612, 1423, 1300, 1251, 1499, 1401, 2025, 1403, 1251, 1403, 799,  690,  799,  1716, 1024,
    1024, 1255, 1300, 1126, 1300, 1260, 721,  1300, 1298, 569,  569,  1186, 569,  1995, 1298, 1253,
    1300, 1300, 842,  1067, 803,  1298, 1212, 1675, 1212, 1212, 1075, 1303, 690,  1303, 1716};

// The characters of a UTF-8 text; a byte that does not begin a well-formed
// sequence stands for itself as an invalid character.
constexpr char32_t kInvalid = 0xFFFFFFFF;
std::vector<char32_t> characters(const std::string& s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    char32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
    bool ok = n >= 0 && i + size_t(n) < s.size();
    for (int k = 1; ok && k <= n; ++k) {
      const unsigned char t = static_cast<unsigned char>(s[i + size_t(k)]);
      if ((t >> 6) != 0x2) ok = false;
      cp = (cp << 6) | (t & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not text.
    if (ok && ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) ||
               (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF))
      ok = false;
    if (ok) {
      out.push_back(cp);
      i += size_t(n) + 1;
    } else {
      out.push_back(kInvalid);
      ++i;
    }
  }
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// Whether XML 1.0 allows the character in a document.
bool xml_char(char32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
         (cp >= 0x10000 && cp <= 0x10FFFF);
}

// Text for an XML element or attribute.  Characters that XML does not allow
// (control characters) and bytes that are not UTF-8 become '?'.
std::string escape(const std::string& s) {
  std::string out;
  for (const char32_t cp : characters(s)) {
    switch (cp) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        if (cp == kInvalid || cp < 0x20 || !xml_char(cp)) {
          out += '?';
        } else {
          append_utf8(out, cp);
        }
    }
  }
  return out;
}

double advance(char32_t cp) { return cp >= 32 && cp <= 126 ? kAdvance[cp - 32] / 2048.0 : 1.0; }

// The width in pixels of a text set in the given size.
double text_width(const std::string& s, double size) {
  double em = 0;
  for (const char32_t cp : characters(s)) em += advance(cp == kInvalid || cp < 0x20 ? U'?' : cp);
  return em * size;
}

// The text in lines no wider than `width` pixels, broken at blanks; a word
// wider than a line is broken between characters.
std::vector<std::string> wrap(const std::string& text, double width, double size) {
  std::vector<std::string> lines;
  std::string line;
  auto push_word = [&](const std::string& word) {
    const std::string joined = line.empty() ? word : line + ' ' + word;
    if (text_width(joined, size) <= width) {
      line = joined;
      return;
    }
    if (!line.empty()) lines.push_back(line);
    line.clear();
    // A word too wide for a line of its own: as many characters a line as fit.
    std::string piece;
    for (const char32_t cp : characters(word)) {
      std::string next = piece;
      if (cp == kInvalid)
        next += '?';
      else
        append_utf8(next, cp);
      if (!piece.empty() && text_width(next, size) > width) {
        lines.push_back(piece);
        piece.clear();
        if (cp == kInvalid)
          piece += '?';
        else
          append_utf8(piece, cp);
      } else {
        piece = next;
      }
    }
    line = piece;
  };
  std::string word;
  for (const char ch : text) {
    if (ch == ' ') {
      if (!word.empty()) push_word(word);
      word.clear();
    } else {
      word += ch;
    }
  }
  if (!word.empty()) push_word(word);
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string fixed(double v, int decimals = 3) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string count(double v) { return fixed(v, 0); }

// The standard normal distribution and its inverse, for the band between
// the report's FPFs.  The inverse is found by bisection, to the last bit.
double phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }
double probit(double p) {
  double lo = -40, hi = 40;
  for (int i = 0; i < 200 && lo < hi; ++i) {
    const double mid = 0.5 * (lo + hi);
    if (mid == lo || mid == hi) break;
    (phi(mid) < p ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

const char* status_text(Status s) {
  switch (s) {
    case Status::Ok: return "ok";
    case Status::Degenerate: return "degenerate data";
    case Status::NotConverged: return "the fit did not converge";
    case Status::Failed: return "the fit failed";
  }
  return "";
}

// The parts of the subtitle of --plot-caption: the design and the cases,
// then the test.
std::vector<std::string> caption_parts(const Analysis& an) {
  const CaseCounts& n = an.negative;
  const CaseCounts& p = an.positive;
  const double neg = n.paired + n.only_1 + n.only_2, pos = p.paired + p.only_1 + p.only_2;
  std::string text;
  const Design design = an.design.value_or(Design::Single);
  switch (design) {
    case Design::Single:
      text = count(neg) + " actually-negative and " + count(pos) + " actually-positive cases";
      break;
    case Design::Paired:
      text = "Paired: " + count(neg) + " actually-negative and " + count(pos) + " actually-positive cases";
      break;
    case Design::PartiallyPaired:
      text = "Partially paired: " + count(neg) + " actually-negative cases (" + count(n.paired) + " paired) and " +
             count(pos) + " actually-positive (" + count(p.paired) + " paired)";
      break;
    case Design::Unpaired:
      text = "Unpaired: " + count(n.only_1) + " and " + count(n.only_2) + " actually-negative, " + count(p.only_1) +
             " and " + count(p.only_2) + " actually-positive cases";
      break;
  }
  std::vector<std::string> parts{text};
  if (an.test) {
    const Test& t = *an.test;
    auto pvalue = [](double v) { return v < 0.00005 ? std::string("p < 0.0001") : "p = " + fixed(v, 4); };
    text = std::string(test_kind(t.name).label);
    switch (t.name) {
      case TestName::Bivariate:
        text += " chi-square = " + fixed(t.statistic, 4) + " (" + std::to_string(t.df.value_or(2)) + " df), " +
                pvalue(t.p_two_sided);
        break;
      case TestName::Area:
        text += " test z = " + fixed(t.statistic, 4) + ", two-sided " + pvalue(t.p_two_sided);
        break;
      case TestName::Tpf: {
        char fpf[32];
        std::snprintf(fpf, sizeof fpf, "%g", t.fpf.value_or(0));
        text += std::string(" test at FPF ") + fpf + ": z = " + fixed(t.statistic, 4) + ", two-sided " +
                pvalue(t.p_two_sided);
        break;
      }
    }
    parts.push_back(text);
  }
  return parts;
}

// One entry of the legend: its symbol and its text.
enum class Symbol { None, Condition, Fit, Points, Band, Reads };
struct Entry {
  std::string id;
  Symbol symbol = Symbol::None;
  int condition = 0;  // for Symbol::Condition
  std::string text;
};

class Plot {
 public:
  Plot(const Analysis& an, const std::string& title, const PlotOptions& options) : an_(an), options_(options) {
    fitted_ = an.status == Status::Ok && !an.conditions.empty();
    const size_t n = fitted_ ? an.conditions.size() : an.observed.size();
    for (size_t k = 0; k < n; ++k) points_.push_back(observed_points(k));
    entries_ = legend_entries();
    // The legend's box and the width of the document.
    double widest = 0;
    for (const Entry& e : entries_) widest = std::max(widest, text_width(e.text, kTextSize));
    box_width_ = kSymbol + widest + kPad;
    width_ = std::max(600.0, std::ceil(kLeft + box_width_ + kMargin));
    const double text_room = width_ - 2 * kMargin;
    if (!title.empty()) title_ = wrap(title, text_room, kTitleSize);
    if (options.caption) {
      // One line when it fits, else the cases and the test on lines of
      // their own.
      const std::vector<std::string> parts = caption_parts(an);
      std::string joined;
      for (const std::string& part : parts) joined += (joined.empty() ? "" : "; ") + part;
      if (text_width(joined, kSubtitleSize) <= text_room) {
        subtitle_ = {joined};
      } else {
        for (size_t i = 0; i < parts.size(); ++i)
          for (const std::string& line : wrap(parts[i] + (i + 1 < parts.size() ? ";" : ""), text_room, kSubtitleSize))
            subtitle_.push_back(line);
      }
    }
    if (!fitted_) reason_ = wrap(reason_text(), std::max(kSide, box_width_), kTextSize);

    double y = 5 + kTitleLine * double(title_.size()) + kSubtitleLine * double(subtitle_.size());
    top_ = std::max(40.0, y + 16);
    const double below = top_ + kSide + 66;  // under the axis title
    reason_top_ = below;
    box_top_ = below + (reason_.empty() ? 0 : 17 * double(reason_.size()) + 10);
    height_ = std::ceil(box_top_ + (entries_.empty() ? 0 : kRow * double(entries_.size()) + 12) + kMargin);
  }

  std::string document() const {
    std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
        fixed(width_, 0) + "\" height=\"" + fixed(height_, 0) + "\" viewBox=\"0 0 " + fixed(width_, 0) + " " +
        fixed(height_, 0) + "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n";
    svg += "<rect width=\"" + fixed(width_, 0) + "\" height=\"" + fixed(height_, 0) + "\" fill=\"#ffffff\"/>\n";
    headings(svg);
    grid(svg);
    // Bands, then curves, then points: no band covers a curve, and no
    // curve a point.
    if (fitted_) {
      for (size_t k = 0; k < an_.conditions.size(); ++k) band(svg, an_.conditions[k], int(k));
    }
    frame(svg);
    if (fitted_) {
      for (size_t k = 0; k < an_.conditions.size(); ++k) curve(svg, an_.conditions[k], int(k));
    }
    for (size_t k = 0; k < points_.size(); ++k) markers(svg, points_[k], int(k));
    if (fitted_) {
      for (size_t k = 0; k < an_.conditions.size(); ++k) reads(svg, an_.conditions[k], k);
    }
    reason(svg);
    legend(svg);
    svg += "</svg>\n";
    return svg;
  }

 private:
  static constexpr double kSymbol = 50;  // room for the symbol left of a legend text
  static constexpr double kPad = 12;     // right of the longest legend text
  static constexpr double kMargin = 12;  // kept free at the edges of the document

  double x(double fpf) const { return kLeft + kSide * fpf; }
  double y(double tpf) const { return top_ + kSide * (1.0 - tpf); }
  std::string xy(double fpf, double tpf) const { return fixed(x(fpf)) + "," + fixed(y(tpf)); }

  std::vector<OperatingPoint> observed_points(size_t k) const {
    if (fitted_) return an_.conditions[k].operating_points;
    return an_.observed[k].operating_points;
  }

  std::string description(size_t k) const {
    std::string d;
    if (fitted_) d = an_.conditions[k].description;
    else if (k < an_.descriptions.size()) d = an_.descriptions[k];
    return d.empty() ? "Condition " + std::to_string(k + 1) : d;
  }

  bool continuous(size_t k) const {
    if (k < an_.observed.size()) return an_.observed[k].continuous;
    return fitted_ && an_.conditions[k].wilcoxon.has_value();
  }

  std::vector<Entry> legend_entries() const {
    std::vector<Entry> e;
    const size_t n = points_.size();
    if (n == 0) return e;
    for (size_t k = 0; k < n; ++k) {
      std::string text = description(k);
      if (fitted_) {
        const Condition& c = an_.conditions[k];
        text += ": Az \u00b1 SE = " + fixed(c.az, 4) + " \u00b1 " + fixed(c.se_az, 4);
      }
      e.push_back({"legend-" + std::to_string(k + 1), Symbol::Condition, int(k), text});
    }
    if (fitted_)
      e.push_back({"legend-fit", Symbol::Fit, 0,
                   n == 1 ? "Curve: binormal maximum-likelihood fit" : "Curves: binormal maximum-likelihood fits"});
    std::string points = "Markers: observed operating points";
    size_t categorised = 0;
    for (size_t k = 0; k < n; ++k) categorised += continuous(k) ? 1 : 0;
    if (categorised == n) {
      points += " of the categorised data";
    } else {
      for (size_t k = 0; k < n; ++k)
        if (continuous(k)) points += " (" + description(k) + ": of the categorised data)";
    }
    e.push_back({"legend-points", Symbol::Points, 0, points});
    if (fitted_ && has_reads())
      e.push_back({"legend-reads", Symbol::Reads, 0,
                   "Diamonds: the fitted curve read at the fractions asked for, with 95% intervals"});
    if (fitted_) {
      e.push_back({"legend-band", Symbol::Band, 0,
                   options_.band == PlotBand::Simultaneous
                       ? "Shading: simultaneous 95% confidence band of the whole curve (Working\u2013Hotelling)"
                       : "Shading: pointwise 95% confidence band"});
      e.push_back({"legend-se", Symbol::None, 0, "Az \u00b1 SE: area under the curve \u00b1 its standard error"});
    }
    return e;
  }

  std::string reason_text() const {
    std::string text = std::string("No fitted curve: ") + status_text(an_.status) + ".";
    for (const std::string& m : an_.messages) {
      // "No fitted curve" has said that the analysis was not run.
      if (m.rfind("This analysis was not run", 0) == 0) continue;
      text += " " + m;
    }
    return text;
  }

  // A heading line is centred over the square when it fits there, else over
  // the document.
  std::string centre(const std::string& line, double size) const {
    const double mid = kLeft + kSide / 2, half = text_width(line, size) / 2;
    return fixed(mid - half >= kMargin && mid + half <= width_ - kMargin ? mid : width_ / 2);
  }

  void headings(std::string& svg) const {
    double base = 5;
    for (size_t i = 0; i < title_.size(); ++i) {
      base += kTitleLine;
      svg += "<text id=\"title" + (i ? "-" + std::to_string(i + 1) : "") + "\" x=\"" + centre(title_[i], kTitleSize) +
             "\" y=\"" + fixed(base) + "\" text-anchor=\"middle\" font-size=\"15\">" + escape(title_[i]) + "</text>\n";
    }
    for (size_t i = 0; i < subtitle_.size(); ++i) {
      base += kSubtitleLine;
      svg += "<text id=\"subtitle" + (i ? "-" + std::to_string(i + 1) : "") + "\" x=\"" + centre(subtitle_[i], kSubtitleSize) +
             "\" y=\"" + fixed(base) + "\" text-anchor=\"middle\" font-size=\"12\" fill=\"#333333\">" + escape(subtitle_[i]) +
             "</text>\n";
    }
  }

  void grid(std::string& svg) const {
    svg += "<g id=\"grid\" stroke=\"#dddddd\" stroke-width=\"1\">\n";
    for (int i = 1; i <= 4; ++i) {
      const double v = 0.2 * i;
      svg += "<line x1=\"" + fixed(x(v)) + "\" y1=\"" + fixed(y(0)) + "\" x2=\"" + fixed(x(v)) + "\" y2=\"" +
             fixed(y(1)) + "\"/>\n";
      svg += "<line x1=\"" + fixed(x(0)) + "\" y1=\"" + fixed(y(v)) + "\" x2=\"" + fixed(x(1)) + "\" y2=\"" +
             fixed(y(v)) + "\"/>\n";
    }
    svg += "</g>\n";
    svg += "<line id=\"chance\" x1=\"" + fixed(x(0)) + "\" y1=\"" + fixed(y(0)) + "\" x2=\"" + fixed(x(1)) +
           "\" y2=\"" + fixed(y(1)) + "\" stroke=\"#888888\" stroke-width=\"1.2\" stroke-dasharray=\"6 5\"/>\n";
  }

  void frame(std::string& svg) const {
    svg += "<rect id=\"square\" x=\"" + fixed(x(0)) + "\" y=\"" + fixed(y(1)) + "\" width=\"" + fixed(kSide) +
           "\" height=\"" + fixed(kSide) + "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1.2\"/>\n";
    svg += "<g id=\"ticks\" stroke=\"#000000\" stroke-width=\"1\">\n";
    for (int i = 0; i <= 5; ++i) {
      const double v = 0.2 * i;
      svg += "<line x1=\"" + fixed(x(v)) + "\" y1=\"" + fixed(y(0)) + "\" x2=\"" + fixed(x(v)) + "\" y2=\"" +
             fixed(y(0) + 6) + "\"/>\n";
      svg += "<line x1=\"" + fixed(x(0) - 6) + "\" y1=\"" + fixed(y(v)) + "\" x2=\"" + fixed(x(0)) + "\" y2=\"" +
             fixed(y(v)) + "\"/>\n";
    }
    svg += "</g>\n";
    svg += "<g id=\"tick-labels\" font-size=\"13\" fill=\"#000000\">\n";
    for (int i = 0; i <= 5; ++i) {
      const double v = 0.2 * i;
      svg += "<text x=\"" + fixed(x(v)) + "\" y=\"" + fixed(y(0) + 22) + "\" text-anchor=\"middle\">" + fixed(v, 1) +
             "</text>\n";
      svg += "<text x=\"" + fixed(x(0) - 10) + "\" y=\"" + fixed(y(v) + 4.5) + "\" text-anchor=\"end\">" +
             fixed(v, 1) + "</text>\n";
    }
    svg += "</g>\n";
    svg += "<text id=\"x-label\" x=\"" + fixed(x(0.5)) + "\" y=\"" + fixed(y(0) + 50) +
           "\" text-anchor=\"middle\" font-size=\"15\">False-positive fraction (1 \u2212 specificity)</text>\n";
    svg += "<text id=\"y-label\" x=\"26\" y=\"" + fixed(y(0.5)) + "\" text-anchor=\"middle\" font-size=\"15\"" +
           " transform=\"rotate(-90 26 " + fixed(y(0.5)) + ")\">True-positive fraction (sensitivity)</text>\n";
  }

  // The band: the upper bounds from (0, 0) to (1, 1), back along the lower.
  void band(std::string& svg, const Condition& c, int k) const {
    struct Bounds {
      double fpf, lower, upper;
    };
    std::vector<Bounds> b;
    const double cov = c.corr_ab * c.se_a * c.se_b;
    const bool simultaneous = options_.band == PlotBand::Simultaneous;
    const double k95 = simultaneous ? kSimultaneous95 : kZ95;
    const std::vector<CurvePoint>& table = simultaneous ? c.simultaneous_band : c.fitted_curve;
    auto at = [&](double fpf) -> Bounds {
      for (const CurvePoint& p : table)
        if (p.fpf == fpf) return {fpf, p.lower, p.upper};
      if (fpf <= 0) return {0, 0, 0};
      if (fpf >= 1) return {1, 1, 1};
      const double q = probit(fpf);
      const double dev = c.a + c.b * q;
      const double s = std::sqrt(std::max(0.0, q * q * c.se_b * c.se_b + c.se_a * c.se_a + 2 * q * cov));
      return {fpf, phi(dev - k95 * s), phi(dev + k95 * s)};
    };
    if (!c.trace.empty()) {
      for (const OperatingPoint& p : c.trace) b.push_back(at(p.fpf));
    } else {
      for (const CurvePoint& p : c.fitted_curve) b.push_back(at(p.fpf));
    }
    // A bound that is not a number (a fit gone wrong) leaves its vertex out.
    auto inside = [](const Bounds& v) {
      return v.fpf > 0 && v.fpf < 1 && std::isfinite(v.lower) && std::isfinite(v.upper);
    };
    std::string pts = xy(0, 0);
    for (const Bounds& v : b)
      if (inside(v)) pts += " " + xy(v.fpf, v.upper);
    pts += " " + xy(1, 1);
    for (auto it = b.rbegin(); it != b.rend(); ++it)
      if (inside(*it)) pts += " " + xy(it->fpf, it->lower);
    svg += "<polygon id=\"band-" + std::to_string(k + 1) + "\" points=\"" + pts + "\" fill=\"" + colour(size_t(k)) +
           "\" fill-opacity=\"0.18\" stroke=\"none\"/>\n";
  }

  void curve(std::string& svg, const Condition& c, int k) const {
    std::string line;
    for (const OperatingPoint& p : c.trace)
      if (std::isfinite(p.fpf) && std::isfinite(p.tpf)) line += (line.empty() ? "" : " ") + xy(p.fpf, p.tpf);
    svg += "<polyline id=\"curve-" + std::to_string(k + 1) + "\" points=\"" + line + "\" fill=\"none\" stroke=\"" +
           colour(size_t(k)) + "\" stroke-width=\"2.2\" stroke-linejoin=\"round\"/>\n";
  }

  static std::string marker(double cx, double cy, int k) {
    if (k == 0) return "<circle cx=\"" + fixed(cx) + "\" cy=\"" + fixed(cy) + "\" r=\"5\"/>\n";
    return "<rect x=\"" + fixed(cx - 4.5) + "\" y=\"" + fixed(cy - 4.5) + "\" width=\"9\" height=\"9\"/>\n";
  }

  void markers(std::string& svg, const std::vector<OperatingPoint>& pts, int k) const {
    svg += "<g id=\"points-" + std::to_string(k + 1) + "\" fill=\"" + colour(size_t(k)) +
           "\" stroke=\"#ffffff\" stroke-width=\"1.2\">\n";
    for (const OperatingPoint& p : pts) {
      // The corners (0, 0) and (1, 1) belong to every curve.
      if ((p.fpf == 0 && p.tpf == 0) || (p.fpf == 1 && p.tpf == 1)) continue;
      if (!std::isfinite(p.fpf) || !std::isfinite(p.tpf)) continue;
      svg += marker(x(p.fpf), y(p.tpf), k);
    }
    svg += "</g>\n";
  }

  bool has_reads() const {
    for (const Condition& c : an_.conditions)
      if (c.reads && (!c.reads->binormal_tpf_at_fpf.empty() || !c.reads->binormal_fpf_at_tpf.empty())) return true;
    return false;
  }

  static std::string diamond(double cx, double cy) {
    return "<polygon points=\"" + fixed(cx) + "," + fixed(cy - 6) + " " + fixed(cx + 6) + "," + fixed(cy) + " " +
           fixed(cx) + "," + fixed(cy + 6) + " " + fixed(cx - 6) + "," + fixed(cy) + "\" stroke=\"#ffffff\"/>\n";
  }

  // The fitted curve read at the FPFs asked for (an interval of TPF, drawn
  // upright) and at the TPFs (an interval of FPF, drawn across), each
  // point a diamond.
  void reads(std::string& svg, const Condition& c, size_t k) const {
    if (!c.reads) return;
    const CurveReads& r = *c.reads;
    if (r.binormal_tpf_at_fpf.empty() && r.binormal_fpf_at_tpf.empty()) return;
    svg += "<g id=\"reads-" + std::to_string(k + 1) + "\" stroke=\"" + colour(k) + "\" stroke-width=\"1.5\" fill=\"" +
           colour(k) + "\">\n";
    auto finite = [](double v) { return std::isfinite(v); };
    for (const CurveRead& p : r.binormal_tpf_at_fpf) {
      if (!finite(p.at) || !finite(p.value)) continue;
      if (p.ci95 && finite(p.ci95->lower) && finite(p.ci95->upper))
        svg += "<line x1=\"" + fixed(x(p.at)) + "\" y1=\"" + fixed(y(p.ci95->lower)) + "\" x2=\"" + fixed(x(p.at)) +
               "\" y2=\"" + fixed(y(p.ci95->upper)) + "\"/>\n";
      svg += diamond(x(p.at), y(p.value));
    }
    for (const CurveRead& p : r.binormal_fpf_at_tpf) {
      if (!finite(p.at) || !finite(p.value)) continue;
      if (p.ci95 && finite(p.ci95->lower) && finite(p.ci95->upper))
        svg += "<line x1=\"" + fixed(x(p.ci95->lower)) + "\" y1=\"" + fixed(y(p.at)) + "\" x2=\"" +
               fixed(x(p.ci95->upper)) + "\" y2=\"" + fixed(y(p.at)) + "\"/>\n";
      svg += diamond(x(p.value), y(p.at));
    }
    svg += "</g>\n";
  }

  // A condition's colour: that of its data set (by its place, when the
  // record names one data set for two conditions).
  const char* colour(size_t k) const {
    const bool named = k < 2 && !(points_.size() == 2 && an_.datasets[0] == an_.datasets[1]);
    return plot_colour(named ? an_.datasets[k] : int(k) + 1);
  }

  void reason(std::string& svg) const {
    for (size_t i = 0; i < reason_.size(); ++i)
      svg += "<text id=\"" + std::string(i ? "caption-" + std::to_string(i + 1) : "caption") + "\" x=\"" +
             fixed(kLeft) + "\" y=\"" + fixed(reason_top_ + 13 + 17 * double(i)) + "\" font-size=\"13\">" +
             escape(reason_[i]) + "</text>\n";
  }

  void legend(std::string& svg) const {
    if (entries_.empty()) return;
    const double x0 = kLeft, y0 = box_top_;
    svg += "<g id=\"legend\" font-size=\"13\">\n";
    svg += "<rect id=\"legend-box\" x=\"" + fixed(x0) + "\" y=\"" + fixed(y0) + "\" width=\"" + fixed(box_width_) +
           "\" height=\"" + fixed(kRow * double(entries_.size()) + 12) +
           "\" fill=\"#ffffff\" stroke=\"#999999\"/>\n";
    for (size_t i = 0; i < entries_.size(); ++i) {
      const Entry& e = entries_[i];
      const double ym = y0 + 6 + kRow * double(i) + kRow / 2;
      const int k = e.condition;
      switch (e.symbol) {
        case Symbol::None: break;
        case Symbol::Condition:
          if (fitted_)
            svg += "<line x1=\"" + fixed(x0 + 10) + "\" y1=\"" + fixed(ym) + "\" x2=\"" + fixed(x0 + 40) +
                   "\" y2=\"" + fixed(ym) + "\" stroke=\"" + colour(size_t(k)) + "\" stroke-width=\"2.2\"/>\n";
          svg += "<g fill=\"" + std::string(colour(size_t(k))) + "\" stroke=\"#ffffff\" stroke-width=\"1.2\">\n" +
                 marker(x0 + 25, ym, k) + "</g>\n";
          break;
        case Symbol::Fit:
          svg += "<line x1=\"" + fixed(x0 + 10) + "\" y1=\"" + fixed(ym) + "\" x2=\"" + fixed(x0 + 40) + "\" y2=\"" +
                 fixed(ym) + "\" stroke=\"" + kGrey + "\" stroke-width=\"2.2\"/>\n";
          break;
        case Symbol::Points: {
          svg += "<g fill=\"" + std::string(kGrey) + "\" stroke=\"#ffffff\" stroke-width=\"1.2\">\n";
          if (points_.size() == 1) {
            svg += marker(x0 + 25, ym, 0);
          } else {
            svg += marker(x0 + 18, ym, 0) + marker(x0 + 32, ym, 1);
          }
          svg += "</g>\n";
          break;
        }
        case Symbol::Reads:
          svg += "<g stroke=\"" + std::string(kGrey) + "\" stroke-width=\"1.5\" fill=\"" + kGrey + "\">\n" +
                 "<line x1=\"" + fixed(x0 + 25) + "\" y1=\"" + fixed(ym - 7) + "\" x2=\"" + fixed(x0 + 25) +
                 "\" y2=\"" + fixed(ym + 7) + "\"/>\n" + diamond(x0 + 25, ym) + "</g>\n";
          break;
        case Symbol::Band:
          svg += "<rect x=\"" + fixed(x0 + 10) + "\" y=\"" + fixed(ym - 6) +
                 "\" width=\"30\" height=\"12\" fill=\"" + kGrey + "\" fill-opacity=\"0.25\"/>\n";
          break;
      }
      svg += "<text id=\"" + e.id + "\" x=\"" + fixed(x0 + kSymbol) + "\" y=\"" + fixed(ym + 4.5) + "\">" +
             escape(e.text) + "</text>\n";
    }
    svg += "</g>\n";
  }

  const Analysis& an_;
  PlotOptions options_;
  bool fitted_ = false;
  std::vector<std::vector<OperatingPoint>> points_;
  std::vector<Entry> entries_;
  std::vector<std::string> title_, subtitle_, reason_;
  double box_width_ = 0, width_ = 600, height_ = 600, top_ = 40, reason_top_ = 0, box_top_ = 0;
};

}  // namespace

const char* plot_colour(int dataset) {
  const int n = int(std::size(kColour));
  return kColour[((dataset - 1) % n + n) % n];
}

std::string to_svg(const Analysis& an, const std::string& title, const PlotOptions& options) {
  return Plot(an, title, options).document();
}

}  // namespace talven::results
