// Old-form input files converted to new input files: the converted file,
// analysed in a second session, gives the same report as the old file, line
// for line (only the name of the input file differs).  The values carry more
// digits than the five of the case field, or lie where five digits cannot
// tell them apart (100.0000 ... 100.0024).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness.hpp"
#include "session/session.hpp"

namespace talven::session {
namespace {

using namespace harness;

std::vector<std::string> report_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t p = 0;
  for (size_t q; (q = text.find("\r\n", p)) != std::string::npos; p = q + 2)
    lines.push_back(text.substr(p, q - p));
  return lines;
}

std::string run(const std::string& answers) {
  EchoConsole con(answers);
  textio::FixedClock clock(2006, 12, 5, 13, 4, 5);
  EXPECT_EQ(run_program(con, clock), 0);
  return con.output();
}

struct ConversionCase {
  const char* name;
  std::string old_file;
  std::string analysis;  // the answers after the file set-up
};

TEST(Conversion, ConvertedOldFilesAnalyseToTheSameReport) {
  std::string close_values;
  for (const char* v : {"100.0000", "100.0003", "100.0001", "100.0007", "100.0004", "100.0010",
                        "100.0002", "100.0008", "100.0012", "100.0005", "*", "100.0009",
                        "100.0015", "100.0011", "100.0020", "100.0006", "100.0024", "100.0018",
                        "100.0013", "100.0022", "100.0016", "*"})
    close_values += std::string(v) + "\n";
  const ConversionCase cases[] = {
      {"one continuous condition near 100", "Old form study at 100\nL\n" + close_values, ""},
      {"two conditions of many digits",
       "Old two-test study\nL\nSecond test run\nS\n"
       "0.0288212 162276.549\n0.0306695 172978.463\n0.0298566 210216.146\n0.0311010 -73309.41\n"
       "0.0301234 12345.678\n0.0290001 -54321.987\n0.0295555 99999.001\n0.0287777 150000.5\n*\n"
       "0.0312345 -100000.25\n0.0299999 -20000.125\n0.0321098 -180000.75\n0.0305432 60000.5\n"
       "0.0318765 -90000.33\n0.0309876 -30000.66\n0.0293333 25000.1\n0.0327654 -140000.9\n*\n",
       "1\n2\narea\n"},
  };
  for (const auto& c : cases) {
    WorkFolder work("conversion");
    write_file(work.path() / "old.roc", c.old_file);
    run("y\nold.roc\nf\nbefore\nf\ny\nnew.roc\n" + c.analysis + "q\n");
    ASSERT_TRUE(fs::exists(work.path() / "new.roc")) << c.name;
    run("y\nnew.roc\nf\nafter\nf\n" + c.analysis + "q\n");
    const auto before = report_lines(read_file(work.path() / "before.txt"));
    const auto after = report_lines(read_file(work.path() / "after.txt"));
    ASSERT_EQ(before.size(), after.size()) << c.name;
    int differing = 0;
    for (size_t i = 0; i < before.size(); ++i) {
      if (before[i] == after[i]) continue;
      ++differing;
      EXPECT_EQ(before[i], "      Name of Input File being used: old.roc") << c.name;
      EXPECT_EQ(after[i], "      Name of Input File being used: new.roc") << c.name;
    }
    EXPECT_EQ(differing, 1) << c.name;
    // The analysis reached its final estimates.
    EXPECT_NE(read_file(work.path() / "after.txt").find("Final Estimates"), std::string::npos) << c.name;
  }
}

// The same continuous values written with four decimals and as numpy's
// savetxt writes them (%.18e, 24 characters a word) are the same numbers:
// the analyses give the same estimates, areas and test.  (Cut at 12
// characters, the long words lost their exponents.)
TEST(Conversion, LongNumberWordsAnalyseAsTheirValues) {
  std::string four = "Values\nVEN\n\"A\"\nCLL\n", long_form = four;
  unsigned seed = 7;
  auto next = [&]() {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % 20000);
  };
  for (int g = 0; g < 2; ++g) {
    for (int i = 0; i < 40; ++i) {
      // Values about 0.01 apart in scale, the positives shifted up.
      const double v = (next() + (g == 1 ? 9000 : 0)) / 1e4 * 1e-3;
      char a[64], b[64];
      std::snprintf(a, sizeof a, "%.7f\n", v);
      std::snprintf(b, sizeof b, "%.18e\n", std::strtod(a, nullptr));
      four += a;
      long_form += b;
    }
    four += "*\n";
    long_form += "*\n";
  }
  auto estimates = [](const std::string& report) {
    const size_t from = report.find("Final Estimates");
    const size_t to = report.find("Estimated Relationship");
    EXPECT_NE(from, std::string::npos);
    return report.substr(from, to - from);
  };
  WorkFolder work("long_words");
  write_file(work.path() / "four.roc", four);
  write_file(work.path() / "long.roc", long_form);
  run("y\nfour.roc\nf\nfour\nc\nq\n");
  run("y\nlong.roc\nf\nlong\nc\nq\n");
  const std::string a = read_file(work.path() / "four.txt");
  const std::string b = read_file(work.path() / "long.txt");
  EXPECT_EQ(estimates(a), estimates(b));
  EXPECT_NE(estimates(a).find("Area (Az)"), std::string::npos);
}

// Random typed sessions: two continuous data sets (large and small values
// positive) of random scale (1e-150 to 1e150) and random digits (1 to 17),
// some values missing, typed with a new input file; the new file analysed
// in a second session gives the same estimates, areas and test.
TEST(Conversion, RandomTypedSessionsReadBackToTheSameAnalysis) {
  std::mt19937_64 gen(1315);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::uniform_int_distribution<int> scale(-150, 150), digits(1, 17), cases(12, 30);
  auto estimates = [](const std::string& report) {
    const size_t from = report.find("Final Estimates");
    const size_t to = report.find("Estimated Relationship");
    EXPECT_NE(from, std::string::npos) << report;
    return from == std::string::npos ? std::string() : report.substr(from, to - from);
  };
  for (int trial = 0; trial < 8; ++trial) {
    const double unit = std::pow(10.0, scale(gen));
    auto word = [&](double mean) {
      if (gen() % 10 == 0) return std::string("#");
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.*g", digits(gen), (mean + normal(gen)) * unit);
      return std::string(buf);
    };
    std::string typed = "n\ny\nnew.roc\nf\ntyped\nc\nRandom typed session\n2\nA\nB\n1\n2\nc\nl\nc\ns\n";
    for (int g = 0; g < 2; ++g) {
      const int n = cases(gen);
      for (int c = 0; c < n; ++c) {
        std::string a = word(g == 0 ? 0.0 : 1.2), b = word(g == 0 ? 0.0 : -1.0);
        if (a == "#" && b == "#") a = "1";
        typed += a + " " + b + "\n";
      }
      typed += "*\n";
    }
    typed += "area\nq\n";
    WorkFolder work("random_typed");
    run(typed);
    ASSERT_TRUE(fs::exists(work.path() / "new.roc")) << trial;
    run("y\nnew.roc\nf\nread\nc\n1\n2\narea\nq\n");
    const std::string a = estimates(read_file(work.path() / "typed.txt"));
    const std::string b = estimates(read_file(work.path() / "read.txt"));
    EXPECT_FALSE(a.empty()) << trial;
    EXPECT_EQ(a, b) << "trial " << trial << "\n" << read_file(work.path() / "new.roc");
  }
}

}  // namespace
}  // namespace talven::session
