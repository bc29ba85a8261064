/*
 * Builds the division table and checks chosen quotients, the zero divisor and the wrapping of
 * indices. Div is m / d scaled by 65,536, and Mid is that value shifted down by 8 bits.
 */
#include "raster/division_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace tidemark::raster {
namespace {

TEST(DivisionTable, QuotientsTruncateTowardZeroAndDivisorZeroGivesZero) {
  std::vector<std::int32_t> entries(kDivisionEntries, 0x5A5A5A5A);
  BuildDivisionTable(DivisionEntries(entries));
  const DivisionTable t(entries.data());
  const struct {
    std::int32_t m, d, div;
    std::int16_t mid;
  } cases[] = {
      {1, 1, 65'536, 256},
      {-1, 3, -21'845, -86},
      {511, 255, 131'329, 513},
      {-512, 1, -33'554'432, 0},
      {7, 0, 0, 0},
      {-512, 0, 0, 0},
      {100, 7, 936'228, 3'657},
      {-100, 7, -936'228, -3'658},
  };
  for (const auto& c : cases) {
    // Div truncates but Mid rounds down: -21845 / 256 is -85.3 and gives -86.
    EXPECT_EQ(t.Div(c.m, c.d), c.div) << c.m << "/" << c.d;
    // Mid keeps 16 bits, so -512 / 1 gives -131,072, whose low 16 bits are 0.
    EXPECT_EQ(t.Mid(c.m, c.d), c.mid) << c.m << "/" << c.d;
  }
  // Every entry is written: no fill value survives.
  for (std::int32_t e : entries) ASSERT_NE(e, 0x5A5A5A5A);
}

TEST(DivisionTable, IndicesWrapInsideTheTable) {
  std::vector<std::int32_t> entries(kDivisionEntries);
  BuildDivisionTable(DivisionEntries(entries));
  const DivisionTable t(entries.data());
  // 512 in ten signed bits is -512, and 258 in eight bits is 2.
  EXPECT_EQ(t.Div(512, 1), t.Div(-512, 1));  // 10-bit numerator
  EXPECT_EQ(t.Div(5, 258), t.Div(5, 2));     // 8-bit divisor
}

}  // namespace
}  // namespace tidemark::raster
