// Random data sets drawn from the binormal and the bivariate binormal
// models, written as current-form input files with the console answers of a
// dialogue that analyses them.  Shared by the sweep of whole analyses and the
// comparison of the command line with the dialogue.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace talven::sweep {

// A small generator of our own, so that the drawn data sets are the same
// with every standard library (the standard distributions are not).
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t next() {  // splitmix64
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
  double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
  int integer(int lo, int hi) { return lo + int(next() % uint64_t(hi - lo + 1)); }
  bool chance(double p) { return uniform() < p; }
  // Standard normal deviate by the Box-Muller transform.
  double normal() {
    double u1 = uniform();
    while (u1 <= 0.0) u1 = uniform();
    double u2 = uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
  }

 private:
  uint64_t s_;
};

enum class Design { Single, Paired, Unpaired, Partial, AllPairs };
enum class Kind { RatingList, RatingMatrix, Continuous };

const char* design_name(Design d) {
  switch (d) {
    case Design::Single: return "single";
    case Design::Paired: return "paired";
    case Design::Unpaired: return "unpaired";
    case Design::Partial: return "partially paired";
    case Design::AllPairs: return "all pairs";
  }
  return "?";
}

// How one data set (condition) turns latent values into written results.
struct Condition {
  Kind kind = Kind::RatingList;
  int kat = 5;                  // categories of a rating scale
  bool reversed = false;        // direction 1 (rating) or S (continuous)
  std::vector<double> cuts;     // latent thresholds of the ratings
  double offset = 0, scale = 1; // continuous values: offset + scale * latent
  int decimals = 2;
};

struct Plan {
  int index = 0;
  Design design = Design::Single;
  int nsets = 1;
  std::vector<Condition> cond;
  double a[3] = {}, b[3] = {};
  double rn = 0, rs = 0;
  int nneg = 0, npos = 0;
  double paired_share = 1.0;  // partially paired: share of cases with both results
  std::string test;           // bivariate, area or tpf
  double fpf = 0.5;
};

int case_count(Rng& rng) {
  // Log-uniform on [5, 2000]: most data sets small, a few large.
  int n = int(std::lround(5.0 * std::exp(rng.uniform() * std::log(400.0))));
  return std::clamp(n, 5, 2000);
}

