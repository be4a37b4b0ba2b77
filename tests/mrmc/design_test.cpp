// Assembly of readings into a fully crossed study: the arrangement, and
// every fault of the design named with its lines and identifiers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mrmc/study.hpp"

namespace talven::mrmc {
namespace {

// A crossed design of readers A, B in modalities X, Y on cases 1 (truth 0)
// and 2 (truth 1), one reading a line from line 2.
std::vector<Reading> crossed() {
  std::vector<Reading> rs;
  long line = 2;
  // The nesting order fixes each index: cases vary fastest, then readers, then modalities. The
  // tests below pick readings by index, so reordering these loops changes which reading they
  // touch.
  for (const char* m : {"X", "Y"})
    for (const char* r : {"A", "B"})
      for (int k : {1, 2})
        rs.push_back({r, m, std::to_string(k), k - 1, double(k + line), line++});
  return rs;
}

TEST(Assemble, ArrangesACrossedStudy) {
  auto rs = crossed();
  // The swap puts A/Y/case 2 first. Names are listed in order of first appearance, hence Y before
  // X and case 2 before case 1 in the expectations.
  std::swap(rs[0], rs[5]);  // order of rows does not matter
  auto a = assemble(rs, {}, "s.csv");
  ASSERT_EQ(a.error, "");
  const auto& s = a.study;
  EXPECT_EQ(s.modalities, (std::vector<std::string>{"Y", "X"}));
  EXPECT_EQ(s.readers, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(s.cases, (std::vector<std::string>{"2", "1"}));
  EXPECT_EQ(s.truth, (std::vector<int>{1, 0}));
  // Reader A, modality X, case 1 came from line 2 with score 3.
  EXPECT_EQ(s.score(1, 0, 1), 3.0);
  EXPECT_EQ(s.score(0, 1, 0), 2.0 + 9.0);
  EXPECT_EQ(s.negatives(), 1u);
  EXPECT_EQ(s.positives(), 1u);
}

TEST(Assemble, TruthFromSeparateRows) {
  auto rs = crossed();
  // With the truth wiped from each reading, the separate rows are the sole source of it.
  for (auto& r : rs) r.truth = kTruthUnknown;
  auto a = assemble(rs, {{"1", 0, 20}, {"2", 1, 21}}, "s.imrmc");
  ASSERT_EQ(a.error, "");
  EXPECT_EQ(a.study.truth, (std::vector<int>{0, 1}));
}

struct Fault {
  const char* name;
  // A plain function pointer suffices because the lambdas in the table capture nothing; their auto
  // parameters are deduced from this signature.
  void (*edit)(std::vector<Reading>&, std::vector<CaseTruth>&);
  std::vector<std::string> says;  // every one of these in the message
};

const Fault kFaults[] = {
    {"reading given twice",
     [](auto& rs, auto&) { rs.push_back({"B", "Y", "2", 1, 7, 40}); },
     {"s.csv:40:", "\"B\"", "case \"2\"", "modality \"Y\"", "second time", "line 9"}},
    {"reading without a score",
     [](auto& rs, auto&) { rs[3].score = std::nan(""); },
     {"s.csv:5:", "reader \"B\"", "no score", "case \"2\"", "modality \"X\""}},
    {"case with two truths",
     [](auto& rs, auto&) { rs[5].truth = 0; },
     {"s.csv:7:", "case \"2\"", "truth 0", "truth 1", "line 3"}},
    {"case with no truth",
     [](auto& rs, auto&) {
       for (auto& r : rs)
         if (r.case_id == "2") r.truth = kTruthUnknown;
     },
     {"s.csv:3:", "case \"2\"", "no truth"}},
    {"truth row of a case nobody reads",
     [](auto&, auto& ts) { ts.push_back({"9", 1, 30}); },
     {"s.csv:30:", "case \"9\"", "no reading"}},
    {"a missing reading",
     [](auto& rs, auto&) { rs.erase(rs.begin() + 5); },
     {"reader \"A\"", "case \"2\"", "modality \"Y\"", "line 3", "every reader"}},
    {"several missing readings",
     [](auto& rs, auto&) { rs.erase(rs.begin() + 5), rs.erase(rs.begin() + 1); },
     {"reader \"A\"", "case \"2\"", "modality \"X\"", "2 readings are missing"}},
    {"reader absent from a modality",
     [](auto& rs, auto&) { rs.erase(rs.begin() + 4, rs.begin() + 6); },
     {"reader \"A\"", "no reading in modality \"Y\"", "2 cases in modality \"X\""}},
    {"one reader",
     [](auto& rs, auto&) { std::erase_if(rs, [](auto& r) { return r.reader == "B"; }); },
     {"at least 2 readers", "\"A\""}},
    {"one modality",
     [](auto& rs, auto&) { std::erase_if(rs, [](auto& r) { return r.modality == "Y"; }); },
     {"at least 2 modalities", "\"X\""}},
    {"no actually-positive case",
     [](auto& rs, auto&) { std::erase_if(rs, [](auto& r) { return r.case_id == "2"; }); },
     {"no actually-positive case"}},
    {"no actually-negative case",
     [](auto& rs, auto&) { std::erase_if(rs, [](auto& r) { return r.case_id == "1"; }); },
     {"no actually-negative case"}},
    {"split plot: reader groups read different cases",
     [](auto& rs, auto&) {
       // The inequality keeps A's readings of cases 1 and 2 and drops all of B's, since B read
       // just those cases as well.
       std::erase_if(rs, [](auto& r) {
         return (r.reader == "A") != (r.case_id == "1" || r.case_id == "2");
       });
       // B gets cases 3 and 4 in both modalities, with truth k - 3, so both truths are present and
       // each reader alone is fully crossed.
       for (const char* m : {"X", "Y"})
         for (int k : {3, 4}) rs.push_back({"B", m, std::to_string(k), k - 3, 1.0, 50});
     },
     {"readers \"A\" and \"B\"", "split-plot", "not supported yet"}},
    {"readers nested in modalities",
     [](auto& rs, auto&) {
       // What stays is A in X and B in Y: two readers and two modalities remain, but no reader has
       // both.
       std::erase_if(rs, [](auto& r) { return (r.reader == "A") != (r.modality == "X"); });
     },
     {"one modality only", "not supported yet"}},
    {"cases nested in modalities",
     [](auto& rs, auto&) {
       std::erase_if(rs, [](auto& r) { return r.modality == "Y"; });
       // Both readers read cases 3 and 4 in Y, while X keeps cases 1 and 2, so the case sets are
       // disjoint.
       for (const char* r : {"A", "B"})
         for (int k : {3, 4}) rs.push_back({r, "Y", std::to_string(k), k - 3, 1.0, 60});
     },
     {"modalities \"X\" and \"Y\"", "share no case", "not supported yet"}},
    {"no readings at all", [](auto& rs, auto&) { rs.clear(); }, {"s.csv: no readings"}},
};

TEST(Assemble, EveryDesignFaultIsNamed) {
  for (const auto& f : kFaults) {
    auto rs = crossed();
    std::vector<CaseTruth> ts;
    f.edit(rs, ts);
    auto a = assemble(rs, ts, "s.csv");
    // An accepted design ends the whole test here, leaving later faults untried; a missing
    // fragment below is reported and the loop goes on.
    ASSERT_NE(a.error, "") << f.name;
    for (const auto& s : f.says)
      EXPECT_NE(a.error.find(s), std::string::npos) << f.name << ": \"" << s << "\" not in: " << a.error;
  }
}

TEST(Select, ModalitiesByName) {
  auto rs = crossed();
  // Iterates over a second copy, because push_back on rs could invalidate the iterators of a loop
  // over rs itself.
  for (auto r : crossed())
    if (r.modality == "Y") {
      Reading z = r;
      z.modality = "Z";
      // The offset makes Z's scores differ from Y's, so picking the wrong modality shows up: B on
      // case 2 scores 11 in Y and 111 in Z.
      z.score += 100;
      rs.push_back(z);
    }
  auto a = assemble(rs, {}, "s.csv");
  ASSERT_EQ(a.error, "");
  ReaderStudy two;
  // Asks for Z before X, the reverse of their order in the study, to check that the result follows
  // the request and the scores move with their names.
  ASSERT_EQ(a.study.select({"Z", "X"}, two), "");
  EXPECT_EQ(two.modalities, (std::vector<std::string>{"Z", "X"}));
  EXPECT_EQ(two.score(0, 1, 1), a.study.score(2, 1, 1));
  EXPECT_EQ(two.score(1, 0, 0), a.study.score(0, 0, 0));
  EXPECT_NE(a.study.select({"X", "W"}, two).find("no modality \"W\" in the study (modalities: X, Y, Z)"), std::string::npos);
  EXPECT_NE(a.study.select({"X", "X"}, two).find("named twice"), std::string::npos);
  EXPECT_NE(a.study.select({"X"}, two).find("at least 2"), std::string::npos);
}

}  // namespace
}  // namespace talven::mrmc
