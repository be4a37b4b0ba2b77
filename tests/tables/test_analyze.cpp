// A table gives exactly the records of the same data written as an input
// file: the table is converted into an input file, the input file is
// analysed by the command line's file route, the table by the in-memory
// route, and the two JSON records are compared.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "cli/cli.hpp"
#include "results/writers.hpp"
#include "tables/analyze.hpp"
#include "tables/write.hpp"

namespace talven::tables {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Sends one table through two routes and requires equal analyses, then checks that a run over all
// pairs agrees with a run on one pair. expect_same_records reads the table into a study, writes
// that study as an input file, runs cli::analyze on it and parses the JSON left on disk; it then
// parses what analyze_table gives for the table itself. Both routes take their settings from the
// same Route, since a difference there would show up as a difference in the records. The clock
// handed to the command line is fixed, so its time does not change between runs.
struct NoonClock : Clock {
  std::tm now() override {
    std::tm t{};
    t.tm_year = 126, t.tm_mon = 11, t.tm_mday = 15, t.tm_hour = 12;
    return t;
  }
};

struct Route {
  int test;  // 1 bivariate, 2 area
  bool all;
};

class TableRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("talven_table_records_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The analyses of the table, and of the same data as an input file.
  void expect_same_records(const std::string& table, const TableOptions& o, const Route& r) {
    SCOPED_TRACE(table);
    const TableStudy s = read_table_file(table, o);
    ASSERT_EQ(s.error, "");
    std::vector<results::Notice> notices;
    std::string error;
    const std::string roc_text = write_input_file(s.study, table, notices, error);
    ASSERT_EQ(error, "");
    const std::string roc = (dir_ / "same.roc").string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before cli::analyze opens it.
    std::ofstream(roc, std::ios::binary) << roc_text;

    cli::Options co;
    co.file = roc;
    co.all = r.all;
    co.test = r.test;
    co.quiet = true;
    co.json = (dir_ / "roc.json").string();
    std::ostringstream out, err;
    NoonClock clock;
    cli::analyze(co, out, err, clock);
    std::ifstream jf(*co.json);
    // If the analysis left no JSON file, parsing the unopened stream throws and the test fails
    // here.
    const json from_file = json::parse(jf);

    pipeline::Choices ch;
    ch.all_pairs = r.all;
    ch.test = r.test;
    const TableAnalysis t = analyze_table(table, o, ch);
    ASSERT_EQ(t.error, "");
    const json from_table = json::parse(results::to_json(t.results));
    // Two empty lists would compare equal, so the comparison below means something only once this
    // holds.
    ASSERT_FALSE(from_file["analyses"].empty());
    EXPECT_EQ(from_table["analyses"], from_file["analyses"]) << err.str();
  }
  fs::path dir_;
};

TEST_F(TableRecords, TheShippedScoresExample) {
  const std::string scores = std::string(TALVEN_SOURCE_DIR) + "/examples/scores.csv";
  expect_same_records(scores, {}, {2, false});
  expect_same_records(scores, {}, {1, false});
}

TEST_F(TableRecords, RandomTablesOfContinuousValuesAndRatings) {
  std::mt19937_64 rng(23);
  std::normal_distribution<double> z(0, 1);
  std::uniform_real_distribution<double> u(0, 1);
  for (int trial = 0; trial < 8; ++trial) {
    SCOPED_TRACE(trial);
    // u gives values from 0 up to but not including 1 and int() truncates, so n0 lies in 30 to 69
    // and n1 in 25 to 64.
    const int n0 = 30 + int(u(rng) * 40), n1 = 25 + int(u(rng) * 40);
    std::ostringstream t;
    t << "case,truth,a,b,r\n";
    for (int k = 0; k < n0 + n1; ++k) {
      const int truth = k < n0 ? 0 : 1;
      const double latent = z(rng) + 1.1 * truth;
      auto cell = [&](double v, int decimals) -> std::string {
        // About 8 cells in 100 are left empty, ratings included, so that pairs with a missing
        // value are compared too.
        if (u(rng) < 0.08) return "";
        std::ostringstream c;
        c.setf(std::ios::fixed);
        c.precision(decimals);
        c << v;
        return c.str();
      };
      // A latent value of 0.5 gives 0.6 + 3 = 3.6 and so rating 3; one of -3 gives floor(-0.6) =
      // -1, which the clamp raises to 1.
      const int rating = std::clamp(int(std::floor(latent * 1.2 + 3)), 1, 5);
      t << "c" << k << "," << truth << "," << cell(latent + 0.5 * z(rng), 3) << ","
        << cell(0.7 * latent + 0.7 * z(rng), 2) << "," << cell(rating, 0) << "\n";
    }
    const std::string table = (dir_ / "random.csv").string();
    std::ofstream(table, std::ios::binary) << t.str();
    TableOptions o;
    o.wide.conditions.ratings = {"r"};
    if (trial % 2) o.wide.conditions.directions = {{"b", pipeline::Direction::Low}};
    // Odd trials use test 1 with b read as low, even trials test 2 with no direction given. With
    // the columns a, b and r, all pairs means three analyses.
    expect_same_records(table, o, {trial % 2 ? 1 : 2, true});
  }
}

TEST_F(TableRecords, MoreThanFiveTestsAnalysedPairByPair) {
  std::mt19937_64 rng(5);
  std::normal_distribution<double> z(0, 1);
  std::ostringstream t;
  t << "truth,t1,t2,t3,t4,t5,t6,t7\n";
  for (int k = 0; k < 80; ++k) {
    const int truth = k % 2;
    t << truth;
    // The shift of the positive cases grows from 0.5 for t1 to 1.7 for t7, and rounding leaves at
    // most three decimals in the table.
    for (int j = 0; j < 7; ++j) t << "," << std::round((z(rng) + truth * (0.5 + 0.2 * j)) * 1000) / 1000;
    t << "\n";
  }
  const std::string table = (dir_ / "seven.csv").string();
  std::ofstream(table, std::ios::binary) << t.str();
  pipeline::Choices ch;
  ch.all_pairs = true;
  const TableAnalysis all = analyze_table(table, {}, ch);
  ASSERT_EQ(all.error, "");
  // Seven tests make 7 * 6 / 2 = 21 pairs, the last of them columns 6 and 7.
  ASSERT_EQ(all.results.analyses.size(), 21u);
  EXPECT_EQ(all.results.analyses.back().datasets, (std::array<int, 2>{6, 7}));
  // Each pair is the analysis of that pair alone, numbered by its columns.
  ch.all_pairs = false;
  // Conditions are numbered from 1, so these are the columns t3 and t6.
  ch.conditions = {3, 6};
  const TableAnalysis one = analyze_table(table, {}, ch);
  ASSERT_EQ(one.results.analyses.size(), 1u);
  EXPECT_EQ(one.results.analyses[0].datasets, (std::array<int, 2>{3, 6}));
  json a = json::parse(results::to_json(one.results))["analyses"][0];
  json b;
  const json every = json::parse(results::to_json(all.results));
  // If no analysis carries the pair 3 and 6, b stays null and the comparison below fails.
  for (const json& an : every["analyses"])
    if (an["datasets"] == json::array({3, 6})) b = an;
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace talven::tables
