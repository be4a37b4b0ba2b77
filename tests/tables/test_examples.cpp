// The shipped table examples read as docs/GUIDE.md describes them.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "tables/tables.hpp"

namespace talven::tables {
namespace {

// Reads the example tables from the source tree and fixes their names, types and sizes, so a
// change to an example has to be matched here. The wide table becomes a study in one call, while
// the long one is first read into readers, modalities, cases and readings, from which
// long_table_study builds the study.
const std::string kExamples = std::string(TALVEN_SOURCE_DIR) + "/examples/";

TEST(ShippedTables, ScoresIsAWideTableOfTwoScores) {
  std::ifstream in(kExamples + "scores.csv", std::ios::binary);
  const TableStudy s = read_wide_table(in, "scores.csv", {});
  ASSERT_EQ(s.error, "");
  ASSERT_EQ(s.study.conditions.size(), 2u);
  EXPECT_EQ(s.study.conditions[0].description, "logistic");
  EXPECT_EQ(s.study.conditions[1].description, "forest");
  EXPECT_EQ(s.source.rows_read, 125);
  EXPECT_TRUE(s.source.refused.empty());
  // A missing score keeps its place as NaN, which is why the two groups still add up to the 125
  // rows.
  EXPECT_EQ(s.study.conditions[0].negative.size() + s.study.conditions[0].positive.size(), 125u);
  // Some cases lack one score: the table is partially paired.
  int missing = 0;
  for (const auto& c : s.study.conditions)
    for (const auto* g : {&c.negative, &c.positive})
      for (double v : *g) missing += std::isnan(v);
  EXPECT_GT(missing, 0);
}

TEST(ShippedTables, TheReaderStudyIsALongTableOfRatings) {
  std::ifstream in(kExamples + "reader_study_long.csv", std::ios::binary);
  const LongTable t = read_long_table(in, "reader_study_long.csv", {});
  ASSERT_EQ(t.error, "");
  EXPECT_EQ(t.readers, (std::vector<std::string>{"R1", "R2", "R3", "R4"}));
  EXPECT_EQ(t.modalities, (std::vector<std::string>{"film", "digital"}));
  EXPECT_EQ(t.cases.size(), 50u);
  // Each of the 4 readers reads all 50 cases in both modalities, 400 readings in all.
  EXPECT_EQ(t.readings.size(), 4u * 2u * 50u);
  const TableStudy s = long_table_study(t, "reader_study_long.csv", {});
  ASSERT_EQ(s.error, "");
  ASSERT_EQ(s.study.conditions.size(), 8u);
  // The modality changes before the reader does, so index 1 is still R1.
  EXPECT_EQ(s.study.conditions[1].description, "R1/digital");
  EXPECT_EQ(s.study.conditions[1].type, pipeline::DataType::Rating);
}

}  // namespace
}  // namespace talven::tables
