/*
 * Checks the integer square root, the power table and the 256 by 256 light map against fixed
 * numbers, then against the map's symmetries. The map tests read one shared map, built on first
 * use, so they change nothing in it and can run in any order.
 */
#include "raster/light_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "raster/int_sqrt.h"

namespace tidemark::raster {
namespace {

struct Map {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kLightMapBytes, 0);
  Map() { BuildLightMap(std::span<std::uint8_t, kLightMapBytes>(bytes)); }
  int at(int row, int column) const { return bytes[row * 256 + column]; }
};

const Map& Built() {
  static const Map map;
  return map;
}

TEST(IntSqrt, NewtonStepsFromTwoHundredFiftyFive) {
  // Each step is g = (g + x / g) / 2 in whole numbers. From 255, x = 0 gives 127, 63, 31, 15, 7,
  // 3, 1 in its seven steps, hence the root 1.
  const struct {
    std::uint32_t x;
    int iterations;
    std::uint32_t root;
  } cases[] = {
      {0, 7, 1},
      {1, 30, 1},
      {65'536, 30, 256},
      {65'535, 30, 255},
      {4'000'000'000u, 30, 63'245},
      {0xFFFFFFFFu, 30, 65'535},
      {255 * 255, 1, 255},
      // Seven steps are too few for large squares: the guess is still above the root.
      {100'000'000, 7, 10'029},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IntSqrt(c.x, c.iterations), c.root) << c.x << " after " << c.iterations;
  }
}

TEST(LightMap, PowerTableSamplesAndItsEnd) {
  const auto power = BuildPowerTable();
  EXPECT_EQ(power[0], 16'384);
  EXPECT_EQ(power[3], 16'333);
  EXPECT_EQ(power[100], 295);
  EXPECT_NE(power[142], 0);
  for (std::size_t i = 143; i < kCosEntries; ++i) ASSERT_EQ(power[i], 0) << i;
}

TEST(LightMap, StatedTexels) {
  const Map& m = Built();
  EXPECT_EQ(m.at(127, 127), 30);
  EXPECT_EQ(m.at(128, 128), 30);
  EXPECT_EQ(m.at(127, 128), 30);
  EXPECT_EQ(m.at(0, 0), 1);
  EXPECT_EQ(m.at(64, 128), 14);
  EXPECT_EQ(m.at(120, 128), 28);
}

TEST(LightMap, ProfileAlongTheMiddleRow) {
  // The list is not its own mirror image, because column c mirrors to 255 - c, which is no
  // multiple of 8: column 112 holds 24, while 144 holds the 23 of column 111.
  const int expected[32] = {1,  2,  4,  6,  8,  10, 11, 13, 14, 16, 17, 18, 19, 21, 24, 28,
                            30, 28, 23, 20, 19, 18, 17, 16, 14, 13, 11, 9,  8,  6,  4,  2};
  for (int k = 0; k < 32; ++k) EXPECT_EQ(Built().at(128, 8 * k), expected[k]) << "column " << 8 * k;
}

TEST(LightMap, MirrorsBothWaysAndAboutTheDiagonalsWithNoLevelZero) {
  const Map& m = Built();
  for (int r = 0; r < 256; ++r) {
    for (int c = 0; c < 256; ++c) {
      const int level = m.at(r, c);
      ASSERT_GE(level, 1) << r << "," << c;
      ASSERT_LE(level, 30) << r << "," << c;
      ASSERT_EQ(level, m.at(255 - r, c)) << r << "," << c;
      ASSERT_EQ(level, m.at(r, 255 - c)) << r << "," << c;
      ASSERT_EQ(level, m.at(c, r)) << r << "," << c;
    }
  }
}

}  // namespace
}  // namespace tidemark::raster
