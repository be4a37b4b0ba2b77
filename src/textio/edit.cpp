// Field editors: integers (Iw, Iw.m), fixed-point reals (Fw.d), reals in
// fixed-point or exponent form by magnitude (Gw.dEe) and texts (Aw, A).
//
// Rounding of reals.  A real is first expanded to 17 significant decimal
// digits (enough to identify every double uniquely); the first digit that the
// field drops then decides: 5 to 9 rounds the magnitude up, 0 to 4 down.
// Halves therefore round away from zero, and a value such as 2.675 (held as
// 2.67499999999999982...) rounds to 2.67, as the 17-digit expansion says.
//
// A value that does not fit its field, and a real that is not finite, fill
// the whole field with asterisks; the rest of the line is unaffected.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "textio/format.hpp"

namespace talven::textio {
namespace {

constexpr int kSignificant = 17;

// The 17 significant digits of a positive, finite magnitude and its decimal
// exponent: mag = d1.d2d3...d17 x 10^exp10.
void expand17(double mag, std::string& digits, int& exp10) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.16e", mag);
  digits.clear();
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits.push_back(*p);
  exp10 = (*p == 'e') ? std::atoi(p + 1) : 0;
}

// Add one in the last place of a decimal digit string (the carry may add a
// digit at the front: "999" becomes "1000").
void increment(std::string& digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') { ++digits[i]; return; }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

// The magnitude rounded to `dec` decimals, times 10^dec, as a decimal digit
// string without leading zeros; empty when the rounded value is zero.
std::string rounded_scaled(double mag, int dec) {
  if (mag == 0) return {};
  std::string d;
  int x = 0;
  expand17(mag, d, x);
  long kept = long(x) + dec + 1;  // digits kept, counted from the first
  if (kept < 0) return {};
  if (kept == 0) return d[0] >= '5' ? std::string("1") : std::string();
  if (kept >= kSignificant) return d + std::string(size_t(kept - kSignificant), '0');
  std::string r = d.substr(0, size_t(kept));
  if (d[size_t(kept)] >= '5') increment(r);
  return r;
}

std::string stars(int w) { return std::string(size_t(w > 0 ? w : 0), '*'); }

std::string right_justify(const std::string& s, int w) {
  if (int(s.size()) >= w) return s;
  return std::string(size_t(w) - s.size(), ' ') + s;
}

// The fast form of Fw.d, for a magnitude that scaled by 10^d stays below
// 10^15 (so the field never reaches the 17th significant digit) and whose
// scaled value is not within the error of a half.  The scaled value then
// rounds, half away from zero, to the same whole number as the 17-digit
// expansion would: that expansion differs from the value by at most
// 5e-17 of it, the multiplication by at most 1.2e-16, and a margin of 4e-16
// of the scaled value keeps both clear of the half.  False when the value
// needs the general editor.
bool append_f_fast(std::string& out, double v, int w, int d) {
  static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  static constexpr unsigned long long kIntPow10[] = {
      1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL,
      100000000ULL, 1000000000ULL};
  if (d < 0 || d > 9 || w <= 0 || w > 64 || !std::isfinite(v)) return false;
  const double scaled = std::fabs(v) * kPow10[d];
  if (!(scaled < 1e15)) return false;
  const double whole = std::floor(scaled);
  const double frac = scaled - whole;
  if (std::fabs(frac - 0.5) <= 4e-16 * scaled) return false;
  const unsigned long long r = (unsigned long long)whole + (frac > 0.5 ? 1 : 0);
  const bool neg = r != 0 && v < 0;  // a value rounded to zero is written unsigned
  unsigned long long ip = r / kIntPow10[d];
  unsigned long long fp = r % kIntPow10[d];

  // Right to left: the decimals, the point, the integer digits, the sign.
  char buf[64];
  int pos = 64;
  for (int k = 0; k < d; ++k) {
    buf[--pos] = char('0' + fp % 10);
    fp /= 10;
  }
  buf[--pos] = '.';
  const int room = w - d - 1 - (neg ? 1 : 0);  // columns for the integer digits
  if (room < 0) {
    out.append(size_t(w), '*');
    return true;
  }
  int ndig = 0;
  if (ip == 0) {
    if (room >= 1) { buf[--pos] = '0'; ndig = 1; }
  } else {
    while (ip != 0) {
      if (ndig == room) {
        out.append(size_t(w), '*');
        return true;
      }
      buf[--pos] = char('0' + ip % 10);
      ip /= 10;
      ++ndig;
    }
  }
  if (neg) buf[--pos] = '-';
  const int len = 64 - pos;
  if (len < w) out.append(size_t(w - len), ' ');
  out.append(buf + pos, size_t(len));
  return true;
}

}  // namespace

std::string edit_i(long long v, int w, int m) {
  bool neg = v < 0;
  unsigned long long mag = neg ? 0ULL - (unsigned long long)v : (unsigned long long)v;
  std::string digits;
  if (m == 0 && mag == 0) {
    digits.clear();  // Iw.0 writes a zero as blanks only
  } else {
    digits = std::to_string(mag);
    if (m > 0 && int(digits.size()) < m) digits.insert(0, size_t(m) - digits.size(), '0');
  }
  std::string s = (neg ? "-" : "") + digits;
  if (int(s.size()) > w) return stars(w);
  return right_justify(s, w);
}

std::string edit_f(double v, int w, int d) {
  std::string out;
  if (append_f_fast(out, v, w, d)) return out;
  return edit_f_exact(v, w, d);
}

void append_f(std::string& out, double v, int w, int d) {
  if (!append_f_fast(out, v, w, d)) out += edit_f_exact(v, w, d);
}

std::string edit_f_exact(double v, int w, int d) {
  if (!std::isfinite(v) || w <= 0 || d < 0) return stars(w);
  std::string scaled = rounded_scaled(std::fabs(v), d);
  bool zero = scaled.empty();
  bool neg = !zero && v < 0;  // a value rounded to zero is written unsigned
  std::string frac, intpart;
  if (int(scaled.size()) > d) {
    intpart = scaled.substr(0, scaled.size() - size_t(d));
    frac = scaled.substr(scaled.size() - size_t(d));
  } else {
    frac = std::string(size_t(d) - scaled.size(), '0') + scaled;
  }
  int room = w - d - 1 - (neg ? 1 : 0);  // columns left for the integer digits
  if (room < 0) return stars(w);
  if (intpart.empty() && room >= 1) intpart.assign(1, '0');
  if (int(intpart.size()) > room) return stars(w);
  std::string text(neg ? "-" : "");
  text.append(intpart).append(1, '.').append(frac);
  return right_justify(text, w);
}

std::string edit_g(double v, int w, int d, int e) {
  if (!std::isfinite(v) || w <= 0 || d <= 0 || e <= 0) return stars(w);
  // k: the exponent of the value rounded to d significant digits, written as
  // 0.d1...dd x 10^k (0 for a zero).
  int k = 0;
  std::string sig;
  if (v != 0) {
    std::string dg;
    int x = 0;
    expand17(std::fabs(v), dg, x);
    if (d >= kSignificant) {
      sig = dg + std::string(size_t(d - kSignificant), '0');
    } else {
      sig = dg.substr(0, size_t(d));
      if (dg[size_t(d)] >= '5') increment(sig);
      if (int(sig.size()) > d) {  // 9.99.. carried into a new leading digit
        sig.pop_back();
        ++x;
      }
    }
    k = x + 1;
  }
  if (k >= 0 && k <= d) return edit_f(v, w - e - 2, d - k) + std::string(size_t(e + 2), ' ');

  bool neg = v < 0;
  std::string expo = std::to_string(std::abs(k));
  if (int(expo.size()) > e) return stars(w);
  expo.insert(0, size_t(e) - expo.size(), '0');
  std::string body = "." + sig + "E" + (k < 0 ? "-" : "+") + expo;
  int len = int(body.size()) + (neg ? 1 : 0);
  if (len > w) return stars(w);
  if (len < w) body.insert(body.begin(), '0');
  return right_justify((neg ? "-" : "") + body, w);
}

std::string edit_a(std::string_view text, int w) {
  if (w < 0) return std::string(text);
  if (int(text.size()) >= w) return std::string(text.substr(0, size_t(w)));
  return std::string(size_t(w) - text.size(), ' ') + std::string(text);
}

}  // namespace talven::textio