// The p-quantile of the equal mixture of N(0, 1) and N(a/b, 1/b^2), by bisection.
double pooled_quantile(double p, double a, double b) {
  auto cdf = [&](double x) {
    return 0.25 * std::erfc(-x / std::sqrt(2.0)) + 0.25 * std::erfc(-(b * x - a) / std::sqrt(2.0));
  };
  double lo = -10.0, hi = 10.0 + a / b + 10.0 / b;
  for (int i = 0; i < 100; ++i) {
    double mid = 0.5 * (lo + hi);
    (cdf(mid) < p ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

Condition draw_condition(Rng& rng, Kind kind, double a, double b) {
  Condition c;
  c.kind = kind;
  c.kat = rng.integer(3, 20);
  c.reversed = rng.chance(0.3);
  if (rng.chance(0.6)) {
    // Thresholds as a reader would place them: at quantiles of the pooled
    // latent distribution of the two groups.
    for (int i = 1; i < c.kat; ++i) c.cuts.push_back(pooled_quantile(rng.uniform(0.02, 0.98), a, b));
  } else {
    // Thresholds spread evenly over a range that may be too narrow or too
    // wide, so that some categories stay empty.
    double lo = -1.5 + rng.uniform(-1.0, 1.0);
    double hi = a / b + 1.5 / b + rng.uniform(-1.0, 1.0);
    if (hi <= lo) hi = lo + 0.5;
    for (int i = 1; i < c.kat; ++i) c.cuts.push_back(rng.uniform(lo, hi));
  }
  std::sort(c.cuts.begin(), c.cuts.end());
  c.offset = rng.uniform(-50.0, 50.0);
  c.scale = std::exp(rng.uniform(std::log(0.05), std::log(200.0)));
  c.decimals = rng.integer(0, 4);
  return c;
}

Plan draw_plan(Rng& rng, int index) {
  Plan p;
  p.index = index;
  double u = rng.uniform();
  p.design = u < 0.18   ? Design::Single
             : u < 0.46 ? Design::Paired
             : u < 0.68 ? Design::Unpaired
             : u < 0.94 ? Design::Partial
                        : Design::AllPairs;
  p.nsets = p.design == Design::Single ? 1 : p.design == Design::AllPairs ? 3 : 2;
  for (int k = 0; k < 3; ++k) {
    p.a[k] = rng.uniform(0.0, 3.0);
    p.b[k] = rng.uniform(0.3, 3.0);
  }
  p.rn = rng.uniform(-0.9, 0.95);
  p.rs = rng.uniform(-0.9, 0.95);
  p.nneg = case_count(rng);
  p.npos = case_count(rng);
  p.paired_share = rng.uniform(0.2, 0.9);
  // Matrices hold one condition or two unpaired ones; one form for the file.
  bool matrix = (p.design == Design::Single || p.design == Design::Unpaired) && rng.chance(0.3);
  for (int k = 0; k < p.nsets; ++k) {
    Kind kind = matrix ? Kind::RatingMatrix : (rng.chance(0.55) ? Kind::Continuous : Kind::RatingList);
    p.cond.push_back(draw_condition(rng, kind, p.a[k], p.b[k]));
  }
  static const char* const tests[] = {"bivariate", "area", "tpf"};
  p.test = tests[rng.integer(0, 2)];
  p.fpf = rng.uniform(0.02, 0.98);
  return p;
}

// Latent value of data set k for one case: actually-negative N(0, 1),
// actually-positive N(a/b, 1/b^2), correlated across data sets through a
// common factor so that any two data sets have correlation r (r >= 0), or
// through an antithetic pair for the first two when r < 0.
std::vector<double> draw_case(Rng& rng, const Plan& p, bool positive) {
  double r = positive ? p.rs : p.rn;
  std::vector<double> z(p.nsets);
  if (r >= 0) {
    double common = rng.normal();
    for (double& v : z) v = std::sqrt(r) * common + std::sqrt(1.0 - r) * rng.normal();
  } else {
    double z1 = rng.normal();
    for (int k = 0; k < p.nsets; ++k) z[k] = (k == 0) ? z1 : r * z1 + std::sqrt(1.0 - r * r) * rng.normal();
  }
  for (int k = 0; k < p.nsets; ++k) {
    if (positive) z[k] = (p.a[k] + z[k]) / p.b[k];
  }
  return z;
}

std::string result_word(const Condition& c, double latent) {
  char buf[64];
  if (c.kind == Kind::Continuous) {
    double v = c.reversed ? c.offset - c.scale * latent : c.offset + c.scale * latent;
    std::snprintf(buf, sizeof buf, "%.*f", c.decimals, v);
    std::string s = buf;
    if (s == "-0" || s.rfind("-0.", 0) == 0) {
      // A negative zero is written as zero, as a person would.
      bool zero = s.find_first_not_of("-0.") == std::string::npos;
      if (zero) s = s.substr(1);
    }
    return s;
  }
  int cat = 1 + int(std::upper_bound(c.cuts.begin(), c.cuts.end(), latent) - c.cuts.begin());
  if (c.reversed) cat = c.kat + 1 - cat;
  std::snprintf(buf, sizeof buf, "%d", cat);
  return buf;
}

std::string preference_word(const Condition& c) {
  char buf[16];
  switch (c.kind) {
    case Kind::Continuous: return c.reversed ? "CSL" : "CLL";
    case Kind::RatingList: return c.reversed ? "D1L" : "DNL";
    case Kind::RatingMatrix:
      std::snprintf(buf, sizeof buf, "%sM%02d", c.reversed ? "D1" : "DN", c.kat);
      return buf;
  }
  return "";
}

// The input file of a plan, and the console answers of its session.
struct Session {
  std::string file;
  std::string answers;
};

Session write_session(Rng& rng, const Plan& p) {
  std::string f = "Sweep data set " + std::to_string(p.index) + "\r\nVEN\r\n";
  static const char* const names[] = {"\"Test A\" ", "\"Test B\" ", "\"Test C\" "};
  for (int k = 0; k < p.nsets; ++k) f += names[k];
  f += "\r\n";
  for (int k = 0; k < p.nsets; ++k) f += preference_word(p.cond[k]) + (k + 1 < p.nsets ? "\t" : "");
  f += "\r\n";

  if (p.cond[0].kind == Kind::RatingMatrix) {
    // One block of four lines per condition; each condition has its own cases.
    for (int k = 0; k < p.nsets; ++k) {
      for (int g = 0; g < 2; ++g) {
        bool positive = g == 1;
        int n = positive ? p.npos : p.nneg;
        if (k == 1) n = std::clamp(n / 2 + rng.integer(0, n), 5, 2000);
        std::vector<int> counts(p.cond[k].kat + 1, 0);
        for (int c = 0; c < n; ++c) {
          double z = rng.normal();
          if (positive) z = (p.a[k] + z) / p.b[k];
          counts[std::stoi(result_word(p.cond[k], z))]++;
        }
        f += std::to_string(n) + "\r\n";
        for (int i = 1; i <= p.cond[k].kat; ++i) f += std::to_string(counts[i]) + (i < p.cond[k].kat ? " " : "");
        f += "\r\n";
      }
    }
  } else {
    for (int g = 0; g < 2; ++g) {
      bool positive = g == 1;
      int n = positive ? p.npos : p.nneg;
      for (int c = 0; c < n; ++c) {
        std::vector<double> z = draw_case(rng, p, positive);
        std::vector<bool> missing(p.nsets, false);
        if (p.design == Design::Unpaired) {
          missing[rng.integer(0, 1)] = true;
        } else if (p.design == Design::Partial || p.design == Design::AllPairs) {
          if (!rng.chance(p.paired_share)) missing[rng.integer(0, p.nsets - 1)] = true;
        }
        std::string line;
        for (int k = 0; k < p.nsets; ++k) {
          line += missing[k] ? std::string("#") : result_word(p.cond[k], z[k]);
          line += (k + 1 < p.nsets) ? (rng.chance(0.5) ? "\t" : " ") : "";
        }
        f += line + "\r\n";
      }
      f += "*\r\n";
    }
  }
  if (p.nsets > 1) f += p.test + "\r\n";

  std::string a = "y\nsweep.roc\nn\nf\n";
  if (p.nsets > 1) a += p.design == Design::AllPairs ? "all\n" : "1\n2\n";
  if (p.nsets > 1 && p.test == "tpf") {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f\n", p.fpf);
    a += buf;
  }
  a += "q\n";
  return {f, a};
}

}  // namespace talven::sweep
